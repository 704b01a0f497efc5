#pragma once

#include "models/Performance.h"
#include "services/PerformanceInspector/PerformanceInspector.h"

#include <QObject>

#include <optional>
#include <stop_token>

// The Performance page's own state of its inspection and of a snapshot
// removal, free of widgets. The page owns one; nothing else reads it.
//
// One inspection runs at a time. Stopping it (the page went off screen)
// puts the state back to what it was before, so a page shown again inspects
// again. A removal is not stopped with the page: it runs to its end in the
// inspector's pool, and its answer is dropped when the model is gone. A
// refresh and a removal may overlap; the later one to end writes the state.
class PerformanceInspectionModel : public QObject {
    Q_OBJECT

public:
    enum class LoadState { idle, loading, loaded };

    explicit PerformanceInspectionModel(PerformanceInspector inspector, QObject* parent = nullptr);
    ~PerformanceInspectionModel() override;

    LoadState loadState() const { return loadState_; }
    // The last inspection shown, while loaded.
    const std::optional<PerformanceInspection>& inspection() const { return inspection_; }
    // The snapshot whose removal awaits confirmation.
    const std::optional<PerformanceSnapshot>& snapshotPendingDeletion() const { return pending_; }
    // The identifier of the snapshot being removed, exactly while a removal runs.
    const std::optional<QString>& deletingSnapshotID() const { return deletingID_; }
    // The description of the last failed removal, until dismissed.
    const std::optional<QString>& deletionError() const { return deletionError_; }

    // Starts an inspection unless one runs.
    void refresh();
    // Stops a running inspection; the state returns to what it was.
    void stopRefresh();

    void setSnapshotPendingDeletion(std::optional<PerformanceSnapshot> snapshot);
    // "Delete Snapshot": removes the pending snapshot, if any, and clears it.
    void confirmPendingDeletion();
    // Removes one snapshot and inspects again; nothing while a removal runs.
    void deleteSnapshot(const PerformanceSnapshot& snapshot);
    void clearDeletionError();

    // The confirmation's message for the pending snapshot.
    QString snapshotDeletionMessage() const;

Q_SIGNALS:
    void changed();

private:
    PerformanceInspector inspector_;
    LoadState loadState_ = LoadState::idle;
    std::optional<PerformanceInspection> inspection_;
    std::optional<PerformanceSnapshot> pending_;
    std::optional<QString> deletingID_;
    std::optional<QString> deletionError_;
    std::optional<std::stop_source> refreshStop_;
    quint64 refreshGeneration_ = 0;
};
