/*
 * Keeps the list of leftover alerts in step with what the watcher finds and what cleaning removes.
 * New alerts enter through the watcher's callback. Cleaning copies what it needs, moves the files
 * on the serial executor and returns to this object with the removed paths, which are then matched
 * against the list as it stands by that time. Alerts are recognised by their id throughout.
 */
#include "viewmodels/Leftovers/LeftoversState.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/PreMoveCheck.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Continuations.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/Trash.h"
#include "services/AppFileTrasher/AppFileTrasher.h"
#include "services/LeftoversWatcher/LeftoversWatcherService.h"

#include <QPointer>

namespace {

constexpr qsizetype kMaxAlerts = 20;
const QString kCleanSource = QStringLiteral("trashLeftovers(_:)");

}  // namespace

// The initialisers rely on the members' declaration order: `enabled_` reads `preferences_`, and
// the default watcher takes `home_` and the address of `logger_`. `context.home` is moved from
// first, so later code must use `home_`.
LeftoversState::LeftoversState(std::unique_ptr<LeftoversWatcherService> watcher, Context context, QObject* parent)
    : QObject(parent),
      home_(std::move(context.home)),
      preferences_(context.preferences),
      logger_(context.logger),
      files_(context.files),
      enabled_(preferences_.boolValue(leftoversWatcherKey, false)),
      watcher_(watcher ? std::move(watcher)
                       : std::make_unique<LeftoversWatcherService>(
                             home_, LeftoversWatcherService::Options{.logger = &logger_, .search = {}, .sizeOf = {}}))
{
    watcher_->onAlert = [self = QPointer<LeftoversState>(this)](const LeftoverAlert& alert) {
        if (!self)
            return;
        QList<LeftoverAlert> alerts = self->alerts_;
        alerts.prepend(alert);
        // The newest alert is at the front, so the cut drops the oldest: with 20 held, a new one
        // makes 21 and the last goes.
        if (alerts.size() > kMaxAlerts)
            alerts.resize(kMaxAlerts);
        self->alerts_ = std::move(alerts);
        Q_EMIT self->changed(Field::leftoverAlerts);
    };
}

LeftoversState::~LeftoversState()
{
    watcher_.reset();
}

void LeftoversState::setLeftoversWatcher(bool enabled)
{
    preferences_.setBool(leftoversWatcherKey, enabled);
    enabled_ = enabled;
    Q_EMIT changed(Field::leftoversWatcherEnabled);
    if (enabled)
        watcher_->start();
    else
        watcher_->stop();
}

void LeftoversState::dismissLeftoverAlert(const LeftoverAlert& alert)
{
    // Matched by id because the caller's copy may differ from the stored alert, whose items shrink
    // as they are cleaned.
    alerts_.removeIf([&](const LeftoverAlert& candidate) { return candidate.id == alert.id; });
    Q_EMIT changed(Field::leftoverAlerts);
}

void LeftoversState::cleanLeftovers(const LeftoverAlert& alert, const QSet<QString>& selected)
{
    // Built from the alert's own items, so a selected path that the alert doesn't list is never
    // moved.
    QStringList paths;
    for (const LeftoverItem& item : alert.items) {
        if (selected.contains(item.path))
            paths.append(item.path);
    }
    if (paths.isEmpty())
        return;
    FileOperations& files = files_ ? *files_ : FileOperations::standard();
    const QStringList exclusions = CleanupExclusions::storedPaths(preferences_);
    // The job doesn't capture `this`: it works on copies of the paths, home and exclusions, so
    // later changes to the preferences don't affect it. `files` and `logger` are references and
    // must outlive the job. The cancel token is unused, so a job that has begun goes through all
    // its paths.
    const auto moving = moves_.run([paths, home = home_, exclusions, &files, &logger = logger_](const CancelToken&) {
        const Trash trash(home, files);
        QStringList removed;
        for (const QString& path : paths) {
            if (const std::optional<PreMoveCheck::Reason> reason = PreMoveCheck::refusal(path, exclusions, home)) {
                logger.log(QStringLiteral("Leftover trash refused for %1: %2").arg(path, PreMoveCheck::name(*reason)),
                           LogLevel::warning, kCleanSource);
                continue;
            }
            const Trash::MoveResult moved = trash.moveToTrash(path);
            // A file that vanished beforehand counts as removed, but only if the error says so and
            // the path really has no entry; a "no such file" error with the entry still there is
            // logged as a failure.
            if (moved.ok() || (AppFileTrasher::isNoSuchFileError(*moved.error) && !Paths::entryExists(path))) {
                removed.append(path);
                continue;
            }
            logger.log(QStringLiteral("Leftover trash failed for %1: %2").arg(path, moved.error->description),
                       LogLevel::warning, kCleanSource);
        }
        return removed;
    });
    // `alert` is captured by value, since the stored one may be dismissed or moved within the list
    // while the files are being moved.
    Continuations::whenFinished(moving, this, [this, alert](std::optional<QStringList> removedResult) {
        if (!removedResult)
            return;
        const QStringList& removed = *removedResult;
        const QSet<QString> gone(removed.begin(), removed.end());
        // Summed from the sizes recorded in the alert: with items of 300 and 200 bytes and only
        // the first gone, it is 300.
        qint64 freed = 0;
        for (const LeftoverItem& item : alert.items) {
            if (gone.contains(item.path))
                freed += item.size;
        }
        // Looked up afresh, as the list may have changed meanwhile. If the alert is no longer
        // there, nothing is emitted and only the log line follows.
        const auto found = std::find_if(alerts_.begin(), alerts_.end(),
                                        [&](const LeftoverAlert& candidate) { return candidate.id == alert.id; });
        if (found != alerts_.end()) {
            found->items.removeIf([&](const LeftoverItem& item) { return gone.contains(item.path); });
            // `erase` invalidates `found`, so it must not be used after this.
            if (found->items.isEmpty())
                alerts_.erase(found);
            Q_EMIT changed(Field::leftoverAlerts);
        }
        logger_.log(QStringLiteral("Leftovers watcher: trashed %1 leftover(s) for %2, freed %3")
                        .arg(removed.size())
                        .arg(alert.appName, ByteCountFormatter::string(freed)),
                    LogLevel::info, QStringLiteral("cleanLeftovers(alert:selected:)"));
    });
}
