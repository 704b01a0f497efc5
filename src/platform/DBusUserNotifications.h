#pragma once

#include "platform/UserNotifications.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Notices through the desktop's notification service (org.freedesktop.Notifications
// on the session bus). Every call is asynchronous with a short time-out, so
// posting never blocks the thread it is called on. The service is first asked
// for its capabilities: where it reads markup in bodies, the body is escaped so
// that it still shows as the plain text it is. A notice that cannot be handed
// over (no bus, no service, an error or no answer in time) is dropped and
// reported through `undelivered`. Lives on the GUI thread.
class DBusUserNotifications : public QObject, public UserNotifications {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* interfaceName = "org.freedesktop.Notifications";
    // The sound-theme name asked for when a notice plays the default sound.
    static constexpr const char* defaultSoundName = "message-new-instant";
    static constexpr int defaultTimeoutMs = 3000;

    // `applicationName` is sent as the posting application's name;
    // `desktopEntry` (the installed desktop entry's name without ".desktop",
    // which is also the icon's name) as the notice's icon and its
    // "desktop-entry" hint, so that the desktop shows the program's icon and
    // ties the notice to the program. An empty one sends neither.
    explicit DBusUserNotifications(QString applicationName, QString desktopEntry = {},
                                   QDBusConnection connection = QDBusConnection::sessionBus(),
                                   int timeoutMs = defaultTimeoutMs, QObject* parent = nullptr);

    void post(const UserNotification& notification) override;

    // `text` with the markup characters & < > written as entities.
    static QString escapedForMarkup(const QString& text);

Q_SIGNALS:
    // A notice was dropped: its title and why.
    void undelivered(const QString& title, const QString& reason);

private:
    void notify(const UserNotification& notification, bool bodyIsMarkup);
    void drop(const UserNotification& notification, const QString& reason);

    const QString applicationName_;
    const QString desktopEntry_;
    QDBusConnection connection_;
    const int timeoutMs_;
};
