/*
 * Tests the sampler by writing a small process table to disk, running passes over it and checking
 * the rows, shares and counts that come back. The first pass gives a baseline, so a test that
 * needs CPU shares changes the table, moves the fake clock and samples again with the same
 * sampler. Failures are injected through the file operations handed to it, and their errno values
 * decide how a process is counted. The last test drives the monitor, which gets its samplers from
 * a factory.
 */
#include "services/ProcessResourceMonitor/ProcessResourceMonitor.h"
#include "services/ProcessResourceMonitor/ProcessResourceSampler.h"

#include "platform/SystemRoot.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cerrno>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A process table under the fixture's /proc, read with 100 ticks a second,
// 4096-byte pages, 2 processors and a clock the test moves.
class ProcTable : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        Fixture::makeDir(proc());
    }

    static QString proc() { return SystemRoot::resolve(QStringLiteral("/proc")); }

    // Writes one stat record in the kernel's field order: flags is the 9th field, ticks the 14th
    // (user time, with system time left at 0), start the 22nd and pages the 24th. Calling it again
    // for the same pid replaces the record, which is how a test ages or reuses a pid.
    static void addProcess(int pid, const QByteArray& comm, quint64 flags, quint64 ticks, quint64 start, quint64 pages,
                           const QString& exe)
    {
        const QString folder = proc() + u'/' + QString::number(pid);
        const QByteArray line = QByteArray::number(pid) + " (" + comm + ") S 1 1 1 0 -1 " + QByteArray::number(flags)
                                + " 0 0 0 0 " + QByteArray::number(ticks) + " 0 0 0 20 0 1 0 "
                                + QByteArray::number(start) + " 1000 " + QByteArray::number(pages) + " 0 0\n";
        Fixture::writeFile(folder + QStringLiteral("/stat"), line);
        // Removed before a new link is made, so that a pid can be given another target, or none
        // when exe is empty.
        QFile::remove(folder + QStringLiteral("/exe"));
        if (!exe.isEmpty())
            Fixture::makeLink(exe, folder + QStringLiteral("/exe"));
    }

    // The clock lambda holds this fixture's address and reads now on each call, so moving now
    // between passes sets the elapsed time, and the sampler must not outlive the fixture.
    ProcessResourceSampler sampler(FileOperations* files = nullptr)
    {
        return ProcessResourceSampler({.files = files,
                                       .procFolder = {},
                                       .monotonicNanoseconds = [this] { return now; },
                                       .processorsOnline = [] { return 2; },
                                       .ticksPerSecond = 100,
                                       .pageSize = 4096});
    }

    // The result points into sample.consumers, so the sample has to stay alive while the row is
    // used.
    static const ProcessResourceConsumer* row(const ProcessResourceSample& sample, const QString& id)
    {
        for (const ProcessResourceConsumer& c : sample.consumers)
            if (c.id == id)
                return &c;
        return nullptr;
    }

    quint64 now = 1'000'000'000;
};

}  // namespace

TEST_F(ProcTable, ReadsTheRecordsOfProcFolders)
{
    Fixture::writeFile(proc() + QStringLiteral("/meminfo"), QByteArray("x"));
    Fixture::makeDir(proc() + QStringLiteral("/self"));
    addProcess(0, "idle", 0, 0, 0, 0, QString());
    addProcess(2, "kthreadd", 0x00208040, 5, 0, 0, QString());
    // The name itself holds a closing bracket, so it has to be read up to the last one; stopping
    // at the first would shift the fields after it.
    addProcess(10, "a) b", 0, 30, 250, 3, QString());
    // The kernel adds this suffix when the program file is gone; the row is still keyed by the
    // plain path.
    addProcess(11, "ignored", 0, 0, 0, 1, QStringLiteral("/usr/bin/tool (deleted)"));
    addProcess(12, "", 0, 0, 0, 1, QString());

    ProcessResourceSampler reader = sampler();
    const ProcessResourceSample sample = reader.sample();
    EXPECT_TRUE(sample.isWarmingUp);
    EXPECT_FALSE(sample.samplingFailed);
    EXPECT_EQ(sample.changedProcessCount, 0);
    ASSERT_EQ(sample.consumers.size(), 3);
    // Without an exe link the id is the pid, then the start in whole seconds and microseconds: 250
    // ticks at 100 a second are 2.5 s, hence 2 and 500000.
    const ProcessResourceConsumer* named = row(sample, QStringLiteral("pid:10:2:500000"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->name, QStringLiteral("a) b"));
    EXPECT_EQ(named->residentBytes, 3u * 4096u);
    EXPECT_TRUE(named->cpuIsPartial);
    const ProcessResourceConsumer* deleted = row(sample, QStringLiteral("exe:/usr/bin/tool"));
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->name, QStringLiteral("tool"));
    const ProcessResourceConsumer* nameless = row(sample, QStringLiteral("pid:12:0:0"));
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(nameless->name, QStringLiteral("PID 12"));
    EXPECT_DOUBLE_EQ(reader.nanosecondsPerTick(), 1e7);
}

TEST_F(ProcTable, TheSecondPassHasSharesAndCountsChanges)
{
    addProcess(10, "worker", 0, 100, 50, 1, QStringLiteral("/usr/bin/worker"));
    addProcess(20, "reused", 0, 0, 50, 1, QStringLiteral("/usr/bin/first"));
    addProcess(30, "leaves", 0, 0, 50, 1, QStringLiteral("/usr/bin/leaves"));
    ProcessResourceSampler reader = sampler();
    reader.sample();

    // One second later: the worker used half a second of CPU on 2 processors;
    // pid 20 is a new process; pid 30 ended.
    now += 1'000'000'000;
    addProcess(10, "worker", 0, 150, 50, 1, QStringLiteral("/usr/bin/worker"));
    addProcess(20, "reused", 0, 0, 900, 1, QStringLiteral("/usr/bin/second"));
    QDir(proc() + QStringLiteral("/30")).removeRecursively();
    const ProcessResourceSample second = reader.sample();
    EXPECT_FALSE(second.isWarmingUp);
    const ProcessResourceConsumer* worker = row(second, QStringLiteral("exe:/usr/bin/worker"));
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(worker->cpuFraction.has_value());
    // 50 more ticks are 0.5 s of CPU, and 1 s on 2 processors offers 2 s, so the share is 0.25.
    EXPECT_NEAR(*worker->cpuFraction, 0.25, 1e-9);
    EXPECT_FALSE(worker->cpuIsPartial);
    const ProcessResourceConsumer* reused = row(second, QStringLiteral("exe:/usr/bin/second"));
    ASSERT_NE(reused, nullptr);
    // The start went from 50 to 900 ticks, so the earlier reading belongs to another process and
    // there is no difference to take.
    EXPECT_FALSE(reused->cpuFraction.has_value());
    // pid 20's first process and pid 30 ended, pid 20's second started.
    EXPECT_EQ(second.changedProcessCount, 3);
}

TEST_F(ProcTable, RefusedRecordsAreProtectedAndOtherFailuresChanged)
{
    for (int pid : {10, 11, 12, 13, 14})
        addProcess(pid, "p", 0, 0, 50, 1, QStringLiteral("/usr/bin/p%1").arg(pid));
    FaultInjectingFileOperations files;
    using Op = FaultInjectingFileOperations::Op;
    files.failOn(Op::read, proc() + QStringLiteral("/10/stat"), EACCES);
    files.failOn(Op::readLink, proc() + QStringLiteral("/11/exe"), EPERM);
    files.failOn(Op::read, proc() + QStringLiteral("/12/stat"), ESRCH);
    // A missing link is no refusal: pid 13 keeps a row and falls back to the pid form of the id.
    files.failOn(Op::readLink, proc() + QStringLiteral("/13/exe"), ENOENT);
    ProcessResourceSampler reader = sampler(&files);
    const ProcessResourceSample first = reader.sample();
    EXPECT_EQ(first.protectedProcessCount, 2);
    EXPECT_EQ(first.changedProcessCount, 0);  // warming up
    ASSERT_EQ(first.consumers.size(), 2);
    EXPECT_NE(row(first, QStringLiteral("pid:13:0:500000")), nullptr);
    EXPECT_NE(row(first, QStringLiteral("exe:/usr/bin/p14")), nullptr);

    now += 1'000'000'000;
    const ProcessResourceSample second = reader.sample();
    EXPECT_EQ(second.protectedProcessCount, 2);
    // Pid 12 is the one counted, as its record vanishes under the read; the refused pids 10 and 11
    // stay out of this number.
    EXPECT_EQ(second.changedProcessCount, 1);
}

TEST_F(ProcTable, AnUnreadableTableFailsThePassAndWarmsUpAgain)
{
    addProcess(10, "p", 0, 0, 50, 1, QStringLiteral("/usr/bin/p"));
    FaultInjectingFileOperations files;
    ProcessResourceSampler reader = sampler(&files);
    reader.sample();
    files.failOn(FaultInjectingFileOperations::Op::list, proc(), EACCES);
    const ProcessResourceSample failed = reader.sample();
    EXPECT_TRUE(failed.samplingFailed);
    EXPECT_TRUE(failed.isWarmingUp);
    EXPECT_TRUE(failed.consumers.isEmpty());
    files.clear();
    // The failed pass dropped the baseline, so sampling starts over.
    EXPECT_TRUE(reader.sample().isWarmingUp);
}

TEST_F(ProcTable, TheMonitorAppliesPassesAndKeepsRowsWhenPaused)
{
    addProcess(10, "p", 0, 0, 50, 1, QStringLiteral("/Applications/Maps.app/Contents/MacOS/Maps"));
    int made = 0;
    ProcessResourceMonitor monitor({.makeSampler =
                                        [&] {
                                            ++made;
                                            return std::make_unique<ProcessResourceSampler>(sampler());
                                        },
                                    .rest = 0ms,
                                    .iconFile = [](const QString& bundle) { return bundle + QStringLiteral("/icon.icns"); }});
    monitor.setActive(true);
    monitor.setActive(true);
    EXPECT_EQ(made, 1);
    // The second applied pass ends the warm-up; the clock stands still in this test, so no elapsed
    // time is needed for that.
    while (monitor.appliedPasses() < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(monitor.consumers().size(), 1);
    const ProcessResourceConsumer maps = monitor.consumers().first();
    EXPECT_EQ(maps.name, QStringLiteral("Maps"));
    EXPECT_EQ(monitor.iconFile(maps), QStringLiteral("/Applications/Maps.app/icon.icns"));
    EXPECT_FALSE(monitor.isWarmingUp());

    monitor.setActive(false);
    const int applied = monitor.appliedPasses();
    // Gives a pass still under way the chance to deliver its result, which must not be applied
    // once paused.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor.appliedPasses(), applied);
    EXPECT_EQ(monitor.consumers().size(), 1);
    monitor.setActive(true);
    // Resuming builds a fresh sampler, which has no baseline yet.
    EXPECT_TRUE(monitor.isWarmingUp());
    EXPECT_EQ(made, 2);
}
