/*
 * Creates the process's one notification poster on first use and logs the notices it reports as
 * undelivered.
 */
#include "logic/utilities/UserNotificationCenter.h"

#include "logic/utilities/AppIdentity.h"
#include "logic/utilities/Logger.h"
#include "platform/AppBundle.h"
#include "platform/DBusUserNotifications.h"

UserNotifications& UserNotificationCenter::current()
{
    // The object is created once and not deleted, so the returned reference stays valid until the
    // process ends.
    static DBusUserNotifications* instance = [] {
        auto* notifications =
            new DBusUserNotifications(AppIdentity::name(), AppBundle::main().bundleIdentifier());
        // The sender is also the context object, so the connection lasts exactly as long as it
        // does.
        QObject::connect(notifications, &DBusUserNotifications::undelivered, notifications,
                         [](const QString& title, const QString& reason) {
                             Logger::shared().log(
                                 QStringLiteral("Notification \"%1\" not shown: %2").arg(title, reason),
                                 LogLevel::warning, QStringLiteral("UserNotificationCenter::current()"));
                         });
        return notifications;
    }();
    return *instance;
}
