#pragma once

#include <QWidget>

namespace Design {
class Switch;
}

class AppState;
class QComboBox;
class QLabel;

// The Schedule tab: whether scheduled scanning is on and, while it is, the
// interval, auto-clean, the completion notice and when the last scheduled
// scan ran. Every change stores the whole schedule through the scheduler at
// once; the tab never starts or stops the scheduler.
class ScheduleSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit ScheduleSettingsView(AppState& state, QWidget* parent = nullptr);

private:
    void redraw();

    AppState& state_;
    Design::Switch* enabled_ = nullptr;
    QWidget* details_ = nullptr;
    QComboBox* interval_ = nullptr;
    Design::Switch* autoClean_ = nullptr;
    Design::Switch* notify_ = nullptr;
    QLabel* lastRun_ = nullptr;
};
