/*
 * Tests how DesktopWorkspace reveals items and opens folders and addresses, without touching the
 * real desktop. Reveal requests go over a private bus to a fake file manager, and when that fails
 * the parent folder goes to an injected open function that only records URLs. The outcome arrives
 * later through revealFinished, so the bus tests must run the event loop before they look at the
 * results. Without a bus connection, the fallback happens inside the call itself.
 */
#include "platform/Workspace.h"

#include "support/Fixture.h"
#include "support/PrivateSessionBus.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A stand-in for the desktop's file manager.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    enum class Behaviour { answer, neverAnswer, refuse };

    Behaviour behaviour = Behaviour::answer;
    QList<std::pair<QStringList, QString>> calls;

public Q_SLOTS:
    // The call is recorded before the behaviour is looked at, so refused and unanswered calls are
    // listed too.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        calls.append({uris, startupId});
        // Marking the reply as delayed stops Qt from sending one when the slot returns. None is
        // ever sent, so the caller runs into its own timeout.
        if (behaviour == Behaviour::neverAnswer)
            setDelayedReply(true);
        // sendErrorReply also suppresses the automatic reply, so the caller gets the error alone.
        if (behaviour == Behaviour::refuse)
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("no windows here"));
    }
};

// Records what would have been opened with the desktop's default handler.
struct Opened {
    QList<QUrl> urls;
    // The returned function holds a pointer to this object, so the Opened must outlive the
    // workspace that uses it. The tests declare it first, which makes it the last to be destroyed.
    DesktopWorkspace::OpenUrl function()
    {
        return [this](const QUrl& url) {
            urls.append(url);
            return true;
        };
    }
};

}  // namespace

class DesktopWorkspaceTest : public PrivateBusTest {
protected:
    // Called by the tests rather than during set-up, so that a test can also run while nobody owns
    // the name.
    void serve() { PrivateBusTest::serve(&server, QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1")); }

    FakeFileManager server;
};

TEST_F(DesktopWorkspaceTest, TheFileManagerShowsTheItemSelected)
{
    serve();
    Opened opened;
    DesktopWorkspace workspace(*clientConnection, opened.function(), 5000);
    QSignalSpy finished(&workspace, &DesktopWorkspace::revealFinished);
    // A space, a hash and a percent sign all need escaping in a URI: they become %20, %23 and %25.
    // Unescaped, the hash would start a fragment and cut the path short.
    const QString path = QStringLiteral("/opt/Sorvane Folder/#1 100%");
    workspace.revealInFileManager(path);
    // The fake lives in this thread, so its slot can't run until wait() below turns the event
    // loop.
    EXPECT_TRUE(server.calls.isEmpty()) << "the call does not wait for the file manager";
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(server.calls.size(), 1);
    EXPECT_EQ(server.calls.first().first,
              QStringList{QStringLiteral("file:///opt/Sorvane%20Folder/%231%20100%25")});
    EXPECT_EQ(server.calls.first().second, QString());
    EXPECT_EQ(finished.first().at(0).toString(), path);
    EXPECT_TRUE(finished.first().at(1).toBool());
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST_F(DesktopWorkspaceTest, WithoutAFileManagerTheFolderHoldingTheItemOpens)
{
    struct Case {
        const char* name;
        bool served;
        FakeFileManager::Behaviour behaviour;
    };
    // The unserved row must come first: once serve() has run, the name stays owned for the
    // remaining rows.
    const Case cases[] = {
        {"no one owns the name", false, FakeFileManager::Behaviour::answer},
        {"the call is refused", true, FakeFileManager::Behaviour::refuse},
        {"no answer in time", true, FakeFileManager::Behaviour::neverAnswer},
    };
    bool serving = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.served && !serving) {
            serve();
            serving = true;
        }
        server.behaviour = c.behaviour;
        Opened opened;
        // The short timeout of 200 ms lets the unanswered row finish quickly, well within the 10
        // seconds the spy waits.
        DesktopWorkspace workspace(*clientConnection, opened.function(), 200);
        QSignalSpy finished(&workspace, &DesktopWorkspace::revealFinished);
        workspace.revealInFileManager(QStringLiteral("/opt/sorvane/bin"));
        EXPECT_TRUE(opened.urls.isEmpty()) << "nothing is opened before the file manager has answered";
        ASSERT_TRUE(finished.wait(10000));
        // False reports that the file manager did not show the item; the folder opened instead is
        // the item's parent, so /opt/sorvane/bin gives /opt/sorvane.
        EXPECT_FALSE(finished.first().at(1).toBool());
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/opt/sorvane"))});
    }
}

TEST(DesktopWorkspace, WithoutABusTheFolderOpensAtOnceAndCallsFromOtherThreadsArriveOnItsOwn)
{
    const QString name = QStringLiteral("nowhere");
    {
        // No socket exists at this path, so the connection object is valid to pass around but is
        // not connected.
        const QDBusConnection nowhere = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=") + TestEnvironment::processFolder() + QStringLiteral("/no-bus-here"), name);
        QList<std::pair<QUrl, QThread*>> opened;
        DesktopWorkspace workspace(nowhere, [&](const QUrl& url) {
            opened.append({url, QThread::currentThread()});
            return true;
        });
        workspace.revealInFileManager(QStringLiteral("/opt/sorvane/bin"));
        // Checked with no event loop run in between, which proves that the folder was opened
        // within the call.
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().first, QUrl::fromLocalFile(QStringLiteral("/opt/sorvane")));

        std::unique_ptr<QThread> other(QThread::create([&] { workspace.revealInFileManager(QStringLiteral("/a/b")); }));
        other->start();
        // QThread::wait blocks this thread without handling its events. A request queued by the
        // other thread therefore gets through only in qWaitFor below.
        ASSERT_TRUE(other->wait(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 10000));
        EXPECT_EQ(opened.last().first, QUrl::fromLocalFile(QStringLiteral("/a")));
        // The thread was noted inside the open function, so this shows where the opening ran, not
        // where the request was made.
        EXPECT_EQ(opened.last().second, workspace.thread());
    }
    // Qt keeps a named connection until it is disconnected by name. The inner scope ends first, so
    // the workspace and the local handle are gone by then.
    QDBusConnection::disconnectFromBus(name);
}

TEST(DesktopWorkspace, AFolderOpensWithTheDefaultHandler)
{
    Opened opened;
    DesktopWorkspace workspace(QDBusConnection::sessionBus(), opened.function());
    workspace.openFolder(QStringLiteral("/home/robin/Library/Launch Agents"));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/robin/Library/Launch Agents"))});
}

TEST(DesktopWorkspace, ThereIsNoFullDiskAccessSettingsPageToOpenAndNoApplicationRegister)
{
    Opened opened;
    DesktopWorkspace workspace(QDBusConnection::sessionBus(), opened.function());
    EXPECT_FALSE(workspace.openFullDiskAccessSettings());
    EXPECT_EQ(workspace.applicationPath(QStringLiteral("com.apple.mail")), std::nullopt);
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(DesktopWorkspace, OnlyWebAddressesOpenInTheBrowser)
{
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        {"https://support.example.com/guide/security/secb7ea06b49/web", true},
        {"http://example.com/a?b=c", true},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles", false},
        {"file:///etc/passwd", false},
        {"https:///no-host", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Opened opened;
        DesktopWorkspace workspace(QDBusConnection::sessionBus(), opened.function());
        const QUrl address(QString::fromLatin1(c.address));
        // The recording function returns true whenever it is called, so a false result comes from
        // the workspace's own check.
        EXPECT_EQ(workspace.openAddress(address), c.opens);
        EXPECT_EQ(opened.urls, c.opens ? QList<QUrl>{address} : QList<QUrl>{});
    }
}

#include "WorkspaceTests.moc"
