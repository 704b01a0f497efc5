/*
 * Keeps the list of leftover alerts and moves chosen leftovers to the Trash. The watcher's
 * callback puts new alerts at the front of the list. A clean copies what it needs, does the file
 * work on the thread pool and comes back to this object to shrink or drop the alert. List changes
 * are made on a copy and then assigned, so each one is announced once and as a whole.
 */
#include "viewmodels/AppState.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/PreMoveCheck.h"
#include "platform/Continuations.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/Trash.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

// The leftovers watcher's alerts and their cleaning. The watcher polls on the
// GUI thread and hands each alert here; the Trash moves run off it.

namespace {

// The cap on stored alerts; the oldest are at the end and go first.
constexpr qsizetype kMaxAlerts = 20;
const QString kCleanSource = QStringLiteral("trashLeftovers(_:)");

}  // namespace

// Takes the watcher from the options or builds one, then reads the stored switch, which is off by
// default. Nothing is started here, even when the switch is on.
void AppState::setUpLeftovers(Options& options)
{
    leftoversWatcher_ = options.leftoversWatcher
                            ? std::move(options.leftoversWatcher)
                            : std::make_unique<LeftoversWatcherService>(
                                  home_, LeftoversWatcherService::Options{.logger = &logger_, .search = {}, .sizeOf = {}});
    leftoversWatcherEnabled_ = preferences_.boolValue(leftoversWatcherKey, false);
    leftoversWatcher_->onAlert = [self = QPointer<AppState>(this)](const LeftoverAlert& alert) {
        if (!self)
            return;
        QList<LeftoverAlert> alerts = self->leftoverAlerts_;
        alerts.prepend(alert);
        // With 20 alerts stored, a new one makes 21 and the last, oldest one is cut off.
        if (alerts.size() > kMaxAlerts)
            alerts.resize(kMaxAlerts);
        self->assign(self->leftoverAlerts_, std::move(alerts), Field::leftoverAlerts);
    };
}

// Stores the choice and announces it before the watcher is started or stopped.
void AppState::setLeftoversWatcher(bool enabled)
{
    preferences_.setBool(leftoversWatcherKey, enabled);
    assign(leftoversWatcherEnabled_, enabled, Field::leftoversWatcherEnabled);
    if (enabled)
        leftoversWatcher_->start();
    else
        leftoversWatcher_->stop();
}

// Matches by id, so a copy whose items have changed since still finds its alert. An unknown id
// leaves the list as it was.
void AppState::dismissLeftoverAlert(const LeftoverAlert& alert)
{
    QList<LeftoverAlert> alerts = leftoverAlerts_;
    alerts.removeIf([&](const LeftoverAlert& candidate) { return candidate.id == alert.id; });
    assign(leftoverAlerts_, std::move(alerts), Field::leftoverAlerts);
}

void AppState::cleanLeftovers(const LeftoverAlert& alert, const QSet<QString>& selected)
{
    QStringList paths;
    // Walks the alert's own items rather than the selection, so a selected path that the alert
    // does not list is ignored.
    for (const LeftoverItem& item : alert.items) {
        if (selected.contains(item.path))
            paths.append(item.path);
    }
    if (paths.isEmpty())
        return;
    FileOperations& files = files_ ? *files_ : FileOperations::standard();
    // Read before the work goes to the pool, so one run applies the same exclusions to all its
    // paths.
    const QStringList exclusions = CleanupExclusions::storedPaths(preferences_);
    Continuations::whenFinished(QtConcurrent::run([paths, home = home_, exclusions, &files, &logger = logger_] {
        const Trash trash(home, files);
        QStringList removed;
        for (const QString& path : paths) {
            // Each path is checked right before its own move. A refusal is logged and skips that
            // path only; the rest go on.
            if (const std::optional<PreMoveCheck::Reason> reason = PreMoveCheck::refusal(path, exclusions, home)) {
                logger.log(QStringLiteral("Leftover trash refused for %1: %2").arg(path, PreMoveCheck::name(*reason)),
                           LogLevel::warning, kCleanSource);
                continue;
            }
            const Trash::MoveResult moved = trash.moveToTrash(path);
            // A path that has already vanished counts as removed, so that its entry does not stay
            // in the alert. The error alone is not enough: the path must also have no entry on
            // disk.
            if (moved.ok() || (AppFileTrasher::isNoSuchFileError(*moved.error) && !Paths::entryExists(path))) {
                removed.append(path);
                continue;
            }
            logger.log(QStringLiteral("Leftover trash failed for %1: %2").arg(path, moved.error->description),
                       LogLevel::warning, kCleanSource);
        }
        return removed;
    }), this, [this, alert](std::optional<QStringList> removedResult) {
        if (!removedResult)
            return;
        const QStringList& removed = *removedResult;
        const QSet<QString> gone(removed.begin(), removed.end());
        // Adds up the sizes recorded in the alert, not freshly measured ones: with 300 and 200
        // bytes listed and only the first gone, freed is 300.
        qint64 freed = 0;
        for (const LeftoverItem& item : alert.items) {
            if (gone.contains(item.path))
                freed += item.size;
        }
        QList<LeftoverAlert> alerts = leftoverAlerts_;
        // Looks in the current list, since the alert may have been dismissed or pushed out by the
        // cap while the files were moving. In that case only the log line is written.
        const auto found = std::find_if(alerts.begin(), alerts.end(),
                                        [&](const LeftoverAlert& candidate) { return candidate.id == alert.id; });
        if (found != alerts.end()) {
            // Items that were refused, failed or not selected stay, and the alert goes only when
            // its last item has gone.
            found->items.removeIf([&](const LeftoverItem& item) { return gone.contains(item.path); });
            if (found->items.isEmpty())
                alerts.erase(found);
            assign(leftoverAlerts_, std::move(alerts), Field::leftoverAlerts);
        }
        // The name and the size are filled in together, so an app name holding "%3" is not taken
        // for a placeholder.
        logger_.log(QStringLiteral("Leftovers watcher: trashed %1 leftover(s) for %2, freed %3")
                        .arg(removed.size())
                        .arg(alert.appName, ByteCountFormatter::string(freed)),
                    LogLevel::info, QStringLiteral("cleanLeftovers(alert:selected:)"));
    });
}
