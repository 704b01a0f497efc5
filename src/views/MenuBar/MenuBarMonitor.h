#pragma once

#include <functional>
#include <memory>

// The menu-bar monitor as the application delegate sees it: made to install
// it, torn down to remove it.
class MenuBarMonitor {
public:
    virtual ~MenuBarMonitor() = default;
    // Removes it from the desktop; nothing of it stays behind.
    virtual void teardown() = 0;
};

using MenuBarMonitorFactory = std::function<std::unique_ptr<MenuBarMonitor>()>;

// Whether the desktop shows tray icons, where the monitor lives.
using TrayAvailability = std::function<bool()>;

namespace MenuBarMonitors {
// The monitor the program installs by default.
std::unique_ptr<MenuBarMonitor> makeDefault();
// `given`'s answer, or QSystemTrayIcon's when it is empty.
bool isTrayAvailable(const TrayAvailability& given);
// In the desktop layout, a desktop without a tray (stock GNOME) has no place
// for the monitor: there it keeps nothing running once the last window is
// closed. Always false in the macOS layout, whose menu bar is always there.
bool lacksPlace(const TrayAvailability& given);
}  // namespace MenuBarMonitors
