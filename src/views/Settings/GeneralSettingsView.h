#pragma once

#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "views/Settings/SettingsServices.h"

#include <QWidget>

class AppState;
class QComboBox;
class QLabel;
class QPushButton;

namespace Design {
class IconTile;
class SegmentedControl;
class Switch;
}
namespace SettingsForm {
class SecondaryLabel;
}

// The General tab: appearance, the Full Disk Access status, the interface
// language, the login item, search sensitivity, the menu-bar monitor, sound
// and the delete confirmation. Every control shows its stored preference (a
// missing one reads as its default) and writes only when the user changes
// it. The search sensitivity and the delete confirmation are stored and
// shown; nothing else reads them.
class GeneralSettingsView : public QWidget {
    Q_OBJECT

public:
    // `services` must be complete (every member set).
    GeneralSettingsView(AppState& state, PermissionCoordinator& permission,
                        PermissionCoordinator::Presentation presentation, const SettingsServices& services,
                        QWidget* parent = nullptr);

    // Probes Full Disk Access again, for the state object and the coordinator;
    // neither probe is waited for.
    void refreshAccess();
    // "Set up": asks the coordinator for access in this tab's window; with
    // access already there it only refreshes.
    void requestAccess();
    // The Startup toggle's effect: writes or removes the login item; on
    // failure logs, stores the opposite and puts the toggle back.
    void toggleLaunchAtLogin(bool enabled);
    // "Relaunch Now": starts the program anew and quits; when the start fails
    // it logs and the program stays.
    void relaunchApp();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildAppearance();
    void buildAccess();
    void buildLanguage();
    void buildRest();
    void redrawAccess();
    void redrawLanguageNotice();
    void chooseLanguage(int index);

    AppState& state_;
    PermissionCoordinator& permission_;
    const PermissionCoordinator::Presentation presentation_;
    SettingsServices services_;

    class QVBoxLayout* appearanceSection_ = nullptr;
    Design::SegmentedControl* appearance_ = nullptr;
    Design::IconTile* accessTile_ = nullptr;
    QWidget* accessTileHolder_ = nullptr;
    QLabel* accessTitle_ = nullptr;
    SettingsForm::SecondaryLabel* accessDetail_ = nullptr;
    QPushButton* setUp_ = nullptr;
    QComboBox* language_ = nullptr;
    QWidget* languageNotice_ = nullptr;
    Design::Switch* launchAtLogin_ = nullptr;
};
