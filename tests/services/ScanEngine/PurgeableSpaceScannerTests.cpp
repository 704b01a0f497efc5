/*
 * Runs the Purgeable Space scan against shell scripts that stand where the engine looks for tmutil
 * and diskutil, and checks both the items and the log. The list from tmutil says which snapshots
 * exist, and the property list from diskutil gives their sizes; a snapshot stays only if both
 * answer for it. Each test writes its scripts first, then starts a log capture, then scans,
 * because the scan runs whatever is at those paths at that moment. Failures are told apart by the
 * log source: one name for the listing step, another for the size step.
 */
#include "services/ScanEngine/ScanEngine.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The time stamp in the name is what the expected dates come from: 2024-01-15-123456 stands for
// 12:34:56 on 15 January 2024.
const QString kFirst = QStringLiteral("com.apple.TimeMachine.2024-01-15-123456.local");
const QString kSecond = QStringLiteral("com.apple.TimeMachine.2024-02-01-000000.local");

// A QDateTime built without a time zone is in local time, so the stamps are expected to be read as
// local time, not UTC.
QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// The argument goes into the array unchecked, so a case can also put an element of the wrong type
// there.
QByteArray plist(const QByteArray& snapshots)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>Snapshots</key><array>)"
           + snapshots + "</array></dict></plist>\n";
}

// `dataSize` is the whole XML element with its tag, which lets a case choose the type as well as
// the number.
QByteArray snapshot(const QString& name, const QByteArray& dataSize)
{
    return "<dict><key>SnapshotName</key><string>" + name.toUtf8() + "</string><key>DataSize</key>" + dataSize
           + "</dict>";
}

class PurgeableSpaceScanner : public FixtureTest {
protected:
    QString tmutil() const { return SystemRoot::resolve(QStringLiteral("/usr/bin/tmutil")); }
    QString diskutil() const { return SystemRoot::resolve(QStringLiteral("/usr/sbin/diskutil")); }

    // A tool that checks its arguments and then prints `output` from a file.
    void fakeTool(const QString& path, const char* expectedArguments, const QByteArray& output,
                  const QByteArray& before = {})
    {
        // The output goes through a file rather than into the script text, so quotes, line breaks
        // and bytes that are not UTF-8 reach standard output unchanged.
        const QString answer = scratch() + QStringLiteral("/") + QFileInfo(path).fileName() + QStringLiteral(".out");
        Fixture::writeFile(answer, output);
        // "$*" joins the arguments with spaces, so one comparison covers them all, and a wrong
        // call exits with 64 before it prints anything. `before` runs between that check and the
        // output; if it ends in an `exec`, the shell is replaced and `cat` is not reached.
        Fixture::writeExecutable(path, "[ \"$*\" = \"" + QByteArray(expectedArguments) + "\" ] || exit 64\n" + before
                                           + "cat '" + answer.toUtf8() + "'\n");
    }
    void fakeTmutil(const QByteArray& output, const QByteArray& before = {})
    {
        fakeTool(tmutil(), "listlocalsnapshots /", output, before);
    }
    void fakeDiskutil(const QByteArray& output) { fakeTool(diskutil(), "apfs listSnapshots / -plist", output); }

    static ScanEngine::ToolLimits quickLimits()
    {
        ScanEngine::ToolLimits limits;
        limits.snapshotTimeout = 200ms;
        limits.grace = {300ms, 2000ms};
        return limits;
    }

    // A Purgeable Space scan by a new engine with `limits`.
    CategoryResult scan(const ScanEngine::ToolLimits& limits = {}) const
    {
        // Each call builds its own engine, so one test can scan several times with different
        // scripts and limits. Taking the result waits for the scan to finish, so the log and any
        // timer cover all of it.
        ScanEngine::Options options;
        options.toolLimits = limits;
        ScanEngine engine(home(), std::move(options));
        return engine.scanCategory(CleaningCategory::purgeableSpace).result();
    }
};

// The snapshots a result lists, read back from their items.
QList<LocalSnapshot> snapshotsOf(const CategoryResult& result)
{
    QList<LocalSnapshot> snapshots;
    for (const CleanableItem& item : result.items) {
        // Items without a snapshot name are passed over here, so a test that must rule out other
        // items has to check the item count too.
        if (item.localSnapshotName())
            snapshots.append(LocalSnapshot{*item.localSnapshotName(), item.size, item.lastModified});
    }
    return snapshots;
}

}  // namespace

// The tmutil text mixes lines to keep with lines to drop. Blanks and tabs around a name are
// trimmed; the heading, the path and the os.update name are ignored, the last even though diskutil
// reports 99 bytes for it.
TEST_F(PurgeableSpaceScanner, SnapshotsAreReadFromTheTwoTools)
{
    // Error output far larger than a pipe holds comes first: unless it is
    // read while the tool runs, the tool never gets to its list.
    fakeTmutil("Snapshots for disk /:\n"
               "  " + kFirst.toUtf8() + " \t\n"
               "\t" + kSecond.toUtf8() + "\n"
               "com.apple.os.update-8A2B.local\n"
               "com.apple.TimeMachine.2024-03-01-101010.local\n"
               "com.apple.TimeMachine.2024-04-01-000000.local\n"
               "/Volumes/TimeMachine/x\n"
               "\n",
               "head -c 1048576 /dev/zero >&2\n");
    // An entry without a usable integer size does not end the search: the first name gets
    // 1073741824 from its second entry, and the second name gets 2048 after an entry with no
    // DataSize at all.
    fakeDiskutil(plist(snapshot(kFirst, "<string>12</string>")  // mistyped: passed over
                       + snapshot(kFirst, "<integer>1073741824</integer>")
                       + "<dict><key>SnapshotName</key><string>" + kSecond.toUtf8() + "</string></dict>"
                       + snapshot(kSecond, "<integer>2048</integer>")
                       + snapshot(QStringLiteral("com.apple.TimeMachine.2024-04-01-000000.local"), "<integer>0</integer>")
                       + snapshot(QStringLiteral("com.apple.os.update-8A2B.local"), "<integer>99</integer>")));

    const LogCapture log;
    const CategoryResult result = scan();
    EXPECT_EQ(snapshotsOf(result), (QList<LocalSnapshot>{{kFirst, 1073741824, local(2024, 1, 15, 12, 34, 56)},
                                                         {kSecond, 2048, local(2024, 2, 1, 0, 0, 0)}}));
    // Two snapshots are dropped but only one is logged. The one of 2024-03-01 has no entry in the
    // property list; the one of 2024-04-01 has an entry of 0 bytes and goes without a message.
    EXPECT_EQ(log.messages(QStringLiteral("getSnapshotSize(name:)")),
              QStringList{QStringLiteral(
                  "Snapshot com.apple.TimeMachine.2024-03-01-101010.local not found in APFS listing")});
    EXPECT_TRUE(log.messages(QStringLiteral("getLocalSnapshots()")).isEmpty());

    // Nothing purgeable on this system, so only the snapshots: listed,
    // unselected, not counted.
    EXPECT_EQ(result.category, CleaningCategory::purgeableSpace);
    // The two items hold 1073741824 + 2048 bytes, yet none of that enters the total.
    EXPECT_EQ(result.totalSize, 0);
    ASSERT_EQ(result.items.size(), 2);
    EXPECT_EQ(result.items[0].name, QStringLiteral("TM Snapshot: ") + kFirst);
    EXPECT_FALSE(result.items[0].isSelected);
    EXPECT_FALSE(result.items[1].isSelected);
}

TEST_F(PurgeableSpaceScanner, ANoisyOrFailingTmutilGivesNoSnapshots)
{
    // diskutil has a good size ready throughout this test, so an empty result can only come from
    // the tmutil side. The first block runs before any tmutil is written.
    fakeDiskutil(plist(snapshot(kFirst, "<integer>4096</integer>")));
    const QString source = QStringLiteral("getLocalSnapshots()");
    {
        const LogCapture log;
        EXPECT_TRUE(scan().items.isEmpty());
        const QList<LogEntry> entries = log.entries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].message, QStringLiteral("tmutil listlocalsnapshots failed: No such file or directory"));
        EXPECT_EQ(entries[0].level, LogLevel::info);
        EXPECT_EQ(entries[0].source, source);
    }
    {
        // One undecodable byte discards the whole output, including the valid name before it, and
        // leaves no log entry.
        fakeTmutil(QByteArray("Snapshots for disk /:\n") + kFirst.toUtf8() + "\n\xff\n");  // not UTF-8
        const LogCapture log;
        EXPECT_TRUE(scan().items.isEmpty());
        EXPECT_TRUE(log.messages().isEmpty());
    }
    {
        fakeTmutil("Snapshots for disk /:\n");
        EXPECT_TRUE(scan().items.isEmpty());
    }
    {
        // A tool that never ends is stopped at its time-out.
        fakeTmutil(kFirst.toUtf8() + "\n", "exec sleep 60\n");
        const LogCapture log;
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(scan(quickLimits()).items.isEmpty());
        // The bound is loose for slow machines but still half of the 60 s sleep, so passing it
        // shows that the tool was not waited out.
        EXPECT_LT(timer.elapsed(), 30000);
        EXPECT_EQ(log.messages(source), QStringList{QStringLiteral("tmutil listlocalsnapshots failed: timed out after 0.2 s")});
    }
}

TEST_F(PurgeableSpaceScanner, ASnapshotWithoutAReadableSizeIsDropped)
{
    // tmutil lists the snapshot; diskutil's answer decides whether it stays.
    fakeTmutil(kFirst.toUtf8() + "\n");
    const QString source = QStringLiteral("getSnapshotSize(name:)");
    // A wrong structure and a wrong size are logged differently. A string among the array's
    // dictionaries makes the whole list unparseable, even with a good entry of 1 byte beside it,
    // while a size given as a real number only makes that snapshot "not found".
    const struct {
        QByteArray diskutilOutput;  // empty: no diskutil
        QString logged;
        LogLevel level;
    } cases[] = {
        {{}, QStringLiteral("diskutil apfs listSnapshots failed: No such file or directory"), LogLevel::warning},
        {"not a property list", QStringLiteral("Could not parse APFS snapshot plist for ") + kFirst, LogLevel::info},
        {plist("<string>x</string>" + snapshot(kFirst, "<integer>1</integer>")),
         QStringLiteral("Could not parse APFS snapshot plist for ") + kFirst, LogLevel::info},
        {R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)",
         QStringLiteral("Could not parse APFS snapshot plist for ") + kFirst, LogLevel::info},
        {R"(<?xml version="1.0"?><plist version="1.0"><dict><key>Snapshots</key><string>x</string></dict></plist>)",
         QStringLiteral("Could not parse APFS snapshot plist for ") + kFirst, LogLevel::info},
        {plist(snapshot(kSecond, "<integer>1</integer>") + snapshot(kFirst, "<real>5</real>")),
         QStringLiteral("Snapshot ") + kFirst + QStringLiteral(" not found in APFS listing"), LogLevel::info},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged.toStdString());
        if (c.diskutilOutput.isEmpty())
            QFile::remove(diskutil());
        else
            fakeDiskutil(c.diskutilOutput);
        // A new capture for each case keeps the count at one entry: one snapshot is listed, so one
        // size is asked for.
        const LogCapture log;
        EXPECT_TRUE(scan().items.isEmpty());
        const QList<LogEntry> entries = log.entries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].message, c.logged);
        EXPECT_EQ(entries[0].level, c.level);
        EXPECT_EQ(entries[0].source, source);
    }

    // A hanging diskutil is stopped at its time-out and gives no size. The
    // time-out is also tmutil's, which must answer within it: a few seconds
    // rather than the quick limits, so that a slow machine changes nothing.
    Fixture::writeExecutable(diskutil(), "exec sleep 60\n");
    ScanEngine::ToolLimits limits = quickLimits();
    limits.snapshotTimeout = 3s;
    const LogCapture log;
    EXPECT_TRUE(scan(limits).items.isEmpty());
    // With no message from the listing step, tmutil did answer in time, and the loss is down to
    // diskutil alone.
    EXPECT_TRUE(log.messages(QStringLiteral("getLocalSnapshots()")).isEmpty());
    EXPECT_EQ(log.messages(source), QStringList{QStringLiteral("diskutil apfs listSnapshots failed: timed out after 3 s")});
}
