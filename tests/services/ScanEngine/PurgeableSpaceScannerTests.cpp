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

class SnapshotEngine : public ScanEngine {
public:
    using ScanEngine::ScanEngine;
    using ScanEngine::getLocalSnapshots;
    using ScanEngine::getSnapshotSize;
    using ScanEngine::purgeableSpaceResult;
    using ScanEngine::setToolLimits;
    using ScanEngine::snapshotDate;
};

constexpr qint64 GiB = 1024LL * 1024 * 1024;

const QString kFirst = QStringLiteral("com.apple.TimeMachine.2024-01-15-123456.local");
const QString kSecond = QStringLiteral("com.apple.TimeMachine.2024-02-01-000000.local");

QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

QByteArray plist(const QByteArray& snapshots)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>Snapshots</key><array>)"
           + snapshots + "</array></dict></plist>\n";
}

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
        const QString answer = scratch() + QStringLiteral("/") + QFileInfo(path).fileName() + QStringLiteral(".out");
        Fixture::writeFile(answer, output);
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

    SnapshotEngine engine{home()};
};

}  // namespace

TEST_F(PurgeableSpaceScanner, SnapshotsAreListedButNeverCounted)
{
    const QDateTime date = local(2024, 1, 15, 12, 34, 56);
    const QList<ScanEngine::SnapshotInfo> snapshots{{kFirst, GiB, date}, {kSecond, 0, std::nullopt}};

    const CategoryResult withPurgeable = SnapshotEngine::purgeableSpaceResult(2 * GiB, snapshots);
    EXPECT_EQ(withPurgeable.category, CleaningCategory::purgeableSpace);
    EXPECT_EQ(withPurgeable.totalSize, 2 * GiB);
    ASSERT_EQ(withPurgeable.items.size(), 2);  // the snapshot of size 0 is left out

    const CleanableItem& purgeable = withPurgeable.items[0];
    EXPECT_EQ(purgeable.name, QStringLiteral("APFS Purgeable Space"));
    EXPECT_EQ(purgeable.path, QString());
    EXPECT_EQ(purgeable.size, 2 * GiB);
    EXPECT_TRUE(purgeable.isSelected);
    EXPECT_FALSE(purgeable.lastModified.has_value());
    EXPECT_FALSE(purgeable.localSnapshotName().has_value());

    const CleanableItem& item = withPurgeable.items[1];
    EXPECT_EQ(item.name, QStringLiteral("TM Snapshot: ") + kFirst);
    EXPECT_EQ(item.path, kFirst);
    EXPECT_EQ(item.localSnapshotName(), kFirst);
    EXPECT_EQ(item.category, CleaningCategory::purgeableSpace);
    EXPECT_EQ(item.size, GiB);
    EXPECT_FALSE(item.isSelected);
    EXPECT_EQ(item.lastModified, date);

    const CategoryResult withoutPurgeable =
        SnapshotEngine::purgeableSpaceResult(0, {{kFirst, GiB, date}, {kSecond, 3 * GiB, std::nullopt}});
    EXPECT_EQ(withoutPurgeable.totalSize, 0);
    ASSERT_EQ(withoutPurgeable.items.size(), 2);
    for (const CleanableItem& snapshotItem : withoutPurgeable.items) {
        EXPECT_FALSE(snapshotItem.isSelected);
        EXPECT_TRUE(snapshotItem.localSnapshotName().has_value());
    }
}

TEST_F(PurgeableSpaceScanner, SnapshotDatesComeFromTheName)
{
    const struct {
        const char* name;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"com.apple.TimeMachine.2024-01-15-123456.local", local(2024, 1, 15, 12, 34, 56)},
        {"2024-01-15-123456", local(2024, 1, 15, 12, 34, 56)},
        {"a.2024-13-01-000000.2023-12-31-235959.b", local(2023, 12, 31, 23, 59, 59)},  // the first that parses
        {"com.apple.TimeMachine.2024-02-30-000000.local", std::nullopt},
        {"com.apple.TimeMachine.2024-01-15-12345.local", std::nullopt},
        {"com.apple.TimeMachine.2024-01-15-1234567.local", std::nullopt},
        {"com.apple.TimeMachine. 2024-01-15-123456.local", std::nullopt},
        {"com.apple.TimeMachine.local", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapshotEngine::snapshotDate(QString::fromUtf8(c.name)), c.expected) << c.name;
}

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
    fakeDiskutil(plist(snapshot(kFirst, "<string>12</string>")  // mistyped: passed over
                       + snapshot(kFirst, "<integer>1073741824</integer>")
                       + "<dict><key>SnapshotName</key><string>" + kSecond.toUtf8() + "</string></dict>"
                       + snapshot(kSecond, "<integer>2048</integer>")
                       + snapshot(QStringLiteral("com.apple.TimeMachine.2024-04-01-000000.local"), "<integer>0</integer>")
                       + snapshot(QStringLiteral("com.apple.os.update-8A2B.local"), "<integer>99</integer>")));

    const LogCapture log;
    const QList<ScanEngine::SnapshotInfo> snapshots = engine.getLocalSnapshots();
    EXPECT_EQ(snapshots, (QList<ScanEngine::SnapshotInfo>{{kFirst, 1073741824, local(2024, 1, 15, 12, 34, 56)},
                                                          {kSecond, 2048, local(2024, 2, 1, 0, 0, 0)}}));
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral(
                                  "Snapshot com.apple.TimeMachine.2024-03-01-101010.local not found in APFS listing")});

    // The scan itself: nothing purgeable on this system, so only the snapshots.
    const CategoryResult result = engine.scanCategory(CleaningCategory::purgeableSpace).result();
    EXPECT_EQ(result.category, CleaningCategory::purgeableSpace);
    EXPECT_EQ(result.totalSize, 0);
    ASSERT_EQ(result.items.size(), 2);
    EXPECT_EQ(result.items[0].name, QStringLiteral("TM Snapshot: ") + kFirst);
    EXPECT_FALSE(result.items[0].isSelected);
    EXPECT_FALSE(result.items[1].isSelected);
}

TEST_F(PurgeableSpaceScanner, ANoisyOrFailingTmutilGivesNoSnapshots)
{
    fakeDiskutil(plist(snapshot(kFirst, "<integer>4096</integer>")));
    const QString source = QStringLiteral("getLocalSnapshots()");
    {
        const LogCapture log;
        EXPECT_TRUE(engine.getLocalSnapshots().isEmpty());
        const QList<LogEntry> entries = log.entries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].message, QStringLiteral("tmutil listlocalsnapshots failed: No such file or directory"));
        EXPECT_EQ(entries[0].level, LogLevel::info);
        EXPECT_EQ(entries[0].source, source);
    }
    {
        fakeTmutil(QByteArray("Snapshots for disk /:\n") + kFirst.toUtf8() + "\n\xff\n");  // not UTF-8
        const LogCapture log;
        EXPECT_TRUE(engine.getLocalSnapshots().isEmpty());
        EXPECT_TRUE(log.messages().isEmpty());
    }
    {
        fakeTmutil("Snapshots for disk /:\n");
        EXPECT_TRUE(engine.getLocalSnapshots().isEmpty());
    }
    {
        // A tool that never ends is stopped at its time-out.
        fakeTmutil(kFirst.toUtf8() + "\n", "exec sleep 60\n");
        engine.setToolLimits(quickLimits());
        const LogCapture log;
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(engine.getLocalSnapshots().isEmpty());
        EXPECT_LT(timer.elapsed(), 30000);
        EXPECT_EQ(log.messages(source), QStringList{QStringLiteral("tmutil listlocalsnapshots failed: timed out after 0.2 s")});
    }
}

TEST_F(PurgeableSpaceScanner, ASnapshotWithoutAReadableSizeIsDropped)
{
    const QString source = QStringLiteral("getSnapshotSize(name:)");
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
        if (c.diskutilOutput.isEmpty())
            QFile::remove(diskutil());
        else
            fakeDiskutil(c.diskutilOutput);
        const LogCapture log;
        EXPECT_EQ(engine.getSnapshotSize(kFirst), 0) << c.logged.toStdString();
        const QList<LogEntry> entries = log.entries();
        ASSERT_EQ(entries.size(), 1) << c.logged.toStdString();
        EXPECT_EQ(entries[0].message, c.logged);
        EXPECT_EQ(entries[0].level, c.level);
        EXPECT_EQ(entries[0].source, source);
    }

    // The listing leaves out a snapshot whose size cannot be read. Both tools
    // run under the normal limits, so a slow machine changes nothing here.
    fakeDiskutil("not a property list");
    fakeTmutil(kFirst.toUtf8() + "\n");
    EXPECT_TRUE(engine.getLocalSnapshots().isEmpty());

    // A hanging diskutil is stopped at the short time-out, which it reaches
    // however slow the machine is, and gives no size.
    Fixture::writeExecutable(diskutil(), "exec sleep 60\n");
    engine.setToolLimits(quickLimits());
    const LogCapture log;
    EXPECT_EQ(engine.getSnapshotSize(kFirst), 0);
    EXPECT_EQ(log.messages(source), QStringList{QStringLiteral("diskutil apfs listSnapshots failed: timed out after 0.2 s")});
}
