/*
 * Moves selected copies of one duplicate group to the Trash while the group's first file, the
 * keeper, is left in place. The selection is checked against the group, then the keeper and the
 * selected copies are hashed again as a batch, and only after that are copies moved one at a time.
 * A refused selection, a failed batch check or a cancellation ends the call through
 * `outcome.error`. Trouble with a single copy during the moves goes into the report instead, and
 * the loop carries on with the next one.
 */
#include "services/DuplicateFinder/DuplicateFinder.h"

#include "models/Localizable.h"

#include <QStringList>

#include <algorithm>

namespace {

enum class Role { keeper, selected };

// Proves that `file` is still the copy the scan hashed: the same identity
// and no cloud placeholder before and after it is read whole, and the
// group's digest. Answers the failure, or nothing.
std::optional<DuplicateFinder::Failure> validate(const DuplicateFile& file, const QString& expectedDigest, Role role,
                                                 const CancelToken& cancel)
{
    const auto changed = [&] {
        return role == Role::keeper ? DuplicateFinderError::keeperChanged(file.url)
                                    : DuplicateFinderError::fileChanged(file.url);
    };
    // The recorded identity is wrapped in an optional, so an empty answer from `identity` can't
    // compare equal to it and counts as a change.
    const auto unchanged = [&] {
        return DuplicateFinder::identity(file.url) == std::optional(file.identity) &&
               !DuplicateFinder::isCloudPlaceholder(file.url);
    };
    if (!unchanged())
        return changed();
    const DuplicateFinder::HashResult hash = DuplicateFinder::hashFile(file.url, cancel);
    if (hash.cancelled)
        return CancellationError{};
    // A read error is reported as a changed file: without a digest nothing proves that the content
    // is still the same.
    if (hash.error)
        return changed();
    if (hash.digest != expectedDigest) {
        return role == Role::keeper ? DuplicateFinderError::keeperChanged(file.url)
                                    : DuplicateFinderError::contentChanged(file.url);
    }
    // Hashing takes time. Without this second look, a file swapped in at the path during the read
    // would pass on the digest of the old one.
    if (!unchanged())
        return changed();
    return std::nullopt;
}

QString descriptionOf(const DuplicateFinder::Failure& failure)
{
    if (const auto* error = std::get_if<DuplicateFinderError>(&failure))
        return error->errorDescription();
    return std::get<CancellationError>(failure).description();
}

}  // namespace

DuplicateFinder::TrashOutcome DuplicateFinder::Work::moveNow(const DuplicateGroup& group,
                                                             const QSet<QString>& selectedIDs,
                                                             const CancelToken& cancel) const
{
    TrashOutcome outcome;
    // A group without files has no copy to move: any selection names something unknown.
    if (group.files.isEmpty()) {
        if (!selectedIDs.isEmpty())
            outcome.error = DuplicateFinderError::invalidSelection(Localizable::tr("Unknown file"));
        return outcome;
    }
    // The keeper is defined by position alone, so the order of `group.files` decides which copy
    // can't be selected.
    const DuplicateFile& keeper = group.files.first();
    if (selectedIDs.contains(keeper.url)) {
        outcome.error = DuplicateFinderError::invalidSelection(keeper.url);
        return outcome;
    }
    QList<DuplicateFile> selected;
    for (const DuplicateFile& file : group.files) {
        if (selectedIDs.contains(file.url))
            selected.append(file);
    }
    // With distinct paths in the group, the counts differ exactly when an ID is unknown: for files
    // a and b and the selection {b, x}, one file is found for two IDs, and x is named in the
    // error.
    if (selected.size() != selectedIDs.size()) {
        QSet<QString> known;
        for (const DuplicateFile& file : group.files)
            known.insert(file.url);
        // The set has no order of its own: the first unknown path in plain text order.
        QStringList unknown;
        for (const QString& url : selectedIDs) {
            if (!known.contains(url))
                unknown.append(url);
        }
        std::sort(unknown.begin(), unknown.end());
        outcome.error = DuplicateFinderError::invalidSelection(unknown.isEmpty() ? Localizable::tr("Unknown file")
                                                                                 : unknown.first());
        return outcome;
    }
    if (selected.isEmpty())
        return outcome;

    // The whole batch is proven before anything moves.
    if (auto failure = validate(keeper, group.digest, Role::keeper, cancel)) {
        outcome.error = std::move(failure);
        return outcome;
    }
    // Hard links share device and inode. Seeding the set with the keeper refuses a selected path
    // that is the keeper under another name, and later inserts refuse two selected names of one
    // file.
    QSet<DuplicatePhysicalFileID> physicalFiles{{keeper.identity.device, keeper.identity.inode}};
    for (const DuplicateFile& file : selected) {
        if (auto failure = validate(file, group.digest, Role::selected, cancel)) {
            outcome.error = std::move(failure);
            return outcome;
        }
        const DuplicatePhysicalFileID physical{file.identity.device, file.identity.inode};
        if (physicalFiles.contains(physical)) {
            outcome.error = DuplicateFinderError::fileChanged(file.url);
            return outcome;
        }
        physicalFiles.insert(physical);
    }

    // Each copy: both files proven unchanged right before the hook and again
    // right before the move.
    for (const DuplicateFile& file : selected) {
        // Each step runs only if the earlier ones passed, so at most one of `failure` and
        // `handlerError` is set. A successful move hashes both files twice; three copies cost 4
        // hashes for the batch, 12 here and 1 at the end.
        std::optional<Failure> failure = validate(keeper, group.digest, Role::keeper, cancel);
        if (!failure)
            failure = validate(file, group.digest, Role::selected, cancel);
        std::optional<QString> handlerError;
        if (!failure && preTrashHandler_)
            handlerError = preTrashHandler_(file.url);
        if (!failure && !handlerError)
            failure = validate(keeper, group.digest, Role::keeper, cancel);
        if (!failure && !handlerError)
            failure = validate(file, group.digest, Role::selected, cancel);
        if (!failure && !handlerError)
            handlerError = trashHandler_(file.url);

        // Cancellation must be tested before the report is filled, or it would be listed as a
        // fault of this copy and the loop would go on.
        if (failure && std::holds_alternative<CancellationError>(*failure)) {
            // What already moved stays in the Trash and is handed back.
            outcome.error = std::move(failure);
            return outcome;
        }
        if (failure)
            outcome.report.failures.append({file.url, descriptionOf(*failure)});
        else if (handlerError)
            outcome.report.failures.append({file.url, *handlerError});
        else
            outcome.report.movedFiles.append(file);
    }

    // The keeper is proven once more after the last move. An error set here comes with a report
    // that may already list moved files, so callers have to read both.
    if (auto failure = validate(keeper, group.digest, Role::keeper, cancel))
        outcome.error = std::move(failure);
    return outcome;
}
