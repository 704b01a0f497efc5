#include "views/MenuBarMonitor.h"

namespace {

// The live figures and their tray icon are not part of the program yet: the
// monitor is installed and removed as its setting says, and shows nothing.
class QuietMenuBarMonitor final : public MenuBarMonitor {
public:
    void teardown() override {}
};

}  // namespace

namespace MenuBarMonitors {

std::unique_ptr<MenuBarMonitor> makeDefault()
{
    return std::make_unique<QuietMenuBarMonitor>();
}

}  // namespace MenuBarMonitors
