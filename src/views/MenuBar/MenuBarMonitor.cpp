#include "views/MenuBar/MenuBarMonitor.h"

#include "views/MenuBar/MenuBarController.h"

namespace MenuBarMonitors {

std::unique_ptr<MenuBarMonitor> makeDefault()
{
    return std::make_unique<MenuBarController>();
}

}  // namespace MenuBarMonitors
