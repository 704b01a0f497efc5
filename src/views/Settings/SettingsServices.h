#pragma once

#include "platform/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AutostartEntry;
class Logger;
class QUrl;
class QWidget;
class UpdateService;

namespace Design {
class ThemeManager;
}

// What the settings tabs work with besides the state object and the access
// coordinator. Pointers are not owned and must outlive the view; an empty
// member means the standard object.
struct SettingsServices {
    // Asks the user for folders and calls `chosen` with them (in the order
    // given) when the user confirms; never when the user cancels.
    using FolderPicker = std::function<void(QWidget* parent, std::function<void(const QStringList&)> chosen)>;

    // The appearance; ThemeManager::shared() when null.
    Design::ThemeManager* theme = nullptr;
    // The release check; UpdateService::shared() when null. The Updates
    // section is shown only when it has a usable manifest address.
    UpdateService* updates = nullptr;
    // The program's login item; an AutostartEntry of the XDG config folder
    // when null.
    AutostartEntry* autostart = nullptr;
    // A window-modal, non-blocking folder dialog with multiple selection when
    // empty.
    FolderPicker folderPicker;
    // Starts the program anew, not waiting for it; the running program's file
    // through ChildProcess::startDetached when empty.
    std::function<std::optional<ProcessLaunchError>()> relaunch;
    // Ends the program; QCoreApplication::quit when empty.
    std::function<void()> quit;
    // Opens a web address with the desktop's handler;
    // DesktopWorkspace::openWithDesktop when empty.
    std::function<bool(const QUrl&)> openURL;
    // Where failures are logged; the shared logger when null.
    Logger* logger = nullptr;
    // Whether the desktop shows tray icons; QSystemTrayIcon's answer when empty.
    std::function<bool()> trayAvailable{};
};

namespace SettingsServicesDefaults {

// The standard folder dialog (see FolderPicker).
void pickFolders(QWidget* parent, std::function<void(const QStringList&)> chosen);
// Starts the running program's file detached, without arguments.
std::optional<ProcessLaunchError> relaunchProgram();

}  // namespace SettingsServicesDefaults
