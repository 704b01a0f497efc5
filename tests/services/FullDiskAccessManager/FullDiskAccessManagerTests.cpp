/*
 * Checks when FullDiskAccessManager reports access, what it touches to register the app, and how
 * it resets the permission through an outside tool. The tests hand the manager a fixture's file
 * operations, workspace and bundle, then read the outcome back from what those recorded or from
 * marker files that a fake tool leaves in the scratch folder. The probe and reset tests run tables
 * of cases, each round with cleaned-up files and a new manager. The last two tests time a tool
 * that would sleep for 30 seconds, to show that neither the time-out nor the manager's destruction
 * waits for it to end.
 */
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"

#include "platform/AppBundle.h"
#include "platform/SystemRoot.h"
#include "support/FakeWorkspace.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/LayoutOverride.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Fails chosen reads and listings, and records every path it was asked to
// read or list, with the thread that asked.
class RecordingFileOperations : public FaultInjectingFileOperations {
public:
    std::optional<FileError> contentsOfDirectory(const QString& path, QStringList& names) override
    {
        // Recorded before the call is passed on, so a location that is set to fail still counts as
        // touched.
        record(path);
        return FaultInjectingFileOperations::contentsOfDirectory(path, names);
    }

    std::optional<FileError> readFirstBytes(const QString& path, qsizetype maxBytes, QByteArray& data) override
    {
        record(path);
        return FaultInjectingFileOperations::readFirstBytes(path, maxBytes, data);
    }

    // Returns a copy taken under the lock, so the test can read it even if another thread is
    // recording.
    QStringList touched() const
    {
        QMutexLocker lock(&mutex_);
        return touched_;
    }

    QList<QThread*> threads() const
    {
        QMutexLocker lock(&mutex_);
        return threads_;
    }

    // Drops the records but not the faults set with failOn(), so a test can prepare its failures
    // first and start counting afterwards.
    void forget()
    {
        QMutexLocker lock(&mutex_);
        touched_.clear();
        threads_.clear();
    }

private:
    void record(const QString& path)
    {
        // One lock covers both appends, so the path and the thread at the same index belong to the
        // same call.
        QMutexLocker lock(&mutex_);
        touched_.append(path);
        threads_.append(QThread::currentThread());
    }

    // Mutable so that the const readers can lock it.
    mutable QMutex mutex_;
    QStringList touched_;
    QList<QThread*> threads_;
};

AppBundle bundleWithIdentifier(const QString& identifier)
{
    QVariantMap info;
    // Null and empty differ here: a null identifier leaves the key out, an empty one stores the
    // key with an empty value. The reset test uses both.
    if (!identifier.isNull())
        info.insert(QStringLiteral("CFBundleIdentifier"), identifier);
    return AppBundle(info, QStringLiteral("/opt/Sorvane"));
}

}  // namespace

class FullDiskAccessManagerTest : public FixtureTest {
protected:
    // Lies under the system root, while the tabs and the mail folder lie under home, so the probe
    // test has to reset both trees between cases.
    QString privacyDatabase() const
    {
        return systemRoot() + QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db");
    }
    QString cloudTabs() const { return home() + QStringLiteral("/Library/Safari/CloudTabs.db"); }
    QString mail() const { return home() + QStringLiteral("/Library/Mail"); }
    // Where the reset tests put their fake tool. The manager has to arrive at the same path for
    // the fake to run.
    QString tccutil() const { return SystemRoot::resolve(QStringLiteral("/usr/bin/tccutil")); }

    // Managers get pointers to these members, which therefore live in the fixture and outlast the
    // managers made in the test bodies.
    RecordingFileOperations files;
    FakeWorkspace workspace;
    AppBundle bundle = bundleWithIdentifier(QStringLiteral("com.sorvane.app"));
};

TEST_F(FullDiskAccessManagerTest, TheProbeAnswersAtTheFirstReadableLocationInOrder)
{
    // Checked first because the `touched` lists below are written in this order.
    ASSERT_EQ(FullDiskAccessManager::probePaths(), (QStringList{privacyDatabase(), cloudTabs(), mail()}));

    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. The case passes only if the probe comes back by itself and counts the FIFO as not
    // readable.
    const auto makeFifo = [](const QString& path) {
        Fixture::makeDir(path.left(path.lastIndexOf(QLatin1Char('/'))));
        ASSERT_EQ(::mkfifo(path.toUtf8().constData(), 0600), 0);
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool access;
        // A location that does not exist is left out, which is why the first case expects an empty
        // list: absence is found without a read or a listing.
        QStringList touched;  // read or listed, in order
    };
    // A file counts only if it yields at least one byte, a folder as soon as it can be listed.
    // With an empty database and one byte in the tabs, the probe reads the database, gets nothing,
    // moves on to the tabs and answers true, so two paths are recorded and the mail folder is not
    // reached.
    const Case cases[] = {
        {"none of the locations exists", [] {}, false, {}},
        {"a readable privacy database",
         [&] {
             Fixture::writeFile(privacyDatabase(), QByteArray("SQLite format 3"));
             Fixture::writeFile(cloudTabs(), QByteArray("x"));
             Fixture::makeDir(mail());
         },
         true, {privacyDatabase()}},
        {"an empty privacy database, readable tabs",
         [&] {
             Fixture::writeFile(privacyDatabase(), QByteArray());
             Fixture::writeFile(cloudTabs(), QByteArray("x"));
         },
         true, {privacyDatabase(), cloudTabs()}},
        {"unreadable files, an empty mail folder that can be listed",
         [&] {
             Fixture::writeFile(privacyDatabase(), QByteArray("x"));
             Fixture::writeFile(cloudTabs(), QByteArray("x"));
             Fixture::makeDir(mail());
             files.failOn(FaultInjectingFileOperations::Op::read, privacyDatabase(), EACCES);
             files.failOn(FaultInjectingFileOperations::Op::read, cloudTabs(), EPERM);
         },
         true, {privacyDatabase(), cloudTabs(), mail()}},
        {"a mail folder whose listing is refused",
         [&] {
             // The folder exists and has content, so only the refused listing can make the answer
             // false.
             Fixture::writeFile(mail() + QStringLiteral("/V10/MailData/Envelope Index"), 10);
             files.failOn(FaultInjectingFileOperations::Op::list, mail(), EPERM);
         },
         false, {mail()}},
        {"empty files only",
         [&] {
             Fixture::writeFile(privacyDatabase(), QByteArray());
             Fixture::writeFile(cloudTabs(), QByteArray());
         },
         false, {privacyDatabase(), cloudTabs()}},
        {"a FIFO in place of the privacy database", [&] { makeFifo(privacyDatabase()); }, false,
         {privacyDatabase()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture: files left by the case before would otherwise be found by
        // this one.
        Fixture::resetDir(home());
        Fixture::resetDir(systemRoot());
        files.clear();
        c.prepare();
        // Comes after the preparation and before the manager is made, so touches by its
        // constructor would be counted too.
        files.forget();
        FullDiskAccessManager manager({.files = &files, .workspace = &workspace, .bundle = &bundle});
        EXPECT_EQ(manager.hasFullDiskAccess(), c.access);
        EXPECT_EQ(files.touched(), c.touched);
    }
}

TEST_F(FullDiskAccessManagerTest, TheDesktopHasNoPrivacyGateSoAccessIsGrantedWithoutAProbe)
{
    // Has to be in place before the paths are asked for, and stays in force until the test ends.
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    // Not even a readable privacy database is looked at.
    Fixture::writeFile(privacyDatabase(), QByteArray("SQLite format 3"));
    EXPECT_EQ(FullDiskAccessManager::probePaths(), QStringList());
    EXPECT_EQ(FullDiskAccessManager::registrationPaths(), QStringList());
    FullDiskAccessManager manager({.files = &files, .workspace = &workspace, .bundle = &bundle});
    EXPECT_TRUE(manager.hasFullDiskAccess());
    // Waiting first makes the check below cover anything registration might have done in the
    // background.
    manager.triggerRegistration().waitForFinished();
    EXPECT_EQ(files.touched(), QStringList());
}

TEST_F(FullDiskAccessManagerTest, RegistrationTouchesEveryLocationInOrderOnItsOwnThread)
{
    // Not the probe's order: here the mail folder comes before the tabs. The last entry is the
    // folder under home, not the one that holds the privacy database under the system root.
    const QStringList expected{
        privacyDatabase(),
        home() + QStringLiteral("/Library/Mail"),
        home() + QStringLiteral("/Library/Safari/CloudTabs.db"),
        home() + QStringLiteral("/Library/Safari/Bookmarks.plist"),
        home() + QStringLiteral("/Library/Cookies"),
        home() + QStringLiteral("/Library/HTTPStorages"),
        home() + QStringLiteral("/Library/Application Support/com.apple.TCC"),
    };
    ASSERT_EQ(FullDiskAccessManager::registrationPaths(), expected);
    for (const QString& path : expected) {
        // The suffix decides what is created: three of the seven are files to be read, the other
        // four are folders to be listed.
        if (path.endsWith(QLatin1String(".db")) || path.endsWith(QLatin1String(".plist")))
            Fixture::writeFile(path, QByteArray("x"));
        else
            Fixture::makeDir(path);
    }
    // A refused location does not stop the ones after it.
    files.failOn(FaultInjectingFileOperations::Op::read, privacyDatabase(), EPERM);

    FullDiskAccessManager manager({.files = &files, .workspace = &workspace, .bundle = &bundle});
    QFuture<void> registered = manager.triggerRegistration();
    // The records are complete only once the future has finished.
    registered.waitForFinished();
    EXPECT_EQ(files.touched(), expected);
    for (QThread* thread : files.threads())
        EXPECT_NE(thread, QThread::currentThread());
}

TEST_F(FullDiskAccessManagerTest, RevealShowsTheBundleFolder)
{
    FullDiskAccessManager manager({.files = &files, .workspace = &workspace, .bundle = &bundle});
    manager.revealAppInFinder();
    EXPECT_EQ(workspace.revealed, QStringList{QStringLiteral("/opt/Sorvane")});
}

TEST_F(FullDiskAccessManagerTest, ResetRunsTheToolWithTheBundleIdentifier)
{
    // The fake tool writes its arguments here, one per line, so the test can compare exactly what
    // it was given.
    const QString arguments = scratch() + QStringLiteral("/arguments");
    const auto fake = [&](int status) {
        // Only a percent sign followed by a digit is a placeholder for arg(), so the shell's %s
        // stays as it is. The quoted "$@" keeps each argument whole.
        return QStringLiteral("printf '%s\\n' \"$@\" > '%1'\nexit %2\n").arg(arguments).arg(status).toUtf8();
    };
    struct Case {
        const char* name;
        std::optional<int> status;  // none: no tool
        QString identifier;         // null: the bundle has none
        bool answer;
        QByteArray passed;
    };
    // The second case shows that the identifier is taken from the bundle. Without one, whether
    // null or empty, the tool still gets com.sorvane.app.
    const Case cases[] = {
        {"success", 0, QStringLiteral("com.sorvane.app"), true, "reset\nSystemPolicyAllFiles\ncom.sorvane.app\n"},
        {"another identifier", 0, QStringLiteral("org.example.cleaner"), true,
         "reset\nSystemPolicyAllFiles\norg.example.cleaner\n"},
        {"no identifier", 0, QString(), true, "reset\nSystemPolicyAllFiles\ncom.sorvane.app\n"},
        {"an empty identifier", 0, QStringLiteral(""), true, "reset\nSystemPolicyAllFiles\ncom.sorvane.app\n"},
        {"the tool fails", 1, QStringLiteral("com.sorvane.app"), false,
         "reset\nSystemPolicyAllFiles\ncom.sorvane.app\n"},
        {"no tool", std::nullopt, QStringLiteral("com.sorvane.app"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A leftover argument file could pass for this round's output, and a leftover tool would
        // spoil the case that needs none.
        QFile::remove(arguments);
        QFile::remove(tccutil());
        if (c.status)
            Fixture::writeExecutable(tccutil(), fake(*c.status));
        // Declared before the manager, which holds a pointer to it, and so destroyed after it.
        const AppBundle identified = bundleWithIdentifier(c.identifier);
        FullDiskAccessManager manager({.files = &files, .workspace = &workspace, .bundle = &identified});
        // result() blocks until the reset is over, so the argument file is complete when it is
        // read next.
        EXPECT_EQ(manager.resetFullDiskAccess().result(), c.answer);
        EXPECT_EQ(Fixture::exists(arguments) ? Fixture::readFile(arguments) : QByteArray(), c.passed);
    }
}

TEST_F(FullDiskAccessManagerTest, AResetThatHangsIsStoppedAtItsTimeOutWithoutHoldingTheCaller)
{
    const QString ended = scratch() + QStringLiteral("/ended");
    // The marker is written only after the full sleep, so its existence would mean that the tool
    // ran to its end.
    Fixture::writeExecutable(tccutil(), QStringLiteral("sleep 30\ntouch '%1'\n").arg(ended).toUtf8());
    const LogCapture log;

    // One second of time-out plus 100 ms and 200 ms of grace comes to about 1.3 seconds, well
    // below the 10-second limit checked later and the tool's own 30 seconds.
    FullDiskAccessManager manager(
        {.files = &files, .workspace = &workspace, .bundle = &bundle, .resetTimeout = 1.0, .grace = {100ms, 200ms}});
    QElapsedTimer clock;
    clock.start();
    QFuture<bool> reset = manager.resetFullDiskAccess();
    EXPECT_FALSE(reset.isFinished()) << "the caller does not wait for the tool";
    // Here the test does wait: result() returns once the tool has been stopped.
    EXPECT_FALSE(reset.result());
    EXPECT_LT(clock.elapsed(), 10000);
    // Whether the tool got as far as its first line within the second depends
    // on the machine's load; that it never reached its last one does not.
    EXPECT_FALSE(Fixture::exists(ended));
    const QStringList messages = log.messages(QStringLiteral("FullDiskAccessManager::resetFullDiskAccess()"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QLatin1String("did not finish"))) << messages.first().toStdString();
}

TEST_F(FullDiskAccessManagerTest, ReleasingTheManagerStopsARunningReset)
{
    const QString started = scratch() + QStringLiteral("/started");
    // With exec the sleep takes over the shell's process, so a signal to the tool reaches the
    // sleep itself. The marker is written before that, to announce that the tool is running.
    Fixture::writeExecutable(tccutil(), QStringLiteral("touch '%1'\nexec sleep 30\n").arg(started).toUtf8());
    // Both are declared outside the inner scope because they are checked after the manager is
    // gone.
    QFuture<bool> reset;
    QElapsedTimer clock;
    {
        FullDiskAccessManager manager(
        {.files = &files, .workspace = &workspace, .bundle = &bundle, .resetTimeout = 60, .grace = {100ms, 200ms}});
        reset = manager.resetFullDiskAccess();
        // Without this wait the manager might go before the tool had started. The 60-second
        // time-out is too long to be what ends the reset.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Fixture::exists(started); }, 10000));
        // Started last in the scope, so it measures little more than the manager's destructor.
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 10000);
    // Checked without waiting: the future must already be finished when the destructor returns.
    ASSERT_TRUE(reset.isFinished());
    EXPECT_FALSE(reset.result());
}
