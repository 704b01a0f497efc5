/*
 * Runs the cleaning engine against scripted docker, diskutil, xcode-select and xcrun tools, and
 * checks what a clean returns, what it logs and which arguments the tools received. A test writes
 * its scripts where the engine looks for them, passes items to clean(), then compares the result's
 * byte count, item count, paths and error texts with the messages in systemLog. That log keeps
 * growing within a test, so tests that clean several times compare only the new messages or a
 * running total. Scripts note their arguments in scratch files, which is how a test proves that a
 * tool ran or was never reached.
 */
#include "CleaningEngineTestSupport.h"

#include "platform/ChildProcess.h"
#include "support/FakeLoginShell.h"
#include "support/LayoutOverride.h"

#include <QMutex>

#include <cerrno>

#include <gtest/gtest.h>

using Fixture::exists;

namespace {

// The path is empty, so a handled prune shows up in cleanedPaths as one empty string. Tests pass a
// size such as 42 to show that the scanned size never reaches freedSpace.
CleanableItem dockerPrune(qint64 size = 0)
{
    return CleanableItem::make(QStringLiteral("Docker"), QString(), size, CleaningCategory::dockerCache, true);
}

// A free-space reading of `bytes`, or a failed one with `error`.
VolumeSpace::Reading<VolumeSpace::FileSystemSize> freeSpace(std::optional<qint64> bytes, const QString& error = {})
{
    VolumeSpace::Reading<VolumeSpace::FileSystemSize> reading;
    // Gives three kinds of reading: with an error the value stays unset; without one the value is
    // set, and its free figure may still be missing when `bytes` is nullopt. The cast precedes the
    // shift because shifting a 32-bit int by 40 is undefined.
    if (error.isEmpty())
        reading.value = VolumeSpace::FileSystemSize{qint64(1) << 40, bytes};
    reading.error = error;
    return reading;
}

// Has an empty path like the prune item, so two of these in one clean leave a single entry in
// cleanedPaths.
CleanableItem purgeable(qint64 size = 0)
{
    return CleanableItem::make(QStringLiteral("APFS Purgeable Space"), QString(), size,
                               CleaningCategory::purgeableSpace, true);
}

}  // namespace

TEST(CleaningEngineDockerBytes, ReadsDecimalUnitsWithoutASpace)
{
    // Units are powers of 1000, so 1.5GB is 1.5 × 1,000,000,000 bytes, and a fraction of a byte is
    // dropped: 1.9B gives 1. Unreadable text must give no value, which differs from the valid 0 of
    // "0B". Spaces and tabs around the text are ignored, but not between number and unit.
    const struct {
        const char* text;
        std::optional<qint64> bytes;
    } cases[] = {
        {"1.5GB", 1500000000},
        {"512kB", 512000},
        {"512KB", 512000},
        {"0B", 0},
        {"1.9B", 1},
        {"2TB", 2000000000000},
        {"3.2MB", 3200000},
        {" \t1.5GB\t ", 1500000000},
        {"1e3B", 1000},
        {".5kB", 500},
        {"3.2 MB", std::nullopt},
        {"3.2MiB", std::nullopt},
        {"MB", std::nullopt},
        {"", std::nullopt},
        {"-1GB", std::nullopt},
        {"infGB", std::nullopt},
        {"0x10B", std::nullopt},
        {"1.5gb", std::nullopt},
        {"99999999999TB", std::nullopt},  // does not fit in 64 bits
        // A line break is no part of a number, one as much as several.
        {"1.5\nGB", std::nullopt},
        {"1.5\n\nGB", std::nullopt},
        {"1.5\r\nGB", std::nullopt},
        {"1.5GB\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleaningEngine::parseDockerBytes(QString::fromUtf8(c.text)), c.bytes) << c.text;
}

class CleaningEngineDockerTest : public CleaningEngineTest {
protected:
    // One of two places the tests put docker; the other is under /opt/homebrew/bin.
    QString docker() const { return sys("/usr/local/bin/docker"); }
};

TEST_F(CleaningEngineDockerTest, ReportsTheLastReclaimedSpaceLine)
{
    const QString arguments = scratch() + QStringLiteral("/arguments");
    // The script prints two totals, 1.2GB and then 1.5GB. The expected result is the last one,
    // neither the first nor the sum of 2.7GB. The doubled backslashes leave \n for the script's
    // own printf to turn into line breaks.
    Fixture::writeExecutable(docker(), "echo \"$@\" > '" + arguments.toUtf8() +
                                           "'\n"
                                           "printf 'Deleted Containers:\\nabc\\n\\nTotal reclaimed space: 1.2GB\\n'\n"
                                           "printf 'Deleted build cache objects:\\nxyz\\n\\nTotal reclaimed space: 1.5GB\\n\\n'\n");
    const auto result = clean({dockerPrune(42)});
    // echo joins the arguments with spaces, so this checks their order as well. Without -f docker
    // asks for confirmation before it prunes.
    EXPECT_EQ(Fixture::readFile(arguments), QByteArray("system prune -f\n"));
    EXPECT_EQ(result.freedSpace, 1500000000) << "the reported bytes, not the scanned size";
    EXPECT_EQ(result.itemsCleaned, 1);
    EXPECT_EQ(result.cleanedPaths, QSet<QString>{QString()});
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_EQ(systemLog.messages(LogLevel::info),
              QStringList{QStringLiteral("docker system prune reclaimed 1500000000 bytes")});
}

TEST_F(CleaningEngineDockerTest, NothingReadableCountsZeroWithoutAnError)
{
    // Covers a total that cannot be parsed, no total line at all, a true zero, and bytes that are
    // not valid UTF-8. Each text becomes a single-quoted printf format, so a new case with a
    // percent sign or a quote would need escaping.
    for (const QByteArray& output : {QByteArray("Total reclaimed space: 3.2 MB\n"), QByteArray("nothing to prune\n"),
                                     QByteArray("Total reclaimed space: 0B\n"), QByteArray("\xff\xfe\n")}) {
        Fixture::writeExecutable(docker(), "printf '" + output + "'\n");
        const auto result = clean({dockerPrune(42)});
        EXPECT_EQ(result.freedSpace, 0) << output.constData();
        // itemsCleaned and cleanedPaths part ways here: a prune that frees 0 bytes is not counted,
        // yet its path is still reported.
        EXPECT_EQ(result.itemsCleaned, 0) << output.constData();
        EXPECT_EQ(result.cleanedPaths, QSet<QString>{QString()}) << "the prune item counts as handled";
        EXPECT_TRUE(result.errors.isEmpty()) << output.constData();
    }
}

TEST_F(CleaningEngineDockerTest, FailureTexts)
{
    const QString marker = scratch() + QStringLiteral("/ran");
    const struct {
        const char* name;
        QByteArray script;
        QString error;
        // Empty where the user's text is the only report and nothing goes to the error log.
        QStringList errorLog;
    } cases[] = {
        {"daemon not reachable", "echo 'error during connect: dial unix /var/run/docker.sock' >&2\nexit 1\n",
         QStringLiteral("Docker isn't running — start Docker Desktop or OrbStack, then clean again"),
         {}},
        {"daemon named", "echo 'Is the docker daemon running?' >&2\nexit 1\n",
         QStringLiteral("Docker isn't running — start Docker Desktop or OrbStack, then clean again"),
         {}},
        {"other failure", "echo boom >&2\nexit 3\n", QStringLiteral("docker system prune failed (exit 3)"),
         {QStringLiteral("docker system prune exited 3: boom\n")}},
        {"cannot start", "#!/nonexistent/interpreter\n",
         QStringLiteral("Couldn't run docker system prune: ") + ProcessLaunchError{ENOENT}.description(),
         {QStringLiteral("docker system prune failed to launch: ") + ProcessLaunchError{ENOENT}.description()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For "cannot start" the script file exists, but the interpreter on its first line does
        // not, so the launch itself fails with ENOENT instead of the script exiting with a status.
        Fixture::writeExecutable(docker(), c.script);
        // Messages from earlier cases are still in the log: "other failure" leaves one, so "cannot
        // start" begins at 1 and mid(before) drops it.
        const auto before = systemLog.messages(LogLevel::error).size();
        const auto result = clean({dockerPrune(42)});
        EXPECT_EQ(result.errors, QStringList{c.error});
        EXPECT_EQ(result.freedSpace, 0);
        EXPECT_EQ(result.itemsCleaned, 0);
        // Even a failed prune counts as handled; a failed runtime deletion, by contrast, leaves
        // cleanedPaths empty.
        EXPECT_EQ(result.cleanedPaths, QSet<QString>{QString()});
        EXPECT_EQ(systemLog.messages(LogLevel::error).mid(before), c.errorLog);
    }
}

TEST_F(CleaningEngineDockerTest, FindsTheSecondLocationAndNeedsAnExecutable)
{
    // A docker file without execute permission must be passed over as if it were absent, which
    // gives the "not found" text and no log record.
    Fixture::writeFile(docker(), QByteArray("#!/bin/sh\necho 'Total reclaimed space: 1kB'\n"));  // not executable
    auto result = clean({dockerPrune()});
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("Docker CLI not found — install Docker Desktop or OrbStack")});
    EXPECT_TRUE(systemLog.records().isEmpty());

    // The file that cannot be executed is still in place, so success here proves that the search
    // goes on past it.
    Fixture::writeExecutable(sys("/opt/homebrew/bin/docker"), "echo 'Total reclaimed space: 2kB'\n");
    result = clean({dockerPrune()});
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_EQ(result.freedSpace, 2000);
}

// Fault: a hung docker held the engine, and every later clean, for ever.
TEST_F(CleaningEngineDockerTest, AHungToolIsStoppedAtItsTimeOut)
{
    // exec turns the shell into sleep, so stopping the started process stops the sleep too.
    // Without it a child sleep could live on and hold the output open.
    Fixture::writeExecutable(docker(), "exec sleep 30\n");
    // this-> is needed because the new local variable already hides the method of the same name in
    // its own initialiser.
    auto options = this->options();
    options.timeouts.dockerPrune = 0.3;
    CleaningEngine engine(home(), options);
    Fixture::writeFile(h("/Library/Caches/after"), 1);

    const auto result = clean(engine, {dockerPrune(), item(h("/Library/Caches/after"))});
    const QString text =
        QStringLiteral("Couldn't run docker system prune: it did not finish within 0.3 seconds and was stopped");
    // The user's text and the log text differ in their opening words, so each is compared in full.
    EXPECT_EQ(result.errors, QStringList{text});
    EXPECT_EQ(systemLog.messages(LogLevel::error),
              QStringList{QStringLiteral("docker system prune failed: it did not finish within 0.3 seconds and was stopped")});
    EXPECT_EQ(result.itemsCleaned, 1) << "the next item still runs";
    EXPECT_FALSE(exists(h("/Library/Caches/after")));
    // Two items give 1/2 = 0.5 and 2/2 = 1.0; the prune that timed out still moves progress on.
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));
}

class CleaningEnginePurgeTest : public CleaningEngineTest {
protected:
    // An engine whose free-space readings are `readings`, one per call (the
    // last repeats); each call is counted.
    std::unique_ptr<CleaningEngine> engineReading(std::vector<VolumeSpace::Reading<VolumeSpace::FileSystemSize>> readings)
    {
        // The callback keeps a copy of `readings` but a pointer to the fixture, so the engine must
        // not be used after the test object is gone. `readings` must not be empty, since size() -
        // 1 would wrap round to a huge index.
        auto options = this->options();
        options.freeSpace = [this, readings](const QString& volume) {
            QMutexLocker lock(&mutex);
            volumes.append(volume);
            // The index is the number of calls so far minus one, capped at the last reading: with
            // two readings, a third call gives min(2, 1) = 1. The count belongs to the fixture,
            // not the engine, so a second engine in the same test carries on from it and does not
            // start at its first reading.
            const size_t index = std::min<size_t>(size_t(volumes.size() - 1), readings.size() - 1);
            return readings[index];
        };
        return std::make_unique<CleaningEngine>(home(), options);
    }

    void fakeDiskutil(const QByteArray& extra = {})
    {
        // Appends, so each purge leaves its own line. The record is written before `extra` runs,
        // so a script that then fails or hangs is still recorded.
        Fixture::writeExecutable(sys("/usr/sbin/diskutil"), "echo \"$@\" >> '" + calls().toUtf8() + "'\n" + extra);
    }
    QString calls() const { return scratch() + QStringLiteral("/diskutil-calls"); }

    QMutex mutex;
    // The volume asked for in each reading, in call order; its length also picks the next reading.
    QStringList volumes;
};

TEST_F(CleaningEnginePurgeTest, ReportsTheGrowthOfFreeSpace)
{
    fakeDiskutil("echo 'purged' ; exit 1\n");  // the status is not looked at
    auto engine = engineReading({freeSpace(1000), freeSpace(5000)});
    const auto result = clean(*engine, {purgeable(123)});
    // 5000 after the purge minus 1000 before it; the item's own size of 123 plays no part.
    EXPECT_EQ(result.freedSpace, 4000);
    EXPECT_EQ(result.itemsCleaned, 1);
    EXPECT_EQ(result.cleanedPaths, QSet<QString>{QString()});
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_EQ(Fixture::readFile(calls()), QByteArray("apfs purgePurgeable ") + systemRoot().toUtf8() + "\n");
    // One reading before the purge and one after, both of the system root.
    EXPECT_EQ(volumes, (QStringList{systemRoot(), systemRoot()}));
}

TEST_F(CleaningEnginePurgeTest, ShrinkingOrUnreadableFreeSpaceCountsZero)
{
    fakeDiskutil();
    // The two items take four readings: 5000, 1000, 1000, 1000. The first purge would give -4000,
    // which counts as 0, and the second gives 0.
    auto shrinking = engineReading({freeSpace(5000), freeSpace(1000)});
    auto result = clean(*shrinking, {purgeable(), purgeable()});
    EXPECT_EQ(result.freedSpace, 0) << "never negative";
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_EQ(result.cleanedPaths, QSet<QString>{QString()});
    // Both items share the empty path, so only the tool's call record can show that there were two
    // purges.
    EXPECT_EQ(Fixture::readFile(calls()).count('\n'), 2) << "every purgeable item purges once";

    auto failing = engineReading({freeSpace(std::nullopt, QStringLiteral("Input/output error"))});
    result = clean(*failing, {purgeable()});
    EXPECT_EQ(result.freedSpace, 0);
    // One warning for each of the two readings around the purge. This total of 2 is the baseline
    // for the checks below, which expect no more.
    EXPECT_EQ(systemLog.messages(LogLevel::warning),
              (QStringList{QStringLiteral("Cannot read filesystem attributes: Input/output error"),
                           QStringLiteral("Cannot read filesystem attributes: Input/output error")}));

    // A reading without a free-size figure counts 0 and is not logged.
    auto figureless = engineReading({freeSpace(std::nullopt)});
    result = clean(*figureless, {purgeable()});
    EXPECT_EQ(result.freedSpace, 0);
    EXPECT_EQ(systemLog.messages(LogLevel::warning).size(), 2);

    // The real reading of the system root's volume works and logs nothing.
    CleaningEngine real(home(), options());
    result = clean(real, {purgeable()});
    // Other programs can change the real volume's free space meanwhile, so zero as a lower bound
    // is all that is certain.
    EXPECT_GE(result.freedSpace, 0);
    EXPECT_EQ(systemLog.messages(LogLevel::warning).size(), 2);
}

TEST_F(CleaningEnginePurgeTest, AToolThatCannotRunOrHangsFreesNothing)
{
    // No diskutil script is written yet, so the launch fails. The readings would show a growth of
    // 8000, which must not be credited to a purge that never ran.
    auto engine = engineReading({freeSpace(1000), freeSpace(9000)});
    auto result = clean(*engine, {purgeable()});
    EXPECT_EQ(result.freedSpace, 0);
    EXPECT_EQ(result.cleanedPaths, QSet<QString>{QString()});
    EXPECT_TRUE(result.errors.isEmpty()) << "the purge reports nothing to the user";
    EXPECT_EQ(systemLog.messages(LogLevel::error),
              QStringList{QStringLiteral("diskutil purge failed: ") + ProcessLaunchError{ENOENT}.description()});

    fakeDiskutil("exec sleep 30\n");
    auto options = this->options();
    options.timeouts.purge = 0.3;
    options.freeSpace = [](const QString&) { return freeSpace(1000); };
    CleaningEngine hung(home(), options);
    result = clean(hung, {purgeable()});
    EXPECT_EQ(result.freedSpace, 0);
    // The launch failure from the first half is still in the log, hence last().
    EXPECT_EQ(systemLog.messages(LogLevel::error).last(),
              QStringLiteral("diskutil purge failed: it did not finish within 0.3 seconds and was stopped"));
}

class CleaningEngineSimulatorTest : public CleaningEngineTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first so that scratch() is asked on a prepared fixture.
        CleaningEngineTest::SetUp();
        calls = scratch() + QStringLiteral("/xcrun-calls");
    }

    void fakeTools(const QByteArray& xcodeSelect, const QByteArray& xcrun)
    {
        Fixture::writeExecutable(sys("/usr/bin/xcode-select"), xcodeSelect);
        // Records the call before running the given body, so the file at `calls` exists exactly
        // when xcrun was started, whatever its outcome.
        Fixture::writeExecutable(sys("/usr/bin/xcrun"), "echo \"$@\" >> '" + calls.toUtf8() + "'\n" + xcrun);
    }

    // The text after "simctl-runtime:" is what the engine hands to the tool as the runtime to
    // delete.
    static CleanableItem runtime(const QString& identifier, qint64 size = 5000,
                                 CleaningCategory category = CleaningCategory::xcodeJunk)
    {
        return CleanableItem::make(QStringLiteral("iOS 17.5 (21F79)"), QStringLiteral("simctl-runtime:") + identifier,
                                   size, category, false);
    }

    QString calls;
};

TEST_F(CleaningEngineSimulatorTest, DeletesThroughTheToolAndCountsTheReportedSize)
{
    fakeTools("echo /Applications/Xcode.app/Contents/Developer\n", "exit 0\n");
    const QString id = QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    // Any category with a runtime path goes to the tool.
    const auto result = clean({runtime(id), runtime(QStringLiteral("SECOND"), 70, CleaningCategory::systemJunk)});
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    // 5000 + 70: the tool prints no size, so the items' own sizes are counted, unlike docker and
    // purge items.
    EXPECT_EQ(result.freedSpace, 5070);
    EXPECT_EQ(result.itemsCleaned, 2);
    EXPECT_EQ(result.cleanedPaths,
              (QSet<QString>{QStringLiteral("simctl-runtime:") + id, QStringLiteral("simctl-runtime:SECOND")}));
    EXPECT_EQ(Fixture::readFile(calls), "simctl runtime delete " + id.toUtf8() + "\nsimctl runtime delete SECOND\n");
    EXPECT_EQ(systemLog.messages(LogLevel::info),
              (QStringList{QStringLiteral("Deleted simulator runtime ") + id + QStringLiteral(" (~5000 bytes)"),
                           QStringLiteral("Deleted simulator runtime SECOND (~70 bytes)")}));
}

TEST_F(CleaningEngineSimulatorTest, FailureTexts)
{
    const QString missing = QStringLiteral("Xcode command-line tools not found — install Xcode or run xcode-select --install");
    const QString servicesDown = QStringLiteral("Simulator services unavailable — open Xcode once, then try again");
    const QString generic = QStringLiteral("Couldn't delete simulator runtime RT");
    // Lets one script answer differently by turn: the first check finds no file, creates it and
    // succeeds; the second finds it and exits 1.
    const QString counter = scratch() + QStringLiteral("/checks");
    const struct {
        const char* name;
        QByteArray xcodeSelect;
        QByteArray xcrun;
        QString error;
        QStringList errorLog;
        // Whether the engine should get as far as starting xcrun; a failed developer tools check
        // must stop it before that.
        bool xcrunRuns;
    } cases[] = {
        {"no developer tools", "exit 2\n", "exit 0\n", missing, {}, false},
        // The runner checks again; tools gone by then give the same text.
        {"tools gone at the second check",
         "if [ -e '" + counter.toUtf8() + "' ]; then exit 1; fi\ntouch '" + counter.toUtf8() + "'\n", "exit 0\n",
         missing, {}, false},
        {"services down, named on standard output", "exit 0\n", "echo 'unable to reach coresimulator service'\nexit 1\n",
         servicesDown, {}, true},
        {"disk image helper down", "exit 0\n", "echo 'simdiskimaged crashed' >&2\nexit 1\n", servicesDown, {}, true},
        {"other failure", "exit 0\n", "echo 'Runtime not found' >&2\nexit 4\n", generic,
         {QStringLiteral("simctl runtime delete RT exited 4: Runtime not found\n")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files outlive a case. A leftover call record would make a later case that expects
        // no xcrun run fail.
        FileOperations::standard().removeItem(calls);
        FileOperations::standard().removeItem(counter);
        fakeTools(c.xcodeSelect, c.xcrun);
        const auto before = systemLog.messages(LogLevel::error).size();
        const auto result = clean({runtime(QStringLiteral("RT"))});
        EXPECT_EQ(result.errors, QStringList{c.error});
        EXPECT_EQ(result.freedSpace, 0);
        EXPECT_EQ(result.itemsCleaned, 0);
        EXPECT_TRUE(result.cleanedPaths.isEmpty());
        EXPECT_EQ(systemLog.messages(LogLevel::error).mid(before), c.errorLog);
        EXPECT_EQ(exists(calls), c.xcrunRuns);
    }
}

// Fault: a hung simulator tool held the engine, and every later clean, for ever.
TEST_F(CleaningEngineSimulatorTest, AHungToolIsStoppedAndAnOptionLikeIdentifierIsNeverPassed)
{
    fakeTools("exit 0\n", "exec sleep 30\n");
    auto options = this->options();
    options.timeouts.runtimeDelete = 0.3;
    CleaningEngine engine(home(), options);
    auto result = clean(engine, {runtime(QStringLiteral("RT"))});
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("Couldn't delete simulator runtime RT")});
    // ASSERT, not EXPECT, because first() on the next line must not be called on an empty list.
    ASSERT_EQ(systemLog.messages(LogLevel::error).size(), 1);
    // A stopped tool has no exit status of its own and is logged as -1. Only the start is
    // compared, leaving the wording after the colon open.
    EXPECT_TRUE(systemLog.messages(LogLevel::error).first().startsWith(QStringLiteral("simctl runtime delete RT exited -1: ")));

    // The hung script wrote its record before sleeping, so without this removal the last check
    // would see that earlier call.
    FileOperations::standard().removeItem(calls);
    // simctl would read a leading "--" as an option, not as a runtime's name, so the engine must
    // refuse it before starting xcrun.
    result = clean(engine, {runtime(QStringLiteral("--all"))});
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("Couldn't delete simulator runtime --all")});
    EXPECT_FALSE(exists(calls));
}

TEST_F(CleaningEngineDockerTest, OnTheDesktopThePruneRunsTheDockerOfTheLoginShellsPath)
{
    // This and the shell below are named variables so that they live until the test ends; unnamed
    // temporaries would be gone before clean() runs.
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    // Lies under scratch() and not at either place used by the other docker tests, so the script
    // can be found only through the login shell's path.
    const QString bin = scratch() + QStringLiteral("/usr/bin");
    const QString arguments = scratch() + QStringLiteral("/arguments");
    Fixture::writeExecutable(bin + QStringLiteral("/docker"),
                             "echo \"$@\" > '" + arguments.toUtf8() + "'\nprintf 'Total reclaimed space: 1.5GB\\n'\n");
    const FakeLoginShell shell(bin);
    const auto result = clean({dockerPrune(42)});
    EXPECT_EQ(Fixture::readFile(arguments), QByteArray("system prune -f\n"));
    EXPECT_EQ(result.freedSpace, 1500000000);
    EXPECT_TRUE(result.errors.isEmpty());
}
