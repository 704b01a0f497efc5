/*
 * Runs inspections and snapshot removals through one inspector and announces state changes with a
 * bare `changed`, after which observers read the getters again. A refresh goes through `loading`
 * and ends in its continuation, which stores the result or restores the earlier state. A removal
 * goes from the pending snapshot through the confirmation to the delete, and on success chains a
 * further inspection to renew the stored one.
 */
#include "viewmodels/Performance/PerformanceInspectionModel.h"

#include "models/Localizable.h"
#include "platform/Continuations.h"

namespace {

// Every alternative of the variant needs a `description()` with the same return type, or the visit
// does not compile.
QString describe(const std::variant<PerformanceInspectorError, CancellationError, ProcessLaunchError>& error)
{
    return std::visit([](const auto& e) { return e.description(); }, error);
}

}  // namespace

PerformanceInspectionModel::PerformanceInspectionModel(PerformanceInspector inspector, QObject* parent)
    : QObject(parent), inspector_(std::move(inspector))
{
}

PerformanceInspectionModel::~PerformanceInspectionModel()
{
    // Destroying a stop source requests no stop, so a running refresh has to be told here.
    if (refreshStop_)
        refreshStop_->request_stop();
}

void PerformanceInspectionModel::refresh()
{
    if (loadState_ == LoadState::loading)
        return;
    const LoadState before = loadState_;
    // Set before the signal, so that a slot calling refresh() again returns at the guard above.
    loadState_ = LoadState::loading;
    // A stop request cannot be taken back, so each refresh gets a fresh source; a used one would
    // hand out a token that is already stopped.
    refreshStop_.emplace();
    const quint64 generation = ++refreshGeneration_;
    Q_EMIT changed();
    Continuations::whenFinished(inspector_.inspect(refreshStop_->get_token()), this,
                                [this, generation, before](std::optional<PerformanceInspection> inspection) {
                                    // A removal can set `loaded` while refresh 1 still runs, which
                                    // lets refresh 2 start. The answer of 1 then finds the counter
                                    // at 2 and is dropped.
                                    if (generation != refreshGeneration_)
                                        return;
                                    refreshStop_.reset();
                                    if (inspection) {
                                        inspection_ = std::move(*inspection);
                                        loadState_ = LoadState::loaded;
                                    } else {
                                        // Stopped: as it was, so that the next showing inspects again.
                                        loadState_ = before;
                                    }
                                    Q_EMIT changed();
                                });
}

void PerformanceInspectionModel::stopRefresh()
{
    // The state stays `loading` until the inspection answers. If it delivers a result despite the
    // request, that result is shown as loaded.
    if (refreshStop_)
        refreshStop_->request_stop();
}

void PerformanceInspectionModel::setSnapshotPendingDeletion(std::optional<PerformanceSnapshot> snapshot)
{
    pending_ = std::move(snapshot);
    Q_EMIT changed();
}

void PerformanceInspectionModel::confirmPendingDeletion()
{
    if (!pending_)
        return;
    // Copied, because the reset below destroys the snapshot a reference would point to.
    const PerformanceSnapshot snapshot = *pending_;
    pending_.reset();
    Q_EMIT changed();
    deleteSnapshot(snapshot);
}

void PerformanceInspectionModel::deleteSnapshot(const PerformanceSnapshot& snapshot)
{
    if (deletingID_)
        return;
    deletingID_ = snapshot.identifier;
    Q_EMIT changed();
    const PerformanceInspector inspector = inspector_;
    Continuations::whenFinished(
        inspector_.deleteSnapshot(snapshot), this,
        [this, inspector](std::optional<PerformanceInspector::DeletionOutcome> outcome) {
            // The outer optional is empty when the operation gave no answer, the inner one when
            // the removal succeeded. Only an answer without an error goes on to the new
            // inspection.
            const bool failed = !outcome || outcome->has_value();
            if (failed) {
                // A cancelled or unanswered removal ends without an error text.
                if (outcome && !std::holds_alternative<CancellationError>(**outcome))
                    deletionError_ = describe(**outcome);
                deletingID_.reset();
                Q_EMIT changed();
                return;
            }
            // `deletingID_` stays set during this inspection, so no other removal starts before it
            // ends. It takes no stop token, so stopRefresh() does not reach it. Without a result
            // the earlier inspection stays.
            Continuations::whenFinished(inspector.inspect(), this,
                                        [this](std::optional<PerformanceInspection> inspection) {
                                            if (inspection) {
                                                inspection_ = std::move(*inspection);
                                                loadState_ = LoadState::loaded;
                                            }
                                            deletingID_.reset();
                                            Q_EMIT changed();
                                        });
        });
}

void PerformanceInspectionModel::clearDeletionError()
{
    deletionError_.reset();
    Q_EMIT changed();
}

QString PerformanceInspectionModel::snapshotDeletionMessage() const
{
    if (!pending_)
        return Localizable::tr("This permanently removes the selected Time Machine snapshot.");
    return Localizable::tr("This permanently removes ") + pending_->identifier
           + Localizable::tr(". Its size is unknown, and the action cannot be undone.");
}
