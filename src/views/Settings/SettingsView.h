#pragma once

#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "views/Settings/SettingsModel.h"
#include "views/Settings/SettingsServices.h"

#include <QWidget>

#include <memory>

class AppState;
class AutostartEntry;
class QAbstractButton;
class QStackedWidget;

namespace Design {
class SegmentedControl;
}

// The container of every preference: a segmented switch over the General,
// Cleaning, Schedule and Updates tabs. In its own window (`standalone`) it
// has no header and ignores the request to show the update settings; as the
// main window's Settings page it shows the version and build header, and
// answers AppState::showUpdateSettings by opening the Updates tab and
// clearing the flag. The General tab's access requests open their sheet in
// the window that shows the view.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    SettingsView(AppState& state, PermissionCoordinator& permission, bool standalone, QWidget* parent = nullptr);
    SettingsView(AppState& state, PermissionCoordinator& permission, bool standalone, SettingsServices services,
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    bool isStandalone() const { return standalone_; }
    SettingsTab selectedTab() const { return selectedTab_; }
    void selectTab(SettingsTab tab);
    // The header with the version and build; null in the settings window.
    QWidget* header() const { return header_; }
    QAbstractButton* tabButton(SettingsTab tab) const;
    QWidget* tabContent(SettingsTab tab) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openUpdateSettingsWhenAsked();

    AppState& state_;
    PermissionCoordinator& permission_;
    const bool standalone_;
    std::unique_ptr<AutostartEntry> ownAutostart_;
    SettingsServices services_;
    SettingsTab selectedTab_ = SettingsTab::general;
    QWidget* header_ = nullptr;
    Design::SegmentedControl* tabButtons_ = nullptr;
    QStackedWidget* pages_ = nullptr;
};
