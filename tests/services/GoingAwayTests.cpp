/*
 * Checks that a service can be destroyed while its work is under way, without blocking the caller,
 * starting on another item or delivering an answer to an owner that is gone. Both tests run a
 * table of services, and each case's `start` function makes the service, begins the work and
 * returns the service with a future that outlives it. The work is held at a known point, by a fake
 * tool in the first test and by a callback before a move in the second. The test destroys service
 * and owner during the hold, then releases it, waits for the future and looks at what was left.
 * Releasing any earlier would let the work pass the point being tested.
 */
#include "platform/Continuations.h"
#include "platform/Paths.h"
#include "platform/SystemRoot.h"
#include "services/AppFileTrasher/AppFileTrasher.h"
#include "services/DevCleanupService/DevCleanupService.h"
#include "services/DuplicateFinder/DuplicateFinder.h"
#include "services/LoginItemsService/LoginItemsService.h"
#include "services/MalwareScanService/MalwareScanService.h"
#include "services/PrivacyCleanService/PrivacyCleanService.h"
#include "services/SystemPrivacyService/SystemPrivacyService.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QUuid>

#include <QThread>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/time.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Services whose work runs an outside tool go away at once, whatever the tool
// does: the destructor returns while the tool still runs, the tool is told to
// stop, a removal goes no further than the item under way, and the answer
// that comes afterwards reaches nobody.
class GoingAwayTest : public FixtureTest {
protected:
    // A tool that can only end once the test lets it: it notes its process
    // and that it was told to stop (and goes on), and waits for `release`.
    void holdingTool(const QString& macPath) const
    {
        // The order of the script matters: once `started` exists, the process number has been
        // written and the trap is set, so a stop sent after that is noted and does not end the
        // tool. The loop looks for `release` every 0.05 seconds. All four paths go into one arg()
        // call, so a percent sign in a path is not taken for a placeholder.
        Fixture::writeExecutable(SystemRoot::resolve(macPath),
                                 QStringLiteral("echo $$ > '%1'\n"
                                                "trap \"touch '%2'\" TERM\n"
                                                "touch '%3'\n"
                                                "while [ ! -e '%4' ]; do sleep 0.05; done\n")
                                     .arg(at("pid"), at("stopped"), at("started"), at("release"))
                                     .toUtf8());
    }
    // The script and the test both build their marker paths here, so the two agree on where the
    // files are.
    QString at(const char* name) const { return scratch() + QLatin1Char('/') + QLatin1String(name); }

    // Never reached while the test runs: a tool that ignored the stop would
    // keep it waiting, not be killed behind its back.
    static constexpr ChildProcess::TerminationGrace patient{.killAfter = 600s, .giveUpAfter = 600s};
    // Given to the services as their `exclusions`, so that the list is empty in these tests.
    static QStringList none() { return {}; }
};

// A running service, kept only as its owner would keep it.
struct Started {
    // A shared_ptr<void> can hold any of the service types and still runs the right destructor,
    // because the deleter was fixed when the object was made. Once `start` has returned this is
    // meant to be the only reference, so resetting it destroys the service.
    std::shared_ptr<void> service;
    // Carries no result; it is kept so the test can wait for the work after the service is gone.
    QFuture<void> answer;
};

// Delivers `future`'s answer to `owner`, the way a page or the state object
// takes it, and notes that it arrived.
template <typename T>
QFuture<void> answered(QFuture<T> future, QObject* owner, bool* reported)
{
    // `reported` is written through a plain pointer, so the flag has to outlive `owner`. The tests
    // declare it first for that reason.
    Continuations::whenFinished(future, owner, [reported](const auto&) { *reported = true; });
    // Refers to the same computation as `future`, so waiting on it waits for the service's work.
    return QFuture<void>(future);
}

TEST_F(GoingAwayTest, AServiceGoesAwayAtOnceWhileItsToolRuns)
{
    const QString udid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const struct {
        const char* name;
        // The path of the real tool; the test puts the holding script where SystemRoot resolves
        // it.
        const char* tool;
        // Something that must still be where it was: the work stops between items.
        QString untouched;
        // Gets the path as an argument because the function, being a member of the same case, has
        // no access to its `untouched`.
        std::function<Started(QObject*, bool*, const QString& untouched)> start;
    } cases[] = {
        {"developer cleanup scan, listing simulators", "/usr/bin/xcrun", {},
         [](QObject* owner, bool* reported, const QString&) {
             // Nothing is removed by a scan, so this case leaves `untouched` empty and checks only
             // the stop and the missing answer.
             auto service = std::make_shared<DevCleanupService>(
                 DevCleanupService::Options{.exclusions = none, .grace = patient});
             return Started{service, answered(service->scan(), owner, reported)};
         }},
        {"developer cleanup removal, deleting a simulator", "/usr/bin/xcrun",
         home() + QStringLiteral("/.npm/_cacache/index"),
         [udid](QObject* owner, bool* reported, const QString& untouched) {
             auto service = std::make_shared<DevCleanupService>(
                 DevCleanupService::Options{.exclusions = none, .grace = patient});
             // The order of the two items is the point: the simulator comes first and holds the
             // removal at the tool, so the cache behind it must not be reached.
             DevCleanupItem simulator;
             simulator.name = QStringLiteral("iPhone");
             simulator.group = DevCleanupGroup::simulators;
             simulator.simulatorUDID = udid;
             DevCleanupItem cache;
             cache.name = QStringLiteral("npm Cache");
             // The item is the folder around the checked file: for .npm/_cacache/index it is
             // .npm/_cacache. Had the removal gone on, the file would have gone with its folder.
             cache.paths = {Paths::deletingLastComponent(untouched)};
             cache.size = 10;
             return Started{service, answered(service->remove({simulator, cache}), owner, reported)};
         }},
        {"malware quarantine, unloading a job", "/bin/launchctl",
         home() + QStringLiteral("/Applications/Genieo.app"),
         [](QObject* owner, bool* reported, const QString& untouched) {
             auto service = std::make_shared<MalwareScanService>(
                 MalwareScanService::Options{.exclusions = none, .grace = patient});
             const QString plist = SystemRoot::resolve(QStringLiteral("/Library/LaunchDaemons/com.v.adload.plist"));
             // The job's property list really exists under the system root, so the finding points
             // at a file that is there.
             Fixture::writeFile(plist, 10);
             MalwareFinding job;
             job.id = QUuid::createUuid();
             job.name = QStringLiteral("com.v.adload");
             job.paths = {plist};
             // The label and the plist path mark this finding as a launchd job, whose removal runs
             // the tool. The app after it has neither.
             job.launchdLabel = job.name;
             job.launchdPath = plist;
             MalwareFinding app;
             app.id = QUuid::createUuid();
             app.name = QStringLiteral("Genieo");
             app.paths = {untouched};
             return Started{service, answered(service->remove({job, app}), owner, reported)};
         }},
        {"login items listing", "/bin/launchctl", {},
         [](QObject* owner, bool* reported, const QString&) {
             auto service = std::make_shared<LoginItemsService>(LoginItemsService::Options{.grace = patient});
             return Started{service, answered(service->loadLoginItems(), owner, reported)};
         }},
        {"system privacy clearing, resetting the thumbnail cache", "/usr/bin/qlmanage",
         home() + QStringLiteral("/.zsh_history"),
         [](QObject* owner, bool* reported, const QString& untouched) {
             auto service = std::make_shared<SystemPrivacyService>(
                 SystemPrivacyService::Options{.exclusions = none, .grace = patient});
             SystemPrivacyItem thumbnails;
             thumbnails.id = QUuid::createUuid();
             // This item has no paths, since clearing it is the tool's work. The history after it
             // is an ordinary file that can be checked.
             thumbnails.kind = SystemPrivacyItem::Kind::quickLookCache;
             SystemPrivacyItem history;
             history.id = QUuid::createUuid();
             history.kind = SystemPrivacyItem::Kind::shellHistory;
             history.paths = {untouched};
             return Started{service, answered(service->clear({thumbnails, history}), owner, reported)};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker names are the same for each case. An old `started` would end the wait below
        // too early, and an old `release` would let the new tool finish at once.
        for (const char* name : {"pid", "stopped", "started", "release"})
            QFile::remove(at(name));
        holdingTool(QString::fromLatin1(c.tool));
        if (!c.untouched.isEmpty())
            Fixture::writeFile(c.untouched, 10);

        bool reported = false;
        // Held by pointer so that it can be destroyed at a chosen moment, before the answer
        // arrives.
        auto owner = std::make_unique<QObject>();
        Started started = c.start(owner.get(), &reported, c.untouched);
        // The service must be in the middle of its work before it is destroyed, otherwise the case
        // would prove nothing about a running tool.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Fixture::exists(at("started")); }, 60000));
        const pid_t tool = Fixture::readFile(at("pid")).trimmed().toInt();
        // toInt() gives 0 for unreadable text, and kill() with process 0 addresses the test's own
        // process group. The later checks would then succeed whatever the tool did.
        ASSERT_GT(tool, 0);

        // The tool cannot end before it is released: a service that waited
        // for it would never come back from here.
        started.service.reset();
        // Goes while the tool is still held, so the answer cannot have come before its receiver is
        // gone.
        owner.reset();
        // Signal 0 sends nothing and only asks whether the process exists.
        EXPECT_EQ(::kill(tool, 0), 0) << "the service went away while its tool still ran";
        // The stop may reach the tool after the service's destructor has returned, so the marker
        // is waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Fixture::exists(at("stopped")); }, 60000))
            << "the tool was told to stop";

        Fixture::writeFile(at("release"), 0);
        // The work goes on after the service is gone; it has to end before the next case replaces
        // the tool and the files.
        started.answer.waitForFinished();
        // A process that has ended but has not been waited for still answers signal 0, so this
        // also shows that somebody collected it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(tool, 0) != 0; }, 60000));
        // A callback may be queued for this thread. Without a turn of the event loop it would not
        // have run yet, and the check below would pass for the wrong reason.
        QCoreApplication::processEvents();
        EXPECT_FALSE(reported) << "nobody is left to take the answer";
        // Only the removals have a next item; the scan and the listing leave the path empty.
        if (!c.untouched.isEmpty()) {
            EXPECT_TRUE(Fixture::exists(c.untouched)) << "the next item stayed where it was";
        }
    }
}

// A removal whose owner goes away ends the move under way (the item is in
// the Trash, whole) and stops there: the next item stays where it was, and
// nobody hears of either.
TEST_F(GoingAwayTest, ARemovalStopsAfterTheItemUnderWay)
{
    const struct {
        const char* name;
        QString first;
        QString second;
        // Where the hold is: inside the first move, which then ends whole, or
        // before its last checks, which see the stop and leave the copy.
        bool firstMoves;
        // `files` holds the first move until the test lets it go on; so does
        // `hold`, for a service that moves through a handler of its own.
        std::function<Started(QObject*, bool*, FileOperations* files, const std::function<void(const QString&)>& hold,
                              const QString& first, const QString& second)>
            start;
    } cases[] = {
        {"developer cleanup", home() + QStringLiteral("/.npm/_cacache"), home() + QStringLiteral("/.gradle/caches"), true,
         [](QObject* owner, bool* reported, FileOperations* files, const auto&, const QString& first,
            const QString& second) {
             auto service = std::make_shared<DevCleanupService>(
                 DevCleanupService::Options{.files = files, .exclusions = none});
             QList<DevCleanupItem> items;
             // Each path becomes an item of its own, so there is a boundary between the two at
             // which the removal can stop.
             for (const QString& path : {first, second}) {
                 DevCleanupItem item;
                 item.name = Paths::lastComponent(path);
                 item.paths = {path};
                 items.append(item);
             }
             return Started{service, answered(service->remove(items), owner, reported)};
         }},
        {"malware quarantine", home() + QStringLiteral("/Applications/Genieo.app"),
         home() + QStringLiteral("/Applications/MacKeeper.app"), true,
         [](QObject* owner, bool* reported, FileOperations* files, const auto&, const QString& first,
            const QString& second) {
             auto service = std::make_shared<MalwareScanService>(
                 MalwareScanService::Options{.files = files, .exclusions = none});
             QList<MalwareFinding> findings;
             // Two findings with one path each, and no launchd fields, so the hold before the move
             // is what keeps this removal waiting.
             for (const QString& path : {first, second}) {
                 MalwareFinding finding;
                 finding.id = QUuid::createUuid();
                 finding.name = Paths::lastComponent(path);
                 finding.paths = {path};
                 findings.append(finding);
             }
             return Started{service, answered(service->remove(findings), owner, reported)};
         }},
        {"browser privacy clearing",
         home() + QStringLiteral("/Library/Application Support/Google/Chrome/Default/Cookies"),
         home() + QStringLiteral("/Library/Application Support/Google/Chrome/Profile 1/Cookies"), true,
         [](QObject* owner, bool* reported, FileOperations* files, const auto&, const QString& first,
            const QString& second) {
             auto service = std::make_shared<PrivacyCleanService>(
                 PrivacyCleanService::Options{.files = files, .exclusions = none});
             QList<PrivacyItem> items;
             // Again one item per path: the cookies of two profiles are cleared one after the
             // other.
             for (const QString& path : {first, second}) {
                 PrivacyItem item;
                 item.id = QUuid::createUuid();
                 item.paths = {path};
                 items.append(item);
             }
             return Started{service, answered(service->clear(items), owner, reported)};
         }},
        {"system privacy clearing", home() + QStringLiteral("/.zsh_history"), home() + QStringLiteral("/.bash_history"), true,
         [](QObject* owner, bool* reported, FileOperations* files, const auto&, const QString& first,
            const QString& second) {
             auto service = std::make_shared<SystemPrivacyService>(
                 SystemPrivacyService::Options{.files = files, .exclusions = none});
             QList<SystemPrivacyItem> items;
             for (const QString& path : {first, second}) {
                 SystemPrivacyItem item;
                 item.id = QUuid::createUuid();
                 // Both items are plain history files, unlike the thumbnail item in the first
                 // test, which needs a tool.
                 item.kind = SystemPrivacyItem::Kind::shellHistory;
                 item.paths = {path};
                 items.append(item);
             }
             return Started{service, answered(service->clear(items), owner, reported)};
         }},
        {"uninstaller's move to the Trash", home() + QStringLiteral("/Applications/Editor.app"),
         home() + QStringLiteral("/Library/Preferences/com.editor.plist"), true,
         [this](QObject* owner, bool* reported, FileOperations* files, const auto&, const QString& first,
                const QString& second) {
             // Full disk access is answered with a fixed true, so the case does not depend on the
             // permissions of the machine it runs on.
             auto service = std::make_shared<AppFileTrasher>(
                 home(), AppFileTrasher::Options{.files = files, .hasFullDiskAccess = [] { return true; }});
             return Started{service, answered(service->trash({first, second}), owner, reported)};
         }},
        {"duplicate copies", scratch() + QStringLiteral("/photos/b.jpg"), scratch() + QStringLiteral("/photos/c.jpg"), false,
         [](QObject* owner, bool* reported, FileOperations*, const std::function<void(const QString&)>& hold,
            const QString& first, const QString& second) {
             // The kept copy comes first: same date, earlier name.
             const QString folder = Paths::deletingLastComponent(first);
             const QString kept = folder + QStringLiteral("/a.jpg");
             // The loop below has already written `first` and `second` with the same size when
             // this runs, so the scan finds three files that can form one group.
             Fixture::writeFile(kept, 10);
             // With equal times the date cannot decide which copy is kept, so the name does: a.jpg
             // comes before b.jpg and c.jpg.
             const struct timeval sameTime[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
             for (const QString& path : {kept, first, second})
                 ::utimes(Paths::encode(path).constData(), sameTime);
             auto service = std::make_shared<DuplicateFinder>(DuplicateFinder::Options{
                 .preTrashHandler = [hold](const QString& path) -> std::optional<QString> {
                     // This case has no use for `files`; the hold sits in the handler, which is
                     // called with the copy that is about to be moved.
                     hold(path);
                     return std::nullopt;
                 }});
             // Waits for the scan, which has to be complete before its group can be given to
             // moveToTrash().
             const DuplicateFinder::ScanOutcome found = service->scan(folder).result();
             const auto* result = std::get_if<DuplicateScanResult>(&found);
             // An unexpected scan result comes back as an empty future. The validity check in the
             // loop then fails at once, rather than after a minute of waiting for a move that was
             // not started.
             if (!result || result->groups.size() != 1)
                 return Started{service, QFuture<void>()};
             return Started{service, answered(service->moveToTrash(result->groups.first(), {first, second}), owner,
                                               reported)};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files must exist before `start` is called, since one of the services scans for them
        // there.
        Fixture::writeFile(c.first, 10);
        Fixture::writeFile(c.second, 10);
        // Atomic because the worker thread and the test thread both use these flags: the worker
        // sets `moving` and polls `release`, while the test does the reverse.
        std::atomic<bool> moving{false};
        std::atomic<bool> release{false};
        // Holds only the first item. The second would pass freely, so a removal that failed to
        // stop would really move it and be noticed. It refers to variables of this round, so the
        // work has to be over before the round ends.
        const std::function<void(const QString&)> hold = [&](const QString& path) {
            if (path != c.first)
                return;
            moving = true;
            while (!release)
                QThread::usleep(1000);
        };
        // The service gets a plain pointer to this object, and the work may still use it after the
        // service is gone. Waiting for the answer below keeps it alive long enough.
        FaultInjectingFileOperations files;
        files.beforeMove = hold;

        bool reported = false;
        auto owner = std::make_unique<QObject>();
        Started started = c.start(owner.get(), &reported, &files, hold, c.first, c.second);
        ASSERT_TRUE(started.answer.isValid());
        // From here on the worker is known to sit inside the hold for the first item.
        ASSERT_TRUE(QTest::qWaitFor([&] { return moving.load(); }, 60000));

        started.service.reset();  // returns although the move cannot end yet
        owner.reset();
        // Set only after service and owner are gone. Any earlier, the first move could end and the
        // second begin before the stop was given.
        release = true;
        started.answer.waitForFinished();
        // Gives a queued callback its chance to run, so that a false flag really means that
        // nothing was delivered.
        QCoreApplication::processEvents();
        EXPECT_FALSE(reported) << "nobody is left to take the answer";
        // The two values must differ. Where firstMoves is true the file has to be gone from its
        // place; for the duplicates it is false, so the copy must still be there.
        EXPECT_NE(Fixture::exists(c.first), c.firstMoves) << "the copy under way moved whole or not at all";
        // This file was never held, so it is still here only because the removal stopped before
        // reaching it.
        EXPECT_TRUE(Fixture::exists(c.second)) << "the next item stayed where it was";
    }
}

}  // namespace
