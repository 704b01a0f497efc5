/*
 * Creates the default monitor and tells whether the desktop can show it, letting a supplied
 * callback replace Qt's answer.
 */
#include "views/MenuBar/MenuBarMonitor.h"

#include "platform/PlatformLayout.h"
#include "views/MenuBar/MenuBarController.h"

#include <QSystemTrayIcon>

namespace MenuBarMonitors {

std::unique_ptr<MenuBarMonitor> makeDefault()
{
    return std::make_unique<MenuBarController>();
}

bool isTrayAvailable(const TrayAvailability& given)
{
    return given ? given() : QSystemTrayIcon::isSystemTrayAvailable();
}

bool lacksPlace(const TrayAvailability& given)
{
    // The layout is tested first: outside the desktop one, the tray isn't queried.
    return PlatformLayout::isDesktop() && !isTrayAvailable(given);
}

}  // namespace MenuBarMonitors
