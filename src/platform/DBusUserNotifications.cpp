/*
 * Turns a notice into two chained D-Bus calls: the first asks the service for its capabilities,
 * and the answer decides how the body is written in the second. Nothing is stored between notices,
 * because each closure carries its own copy, so several can be under way at once. Failures at
 * either step end in the same signal, while success is silent.
 */
#include "platform/DBusUserNotifications.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

QString describe(const QDBusError& error)
{
    // An error without text still gives its name, with no dangling colon after it.
    if (error.message().isEmpty())
        return error.name();
    return error.name() + QStringLiteral(": ") + error.message();
}

QDBusMessage methodCall(const char* method)
{
    return QDBusMessage::createMethodCall(QLatin1String(DBusUserNotifications::serviceName),
                                          QLatin1String(DBusUserNotifications::objectPath),
                                          QLatin1String(DBusUserNotifications::interfaceName),
                                          QLatin1String(method));
}

}  // namespace

DBusUserNotifications::DBusUserNotifications(QString applicationName, QString desktopEntry,
                                             QDBusConnection connection, int timeoutMs, QObject* parent)
    : QObject(parent),
      applicationName_(std::move(applicationName)),
      desktopEntry_(std::move(desktopEntry)),
      connection_(std::move(connection)),
      timeoutMs_(timeoutMs)
{
}

QString DBusUserNotifications::escapedForMarkup(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    // A single pass never revisits what it wrote; replacing one character after another over the
    // whole text could escape the ampersand of an entity again.
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void DBusUserNotifications::post(const UserNotification& notification)
{
    // This failure is known at once, so the signal is emitted before the method returns; later
    // failures arrive from the event loop.
    if (!connection_.isConnected()) {
        drop(notification, QStringLiteral("no session bus (%1)").arg(describe(connection_.lastError())));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(
        connection_.asyncCall(methodCall("GetCapabilities"), timeoutMs_), this);
    // The watcher is a child of this object and the object is the connection's context, so the
    // closure cannot run after the object is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                // A reply that is not a string list counts as an error too, so the value is read
                // only from a matching one.
                if (reply.isError()) {
                    drop(notification, describe(reply.error()));
                    return;
                }
                notify(notification, reply.value().contains(QStringLiteral("body-markup")));
            });
}

void DBusUserNotifications::notify(const UserNotification& notification, bool bodyIsMarkup)
{
    QVariantMap hints;
    if (notification.playsSound)
        hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(defaultSoundName));
    if (!desktopEntry_.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry_);

    // The service matches arguments by position and D-Bus type: the order is fixed, and the
    // explicit uint and qint32 keep each number in its declared type.
    QDBusMessage message = methodCall("Notify");
    message << applicationName_                 // app_name
            << uint(0)                          // replaces_id: a new notice
            << desktopEntry_                    // app_icon: the icon theme's name
            << notification.title              // summary: plain text by definition
            << (bodyIsMarkup ? escapedForMarkup(notification.body) : notification.body)
            << QStringList()                    // actions
            << hints
            << qint32(-1);                      // expire_timeout: the server's default
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, timeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // The answer carries the notice's number, which is not kept; the reply is read
                // only for its error.
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError())
                    drop(notification, describe(reply.error()));
            });
}

void DBusUserNotifications::drop(const UserNotification& notification, const QString& reason)
{
    Q_EMIT undelivered(notification.title, reason);
}

// The meta-object code lives in this file's object rather than in the
// layer's shared one, so that a program that never posts a notice (the
// command line) links neither this file nor the D-Bus library.
#include "moc_DBusUserNotifications.cpp"
