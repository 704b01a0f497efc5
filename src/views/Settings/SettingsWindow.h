#pragma once

#include "views/Settings/SettingsServices.h"

#include <QWidget>

class AppState;
class PermissionCoordinator;
class SettingsView;

// The separate settings window: the settings view in its standalone form,
// minimum 680 x 580, first shown at 760 x 700; Escape and Ctrl+W close it.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    SettingsWindow(AppState& state, PermissionCoordinator& permission, QWidget* parent = nullptr);
    SettingsWindow(AppState& state, PermissionCoordinator& permission, SettingsServices services,
                   QWidget* parent = nullptr);

    SettingsView& view() const { return *view_; }

private:
    // The Full Disk Access sheet for requests whose presentation is
    // `settingsWindow` attaches here: shown while the coordinator is
    // requesting with that presentation; closing it by other means than the
    // coordinator calls dismiss(false).
    void followPermissionRequests();

    PermissionCoordinator& permission_;
    SettingsView* view_;
};
