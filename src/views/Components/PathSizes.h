#pragma once

#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/FileSizeCalculator.h"
#include "platform/CancelToken.h"
#include "platform/Continuations.h"
#include "platform/Workspace.h"
#include "views/Components/Confirmer.h"

#include <QFuture>
#include <QHash>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace PathSizes {

// Measures one path; nothing when it cannot be measured.
using SizeOf = std::function<std::optional<qint64>(const QString&, const CancelToken&)>;

// What a page that measures the paths it lists and removes them works with.
struct PageOptions {
    // Where "Reveal in Finder" goes; Workspace::standard() when null.
    Workspace* workspace = nullptr;
    // The removal confirmations; Confirmer::standard() when null.
    Confirmer* confirmer = nullptr;
    // The size of one path, called off the GUI thread;
    // FileSizeCalculator::size when empty.
    SizeOf sizeOf;
};

// The same, each member resolved to the standard one where none was given.
struct PageServices {
    explicit PageServices(PageOptions options)
        : workspace(options.workspace ? *options.workspace : Workspace::standard()),
          confirmer(options.confirmer ? *options.confirmer : Confirmer::standard()),
          sizeOf(options.sizeOf ? std::move(options.sizeOf)
                                : SizeOf([](const QString& path, const CancelToken& cancel) {
                                      return FileSizeCalculator::size(path, cancel);
                                  }))
    {
    }

    Workspace& workspace;
    Confirmer& confirmer;
    const SizeOf sizeOf;
};

// The pool pages measure on (the sizes of the paths they list, Apple
// Features' inventory): the program's own. Never Qt's global pool: it holds
// one thread per processor for the whole process, and the GUI thread's
// painting waits for it (the raster engine fills in parallel there), so a
// slow measurement there stalls the window on two processors. A page goes
// without waiting for the job it dropped (the job stops at its next look at
// the cancel flag), so the pool is never destroyed.
inline QThreadPool& pool()
{
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setObjectName(QStringLiteral("PathSizes"));
        // A dropped job may still be inside one measurement when the next
        // page's starts: never fewer than two.
        created->setMaxThreadCount(std::clamp(DirectoryWalker::availableProcessors(), 2, 4));
        return created;
    }();
    return *pool;
}

// The sizes of `paths` (0 for a path that cannot be measured), measured on
// the pool; stops between paths once `cancel` is set.
inline QFuture<QHash<QString, qint64>> measure(QStringList paths, SizeOf sizeOf,
                                               std::shared_ptr<std::atomic<bool>> cancel)
{
    return QtConcurrent::run(&pool(), [paths = std::move(paths), sizeOf = std::move(sizeOf), cancel = std::move(cancel)] {
        const CancelToken token([cancel] { return cancel->load(); });
        QHash<QString, qint64> sizes;
        for (const QString& path : paths) {
            if (token.isCancelled())
                break;
            sizes.insert(path, sizeOf(path, token).value_or(0));
        }
        return sizes;
    });
}

// The sizes of a page's list of paths, one job at a time: a new list
// cancels the job of the last one, and only the newest job's sizes arrive,
// on the thread of the page that asked and while it lives.
class Measurer {
public:
    // `measured`: the list taken as measured already (none: the first list
    // is measured, even an empty one).
    explicit Measurer(std::optional<QStringList> measured = std::nullopt) : measured_(std::move(measured)) {}
    ~Measurer() { cancel(); }
    Measurer(const Measurer&) = delete;
    Measurer& operator=(const Measurer&) = delete;

    // Measures `paths` unless they are the list measured last; `done` gets
    // their sizes.
    void measure(const QStringList& paths, const SizeOf& sizeOf, QObject* context,
                 std::function<void(QHash<QString, qint64>)> done)
    {
        if (measured_ == paths)
            return;
        measured_ = paths;
        cancel();
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        cancel_ = cancelled;
        const quint64 job = ++job_;
        Continuations::whenFinished(
            PathSizes::measure(paths, sizeOf, cancelled), context,
            [this, job, cancelled, done = std::move(done)](std::optional<QHash<QString, qint64>> sizes) {
                if (!sizes || job != job_ || cancelled->load())
                    return;
                done(std::move(*sizes));
            });
    }

    // Stops the running job; its sizes never arrive.
    void cancel()
    {
        if (cancel_)
            cancel_->store(true);
    }

private:
    std::optional<QStringList> measured_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    quint64 job_ = 0;
};

}  // namespace PathSizes
