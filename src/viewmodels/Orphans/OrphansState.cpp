/*
 * Searches for orphaned files, keeps the stored list of ignored ones and removes those it is asked
 * to. Searches and Trash moves run on work_, and their answers are applied in continuations that
 * publish the fields. A removal checks and moves each path, then may hand the ones denied for lack
 * of permission to the cleaning service as a single batch. Its routes meet in one closing
 * function, which trims the finds, publishes any failures, lowers the busy flag and calls the
 * caller's function.
 */
#include "viewmodels/Orphans/OrphansState.h"

#include "logic/scanning/OrphanSearch.h"
#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/OrphanSafetyPolicy.h"
#include "logic/utilities/PreMoveCheck.h"
#include "models/Localizable.h"
#include "platform/Continuations.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/Trash.h"
#include "services/CleaningService/CleaningService.h"
#include "viewmodels/Publish.h"
#include "viewmodels/Uninstaller/UninstallerState.h"

#include <QCoreApplication>

namespace {

// Each path given to trashOrphans adds one entry to one of these lists. The first two hold plain
// paths; `failures` holds lines for display, where a blocked path carries a suffix, so its entries
// cannot be used as paths.
struct OrphanTrashOutcome {
    QStringList removed;
    QStringList needsAdmin;
    QStringList failures;
};

QString blocked(const QString& path)
{
    return path + QStringLiteral(" (") + Localizable::tr("blocked by safety policy") + QLatin1Char(')');
}

// Whether the policy and the pre-move check let the path go.
bool mayRemove(const QString& path, const QString& home, const QStringList& exclusions)
{
    // Both must agree: the policy has to accept the path, and the check has to return no refusal.
    return OrphanSafetyPolicy::isSafeCandidate(path, home) && !PreMoveCheck::refusal(path, exclusions, home);
}

// One Trash attempt per path, in order. Only the refusal of the item's own
// move for lack of permission, on an item that is not the user's, goes to the
// administrator pass, which deletes for good; every other failure (a Trash
// that cannot take the item, a busy or invalid entry, a move across file
// systems, a read-only parent of the user's) is shown and the item stays.
OrphanTrashOutcome trashOrphans(const QStringList& paths, const QString& home, const QStringList& exclusions,
                                FileOperations& files)
{
    OrphanTrashOutcome outcome;
    const Trash trash(home, files);
    for (const QString& path : paths) {
        // Checked right before the path's own move, not for the whole list up front. A refused
        // path is noted and the rest go on.
        if (!mayRemove(path, home, exclusions)) {
            outcome.failures.append(blocked(path));
            continue;
        }
        const Trash::MoveResult moved = trash.moveToTrash(path);
        if (moved.ok()) {
            outcome.removed.append(path);
            continue;
        }
        if (moved.deniedForAnotherOwner())
            outcome.needsAdmin.append(path);
        else
            outcome.failures.append(path);
    }
    return outcome;
}

}  // namespace

OrphansState::OrphansState(Context context, QObject* parent)
    : QObject(parent),
      home_(std::move(context.home)),
      preferences_(context.preferences),
      logger_(context.logger),
      cleaning_(context.cleaning),
      installedApps_(std::move(context.installedApps)),
      files_(context.files)
{
}

void OrphansState::forgetIgnoredOrphans()
{
    // The current finds are not refilled; paths that were ignored can come back only with the next
    // search.
    preferences_.remove(ignoredOrphansKey);
    Q_EMIT changed(Field::ignoredOrphans);
}

void OrphansState::setOrphanRemovalError(std::optional<QString> value)
{
    publish(this, error_, std::move(value), Field::orphanRemovalError);
}

void OrphansState::findOrphans()
{
    publish(this, isSearching_, true, Field::isSearchingOrphans);
    publish(this, orphanedFiles_, {}, Field::orphanedFiles);
    const QStringList stored = preferences_.stringListValue(ignoredOrphansKey).value_or(QStringList());
    const QSet<QString> ignored(stored.begin(), stored.end());
    FileOperations& files = files_ ? *files_ : FileOperations::standard();
    // The installed list is fetched here, on the calling thread, before the work is queued. The
    // work gets its own copies of everything except `files`, which is held by reference and must
    // outlive it.
    const auto searching = work_.run([installed = installedApps_(), ignored, home = home_, &files](const CancelToken&) {
        return OrphanSearch::run(installed, ignored, home, files);
    });
    Continuations::whenFinished(searching, this, [this](std::optional<QStringList> foundResult) {
        // The finds were emptied when the search began, so without an answer they are not
        // restored; only the searching flag falls.
        if (!foundResult) {
            publish(this, isSearching_, false, Field::isSearchingOrphans);
            return;
        }
        const QStringList& found = *foundResult;
        // Published before the flag falls, so whoever reacts to the end of the search finds the
        // new list.
        publish(this, orphanedFiles_, found, Field::orphanedFiles);
        publish(this, isSearching_, false, Field::isSearchingOrphans);
    });
}

void OrphansState::ignoreOrphans(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList stored = preferences_.stringListValue(ignoredOrphansKey).value_or(QStringList());
    QSet<QString> ignored(stored.begin(), stored.end());
    for (const QString& path : paths)
        ignored.insert(path);
    // The set drops duplicates but has no fixed order; sorting gives the same stored list for the
    // same paths.
    QStringList list(ignored.begin(), ignored.end());
    list.sort();
    preferences_.setStringList(ignoredOrphansKey, list);
    Q_EMIT changed(Field::ignoredOrphans);
    // The shown finds are trimmed directly, which spares a new search.
    const QSet<QString> gone(paths.begin(), paths.end());
    QStringList remaining = orphanedFiles_;
    remaining.removeIf([&](const QString& path) { return gone.contains(path); });
    publish(this, orphanedFiles_, std::move(remaining), Field::orphanedFiles);
    logger_.log(QStringLiteral("Ignoring %1 orphan(s) in future scans").arg(paths.size()), LogLevel::info,
                QStringLiteral("ignoreOrphans(_:)"));
}

QString OrphansState::orphanFailureMessage(const QStringList& failures)
{
    // Five failures give three lines and an ellipsis, while the number in the text is still 5.
    QString detail = failures.mid(0, 3).join(QLatin1Char('\n'));
    if (failures.size() > 3)
        detail += QStringLiteral("\n\u2026");
    // The number goes in first and the paths last, so a path that happens to contain "%lld" is
    // shown unchanged.
    return Localizable::tr("%lld item(s) failed to delete.\n\n%@")
        .replace(QStringLiteral("%lld"), QString::number(failures.size()))
        .replace(QStringLiteral("%@"), detail);
}

void OrphansState::removeOrphans(const QStringList& paths, std::function<void(const QStringList& removed)> done)
{
    // A call dropped here never calls `done`.
    if (isRemoving_)
        return;
    publish(this, isRemoving_, true, Field::isRemovingOrphans);
    // Read once, so the worker's check and the later check before the administrator pass use the
    // same exclusions.
    const QStringList exclusions = CleanupExclusions::storedPaths(preferences_);
    FileOperations& files = files_ ? *files_ : FileOperations::standard();

    // The ending shared by the routes below, copied into the continuations that need it. The busy
    // flag falls before `done` runs, so `done` may itself start another removal.
    auto finish = [this, done = std::move(done)](const QStringList& removed, const QStringList& failures) {
        if (!removed.isEmpty()) {
            const QSet<QString> gone(removed.begin(), removed.end());
            QStringList remaining = orphanedFiles_;
            remaining.removeIf([&](const QString& path) { return gone.contains(path); });
            publish(this, orphanedFiles_, std::move(remaining), Field::orphanedFiles);
        }
        if (!failures.isEmpty())
            publish(this, error_, orphanFailureMessage(failures), Field::orphanRemovalError);
        publish(this, isRemoving_, false, Field::isRemovingOrphans);
        if (done)
            done(removed);
    };

    const auto moving = work_.run([paths, home = home_, exclusions, &files](const CancelToken&) {
        return trashOrphans(paths, home, exclusions, files);
    });
    Continuations::whenFinished(moving, this, [this, exclusions, finish](std::optional<OrphanTrashOutcome> outcomeResult) {
        if (!outcomeResult) {
            // No answer: nothing is known to have gone, and the page may act again.
            finish({}, {});
            return;
        }
        const OrphanTrashOutcome& outcome = *outcomeResult;
        if (outcome.needsAdmin.isEmpty()) {
            finish(outcome.removed, outcome.failures);
            return;
        }
        // The pass runs for all of them or for none.
        const bool allowed = std::all_of(outcome.needsAdmin.begin(), outcome.needsAdmin.end(),
                                         [&](const QString& path) { return mayRemove(path, home_, exclusions); });
        // If two paths need the pass and one is now refused, both are reported as failures and no
        // pass is started. The check is repeated because the disk may have changed since the
        // worker's own.
        if (!allowed) {
            finish(outcome.removed, outcome.failures + outcome.needsAdmin);
            return;
        }
        QList<CleanableItem> items;
        for (const QString& path : outcome.needsAdmin)
            items.append(UninstallerState::cleanableUninstallItem(path));
        Continuations::whenFinished(
            cleaning_.cleanWithAdminPrivileges(items), this,
            [outcome, finish](const std::optional<CleaningService::CleaningResult>&) {
                // Judged by what is left on disk: a dismissed prompt
                // leaves everything, and everything fails.
                QStringList removed = outcome.removed;
                QStringList failures = outcome.failures;
                // If two paths went to the pass and only the second still exists, the first joins
                // `removed` and the second joins `failures`. The service's own result is not
                // consulted, so an absent one is handled the same way.
                for (const QString& path : outcome.needsAdmin)
                    (Paths::entryExists(path) ? failures : removed).append(path);
                finish(removed, failures);
            });
    });
}
