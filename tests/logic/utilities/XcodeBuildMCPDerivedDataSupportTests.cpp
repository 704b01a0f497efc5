/*
 * Checks which paths count as managed build folders, how a workspace's lock folder is taken and
 * given back, how its owner record is decoded, and which folders discovery lists. Acquiring makes
 * the lock folder and writes owner.json into it; releasing reads that record back and removes the
 * folder when the record is complete and carries the lock's token. Most tests run on folders under
 * the fixture's home, and failures are injected through the file operations passed to the calls.
 * The expected paths are spelled out here, so a change of layout has to be made in both places.
 */
#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "support/FaultInjectingFileOperations.h"
#include "platform/Paths.h"
#include "support/Fixture.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace Support = XcodeBuildMCPDerivedDataSupport;

namespace XcodeBuildMCPDerivedDataSupport {
// GoogleTest finds this through the namespace of its argument, so it has to stand beside
// DiscoveredDirectory and not in the unnamed namespace. It makes a failed list comparison show
// names and paths.
void PrintTo(const DiscoveredDirectory& value, std::ostream* os)
{
    *os << '{' << value.name.toStdString() << " @ " << value.path.toStdString() << '}';
}
}  // namespace XcodeBuildMCPDerivedDataSupport

namespace {

// Starts with a slash so that it can be appended directly to a lock folder's path.
const QString kOwner = QStringLiteral("/owner.json");

// Builds a record without LockOwner::encoded(), so the release tests do not lean on the encoder.
// The arg() calls fill the markers one after another, so a token holding a marker such as %2 would
// be changed by the next call.
QByteArray ownerJson(const QString& token, qint64 pid = 4242, const QString& purpose = QStringLiteral("filesystem-lifecycle"))
{
    return QStringLiteral(R"({"token":"%1","pid":%2,"purpose":"%3","acquiredAtMs":1.5,"expiresAtMs":600001.5})")
        .arg(token)
        .arg(pid)
        .arg(purpose)
        .toUtf8();
}

// Uses lstat, so a link reports its own bits and not those of its target. The mask drops the file
// type and keeps the set-id and sticky bits. A failed call gives 0, which cannot match the 0700
// expected by the caller.
mode_t permissionBits(const QString& path)
{
    struct stat st;
    if (::lstat(path.toUtf8().constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Creates the lock folder as asked, then puts a folder where the owner
// record goes, so that writing the record fails.
class BlockedRecordFileOperations : public FaultInjectingFileOperations {
public:
    std::optional<FileError> createDirectory(const QString& path, mode_t mode) override
    {
        // The base call runs first so that injected failures still count. An empty result means
        // success, and then whatever folder was just made through this object gets the blocking
        // folder, which makes owner.json impossible to write as a file.
        auto error = FaultInjectingFileOperations::createDirectory(path, mode);
        if (!error)
            Fixture::makeDir(path + kOwner);
        return error;
    }
};

}  // namespace

// These helpers just build strings and create nothing on disk. The default key has the form name,
// dash and twelve hex digits, which discovery shortens to "App".
class DerivedDataSupportTest : public FixtureTest {
protected:
    QString developer() const { return home() + QStringLiteral("/Library/Developer"); }
    QString xcodeRoot() const { return developer() + QStringLiteral("/XcodeBuildMCP"); }
    QString mobileRoot() const { return developer() + QStringLiteral("/MobileBuildMCP"); }
    QString workspace(const QString& key = QStringLiteral("App-0123456789ab")) const
    {
        return mobileRoot() + QStringLiteral("/workspaces/") + key + QStringLiteral("/DerivedData");
    }
    // The lock lies beside DerivedData under the same workspace key, not inside it, so
    // workspace(key) and lockFolder(key) form a pair when given the same key.
    QString lockFolder(const QString& key = QStringLiteral("App-0123456789ab")) const
    {
        return mobileRoot() + QStringLiteral("/workspaces/") + key + QStringLiteral("/locks/filesystem-lifecycle.lock");
    }
};

// Works on spelling alone, as the test creates none of these folders. A managed path is
// DerivedData directly under a root, or under workspaces with exactly one folder name between.
// Dots and doubled slashes are folded first, so workspaces/Old/../New/DerivedData has the key
// "New", while workspaces/App/Nested/DerivedData is one level too deep.
TEST_F(DerivedDataSupportTest, LayoutTable)
{
    const QString ws = mobileRoot() + QStringLiteral("/workspaces");
    // The root is a wider test than managed: workspaces/App lies under mobileRoot() and reports
    // that root, yet is not a managed build folder. Root names match as whole, case-sensitive
    // components, so XcodeBuildMCPOld has no root.
    const struct {
        QString path;
        std::optional<QString> root;
        bool managed;
        std::optional<QString> key;
    } cases[] = {
        {xcodeRoot() + QStringLiteral("/DerivedData"), xcodeRoot(), true, std::nullopt},
        {xcodeRoot() + QStringLiteral("/DerivedData/"), xcodeRoot(), true, std::nullopt},
        {QStringLiteral("~/Library/Developer/XcodeBuildMCP/./DerivedData"), xcodeRoot(), true, std::nullopt},
        {ws + QStringLiteral("/App-0123456789ab/DerivedData"), mobileRoot(), true, QStringLiteral("App-0123456789ab")},
        {ws + QStringLiteral("//App-0123456789ab/./DerivedData/"), mobileRoot(), true,
         QStringLiteral("App-0123456789ab")},
        {ws + QStringLiteral("/Old/../New/DerivedData"), mobileRoot(), true, QStringLiteral("New")},
        {ws + QStringLiteral("/App/DerivedData/Build"), mobileRoot(), false, std::nullopt},
        {ws + QStringLiteral("/App/Nested/DerivedData"), mobileRoot(), false, std::nullopt},
        {ws + QStringLiteral("/DerivedData"), mobileRoot(), false, std::nullopt},
        {ws + QStringLiteral("/App"), mobileRoot(), false, std::nullopt},
        {ws, mobileRoot(), false, std::nullopt},
        {mobileRoot(), mobileRoot(), false, std::nullopt},
        {mobileRoot() + QStringLiteral("/DerivedData"), mobileRoot(), true, std::nullopt},
        {xcodeRoot() + QStringLiteral("/workspaces/K/DerivedData"), xcodeRoot(), true, QStringLiteral("K")},
        {developer() + QStringLiteral("/xcodebuildmcp/DerivedData"), std::nullopt, false, std::nullopt},
        {developer() + QStringLiteral("/XcodeBuildMCPOld/DerivedData"), std::nullopt, false, std::nullopt},
        {developer() + QStringLiteral("/Xcode/DerivedData"), std::nullopt, false, std::nullopt},
        {developer(), std::nullopt, false, std::nullopt},
        {QStringLiteral("Library/Developer/XcodeBuildMCP/DerivedData"), std::nullopt, false, std::nullopt},
        {QString(), std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(Support::managedRoot(c.path, home()), c.root);
        EXPECT_EQ(Support::isManagedDerivedDataPath(c.path, home()), c.managed);
        EXPECT_EQ(Support::workspaceKey(c.path, home()), c.key);
        // A lock folder goes with a workspace key. The legacy DerivedData directly under a root is
        // managed but has no key, and so no lock.
        EXPECT_EQ(Support::lifecycleLockDirectory(c.path, home()).has_value(), c.key.has_value());
    }
    EXPECT_EQ(Support::lifecycleLockDirectory(workspace(), home()), lockFolder());
}

// The home folder passed in is resolved and its trailing slash does no harm, so the roots come
// back spelled under home() although the link was given. The comparison also fixes their order.
TEST_F(DerivedDataSupportTest, RootsFollowALinkedHome)
{
    const QString linkedHome = scratch() + QStringLiteral("/home-link");
    Fixture::makeLink(home(), linkedHome);
    EXPECT_EQ(Support::managedRoots(linkedHome + QStringLiteral("/")), (QStringList{xcodeRoot(), mobileRoot()}));
    // Paths are standardized, not resolved: only the real spelling is recognised.
    EXPECT_TRUE(Support::isManagedDerivedDataPath(xcodeRoot() + QStringLiteral("/DerivedData"), linkedHome));
    EXPECT_FALSE(Support::isManagedDerivedDataPath(linkedHome + QStringLiteral("/Library/Developer/XcodeBuildMCP/DerivedData"),
                                                   linkedHome));
}

TEST_F(DerivedDataSupportTest, AcquireWritesTheSharedOwnerRecordAndReleaseRemovesTheLock)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const auto lock = Support::acquireLifecycleLock(workspace(), home());
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->directory, lockFolder());
    EXPECT_EQ(permissionBits(lockFolder()), mode_t(0700));

    const QByteArray raw = Fixture::readFile(lockFolder() + kOwner);
    // The record is compact JSON, without spaces or a final newline.
    EXPECT_FALSE(raw.contains(' ') || raw.contains('\n')) << raw.toStdString();
    const auto owner = Support::LockOwner::decode(raw);
    ASSERT_TRUE(owner) << raw.toStdString();
    // Upper case matters: release compares tokens exactly, and a lower-case copy of the same token
    // does not free the lock.
    static const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(uuid.match(owner->token).hasMatch()) << owner->token.toStdString();
    EXPECT_EQ(owner->token, lock->token);
    EXPECT_EQ(owner->pid, qint64(::getpid()));
    EXPECT_EQ(owner->purpose, QStringLiteral("filesystem-lifecycle"));
    EXPECT_GE(owner->acquiredAtMs, double(before));
    // The clock readings on both sides drop fractions of a millisecond, but the record may keep
    // them. With a true time of 1000.7 the later reading can be 1000, hence the one extra
    // millisecond.
    EXPECT_LE(owner->acquiredAtMs, double(after + 1));
    // The lease is ten minutes in milliseconds. The comparison is exact, so rounding either time
    // while writing the JSON could break it.
    EXPECT_EQ(owner->expiresAtMs, owner->acquiredAtMs + 600000.0);
    // Nothing but the record is left in the lock folder (no temporary file).
    QStringList names;
    // The call returns an error when it fails, so a false value here means that the listing
    // worked.
    ASSERT_FALSE(FileOperations::standard().contentsOfDirectory(lockFolder(), names));
    EXPECT_EQ(names, QStringList{QStringLiteral("owner.json")});

    Support::releaseLifecycleLock(*lock);
    EXPECT_FALSE(Fixture::exists(lockFolder()));
    EXPECT_TRUE(Fixture::exists(Paths::deletingLastComponent(lockFolder())));  // "locks" stays

    // Free again once released.
    const auto again = Support::acquireLifecycleLock(workspace(), home());
    ASSERT_TRUE(again);
    // Each acquisition gets a new token, so a lock value kept from an earlier holding cannot
    // release a later one.
    EXPECT_NE(again->token, lock->token);
}

// The presence of something at the lock's path is enough to refuse. Neither an expired time, a
// dead process nor a missing record frees it, so a leftover lock stays until it is removed by
// other means.
TEST_F(DerivedDataSupportTest, AnExistingLockIsNeverTakenOver)
{
    const auto held = Support::acquireLifecycleLock(workspace(), home());
    ASSERT_TRUE(held);
    EXPECT_FALSE(Support::acquireLifecycleLock(workspace(), home()));
    // The refused attempt must leave the first holder's record as it was, or that holder could no
    // longer release its lock.
    EXPECT_EQ(Support::readLockOwner(lockFolder())->token, held->token);

    // A long-expired lock of a process that is gone, and a bare lock folder.
    const QString stale = lockFolder(QStringLiteral("Stale"));
    // An expiry of 1 is one millisecond after the epoch, so it has passed by any normal clock.
    Fixture::writeFile(stale + kOwner, QByteArray(R"({"token":"T","pid":2147483646,"purpose":"filesystem-lifecycle",)"
                                                  R"("acquiredAtMs":0,"expiresAtMs":1})"));
    Fixture::makeDir(lockFolder(QStringLiteral("Bare")));
    for (const QString& key : {QStringLiteral("Stale"), QStringLiteral("Bare")}) {
        EXPECT_FALSE(Support::acquireLifecycleLock(workspace(key), home())) << key.toStdString();
        EXPECT_TRUE(Fixture::exists(lockFolder(key)));
    }
    EXPECT_EQ(Support::readLockOwner(stale)->token, QStringLiteral("T"));
    // A link in the lock folder's place is not followed.
    const QString linked = lockFolder(QStringLiteral("Linked"));
    Fixture::makeDir(scratch() + QStringLiteral("/elsewhere"));
    Fixture::makeLink(scratch() + QStringLiteral("/elsewhere"), linked);
    EXPECT_FALSE(Support::acquireLifecycleLock(workspace(QStringLiteral("Linked")), home()));
    // A record in the target folder would show that the lock had been written through the link.
    EXPECT_FALSE(Fixture::exists(scratch() + QStringLiteral("/elsewhere") + kOwner));
}

// Eight threads race for one folder. One winner needs the check and the claim to be a single step,
// as making a folder is; looking first and creating afterwards could let two through. The winner
// drops its lock value without releasing it and the folder stays, so a thread that starts late
// still loses.
TEST_F(DerivedDataSupportTest, OnlyOneOfManyConcurrentAcquirersWins)
{
    std::atomic<int> winners = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (Support::acquireLifecycleLock(workspace(), home()))
                ++winners;
        });
    // All threads must have finished before the count is read, and they use local variables by
    // reference.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(winners.load(), 1);
}

TEST_F(DerivedDataSupportTest, AcquireFailuresLeaveNoLockBehind)
{
    // Paths without a lock: the legacy layout and paths outside the managed roots.
    for (const QString& path : {xcodeRoot() + QStringLiteral("/DerivedData"), home() + QStringLiteral("/Projects"),
                                workspace() + QStringLiteral("/Build")}) {
        EXPECT_FALSE(Support::acquireLifecycleLock(path, home())) << path.toStdString();
    }
    // Refused paths must be turned down before anything is created, so not even the parent of the
    // roots appears.
    EXPECT_FALSE(Fixture::exists(developer()));

    // "locks" cannot be made: a file stands in its place.
    Fixture::writeFile(Paths::deletingLastComponent(lockFolder(QStringLiteral("FileLocks"))), QByteArray("x"));
    EXPECT_FALSE(Support::acquireLifecycleLock(workspace(QStringLiteral("FileLocks")), home()));

    // The lock folder cannot be made.
    FaultInjectingFileOperations denied;
    // The fault is tied to this one path. The parent folder is still made, which the check on
    // "locks" below relies on.
    denied.failOn(FaultInjectingFileOperations::Op::create, lockFolder(), EACCES);
    EXPECT_FALSE(Support::acquireLifecycleLock(workspace(), home(), denied));
    EXPECT_FALSE(Fixture::exists(lockFolder()));
    EXPECT_TRUE(Fixture::exists(Paths::deletingLastComponent(lockFolder())));  // made on the way, kept

    // The owner record cannot be written: the half-made lock is removed again.
    BlockedRecordFileOperations blocked;
    EXPECT_FALSE(Support::acquireLifecycleLock(workspace(), home(), blocked));
    // The clean-up goes through the same file operations object that was passed in, which is why
    // it is recorded there. One removal of the lock folder takes the blocking folder inside it
    // along.
    EXPECT_EQ(blocked.removed(), QStringList{lockFolder()});
    EXPECT_FALSE(Fixture::exists(lockFolder()));
    // With the normal file operations the same path can be locked at once, so the failed attempts
    // left nothing in the way.
    EXPECT_TRUE(Support::acquireLifecycleLock(workspace(), home()));
}

TEST_F(DerivedDataSupportTest, ReleaseLeavesLocksItCannotProveAreItsOwn)
{
    const auto lock = Support::acquireLifecycleLock(workspace(), home());
    ASSERT_TRUE(lock);
    const QString record = lockFolder() + kOwner;
    // Apart from the first row and the lower-case one, these records carry the right token and
    // still must not free the lock. Process 0, process -7 and the empty purpose decode but are not
    // complete; the fractional pid, the missing time, the truncated text and the empty file do not
    // decode at all.
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"another holder", ownerJson(QStringLiteral("11111111-2222-3333-4444-555555555555"))},
        {"own token, no process", ownerJson(lock->token, 0)},
        {"own token, negative process", ownerJson(lock->token, -7)},
        {"own token, empty purpose", ownerJson(lock->token, 4242, QString())},
        {"own token, lower case", ownerJson(lock->token.toLower())},
        {"own token, fractional pid", QByteArray(R"({"token":")") + lock->token.toUtf8() +
                                          R"(","pid":4242.5,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})"},
        {"own token, missing time", QByteArray(R"({"token":")") + lock->token.toUtf8() +
                                        R"(","pid":4242,"purpose":"p","acquiredAtMs":1})"},
        {"truncated", ownerJson(lock->token).left(30)},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        Fixture::writeFile(record, c.content);
        // A refused release leaves both the folder and the lock value usable, so the same lock
        // serves for every row.
        Support::releaseLifecycleLock(*lock);
        EXPECT_TRUE(Fixture::exists(lockFolder())) << c.what;
    }

    // No record at all, or a pipe in its place (must not block).
    FileOperations::standard().removeItem(record);
    Support::releaseLifecycleLock(*lock);
    EXPECT_TRUE(Fixture::exists(lockFolder()));
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a plain read
    // of the record would hang the test.
    ASSERT_EQ(::mkfifo(record.toUtf8().constData(), 0600), 0);
    Support::releaseLifecycleLock(*lock);
    EXPECT_TRUE(Fixture::exists(lockFolder()));
    // The pipe has to go before the next record is written, since opening it for writing would
    // wait for a reader.
    FileOperations::standard().removeItem(record);

    // Any complete record with the token frees it, whatever else it holds.
    Fixture::writeFile(record, ownerJson(lock->token, 99, QStringLiteral("other")));
    // Process 99 and the purpose "other" differ from what acquiring wrote, so of the holder's
    // details just the token has to match.
    Support::releaseLifecycleLock(*lock);
    EXPECT_FALSE(Fixture::exists(lockFolder()));

    // Released twice, or a lock whose folder vanished: nothing happens.
    Support::releaseLifecycleLock(*lock);
    Support::releaseLifecycleLock(Support::LifecycleLock{scratch() + QStringLiteral("/gone"), lock->token});
    Support::releaseLifecycleLock(Support::LifecycleLock{});
}

// The record is found through the link, so the token matches and release goes ahead. Removal must
// then act on the link itself; following it would delete the moved folder and its record.
TEST_F(DerivedDataSupportTest, ReleaseThroughALinkRemovesOnlyTheLink)
{
    const auto lock = Support::acquireLifecycleLock(workspace(), home());
    ASSERT_TRUE(lock);
    // The lock folder was moved away and a link put in its place.
    const QString moved = scratch() + QStringLiteral("/moved.lock");
    // A rename works within one file system, so home() and scratch() have to share one.
    ASSERT_EQ(::rename(lockFolder().toUtf8().constData(), moved.toUtf8().constData()), 0);
    Fixture::makeLink(moved, lockFolder());
    Support::releaseLifecycleLock(*lock);
    EXPECT_FALSE(Fixture::exists(lockFolder()));
    EXPECT_TRUE(Fixture::exists(moved + kOwner));
}

// Decoding checks form and types, not meaning: an empty token and pid 0 pass here and are left to
// isComplete(). Key order and extra keys do not matter, but key names are case-sensitive. A pid
// must be a whole number that fits 64 bits, so 12.0 and 1e3 pass while 12.5 and 1e30 fail. The pid
// 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so it must be read
// as an integer.
TEST(LockOwner, StrictDecodingTable)
{
    const struct {
        const char* json;
        bool decodes;
        qint64 pid;
    } cases[] = {
        {R"({"token":"T","pid":12,"purpose":"p","acquiredAtMs":1.25,"expiresAtMs":600001.25})", true, 12},
        {R"({"token":"T","pid":12,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2,"extra":[1]})", true, 12},
        {R"({"expiresAtMs":2,"acquiredAtMs":1,"purpose":"","pid":0,"token":""})", true, 0},
        {R"({"token":"T","pid":12.0,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", true, 12},
        {R"({"token":"T","pid":1e3,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", true, 1000},
        {R"({"token":"T","pid":-3,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", true, -3},
        {R"({"token":"T","pid":9007199254740993,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", true,
         9007199254740993},
        {R"({"token":"T","pid":12.5,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", false, 0},
        {R"({"token":"T","pid":1e30,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", false, 0},
        {R"({"token":"T","pid":"12","purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", false, 0},
        {R"({"token":"T","pid":true,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", false, 0},
        {R"({"token":"T","pid":null,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", false, 0},
        {R"({"token":7,"pid":12,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", false, 0},
        {R"({"token":"T","pid":12,"purpose":["p"],"acquiredAtMs":1,"expiresAtMs":2})", false, 0},
        {R"({"token":"T","pid":12,"purpose":"p","acquiredAtMs":"1","expiresAtMs":2})", false, 0},
        {R"({"token":"T","pid":12,"purpose":"p","acquiredAtMs":1})", false, 0},
        {R"({"pid":12,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", false, 0},
        {R"({"Token":"T","pid":12,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2})", false, 0},
        {R"([{"token":"T","pid":12,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2}])", false, 0},
        {R"({"token":"T","pid":12,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2} x)", false, 0},
        {R"({"token":"T","pid":12,"purpose":"p","acquiredAtMs":1,"expiresAtMs":2)", false, 0},
        {"{\"token\":\"\xff\xfe\",\"pid\":12,\"purpose\":\"p\",\"acquiredAtMs\":1,\"expiresAtMs\":2}", false, 0},
        {"null", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        const auto owner = Support::LockOwner::decode(QByteArray(c.json));
        EXPECT_EQ(owner.has_value(), c.decodes) << c.json;
        // The pid in refused rows is a filler. Without the second condition, a row that decoded by
        // mistake would also report a pointless pid mismatch.
        if (owner && c.decodes) {
            EXPECT_EQ(owner->pid, c.pid) << c.json;
        }
    }
}

TEST(LockOwner, CompletenessAndRoundTrip)
{
    Support::LockOwner owner{QStringLiteral("T"), 5, QStringLiteral("p"), 1734339300123.456, 1734339900123.456};
    EXPECT_TRUE(owner.isComplete());
    // The times must survive exactly. Fifteen significant digits would turn 1734339300123.456 into
    // 1734339300123.46 and make the records unequal, so the encoder has to write more.
    EXPECT_EQ(Support::LockOwner::decode(owner.encoded()), owner);
    // Each record spoils one of the token, the pid and the purpose; the pid has to be above zero.
    for (auto broken : {Support::LockOwner{QString(), 5, QStringLiteral("p"), 0, 0},
                        Support::LockOwner{QStringLiteral("T"), 0, QStringLiteral("p"), 0, 0},
                        Support::LockOwner{QStringLiteral("T"), -1, QStringLiteral("p"), 0, 0},
                        Support::LockOwner{QStringLiteral("T"), 5, QString(), 0, 0}})
        EXPECT_FALSE(broken.isComplete()) << broken.encoded().toStdString();
}

// A link anywhere below scratch() disqualifies the path: /link/inner is refused although the
// folder it leads to is real. Dots are folded without harm, and a file, a missing path and an
// empty path all give false.
TEST_F(DerivedDataSupportTest, RealDirectoryTable)
{
    Fixture::makeDir(scratch() + QStringLiteral("/real/inner"));
    Fixture::writeFile(scratch() + QStringLiteral("/file"), 1);
    Fixture::makeLink(scratch() + QStringLiteral("/real"), scratch() + QStringLiteral("/link"));
    const struct {
        const char* suffix;
        bool real;
    } cases[] = {
        {"/real", true},        {"/real/", true},       {"/real/./inner", true}, {"/link", false},
        {"/link/inner", false}, {"/file", false},       {"/missing", false},     {"/real/../link", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Support::isRealDirectory(scratch() + QLatin1String(c.suffix)), c.real) << c.suffix;
    EXPECT_FALSE(Support::isRealDirectory(QString()));
}

// A label drops a final dash with twelve hex digits of either case. "App-0123456789ab" becomes
// "App", while "App-0123456789aZ" keeps its ending because Z is not a hex digit, and "App-123"
// because it is too short. Of the seven folders made in the loop, ".hidden" is left out.
TEST_F(DerivedDataSupportTest, DiscoveryListsRealFoldersWithTheirLabels)
{
    Fixture::makeDir(xcodeRoot() + QStringLiteral("/DerivedData"));
    const QString ws = xcodeRoot() + QStringLiteral("/workspaces/");
    for (const char* name : {"App-0123456789ab", "App-0123456789aZ", "App-123", "-0123456789ab", "Web-ABCDEF012345",
                             "a-b-c-000000000000", ".hidden"})
        Fixture::makeDir(ws + QLatin1String(name) + QStringLiteral("/DerivedData"));
    Fixture::makeDir(ws + QStringLiteral("NoBuildData"));
    Fixture::writeFile(ws + QStringLiteral("plain-file"), 1);
    Fixture::makeLink(ws + QStringLiteral("App-123"), ws + QStringLiteral("LinkedWorkspace"));
    Fixture::makeDir(ws + QStringLiteral("LinkedBuildData"));
    Fixture::makeLink(ws + QStringLiteral("App-123/DerivedData"), ws + QStringLiteral("LinkedBuildData/DerivedData"));
    // A name that is not UTF-8 cannot be addressed again and is left out.
    const QByteArray invalid = (ws + QStringLiteral("bad")).toUtf8() + "\xff";
    // Made with the system call because a QString cannot carry the stray byte 0xff back to the
    // file system unchanged.
    ASSERT_EQ(::mkdir(invalid.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((invalid + "/DerivedData").constData(), 0755), 0);
    // A root that is a link is skipped as a whole.
    Fixture::makeDir(scratch() + QStringLiteral("/mobile/DerivedData"));
    Fixture::makeLink(scratch() + QStringLiteral("/mobile"), mobileRoot());

    const auto found = Support::discoverDerivedDataDirectories(home());
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first(), (Support::DiscoveredDirectory{QStringLiteral("XcodeBuildMCP: Legacy DerivedData"),
                                                           xcodeRoot() + QStringLiteral("/DerivedData")}));
    // The legacy folder must come first, but a directory listing has no fixed order, so the rest
    // is sorted by path. The sort goes by character code, which puts "aZ" before "ab" in the
    // expected list.
    QList<Support::DiscoveredDirectory> workspaces = found.mid(1);
    std::sort(workspaces.begin(), workspaces.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    const auto entry = [&](const char* label, const char* folder) {
        return Support::DiscoveredDirectory{QStringLiteral("XcodeBuildMCP: ") + QLatin1String(label),
                                            ws + QLatin1String(folder) + QStringLiteral("/DerivedData")};
    };
    EXPECT_EQ(workspaces, (QList<Support::DiscoveredDirectory>{
                              entry("", "-0123456789ab"),
                              entry("App-0123456789aZ", "App-0123456789aZ"),
                              entry("App", "App-0123456789ab"),
                              entry("App-123", "App-123"),
                              entry("Web", "Web-ABCDEF012345"),
                              entry("a-b-c", "a-b-c-000000000000"),
                          }));
    // When the whole folder name is such an ending, the label is empty and the prefix stands alone
    // with its trailing space.
    EXPECT_EQ(workspaces.first().name, QStringLiteral("XcodeBuildMCP: "));
}

TEST_F(DerivedDataSupportTest, DiscoveryOfMissingOrUnreadableFoldersAddsNothing)
{
    // With neither root on disk the result is an empty list, not an error.
    EXPECT_TRUE(Support::discoverDerivedDataDirectories(home()).isEmpty());

    Fixture::makeDir(mobileRoot() + QStringLiteral("/DerivedData"));
    Fixture::makeDir(mobileRoot() + QStringLiteral("/workspaces/W-0123456789ab/DerivedData"));
    FaultInjectingFileOperations unreadable;
    // Listing is refused for the workspaces folder alone, so the legacy folder beside it must
    // still be found.
    unreadable.failOn(FaultInjectingFileOperations::Op::list, mobileRoot() + QStringLiteral("/workspaces"), EACCES);
    EXPECT_EQ(Support::discoverDerivedDataDirectories(home(), unreadable),
              (QList<Support::DiscoveredDirectory>{{QStringLiteral("MobileBuildMCP: Legacy DerivedData"),
                                                    mobileRoot() + QStringLiteral("/DerivedData")}}));
    // The same tree read with the normal file operations gives both folders, which shows that the
    // injected fault hid the second one.
    EXPECT_EQ(Support::discoverDerivedDataDirectories(home()).size(), 2);
}
