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

namespace MenuBarMonitors {
// The monitor the program installs by default.
std::unique_ptr<MenuBarMonitor> makeDefault();
}  // namespace MenuBarMonitors
