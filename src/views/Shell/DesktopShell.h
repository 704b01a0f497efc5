#pragma once

#include "views/Shell/AppDelegate.h"
#include "views/Shell/MainWindow.h"
#include "views/Shell/MainWindowHost.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AppState;
class Preferences;
class SessionInstance;

// The desktop program around its state object: the delegate's launch steps,
// the main window (reopened through WindowOpener), the settings window, the
// menu commands and the last-window policy.
class DesktopShell : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The preference store; the standard one when null.
        Preferences* preferences = nullptr;
        AppDelegate::Options delegate{};
        MainWindow::Options mainWindow{};
        // The first-run introduction's store is the shell's unless given.
        OnboardingView::Options onboarding{};
        // Whether the program has a release check; UpdateService::
        // isConfigured() when empty.
        std::optional<bool> updatesConfigured;
        // Starts one release check and returns at once; the shared update
        // service's check when empty.
        std::function<void()> startUpdateCheck;
    };

    explicit DesktopShell(AppState& state, QObject* parent = nullptr);
    DesktopShell(AppState& state, Options options, QObject* parent = nullptr);
    ~DesktopShell() override;

    // The launch: the delegate's steps, then the main window.
    void start();

    AppDelegate& delegate() { return delegate_; }
    // The main window now, if one is open.
    MainWindowHost* mainWindow() const { return host_; }
    // Opens a new main window (on the Overview).
    MainWindowHost* openMainWindow();
    // Shows the settings window, made on first use.
    void openSettings();
    QWidget* settingsWindow() const { return settings_; }
    // "Check for Updates": the update settings in the main window, brought to
    // the front, and one release check.
    void checkForUpdates();
    // A later start of the program, handed over by `instance`, brings the
    // main window to the front, reopening it when it was closed.
    void answerLaterStarts(SessionInstance& instance);

private:
    AppState& state_;
    Preferences& preferences_;
    Options options_;
    AppDelegate delegate_;
    QPointer<MainWindowHost> host_;
    QPointer<QWidget> settings_;
};
