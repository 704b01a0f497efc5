/*
 * Searches one folder for duplicate files and moves the selected copies to the Trash, telling
 * views through signals what changed. startScan() empties the earlier result and selection, and
 * the finder's answer fills them anew; moveSelectedToTrash() then walks a snapshot of that result
 * one group at a time, and finishMove() applies what was moved. scanGeneration_ ties each
 * asynchronous answer to the scan it belongs to: startScan() and leave() replace it, and an answer
 * that carries an older value is not applied. No scan starts while a move runs.
 */
#include "viewmodels/DuplicateFinder/DuplicateFinderModel.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Continuations.h"
#include "platform/Paths.h"
#include "services/DuplicateFinder/DuplicateFinder.h"
#include "viewmodels/DuplicateFinder/DuplicateGroupSelection.h"

#include <QLocale>
#include <QStringList>

#include <mutex>
#include <algorithm>
#include <climits>

namespace {

// Writes the number with the default locale's digit grouping, for example 1,234,567 in US English.
QString grouped(qint64 number)
{
    return QLocale().toString(number);
}

QString describe(const DuplicateFinder::Failure& failure)
{
    if (const auto* error = std::get_if<DuplicateFinderError>(&failure))
        return error->errorDescription();
    // Whatever is not a DuplicateFinderError is read as a cancellation. std::get throws for any
    // other alternative, so a new kind of failure needs its own branch above.
    return std::get<CancellationError>(failure).description();
}

}  // namespace

// One move of the selection, group by group.
struct DuplicateFinderModel::MoveRun {
    // The scan the move started from; finishMove() compares it to see whether the model has moved
    // on.
    QUuid generation;
    QSet<QString> selection;
    // A copy, so the groups being walked stay the same whatever happens to result_ while the
    // finder works.
    DuplicateScanResult result;
    // Index of the next group to look at. It advances before the finder is called, so the answer
    // can simply carry on from here.
    qsizetype nextGroup = 0;
    QList<DuplicateFile> moved;
    QStringList failureLines;
    std::shared_ptr<std::stop_source> stop;
};

DuplicateFinderModel::DuplicateFinderModel(std::unique_ptr<DuplicateFinder> finder, QObject* parent)
    : QObject(parent), finder_(std::move(finder))
{
}

DuplicateFinderModel::~DuplicateFinderModel()
{
    // Asks a running scan or move to stop. It does not wait for either.
    leave();
}

void DuplicateFinderModel::startScan(const QString& requestedFolder)
{
    // A move applies its outcome to the result it started from, which a new scan would clear.
    if (isMovingToTrash_)
        return;
    // The folder in the form the result will name it: a move compares the
    // two before it applies anything.
    const QString folder = DuplicateFinder::standardFolder(requestedFolder);
    // Asks the earlier scan to stop. Should its answer still arrive, the new generation below
    // makes its handler return at once.
    if (scanStop_)
        scanStop_->request_stop();
    const QUuid generation = QUuid::createUuid();
    scanGeneration_ = generation;
    selectedFolder_ = folder;
    // Kept for the signal at the end: the rows that lose their mark have to be named, and
    // selectedIDs_ is already empty by then.
    const QSet<QString> previous = selectedIDs_;
    selectedIDs_.clear();
    expandedGroupIDs_.clear();
    result_.reset();
    progress_ = DuplicateScanProgress{};
    progress_.currentURL = folder;
    state_ = State::scanning;
    auto stop = std::make_shared<std::stop_source>();
    scanStop_ = stop;

    // Reports come from the finder's thread in order; only the newest one
    // waiting is applied, so a report is never applied after a newer one.
    struct Channel {
        std::mutex mutex;
        std::optional<DuplicateScanProgress> latest;
    };
    auto channel = std::make_shared<Channel>();
    // The finder calls this on its own thread, also after this object is
    // gone (it does not wait for a stopped scan): the newest report is
    // applied on this object's thread while the object is still there.
    auto apply = Continuations::onThreadOf(this, [this, channel, generation] {
        std::optional<DuplicateScanProgress> report;
        {
            std::lock_guard lock(channel->mutex);
            report.swap(channel->latest);
        }
        // The slot is empty when the scan's answer has already taken the waiting report; this turn
        // then has nothing left to do.
        if (!report || scanGeneration_ != generation)
            return;
        progress_ = *report;
        Q_EMIT progressChanged();
    });
    auto onProgress = [channel, apply](const DuplicateScanProgress& report) {
        bool post = false;
        {
            std::lock_guard lock(channel->mutex);
            // Only a report that finds the slot empty posts a turn. If three reports come in
            // before the GUI thread gets to run, the first posts, the next two replace the value,
            // and one turn shows the third. A fast scan thus cannot flood the event loop.
            post = !channel->latest.has_value();
            channel->latest = report;
        }
        // Posted after the lock is released, so the mutex is held only for the exchange of the
        // value.
        if (post)
            apply();
    };
    Continuations::whenFinished(
        finder_->scan(folder, onProgress, stop->get_token()), this,
        [this, generation, stop, channel](std::optional<DuplicateFinder::ScanOutcome> outcome) {
            // Returning before anything is touched matters here: scanStop_ may by now belong to a
            // newer scan and must not be reset by an older one.
            if (scanGeneration_ != generation)
                return;
            // A report still waiting belongs before the outcome.
            {
                std::lock_guard lock(channel->mutex);
                if (channel->latest) {
                    progress_ = *channel->latest;
                    channel->latest.reset();
                }
            }
            const DuplicateScanResult* result = outcome ? std::get_if<DuplicateScanResult>(&*outcome) : nullptr;
            const DuplicateFinderError* error = outcome ? std::get_if<DuplicateFinderError>(&*outcome) : nullptr;
            // Looks at this scan's own stop source, so a result that was complete before the
            // cancellation was noticed is still discarded.
            if (result && !stop->stop_requested()) {
                result_ = *result;
                // Opens the first three groups, or fewer if the result has fewer.
                for (qsizetype i = 0; i < result->groups.size() && i < 3; ++i)
                    expandedGroupIDs_.insert(result->groups[i].digest);
                state_ = State::finished;
            } else if (error && !stop->stop_requested()) {
                failureText_ = error->errorDescription();
                state_ = State::failed;
            } else {
                // Cancelled, withdrawn, or a result that came back after "Cancel".
                state_ = State::idle;
            }
            // Without a stop source cancelScan() does nothing, which is right once the scan has
            // answered.
            scanStop_.reset();
            Q_EMIT resultChanged();
            Q_EMIT progressChanged();
            Q_EMIT changed();
        });
    // Sent only after every field has its new value, so a listener that reads the model from one
    // of these signals sees the new scan and no mixture of old and new.
    if (!previous.isEmpty())
        Q_EMIT selectionChanged(previous);
    Q_EMIT resultChanged();
    Q_EMIT progressChanged();
    Q_EMIT changed();
}

void DuplicateFinderModel::cancelScan()
{
    // Only asks. The state remains scanning until the finder answers, and the handler in
    // startScan() then sets it to idle; the generation is kept so that this answer is accepted.
    if (scanStop_)
        scanStop_->request_stop();
}

void DuplicateFinderModel::leave()
{
    // Unlike cancelScan(), this also replaces the generation, so answers still under way no longer
    // change the result or the state.
    scanGeneration_ = QUuid::createUuid();
    if (scanStop_)
        scanStop_->request_stop();
    if (trashStop_)
        trashStop_->request_stop();
}

void DuplicateFinderModel::setSelection(QSet<QString> selection)
{
    // Works out which ids differ between the two selections. Example: from {a, b} to {b, c} the
    // union is {a, b, c}, the common part {b}, and {a, c} is announced. Rows that keep their mark
    // need no update, and an equal selection sends no signal.
    QSet<QString> changedURLs = selection;
    changedURLs.unite(selectedIDs_);
    QSet<QString> common = selection;
    common.intersect(selectedIDs_);
    changedURLs.subtract(common);
    selectedIDs_ = std::move(selection);
    if (!changedURLs.isEmpty()) {
        Q_EMIT selectionChanged(changedURLs);
        Q_EMIT changed();
    }
}

void DuplicateFinderModel::setSelected(const QString& url, bool selected)
{
    if (isMovingToTrash_)
        return;
    QSet<QString> selection = selectedIDs_;
    if (selected)
        selection.insert(url);
    else
        selection.remove(url);
    setSelection(std::move(selection));
}

void DuplicateFinderModel::toggleGroupSelection(const DuplicateGroup& group)
{
    if (isMovingToTrash_)
        return;
    // The helper returns the complete new selection, including the marks in other groups, and
    // setSelection() announces the difference.
    setSelection(DuplicateSelection::toggleGroupSelection(group.files, selectedIDs_));
}

void DuplicateFinderModel::clearSelection()
{
    if (isMovingToTrash_)
        return;
    setSelection({});
}

void DuplicateFinderModel::toggleExpanded(const DuplicateGroup& group)
{
    // remove() returns false when the digest was not in the set, which means the group was closed
    // and has to be opened. Allowed during a move too, since it changes no file.
    if (!expandedGroupIDs_.remove(group.digest))
        expandedGroupIDs_.insert(group.digest);
    Q_EMIT expansionChanged();
    Q_EMIT changed();
}

void DuplicateFinderModel::dismissMessage()
{
    actionMessage_.reset();
    Q_EMIT changed();
}

qint64 DuplicateFinderModel::selectedSize() const
{
    if (!result_)
        return 0;
    // Sums over the files in the result rather than over the ids, so an id the result does not
    // contain adds nothing.
    qint64 total = 0;
    for (const DuplicateGroup& group : result_->groups) {
        for (const DuplicateFile& file : group.files) {
            if (selectedIDs_.contains(file.url))
                total += file.size;
        }
    }
    return total;
}

void DuplicateFinderModel::moveSelectedToTrash()
{
    if (!result_ || selectedIDs_.isEmpty() || isMovingToTrash_)
        return;
    auto run = std::make_shared<MoveRun>();
    // Selection, result and generation are taken together, so the whole move works from one
    // consistent moment.
    run->generation = scanGeneration_;
    run->selection = selectedIDs_;
    run->result = *result_;
    run->stop = std::make_shared<std::stop_source>();
    trashStop_ = run->stop;
    isMovingToTrash_ = true;
    Q_EMIT changed();
    moveNextGroup(run);
}

// Calls the finder for one group and returns; the answer calls this method again for the next one.
// Groups are therefore never moved in parallel, and a stop takes effect between two groups at the
// latest.
void DuplicateFinderModel::moveNextGroup(const std::shared_ptr<MoveRun>& run)
{
    while (run->nextGroup < run->result.groups.size()) {
        if (run->stop->stop_requested())
            break;
        const DuplicateGroup& group = run->result.groups[run->nextGroup++];
        QSet<QString> urls;
        for (const DuplicateFile& file : group.files) {
            if (run->selection.contains(file.url))
                urls.insert(file.url);
        }
        // Groups without a selected file are passed over within the loop, with no asynchronous
        // step for them.
        if (urls.isEmpty())
            continue;
        // The handler holds the run by shared pointer, which keeps the counter, the lists and the
        // group referred to above alive until the answer is in.
        Continuations::whenFinished(
            finder_->moveToTrash(group, urls, run->stop->get_token()), this,
            [this, run](std::optional<DuplicateFinder::TrashOutcome> outcome) {
                if (!outcome) {
                    // Withdrawn: what moved so far is applied, and no
                    // further group is started.
                    finishMove(run);
                    return;
                }
                // What moved is applied even when the call failed afterwards.
                run->moved.append(outcome->report.movedFiles);
                for (const DuplicateTrashFailure& failure : outcome->report.failures)
                    run->failureLines.append(Paths::lastComponent(failure.url) + QStringLiteral(": ") + failure.message);
                // An error of the call becomes one more line and does not end the run: the next
                // group is still tried.
                if (outcome->error)
                    run->failureLines.append(describe(*outcome->error));
                moveNextGroup(run);
            });
        return;
    }
    // Reached when all groups have been looked at or a stop was requested between two of them.
    finishMove(run);
}

void DuplicateFinderModel::finishMove(const std::shared_ptr<MoveRun>& run)
{
    // The outcome is applied only if the model still shows the result the move started from. After
    // leave() or a stop request the lists remain as they are and no message is set.
    const bool current = scanGeneration_ == run->generation && selectedFolder_ == run->result.folder && result_ &&
                         result_->folder == run->result.folder && !run->stop->stop_requested();
    if (current) {
        applyTrashResult(run->moved);
        ActionMessage message;
        message.id = QUuid::createUuid();
        // A single failure line is enough for the other wording: with 5 files moved and 1 failed
        // the title is "Some files were not moved" and the detail lists the failures, without a
        // count of what went.
        if (run->failureLines.isEmpty()) {
            qint64 bytes = 0;
            for (const DuplicateFile& file : run->moved)
                bytes += file.size;
            message.title = Localizable::tr("Moved to Trash");
            // The last argument only picks singular or plural and has to fit an int, hence the
            // cap. The number shown comes from grouped() and is not capped.
            message.detail = Localizable::tr("%1 file totaling %2 was moved. Every protected copy remains in place.",
                                             "%1 files totaling %2 were moved. Every protected copy remains in place.",
                                             int(std::min<qsizetype>(run->moved.size(), INT_MAX)))
                                 .arg(grouped(run->moved.size()), ByteCountFormatter::string(bytes));
        } else {
            message.title = run->moved.isEmpty() ? Localizable::tr("Nothing was moved")
                                                 : Localizable::tr("Some files were not moved");
            message.detail = run->failureLines.join(QLatin1Char('\n'));
        }
        actionMessage_ = message;
    }
    if (scanGeneration_ == run->generation) {
        isMovingToTrash_ = false;
        trashStop_.reset();
    }
    Q_EMIT changed();
}

void DuplicateFinderModel::applyTrashResult(const QList<DuplicateFile>& moved)
{
    if (!result_)
        return;
    // Collected into a set so that each file of the result needs one lookup instead of a search
    // through the list.
    QSet<QString> movedURLs;
    for (const DuplicateFile& file : moved)
        movedURLs.insert(file.url);
    QList<DuplicateGroup> groups;
    for (const DuplicateGroup& group : result_->groups) {
        DuplicateGroup kept{group.digest, {}};
        for (const DuplicateFile& file : group.files) {
            if (!movedURLs.contains(file.url))
                kept.files.append(file);
        }
        // A group needs two files to be a duplicate group. Of three copies with two moved, one is
        // left, and the group disappears from the result.
        if (kept.files.size() >= 2)
            groups.append(std::move(kept));
    }
    result_->groups = std::move(groups);
    // Forgets the open state of groups that have gone, so the set names only groups still listed.
    QSet<QString> remaining;
    for (const DuplicateGroup& group : result_->groups) {
        if (expandedGroupIDs_.contains(group.digest))
            remaining.insert(group.digest);
    }
    expandedGroupIDs_ = std::move(remaining);
    // Only moved files lose their mark; a file that could not be moved stays selected. The field
    // is set directly, not through setSelection(), so that resultChanged goes out before
    // selectionChanged.
    QSet<QString> selection = selectedIDs_;
    selection.subtract(movedURLs);
    selectedIDs_ = std::move(selection);
    Q_EMIT resultChanged();
    Q_EMIT selectionChanged(movedURLs);
    Q_EMIT changed();
}

QString DuplicateFinderModel::headerSubtitle() const
{
    if (state_ == State::scanning && progress_.currentURL) {
        QString folder = *progress_.currentURL;
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        // Shows the folder of the file being read: "/a/b.txt" becomes "/a". For "/x" the slash is
        // at 0, and keeping one character leaves "/" instead of an empty text.
        folder.truncate(slash > 0 ? slash : 1);
        return folder;
    }
    if (selectedFolder_)
        return *selectedFolder_;
    return Localizable::tr("Exact-match cleanup with a protected copy in every group");
}

QString DuplicateFinderModel::progressSummary() const
{
    // The number of candidates is shown only while hashing; in any other phase the text counts the
    // files inspected so far.
    if (progress_.phase == DuplicateScanProgress::Phase::hashing) {
        return Localizable::tr("%1 of %2 candidates \u00b7 %3 verified")
            .arg(grouped(progress_.filesHashed), grouped(progress_.filesToHash),
                 ByteCountFormatter::string(progress_.bytesHashed));
    }
    return Localizable::tr("%1 files inspected").arg(grouped(progress_.filesInspected));
}

QString DuplicateFinderModel::skippedSummary(const QList<DuplicateSkippedFile>& skipped)
{
    if (skipped.isEmpty())
        return Localizable::tr("Every eligible file was checked.");
    return Localizable::tr("%1 unsafe or unavailable items were skipped.").arg(skipped.size());
}
