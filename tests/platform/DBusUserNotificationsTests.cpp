/*
 * Runs the notifier against a fake notification service on a private session bus and checks what
 * arrives there and what is reported back. A post first asks the service for its capabilities,
 * since these decide whether the body must be escaped, and then sends Notify. A failure at either
 * step comes out as one `undelivered` signal with the title and the reason. The exchange is
 * asynchronous, so the tests run the event loop before they look at recorded calls or expect a
 * failure from the bus.
 */
#include "platform/DBusUserNotifications.h"

#include "support/Fixture.h"
#include "support/PrivateSessionBus.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A stand-in for the desktop's notification service.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Each fault hits one step: the two silent ones let the caller's reply time run out, while
    // refusing answers with an error.
    enum class Behaviour { answer, neverAnswerCapabilities, neverAnswerNotify, refuseNotify };

    struct Call {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
    };

    QStringList capabilities{QStringLiteral("body")};
    Behaviour behaviour = Behaviour::answer;
    QList<Call> calls;

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        // A delayed reply tells QtDBus not to send the return value, and as nothing sends one
        // later the caller hears nothing.
        if (behaviour == Behaviour::neverAnswerCapabilities)
            setDelayedReply(true);
        return capabilities;
    }

    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        // Recorded before the behaviour is looked at, so calls left unanswered or refused are
        // counted too, and the id returned below starts at 1.
        calls.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        if (behaviour == Behaviour::neverAnswerNotify)
            setDelayedReply(true);
        // The error takes the place of the normal reply, so the id returned below is not sent.
        if (behaviour == Behaviour::refuseNotify)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("notifications are off"));
        return uint(calls.size());
    }
};

}  // namespace

class DBusUserNotificationsTest : public PrivateBusTest {
protected:
    void serve() { PrivateBusTest::serve(&server, QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications")); }

    FakeNotificationServer server;
};

TEST_F(DBusUserNotificationsTest, PostsTheNoticeAsPlainTextWithTheProgramsIconAndEntry)
{
    serve();
    const QString body = QStringLiteral("Found 1.5 MB of <b>junk</b> files & more.");
    struct Case {
        const char* name;
        QStringList capabilities;
        bool playsSound;
        QString expectedBody;
        QVariantMap expectedHints;
    };
    // The desktop ties the notice to the installed entry and shows its icon.
    const QVariantMap entry{{QStringLiteral("desktop-entry"), QStringLiteral("com.sorvane.app")}};
    // The sound hint follows the notice, not the service: the second row expects it though its
    // capabilities do not list "sound".
    QVariantMap withSound = entry;
    withSound.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    const Case cases[] = {
        {"server without markup", {QStringLiteral("body"), QStringLiteral("sound")}, true, body, withSound},
        {"server reading markup", {QStringLiteral("body"), QStringLiteral("body-markup")}, true,
         QStringLiteral("Found 1.5 MB of &lt;b&gt;junk&lt;/b&gt; files &amp; more."), withSound},
        {"silent notice", {}, false, body, entry},
    };
    // One notifier serves all rows while the capabilities change between them, so an answer
    // remembered from the first row would leave the second body unescaped.
    DBusUserNotifications notifications(QStringLiteral("Sorvane"), QStringLiteral("com.sorvane.app"),
                                        *clientConnection, 5000);
    QSignalSpy undelivered(&notifications, &DBusUserNotifications::undelivered);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.calls.clear();
        server.capabilities = c.capabilities;
        notifications.post({QStringLiteral("Sorvane <&>"), body, c.playsSound});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls.isEmpty(); }, 10000));
        const FakeNotificationServer::Call& call = server.calls.first();
        EXPECT_EQ(call.appName, QStringLiteral("Sorvane"));
        EXPECT_EQ(call.replacesId, 0u);
        EXPECT_EQ(call.appIcon, QStringLiteral("com.sorvane.app"));
        EXPECT_EQ(call.summary, QStringLiteral("Sorvane <&>")) << "the summary is never markup";
        EXPECT_EQ(call.body, c.expectedBody);
        EXPECT_EQ(call.actions, QStringList());
        EXPECT_EQ(call.hints, c.expectedHints);
        EXPECT_EQ(call.expireTimeout, -1);
    }
    // Gives a late failure or a second call time to arrive before the checks below. The size is 1
    // because the list was emptied for the last row.
    QTest::qWait(20);
    EXPECT_EQ(undelivered.count(), 0);
    EXPECT_EQ(server.calls.size(), 1) << "one call per notice";
}

TEST_F(DBusUserNotificationsTest, ANoticeNoServiceTakesIsDroppedWithoutWaiting)
{
    struct Case {
        const char* name;
        bool served;
        FakeNotificationServer::Behaviour behaviour;
        const char* reason;
    };
    const Case cases[] = {
        {"no one owns the name", false, FakeNotificationServer::Behaviour::answer,
         "org.freedesktop.DBus.Error.ServiceUnknown"},
        {"capabilities never answered", true, FakeNotificationServer::Behaviour::neverAnswerCapabilities,
         "org.freedesktop.DBus.Error.NoReply"},
        {"notice never answered", true, FakeNotificationServer::Behaviour::neverAnswerNotify,
         "org.freedesktop.DBus.Error.NoReply"},
        {"notice refused", true, FakeNotificationServer::Behaviour::refuseNotify,
         "org.freedesktop.DBus.Error.AccessDenied"},
    };
    // The unserved row has to come first, as the name once registered stays owned for the rows
    // after it.
    bool serving = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.served && !serving) {
            serve();
            serving = true;
        }
        server.behaviour = c.behaviour;
        DBusUserNotifications notifications(QStringLiteral("Sorvane"), {}, *clientConnection, 200);
        QSignalSpy undelivered(&notifications, &DBusUserNotifications::undelivered);
        notifications.post({QStringLiteral("Sorvane"), QStringLiteral("Found 2 KB of junk files.")});
        EXPECT_EQ(undelivered.count(), 0) << "posting returns before the service answers";
        // The wait succeeds only for a signal emitted while it runs, and it leaves ample time for
        // the limit of 200 given to the notifier above.
        ASSERT_TRUE(undelivered.wait(10000));
        ASSERT_EQ(undelivered.count(), 1);
        EXPECT_EQ(undelivered.first().at(0).toString(), QStringLiteral("Sorvane"));
        EXPECT_TRUE(undelivered.first().at(1).toString().contains(QLatin1String(c.reason)))
            << undelivered.first().at(1).toString().toStdString();
    }
}

TEST(DBusUserNotifications, WithoutABusTheNoticeIsDroppedAtOnce)
{
    const QString name = QStringLiteral("nowhere");
    {
        // The inner block drops the notifier and this connection before the name is disconnected,
        // because QtDBus keeps a connection open while copies of it exist.
        const QDBusConnection nowhere =
            QDBusConnection::connectToBus(
            QStringLiteral("unix:path=") + TestEnvironment::processFolder() + QStringLiteral("/no-bus-here"), name);
        DBusUserNotifications notifications(QStringLiteral("Sorvane"), {}, nowhere);
        QSignalSpy undelivered(&notifications, &DBusUserNotifications::undelivered);
        notifications.post({QStringLiteral("Sorvane"), QStringLiteral("Found 2 KB of junk files.")});
        // No event loop runs between the post and this check, so the signal must come from inside
        // the call.
        ASSERT_EQ(undelivered.count(), 1);
        EXPECT_TRUE(undelivered.first().at(1).toString().startsWith(QLatin1String("no session bus")));
    }
    QDBusConnection::disconnectFromBus(name);
}

TEST(DBusUserNotifications, MarkupCharactersBecomeEntities)
{
    // An ampersand that already starts an entity is escaped again, so text must pass through here
    // exactly once. Quotes stay as they are.
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QStringLiteral("12.3 MB"), QStringLiteral("12.3 MB")},
        {QStringLiteral("a < b > c & d"), QStringLiteral("a &lt; b &gt; c &amp; d")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
        {QStringLiteral("\"quoted\" 'text'"), QStringLiteral("\"quoted\" 'text'")},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(DBusUserNotifications::escapedForMarkup(text), escaped);
}

#include "DBusUserNotificationsTests.moc"
