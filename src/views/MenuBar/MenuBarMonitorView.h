#pragma once

#include "viewmodels/MenuBar/MenuBarActionsModel.h"
#include "views/Components/Confirmer.h"

#include <QHash>
#include <QWidget>

#include <optional>

#include <functional>
#include <memory>

class Preferences;
class QComboBox;
class QLabel;
class QPushButton;
class SystemMonitor;

namespace MenuBarPanel {

// The width of a meter's fill: the fraction of `available` (clamped to
// 0…1), never less than 2.
double meterFillWidth(double available, double fraction);
// "↓ 1.2 MB/s  ↑ 3 KB/s" (memory style; negative as 0).
QString networkDetail(qint64 down, qint64 up);
// The temperature rounded half away from zero and "°C", or "—".
QString temperatureDetail(std::optional<double> celsius);
// "1234 RPM", or "—".
QString fanDetail(std::optional<int> rpm);
// Where a running Quick Clean is: "Scanning User Cache (2 of 3)…" or
// "Removing 120 items… 45%".
QString quickCleanProgressText(const MenuBarActionsModel::QuickCleanProgress& progress);
// The question before a Quick Clean deletes `items` for good: their size,
// and per category how many and how much; a Trash to be emptied is said.
Confirmer::Question quickCleanQuestion(const QList<CleanableItem>& items);

}  // namespace MenuBarPanel

// The menu-bar monitor's panel: CPU, memory and disk meters, network,
// temperature and fan, the two quick actions, the metric picker and the
// buttons that open the main window or quit. 252 points wide.
class MenuBarMonitorView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The sampler; SystemMonitor::shared() when null.
        SystemMonitor* monitor = nullptr;
        // The quick actions; a model with its own engines when null.
        std::shared_ptr<MenuBarActionsModel> actions{};
        // The store of the metric; Preferences::standard() when null.
        Preferences* preferences = nullptr;
        // "Open Sorvane"; WindowOpener::shared().showMainWindow() when empty.
        std::function<void()> openMainWindow{};
        // "Quit Sorvane"; the application's quit when empty.
        std::function<void()> quit{};
        // Asks before a Quick Clean deletes; Confirmer::standard() when null.
        Confirmer* confirmer = nullptr;
    };

    explicit MenuBarMonitorView(QWidget* parent = nullptr);
    MenuBarMonitorView(Options options, QWidget* parent = nullptr);
    ~MenuBarMonitorView() override;

    static constexpr int panelWidth = 252;

    const std::shared_ptr<MenuBarActionsModel>& actions() const { return actions_; }
    QPushButton* freeRamButton() const { return freeRam_; }
    QPushButton* quickCleanButton() const { return quickClean_; }
    QLabel* statusLabel() const { return status_; }
    QComboBox* metricPicker() const { return picker_; }
    // The detail text of a meter or figure row ("CPU", "Memory", "Network", …).
    QString detailOf(const QString& title) const;

private:
    void refreshFigures();
    void refreshActions();
    void askBeforeRemoval();

    SystemMonitor& monitor_;
    std::shared_ptr<MenuBarActionsModel> actions_;
    Preferences& preferences_;
    Confirmer& confirmer_;
    bool figuresPending_ = false;
    // A question about the model's pending removal is open.
    bool asking_ = false;
    QPushButton* freeRam_;
    QPushButton* quickClean_;
    QLabel* status_;
    QComboBox* picker_;
    QHash<QString, QWidget*> meters_;
};
