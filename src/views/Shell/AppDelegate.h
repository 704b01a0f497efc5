#pragma once

#include "views/MenuBar/MenuBarMonitor.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FullDiskAccessManager;
class Preferences;
class QMimeData;

// The desktop program's own steps around its windows: the launch steps, the
// menu-bar monitor kept in step with its setting, whether closing the last
// window quits, and the hand-over of an application bundle to the
// uninstaller from outside the program.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Bool in the preferences, missing reads as false.
    static inline const QString menuBarMonitorKey = QStringLiteral("settings.general.menuBarMonitor");

    struct Options {
        // The preference store; the standard one when null.
        Preferences* preferences = nullptr;
        // Makes the menu-bar monitor; MenuBarMonitors::makeDefault when empty.
        MenuBarMonitorFactory menuBarMonitor;
        // Registers the program for Full Disk Access; the shared manager when null.
        FullDiskAccessManager* accessManager = nullptr;
        // Whether the desktop shows tray icons; QSystemTrayIcon's answer when empty.
        TrayAvailability trayAvailable{};
    };

    explicit AppDelegate(QObject* parent = nullptr);
    AppDelegate(Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Once, when the program has started: the menu-bar monitor as set and
    // its setting watched (not under a test harness), then the access
    // registration, which returns at once.
    void applicationDidFinishLaunching();
    // Installs or removes the menu-bar monitor as its setting says now;
    // never makes a second one.
    void syncMenuBarMonitor();
    bool hasMenuBarMonitor() const { return monitor_ != nullptr; }
    // Closing the last window quits unless the menu-bar monitor is on (read
    // now) and has a place to live: in the desktop layout a desktop without a
    // tray gives it none, and the program quits all the same.
    bool applicationShouldTerminateAfterLastWindowClosed() const;

    // An application handed over for removal (the desktop's "open with"
    // counterpart of a services entry). Takes the first file URL of
    // `pasteboard` whose extension is exactly "app"; then calls `activate`,
    // keeps its path in ExternalUninstallBuffer and announces it
    // (Notifier::externalUninstall) and returns true. Without one it sets
    // `error` (when given) to "Select an application (.app) to uninstall."
    // and returns false. A null pasteboard counts as empty.
    static bool uninstallApp(const QMimeData* pasteboard, QString* error, const std::function<void()>& activate);

private:
    Preferences& preferences_;
    MenuBarMonitorFactory makeMonitor_;
    FullDiskAccessManager* accessManager_;
    TrayAvailability trayAvailable_;
    std::unique_ptr<MenuBarMonitor> monitor_;
};
