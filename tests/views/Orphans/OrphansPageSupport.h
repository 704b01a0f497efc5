#pragma once

#include "support/FaultInjectingFileOperations.h"
#include "support/TestEnvironment.h"
#include "views/Components/FakeConfirmer.h"
#include "views/Components/PathSizes.h"
#include "views/Orphans/OrphanListView.h"
#include "views/design/Components.h"
#include "views/Shell/ShellTestSupport.h"

#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>

// The state object's file operations: faults as the test injects them, and
// folder listings (the orphan search's) that wait while `held` is set.
class HeldListingFiles : public FaultInjectingFileOperations {
public:
    std::optional<FileError> contentsOfDirectory(const QString& path, QStringList& names) override
    {
        if (held.load()) {
            gate.acquire();
            gate.release();
        }
        return FaultInjectingFileOperations::contentsOfDirectory(path, names);
    }
    void release()
    {
        held = false;
        gate.release();
    }

    std::atomic<bool> held{false};
    QSemaphore gate;
};

// The orphans page on a state object of its own, on the window's backdrop.
// Sizes come from `sizes` (none for a path it does not hold).
class OrphansSheet : public Design::AmbientBackdrop {
public:
    explicit OrphansSheet(const QString& name)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/orphans-") + name,
                                                AppState::Clock{}, nullptr, &files))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new OrphanListView(*bundle_->state,
                                   {.workspace = &bundle_->workspace,
                                    .confirmer = &confirmer,
                                    .sizeOf = [this](const QString& path, const CancelToken&) -> std::optional<qint64> {
                                        QMutexLocker lock(&sizesMutex);
                                        const auto found = sizes.constFind(path);
                                        return found == sizes.constEnd() ? std::nullopt : std::optional(*found);
                                    }},
                                   this);
        layout->addWidget(page_);
    }
    ~OrphansSheet() override
    {
        // A search that still runs reads through `files`: let it end first.
        files.release();
        [[maybe_unused]] const bool ended = QTest::qWaitFor([&] { return !state().isSearchingOrphans(); }, 10000);
        delete page_;
        // So may a measuring job the page dropped, which reads `sizes`.
        PathSizes::pool().waitForDone(10000);
        bundle_.reset();
    }

    OrphanListView& page() { return *page_; }
    StateBundle& bundle() { return *bundle_; }
    AppState& state() { return *bundle_->state; }

    void setSize(const QString& path, qint64 bytes)
    {
        QMutexLocker lock(&sizesMutex);
        sizes.insert(path, bytes);
    }

    // Runs the search to its end and waits for the sizes of what it found.
    void search()
    {
        state().findOrphans();
        [[maybe_unused]] const bool searched = QTest::qWaitFor([&] { return !state().isSearchingOrphans(); }, 10000);
        [[maybe_unused]] const bool measured = QTest::qWaitFor(
            [&] { return page().sizeCache().size() == state().orphanedFiles().size(); }, 10000);
        flushEvents();
    }

    HeldListingFiles files;
    FakeConfirmer confirmer;
    QMutex sizesMutex;
    QHash<QString, qint64> sizes;

private:
    std::unique_ptr<StateBundle> bundle_;
    OrphanListView* page_;
};

// Entries of applications that are gone, in folders the search reads.
inline QStringList makeSampleOrphans(const QString& home)
{
    const QString library = home + QStringLiteral("/Library");
    const QStringList paths = {
        library + QStringLiteral("/Caches/com.oldvendor.photoeditor"),
        library + QStringLiteral("/Caches/net.defunct.syncer"),
        library + QStringLiteral("/Logs/RetiredTool"),
        library + QStringLiteral("/Saved Application State/org.example.gone.savedState"),
        library + QStringLiteral("/HTTPStorages/io.trial.player"),
    };
    for (const QString& path : paths)
        Fixture::makeDir(path);
    return paths;
}
