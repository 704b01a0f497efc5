#pragma once

#include "services/PerformanceInspector/PerformanceInspector.h"
#include "services/ProcessResourceMonitor/ProcessResourceMonitor.h"
#include "viewmodels/Performance/PerformanceInspectionModel.h"
#include "views/design/Alert.h"
#include "views/design/Components.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class Confirmer;
class QAbstractButton;
class QPushButton;
class QVBoxLayout;
class ProcessResourcesView;
class ResourceMeter;
class SystemMonitor;
class Workspace;

namespace Design {
class StatusChip;
}  // namespace Design

// The Performance page: live CPU and memory from the shared sampler, the
// optional per-app process list, and one inspection of the launchd jobs and
// local snapshots, with removal of single Time Machine snapshots. It uses no
// state object; everything it shows lives and dies with it, except a
// removal, which runs to its end.
//
// It is live (samples at 1.5 s, and lets the process list sample) only while
// it is on screen, the program is the active application, and the main
// window that `WindowOpener` records is active and not minimised.
class PerformanceView : public Design::AmbientBackdrop {
    Q_OBJECT
public:
    struct Options {
        // Inspections and removals; a standard inspector when absent.
        std::optional<PerformanceInspector> inspector{};
        // The sampler; SystemMonitor::shared() when null.
        SystemMonitor* monitor = nullptr;
        // Where files are revealed and addresses opened; Workspace::standard() when null.
        Workspace* workspace = nullptr;
        // Asks before a removal; Confirmer::standard() when null.
        Confirmer* confirmer = nullptr;
        // Whether the program is the active application now; the GUI
        // application's state when empty.
        std::function<bool()> isApplicationActive{};
        // The process list's monitor; a standard one when empty.
        std::function<std::unique_ptr<ProcessResourceMonitor>()> makeProcessMonitor{};
    };

    explicit PerformanceView(QWidget* parent = nullptr);
    PerformanceView(Options options, QWidget* parent = nullptr);
    ~PerformanceView() override;

    PerformanceInspectionModel& model() const { return *model_; }
    const QUuid& monitorOwner() const { return owner_; }
    bool resourcesAreActive() const;
    bool resourcesExpanded() const { return processes_ != nullptr; }
    void setResourcesExpanded(bool expanded);
    // The process list while expanded.
    ProcessResourcesView* processList() const { return processes_; }
    QString liveChipText() const;
    ResourceMeter* cpuMeter() const { return cpuMeter_; }
    ResourceMeter* memoryMeter() const { return memoryMeter_; }
    QPushButton* refreshButton() const { return refresh_; }
    // The cards under the live resources: "performance.inspecting", or the
    // issues, startup and snapshots cards.
    QWidget* inspectionContent() const { return content_; }
    void setStartupExpanded(bool expanded);
    // The error alert while it is open.
    Design::Alert* errorAlert() const { return errorAlert_; }

    // Shows the file selected in a file manager window; a file removed since
    // the inspection opens the folder that held it.
    void reveal(const QString& path);
    void openLoginItemsSettings();
    void openTimeMachineSettings();
    void openActivityMonitor();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applySamplingRequest();
    void refreshMeters();
    void modelChanged();
    void rebuildInspection();
    void askToDelete(const PerformanceSnapshot& snapshot);
    QWidget* makeLiveResources();
    QWidget* makeInspectingCard();
    QWidget* makeIssuesCard(const QList<PerformanceInspectionIssue>& issues);
    QWidget* makeStartupCard(const QList<PerformanceStartupItem>& items);
    QWidget* makeSnapshotsCard(const QList<PerformanceSnapshot>& snapshots);

    Options options_;
    SystemMonitor& monitor_;
    Workspace& workspace_;
    Confirmer& confirmer_;
    PerformanceInspectionModel* model_;
    const QUuid owner_ = QUuid::createUuid();

    bool pageIsVisible_ = false;
    bool appIsActive_ = false;
    bool windowIsMinimized_ = false;
    bool windowIsKey_ = false;
    bool startupExpanded_ = false;
    bool issuesExpanded_ = false;

    QPushButton* refresh_ = nullptr;
    QAbstractButton* disclosure_ = nullptr;
    Design::StatusChip* liveChip_ = nullptr;
    Design::StatusChip* pausedChip_ = nullptr;
    ResourceMeter* cpuMeter_ = nullptr;
    ResourceMeter* memoryMeter_ = nullptr;
    QVBoxLayout* liveColumn_ = nullptr;
    ProcessResourcesView* processes_ = nullptr;
    QVBoxLayout* contentSlot_ = nullptr;
    QWidget* content_ = nullptr;
    QPointer<Design::Alert> errorAlert_;
    bool confirming_ = false;
};
