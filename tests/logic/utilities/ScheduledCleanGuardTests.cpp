/*
 * Checks when a scheduled clean may remove build data that another tool may still be using. An
 * item is offered with its age, and the answer depends on its path, that age and the lock beside
 * the workspace. A usable owner record decides by expiry and process; without one the age of the
 * lock folder decides. The tests place these pieces on disk under the fixture's home and measure
 * them against one fixed moment.
 */
#include "logic/utilities/ScheduledCleanGuard.h"

#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "support/Fixture.h"

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace Support = XcodeBuildMCPDerivedDataSupport;

// Sets the modification time of the entry itself.
void setModified(const QString& path, const QDateTime& when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    // The first entry is the access time and the second the modification time. Milliseconds are
    // split for timespec: 1500 ms become 1 s and 500000000 ns.
    const timespec times[2] = {{time_t(ms / 1000), long(ms % 1000) * 1000000},
                               {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    // Without AT_SYMLINK_NOFOLLOW a link's target would be changed. A failed assertion leaves only
    // this helper; the calling test runs on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

}  // namespace

class ScheduledCleanGuardTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        root = home() + "/Library/Developer/XcodeBuildMCP";
        workspaceData = root + "/workspaces/ws-1/DerivedData";
        lock = root + "/workspaces/ws-1/locks/filesystem-lifecycle.lock";
        // The lock folder is left out on purpose: a test that wants a holder creates it.
        Fixture::makeDir(workspaceData);
    }

    // The age is carried by the item and not written to disk. No age gives an item without a
    // modification date.
    CleanableItem buildData(const QString& path, std::optional<qint64> ageDays) const
    {
        std::optional<QDateTime> modified;
        if (ageDays)
            modified = now.addDays(-*ageDays);
        return CleanableItem::make(QStringLiteral("DerivedData"), path, 100, CleaningCategory::xcodeJunk, true,
                                   modified);
    }

    // The expiry is in milliseconds since 1970, to match the clock value that the tests derive
    // from now.
    void writeOwner(qint64 pid, double expiresAtMs, const QString& token = QStringLiteral("token"))
    {
        Support::LockOwner owner{token, pid, QString::fromLatin1(Support::lockPurpose), 0, expiresAtMs};
        Fixture::writeFile(lock + "/owner.json", owner.encoded());
    }

    bool admits(const CleanableItem& item) const { return ScheduledCleanGuard::admits(item, home(), now); }

    // Taken once for each test, so item ages, expiry times and folder ages refer to the same
    // instant and boundary cases come out exactly.
    QDateTime now = QDateTime::currentDateTimeUtc();
    QString root, workspaceData, lock;
};

TEST_F(ScheduledCleanGuardTest, OnlyManagedBuildDataIsLookedAtAndOnlyWhenAWeekOld)
{
    EXPECT_TRUE(admits(buildData(home() + "/Library/Developer/Xcode/DerivedData", std::nullopt)))
        << "build data of no outside tool";
    EXPECT_TRUE(admits(buildData(workspaceData + "/Build", 0))) << "inside, not the managed folder itself";
    // A managed folder without a date is refused, since its age can't be shown, while the outside
    // folder above passes without one.
    EXPECT_FALSE(admits(buildData(workspaceData, std::nullopt)));
    EXPECT_FALSE(admits(buildData(workspaceData, 6)));
    // Exactly seven days is already old enough.
    EXPECT_TRUE(admits(buildData(workspaceData, 7)));
    EXPECT_TRUE(admits(buildData(workspaceData, 8)));
    // The legacy folder has no lock to ask.
    EXPECT_FALSE(admits(buildData(root + "/DerivedData", 6)));
    EXPECT_TRUE(admits(buildData(root + "/DerivedData", 8)));
}

TEST_F(ScheduledCleanGuardTest, AnOwnerRecordDecidesByItsExpiryAndItsProcess)
{
    const double nowMs = double(now.toMSecsSinceEpoch());
    struct Case {
        const char* what;
        qint64 pid;
        double expiresAtMs;
        bool admitted;
    };
    // A lock that has not expired refuses even when its process is gone. After expiry a running
    // process still refuses, but process 1, which is running too, does not count as a holder.
    const Case cases[] = {
        {"valid lock, process gone", INT_MAX, nowMs + 60000, false},
        {"expired, own process running", qint64(::getpid()), nowMs - 1, false},
        {"expired, process gone", INT_MAX, nowMs - 1, true},
        {"expired, held by process 1", 1, nowMs - 1, true},
        {"expired, a number no process can have", qint64(INT_MAX) + 1, nowMs - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeOwner(c.pid, c.expiresAtMs);
        // This must follow writeOwner, as creating a file changes the folder's time. A folder this
        // new would be refused by the ten-minute rule, so the admitted rows show that the rule
        // isn't applied.
        setModified(lock, now);  // the folder's age plays no part here
        EXPECT_EQ(admits(buildData(workspaceData, 8)), c.admitted);
    }
}

TEST_F(ScheduledCleanGuardTest, WithoutAUsableOwnerRecordTheLockFolderCountsForTenMinutes)
{
    struct Case {
        const char* what;
        QByteArray owner;  // empty: no owner file
        qint64 ageSeconds;
        bool admitted;
    };
    // The empty token makes the record unusable, so its pid and its expiry of 0 are not consulted
    // and the folder's age decides.
    const Support::LockOwner incomplete{QString(), 4242, QStringLiteral("filesystem-lifecycle"), 0, 0};
    // Exactly 600 seconds still refuses; the folder has to be older than that.
    const Case cases[] = {
        {"no owner, 5 minutes", {}, 300, false},
        {"no owner, exactly 10 minutes", {}, 600, false},
        {"no owner, 15 minutes", {}, 900, true},
        {"unreadable owner, 5 minutes", "{not json", 300, false},
        {"owner without token, 15 minutes", incomplete.encoded(), 900, true},
        {"owner without token, 5 minutes", incomplete.encoded(), 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture::resetDir(lock);
        if (!c.owner.isEmpty())
            Fixture::writeFile(lock + "/owner.json", c.owner);
        // Set last, because writing the owner file would make the folder look new again.
        setModified(lock, now.addSecs(-c.ageSeconds));
        EXPECT_EQ(admits(buildData(workspaceData, 8)), c.admitted);
    }
}

TEST_F(ScheduledCleanGuardTest, NoLockFolderMeansNoHolder)
{
    EXPECT_TRUE(admits(buildData(workspaceData, 8)));
    // Something else in the lock folder's place holds nothing either.
    Fixture::writeFile(lock, 10);
    EXPECT_TRUE(admits(buildData(workspaceData, 8)));
}
