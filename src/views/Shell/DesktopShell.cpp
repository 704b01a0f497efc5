#include "views/Shell/DesktopShell.h"

#include "platform/Preferences.h"
#include "platform/SessionInstance.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "services/UpdateService/UpdateService.h"
#include "viewmodels/AppState.h"
#include "views/Shell/MainWindowHost.h"
#include "views/Shell/WindowOpener.h"
#include "views/Settings/SettingsWindow.h"

#include <QApplication>

DesktopShell::DesktopShell(AppState& state, QObject* parent) : DesktopShell(state, Options{}, parent) {}

DesktopShell::DesktopShell(AppState& state, Options options, QObject* parent)
    : QObject(parent),
      state_(state),
      preferences_(options.preferences ? *options.preferences : Preferences::standard()),
      options_(std::move(options)),
      delegate_(options_.delegate, this)
{
    WindowOpener::shared().setOpenAction([this] {
        // A window opened again starts afresh: "Cleanup complete" of a clean
        // that ended before is done with, as if "Done" had been pressed. An
        // outcome with failures stays until the user has seen to it.
        if (state_.scanState().kind() == ScanState::Kind::cleaned && !state_.lastCleanupHadFailures())
            state_.setScanState(ScanState::idle());
        if (MainWindowHost* host = openMainWindow())
            host->activateWindow();
    });
    // Closing the last window quits only while the menu-bar monitor is off,
    // as read at that moment.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, [this] {
        if (delegate_.applicationShouldTerminateAfterLastWindowClosed())
            QCoreApplication::quit();
    });
}

DesktopShell::~DesktopShell()
{
    WindowOpener::shared().setOpenAction({});
    delete host_;
    delete settings_;
}

void DesktopShell::start()
{
    delegate_.applicationDidFinishLaunching();
    openMainWindow();
}

MainWindowHost* DesktopShell::openMainWindow()
{
    ApplicationCommands commands;
    commands.openSettings = [this] { openSettings(); };
    commands.quit = [] { QCoreApplication::quit(); };
    if (options_.updatesConfigured.value_or(UpdateService::isConfigured()))
        commands.checkForUpdates = [this] { checkForUpdates(); };

    auto* host = new MainWindowHost(state_, preferences_, std::move(commands),
                                    MainWindowHost::Options{options_.mainWindow, options_.onboarding});
    // Closing the window ends it; a new one starts on the Overview.
    host->setAttribute(Qt::WA_DeleteOnClose);
    host_ = host;
    WindowOpener::shared().setMainWindow(host);
    host->show();
    return host;
}

void DesktopShell::openSettings()
{
    if (!settings_) {
        auto* window = new SettingsWindow(
            state_, options_.mainWindow.permission ? *options_.mainWindow.permission : PermissionCoordinator::shared());
        window->setAttribute(Qt::WA_DeleteOnClose);
        settings_ = window;
    }
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

void DesktopShell::answerLaterStarts(SessionInstance& instance)
{
    connect(&instance, &SessionInstance::activationRequested, this, [] { WindowOpener::shared().showMainWindow(); });
}

void DesktopShell::checkForUpdates()
{
    state_.setShowUpdateSettings(true);
    WindowOpener::shared().showMainWindow();
    if (options_.startUpdateCheck)
        options_.startUpdateCheck();
    else
        UpdateService::shared().check();
}
