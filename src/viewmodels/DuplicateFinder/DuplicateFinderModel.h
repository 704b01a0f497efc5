#pragma once

#include "models/DuplicateScan.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

class DuplicateFinder;

// The state of the Duplicate Finder page: the scan and the move to the
// Trash, their generation, the progress, the result, the chosen folder, the
// selection, the expanded groups and the message. It owns the finder that
// the main window makes for the page and lives as long as the page; the
// widgets only read it. GUI thread only.
class DuplicateFinderModel : public QObject {
    Q_OBJECT

public:
    enum class State { idle, scanning, finished, failed };

    struct ActionMessage {
        QUuid id;  // new for every message
        QString title;
        QString detail;
    };

    explicit DuplicateFinderModel(std::unique_ptr<DuplicateFinder> finder, QObject* parent = nullptr);
    ~DuplicateFinderModel() override;

    State state() const { return state_; }
    // The text of the failure view while `failed`.
    const QString& failureText() const { return failureText_; }
    const std::optional<DuplicateScanResult>& result() const { return result_; }
    const std::optional<QString>& selectedFolder() const { return selectedFolder_; }
    const DuplicateScanProgress& progress() const { return progress_; }
    const QSet<QString>& selectedIDs() const { return selectedIDs_; }
    const QSet<QString>& expandedGroupIDs() const { return expandedGroupIDs_; }
    bool isMovingToTrash() const { return isMovingToTrash_; }
    const std::optional<ActionMessage>& actionMessage() const { return actionMessage_; }
    QUuid scanGeneration() const { return scanGeneration_; }

    // Starts a scan of `folder` (kept as `selectedFolder` in its standard
    // form), replacing any running one; ignored while moving.
    void startScan(const QString& folder);
    // Asks the running scan to stop; the page stays scanning until it does.
    void cancelScan();
    // The page goes away: nothing more of a running scan or move is
    // published, and both are cancelled.
    void leave();

    void setSelected(const QString& url, bool selected);
    void toggleGroupSelection(const DuplicateGroup& group);
    void clearSelection();
    void toggleExpanded(const DuplicateGroup& group);
    void dismissMessage();

    // Bytes of the selected files of the result; a path of no group adds nothing.
    qint64 selectedSize() const;
    // Moves the selection to the Trash group by group, then applies what
    // moved and words the message.
    void moveSelectedToTrash();
    // Removes `moved` from the result (groups left with fewer than two files
    // go), from the selection and from the expanded groups.
    void applyTrashResult(const QList<DuplicateFile>& moved);

    QString headerSubtitle() const;
    QString progressSummary() const;
    static QString skippedSummary(const QList<DuplicateSkippedFile>& skipped);

Q_SIGNALS:
    // Anything but the progress changed.
    void changed();
    // A newer progress report was applied.
    void progressChanged();
    // These files changed their selection.
    void selectionChanged(const QSet<QString>& urls);
    // The result was replaced or edited.
    void resultChanged();
    // A group was expanded or collapsed.
    void expansionChanged();

private:
    struct MoveRun;
    void moveNextGroup(const std::shared_ptr<MoveRun>& run);
    void finishMove(const std::shared_ptr<MoveRun>& run);
    void setSelection(QSet<QString> selection);

    std::unique_ptr<DuplicateFinder> finder_;
    State state_ = State::idle;
    QString failureText_;
    std::optional<DuplicateScanResult> result_;
    std::optional<QString> selectedFolder_;
    DuplicateScanProgress progress_;
    QSet<QString> selectedIDs_;
    QSet<QString> expandedGroupIDs_;
    QUuid scanGeneration_ = QUuid::createUuid();
    std::shared_ptr<std::stop_source> scanStop_;
    std::shared_ptr<std::stop_source> trashStop_;
    bool isMovingToTrash_ = false;
    std::optional<ActionMessage> actionMessage_;
};
