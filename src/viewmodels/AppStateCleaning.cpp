/*
 * Runs a clean from the choice of items to the published outcome. The entry points gather items
 * into a run and pass it to startClean, which stamps it with a new generation and gives it to the
 * cleaning service. Progress comes back through queued calls and is matched by generation; the
 * result goes to finishClean, which works out the survivors, prunes the stored results and settles
 * the error fields. The scan state leaves cleaning only after those fields are in place. A refused
 * access can lead through a Full Disk Access request back to a retry of the same items.
 */
#include "viewmodels/AppState.h"

#include "logic/utilities/Logger.h"
#include "logic/utilities/ScheduledCleanGuard.h"
#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Continuations.h"
#include "platform/Paths.h"
#include "platform/SystemWords.h"
#include "platform/ThreadHandoff.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"

#include <QMetaObject>
#include <QPromise>

#include <algorithm>

namespace {

// The source label for the log line about protected items.
const QString kSurvivingItemsSource = QStringLiteral("survivingItems(from:result:)");

// Failures of these categories are not about access to files, so granting
// Full Disk Access cannot fix them.
bool isFixableByFullDiskAccess(CleaningCategory category)
{
    return category != CleaningCategory::universalBinaries && category != CleaningCategory::languageFiles;
}

}  // namespace

// Sums the scanned sizes as they stand, with no check for duplicates: items of 1500 and 500 bytes
// give a title for 2000, and an empty list one for 0.
QString AppState::cleanConfirmationTitle(const QList<CleanableItem>& items)
{
    qint64 total = 0;
    for (const CleanableItem& item : items)
        total += item.size;
    return Localizable::tr("Permanently delete %1?").arg(ByteCountFormatter::string(total));
}

// The entry points of a clean ask this before they start one, so a scan, another clean or a
// device-backup removal in progress turns the request away without a message.
bool AppState::isCleanRefused() const
{
    return isScanningOrCleaning() || isRemovingDeviceBackups();
}

// Collects from all stored results the items that pass three filters: the given ids, the current
// selection and, for a scheduled run, the guard. The ids only narrow the selection; an id that is
// not selected is still left out.
void AppState::cleanAll(const std::optional<QSet<QUuid>>& itemIDs, bool scheduled)
{
    if (isCleanRefused())
        return;
    QList<CleanableItem> items;
    for (const CategoryResult& result : allResults()) {
        for (const CleanableItem& item : result.items) {
            // No set means no restriction, while a set that is present but empty lets nothing
            // through.
            if (itemIDs && !itemIDs->contains(item.id))
                continue;
            if (!isItemSelected(item))
                continue;
            // The guard applies to scheduled runs alone and is given the current time for each
            // item.
            if (scheduled && !ScheduledCleanGuard::admits(item, home_, now()))
                continue;
            items.append(item);
        }
    }
    if (items.isEmpty())
        return;
    // The empty second member is the generation, which startClean fills in. Success feedback is
    // asked for here only; the other two callers pass false. The category is a filler, because
    // pruning all categories does not read it.
    startClean({items, {}, true, Pruning::allCategories, CleaningCategory::smartScan});
}

// Cleans the selected items of one category and later prunes only that category. A category
// without a stored result is left alone.
void AppState::cleanCategory(CleaningCategory category, const std::optional<QSet<QUuid>>& itemIDs)
{
    const auto found = categoryResults_.constFind(category);
    if (found == categoryResults_.constEnd())
        return;
    if (isCleanRefused())
        return;
    QList<CleanableItem> items;
    for (const CleanableItem& item : found->items) {
        if (isItemSelected(item) && (!itemIDs || itemIDs->contains(item.id)))
            items.append(item);
    }
    if (items.isEmpty())
        return;
    startClean({items, {}, false, Pruning::cleanedCategoryOnly, category});
}

// Takes the items as given, without looking at the selection, since they were already chosen for
// the clean that left them behind. A refused or empty retry returns a finished future, so a caller
// waiting on it is not left hanging.
QFuture<void> AppState::retryCleanItems(const QList<CleanableItem>& items)
{
    if (isCleanRefused() || items.isEmpty())
        return QtFuture::makeReadyFuture();
    return startClean({items, {}, false, Pruning::allCategories, CleaningCategory::smartScan});
}

// Takes the run by value because it writes the generation into it and the completion handler keeps
// its own copy. The returned future finishes only after finishClean has published the outcome,
// which can be later than the service's answer.
QFuture<void> AppState::startClean(CleanRun run)
{
    run.generation = QUuid::createUuid();
    // From here on reports that carry an older generation are ignored. It is set before the
    // service starts, so that the first report of this run already matches.
    cleanupGeneration_ = run.generation;
    setScanState(ScanState::cleaning(0));
    assign(cleanProgress_, 0.0, Field::cleanProgress);

    // Shared, because the completion handler is passed on as a std::function, which must be
    // copyable, and QPromise can only be moved.
    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    QFuture<void> future = finished->future();
    auto done = [finished] { finished->finish(); };

    // Called on the engine's thread, with the share of the items' scanned
    // bytes, so that a long item moves it as its files go. The engine is
    // released before this object is, so `this` is valid here.
    auto progress = CleaningService::reportingBytes(run.items, [this, generation = run.generation](double fraction) {
        // The queued call moves the report to this object's thread, so the state is not touched
        // from the engine's thread. It can therefore arrive after the clean has ended, which is
        // why the generation travels with it.
        QMetaObject::invokeMethod(
            this, ThreadHandoff::posted([this, generation, fraction] { reportCleanProgress(generation, fraction); }),
            Qt::QueuedConnection);
    });
    Continuations::whenFinished(cleaningService_->clean(run.items, std::move(progress), this), this,
                                [this, run, done](std::optional<CleaningResult> result) {
                                    // A missing result becomes a default one, so the run still
                                    // passes through finishClean and its future still finishes.
                                    // With no cleaned paths in it, the items that have a path
                                    // count as survivors.
                                    finishClean(run, result.value_or(CleaningResult{}), done);
                                });
    return future;
}

void AppState::reportCleanProgress(const QUuid& generation, double fraction)
{
    // Late reports of a finished or older clean never reopen the cleaning state.
    if (generation != cleanupGeneration_ || !scanState_.isCleaning())
        return;
    assign(cleanProgress_, fraction, Field::cleanProgress);
    setScanState(ScanState::cleaning(fraction));
}

// The progress check on the generation has no counterpart here. The order matters: pruning comes
// before the total is recomputed, and the scan state changes last, inside the callback, once the
// error fields are settled.
void AppState::finishClean(const CleanRun& run, const CleaningResult& result, std::function<void()> done)
{
    // The outcome of a clean that has started is always published.
    assign(totalFreedSpace_, result.freedSpace, Field::totalFreedSpace);
    // Decides the final state as well: one removed item is enough for cleaned, even if others
    // failed, and none gives completed.
    const bool removedAny = result.itemsCleaned > 0;
    if (removedAny) {
        assign(lastCleanedDate_, std::optional<QDateTime>(now()), Field::lastCleanedDate);
        if (run.successFeedback)
            successFeedback_();
    }
    const QList<CleanableItem> survivors = survivingItems(run.items, result);
    prune(run, result);
    recomputeTotalJunkSize();
    // The callback may run at once or only after the access probe answers. Until then the scan
    // state stays at cleaning.
    handleCleanOutcome(result.errors, survivors, [this, removedAny, done = std::move(done)] {
        setScanState(removedAny ? ScanState::cleaned() : ScanState::completed());
        loadDiskInfo();
        done();
    });
}

// Takes the removed items out of the stored results and out of both selection sets. With all
// categories in play, a path listed under two of them disappears from both, though the run may
// have held only one of the two items.
void AppState::prune(const CleanRun& run, const CleaningResult& result)
{
    // The categories are gathered first, because the loop below stores and removes results while
    // it runs.
    QList<CleaningCategory> categories;
    if (run.pruning == Pruning::allCategories) {
        for (CleaningCategory category : CleaningCategories::allCases()) {
            if (categoryResults_.contains(category))
                categories.append(category);
        }
    } else if (categoryResults_.contains(run.category)) {
        categories.append(run.category);
    }

    // An item is gone when its path is. Operation items all share the empty
    // path, so one of them counts as gone only when this clean handled it.
    QSet<QUuid> cleanedIds;
    for (const CleanableItem& item : run.items)
        cleanedIds.insert(item.id);
    const auto isGone = [&](const CleanableItem& item) {
        return result.cleanedPaths.contains(item.path) && (!item.path.isEmpty() || cleanedIds.contains(item.id));
    };

    for (CleaningCategory category : categories) {
        QList<CleanableItem> remaining;
        QSet<QUuid> removed;
        for (const CleanableItem& item : categoryResults_.value(category).items) {
            if (isGone(item))
                removed.insert(item.id);
            else
                remaining.append(item);
        }
        if (!removed.isEmpty()) {
            // The subtraction works on a copy, so that assign receives the old field and the new
            // value. Ids of removed items would otherwise linger in the sets.
            assign(selectedCleanupItems_, QSet<QUuid>(selectedCleanupItems_).subtract(removed),
                   Field::selectedCleanupItems);
            assign(deselectedItems_, QSet<QUuid>(deselectedItems_).subtract(removed), Field::deselectedItems);
        }
        // A new result (new id) even when nothing was removed from it.
        if (remaining.isEmpty())
            removeResult(category);
        else
            storeResult(category, CategoryResult::summing(category, std::move(remaining)));
    }
}

// Returns the items that should have been removed but were not, in the order of the run. Protected
// paths are logged and left out, so they cause neither an error text nor a retry.
QList<CleanableItem> AppState::survivingItems(const QList<CleanableItem>& items, const CleaningResult& result) const
{
    if (!result.protectedPaths.isEmpty()) {
        QStringList paths = result.protectedPaths.values();
        // A set has no fixed order; sorting keeps the log line the same for the same paths.
        paths.sort();
        logger_.log(QStringLiteral("Skipped %1 macOS-protected item(s): %2")
                        .arg(QString::number(paths.size()), paths.join(QStringLiteral(", "))),
                    LogLevel::info, kSurvivingItemsSource);
    }
    // Operation items (no path) and simulator runtimes never count as left
    // behind, nor do the items that the system protects.
    QList<CleanableItem> survivors;
    for (const CleanableItem& item : items) {
        if (item.path.isEmpty() || item.path.startsWith(QLatin1String(CleanableItem::simctlRuntimePrefix)))
            continue;
        if (result.cleanedPaths.contains(item.path) || result.protectedPaths.contains(item.path))
            continue;
        survivors.append(item);
    }
    return survivors;
}

// Turns errors and survivors into the fields that describe the failure, then calls done exactly
// once on each path. With neither errors nor survivors the old failure is wiped without a probe;
// otherwise the probe decides which text fits.
void AppState::handleCleanOutcome(const QStringList& errors, const QList<CleanableItem>& survivors,
                                  std::function<void()> done)
{
    if (errors.isEmpty()) {
        assign(lastCleanupHadFailures_, !survivors.isEmpty(), Field::lastCleanupHadFailures);
        if (survivors.isEmpty()) {
            assign(cleanError_, std::nullopt, Field::cleanError);
            assign(cleanErrorIsFDAFixable_, false, Field::cleanErrorIsFDAFixable);
            assign(pendingPermissionRetryItems_, {}, Field::pendingPermissionRetryItems);
            done();
            return;
        }
    } else {
        assign(lastCleanupHadFailures_, true, Field::lastCleanupHadFailures);
    }

    fullDiskAccess_->probe([this, errors, survivors, done = std::move(done)](bool hasAccess) {
        // Counts only survivors that access could help. Of three survivors with one in
        // languageFiles, the text speaks of 2 items when access is missing, while the retry list
        // still holds all 3.
        qsizetype fixable = 0;
        for (const CleanableItem& item : survivors) {
            if (isFixableByFullDiskAccess(item.category))
                ++fixable;
        }
        const bool fixableByAccess = !hasAccess && fixable > 0;

        QString text;
        if (fixableByAccess) {
            text = SystemWords::tr("%1 item(s) need Full Disk Access to remove. Tap Grant Access to fix in one step.")
                       .arg(fixable);
        } else if (!survivors.isEmpty()) {
            QStringList names;
            // At most two names are shown: five survivors give the first two and " and 3 more",
            // two give no suffix.
            for (const CleanableItem& item : survivors.mid(0, 2))
                names.append(Paths::lastComponent(item.path));
            const QString suffix =
                survivors.size() > 2 ? Localizable::tr(" and %1 more").arg(survivors.size() - 2) : QString();
            // One pass, so that a name holding "%2" stays as it is.
            text = SystemWords::tr("Couldn't remove %1%2. They may be in use or protected by macOS.")
                       .arg(names.join(QStringLiteral(", ")), suffix);
        } else {
            // Reached only without survivors. The early return above has taken the case where
            // errors is empty too, so there is a first entry.
            text = errors.first();
        }

        // All three are stored before any of them is announced, so that
        // whoever reacts to one finds the other two already in place.
        cleanErrorIsFDAFixable_ = fixableByAccess;
        pendingPermissionRetryItems_ = survivors;
        cleanError_ = text;
        Q_EMIT changed(Field::cleanErrorIsFDAFixable);
        Q_EMIT changed(Field::pendingPermissionRetryItems);
        Q_EMIT changed(Field::cleanError);
        done();
    });
}

void AppState::requestFullDiskAccessAndRetry(const QList<CleanableItem>& items,
                                             const PermissionCoordinator::PromptContext& context)
{
    assign(pendingPermissionRetryItems_, items, Field::pendingPermissionRetryItems);

    QStringList paths;
    paths.reserve(items.size());
    for (const CleanableItem& item : items)
        paths.append(item.path);

    // The callback holds the full items, not just their paths, because the retry needs them to
    // start a clean.
    fullDiskAccess_->requestAccess(context, paths,
                                   [this, items, context] { retryAfterFullDiskAccess(items, context); });
}

// Clears the old failure, then sends the items down the route that fits the prompt's context. For
// an uninstall the returned future is already finished and says nothing about the removal's end.
QFuture<void> AppState::retryAfterFullDiskAccess(const QList<CleanableItem>& items,
                                                 const PermissionCoordinator::PromptContext& context)
{
    // The failure state goes before anything is removed again; stored
    // together, then announced.
    pendingPermissionRetryItems_.clear();
    cleanError_.reset();
    cleanErrorIsFDAFixable_ = false;
    Q_EMIT changed(Field::cleanErrorIsFDAFixable);
    Q_EMIT changed(Field::pendingPermissionRetryItems);
    Q_EMIT changed(Field::cleanError);

    // Tested only after the fields are cleared, so an empty list still takes the old failure away.
    if (items.isEmpty())
        return QtFuture::makeReadyFuture();
    if (context.kind() == PermissionCoordinator::PromptContext::Kind::uninstall) {
        // The uninstaller's files are removed by its own flow, never by a clean.
        QSet<QString> paths;
        for (const CleanableItem& item : items)
            paths.insert(item.path);
        removeSelectedFiles(paths);
        return QtFuture::makeReadyFuture();
    }
    return retryCleanItems(items);
}
