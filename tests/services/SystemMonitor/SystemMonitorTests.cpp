#include "services/SystemMonitor/SystemMonitor.h"

#include "platform/SystemRoot.h"
#include "platform/VolumeSpace.h"
#include "support/LayoutOverride.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <condition_variable>
#include <limits>
#include <mutex>

#include <sys/statvfs.h>

namespace {

void flush()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void writeSystemFile(const QString& path, const QByteArray& content)
{
    Fixture::writeFile(SystemRoot::resolve(path), content);
}

QByteArray statLine(quint64 user, quint64 nice, quint64 system, quint64 idle, quint64 iowait, quint64 irq,
                    quint64 softirq, quint64 steal, quint64 guest)
{
    return QStringLiteral("cpu  %1 %2 %3 %4 %5 %6 %7 %8 %9 0\ncpu0 1 2 3 4 5 6 7 8 9 0\n")
        .arg(user).arg(nice).arg(system).arg(idle).arg(iowait).arg(irq).arg(softirq).arg(steal).arg(guest)
        .toUtf8();
}

// A transport that holds every call until the test lets it go, as a stalled
// driver would.
class BlockingTransport : public SMCTransport {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        int temperatureReads = 0;
    };
    explicit BlockingTransport(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}

    bool open() override { return true; }
    void close() override {}
    int callStructMethod(std::uint32_t, const Record& input, Record& output) override
    {
        std::unique_lock lock(gate_->mutex);
        if (readWord(input, keyOffset) == fourCharCode("TC0P") && input[commandOffset] == readKeyInfo)
            ++gate_->temperatureReads;
        gate_->released.wait(lock, [this] { return gate_->open; });
        output.fill(0);
        output[resultOffset] = 0x84;
        return 0;
    }

private:
    std::shared_ptr<Gate> gate_;
};

class SystemMonitorTest : public FixtureTest {};

}  // namespace

// Owners and their intervals: the timer runs at the smallest, and only a
// start from a full stop samples at once.
TEST_F(SystemMonitorTest, ReconfiguresTheTimerAsOwnersComeAndGo)
{
    int samples = 0;
    SystemMonitor monitor({.sampleAction = [&] { ++samples; }});
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    enum class Op { start, stop };
    struct Step {
        const char* what;
        Op op;
        QUuid owner;
        double interval;
        std::optional<double> expectedInterval;
        int expectedSamples;
    };
    const Step steps[] = {
        {"first start samples at once", Op::start, a, 2.0, 2.0, 1},
        {"a faster owner sets the pace, no extra sample", Op::start, b, 1.5, 1.5, 1},
        {"the faster owner stops: back to 2.0 without a sample", Op::stop, b, 0, 2.0, 1},
        {"an owner that never started changes nothing", Op::stop, QUuid::createUuid(), 0, 2.0, 1},
        {"a second start of one owner replaces its interval", Op::start, a, 3.0, 3.0, 1},
        {"NaN asks for 2.0", Op::start, a, nan, 2.0, 1},
        {"infinity asks for 2.0", Op::start, a, infinity, 2.0, 1},
        {"0.05 asks for 0.1", Op::start, a, 0.05, 0.1, 1},
        {"a negative interval asks for 0.1", Op::start, b, -4, 0.1, 1},
        {"one of two equal owners stops: nothing changes", Op::stop, a, 0, 0.1, 1},
        {"the last owner stops: stopped", Op::stop, b, 0, std::nullopt, 1},
        {"a start after a full stop samples at once", Op::start, a, 2.0, 2.0, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.op == Op::start)
            monitor.start(step.owner, step.interval);
        else
            monitor.stop(step.owner);
        EXPECT_EQ(monitor.samplingInterval(), step.expectedInterval);
        EXPECT_EQ(monitor.isRunning(), step.expectedInterval.has_value());
        EXPECT_EQ(samples, step.expectedSamples);
        EXPECT_FALSE(monitor.hasSensorReader());
    }
    EXPECT_FALSE(monitor.cpuTemperature().has_value());
    EXPECT_FALSE(monitor.fanRPM().has_value());
}

TEST_F(SystemMonitorTest, CpuLoadComesFromTheSecondSampleWithoutGuestTime)
{
    SystemMonitor monitor({.sensorTransport = [] { return std::make_unique<HwmonSMCTransport>(); }});
    const QUuid owner = QUuid::createUuid();
    writeSystemFile(QStringLiteral("/proc/stat"), statLine(100, 0, 100, 800, 0, 0, 0, 0, 50));
    monitor.start(owner, 2.0);
    EXPECT_EQ(monitor.cpuUsage(), 0.0);

    struct Case {
        const char* what;
        QByteArray stat;
        double expected;
    };
    const Case cases[] = {
        // busy +100 (user 50, irq 20, softirq 20, steal 10), idle +50, iowait +50;
        // guest +500 is inside user already.
        {"busy over busy + idle + iowait", statLine(150, 0, 100, 850, 50, 20, 20, 10, 550), 0.5},
        {"nice and system count as busy", statLine(150, 100, 200, 850, 50, 20, 20, 10, 550), 1.0},
        {"counters that went back keep the last load", statLine(10, 0, 10, 10, 0, 0, 0, 0, 0), 1.0},
        {"and the next sample measures from them", statLine(10, 0, 10, 40, 0, 0, 0, 0, 0), 0.0},
        {"idle only", statLine(10, 0, 10, 140, 0, 0, 0, 0, 0), 0.0},
        {"busy fell while total grew: clamped to 1", statLine(5, 0, 5, 200, 0, 0, 0, 0, 0), 1.0},
        {"an unreadable line changes nothing", QByteArray("intr 1 2 3\n"), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSystemFile(QStringLiteral("/proc/stat"), c.stat);
        monitor.sample();
        EXPECT_DOUBLE_EQ(monitor.cpuUsage(), c.expected);
    }

    // A restart reads 0 until its second sample.
    monitor.stop(owner);
    writeSystemFile(QStringLiteral("/proc/stat"), statLine(100, 0, 100, 800, 0, 0, 0, 0, 0));
    monitor.start(owner, 2.0);
    EXPECT_EQ(monitor.cpuUsage(), 0.0);
    writeSystemFile(QStringLiteral("/proc/stat"), statLine(200, 0, 100, 900, 0, 0, 0, 0, 0));
    monitor.sample();
    EXPECT_DOUBLE_EQ(monitor.cpuUsage(), 0.5);
    monitor.stop(owner);
    flush();
}

TEST_F(SystemMonitorTest, MemoryTotalIsReadOnlyAtAStart)
{
    SystemMonitor monitor({.sampleAction = {}, .clock = {}, .sensorTransport = {}, .homeDirectory = home()});
    writeSystemFile(QStringLiteral("/proc/meminfo"),
                    "MemTotal:       1000 kB\nMemFree:         100 kB\nMemAvailable:    250 kB\n");
    const QUuid owner = QUuid::createUuid();
    monitor.start(owner, 2.0);
    EXPECT_EQ(monitor.memoryTotal(), 1000 * 1024);
    EXPECT_EQ(monitor.memoryUsed(), 750 * 1024);
    EXPECT_DOUBLE_EQ(monitor.memoryFraction(), 0.75);

    writeSystemFile(QStringLiteral("/proc/meminfo"), "MemTotal:       4000 kB\nMemAvailable:    1000 kB\n");
    monitor.sample();
    EXPECT_EQ(monitor.memoryTotal(), 1000 * 1024);
    EXPECT_EQ(monitor.memoryUsed(), 3000 * 1024);
    EXPECT_DOUBLE_EQ(monitor.memoryFraction(), 3.0);  // not clamped

    // The disk figures are those of the home's volume.
    EXPECT_GT(monitor.diskTotal(), 0);
    EXPECT_GE(monitor.diskUsed(), 0);
    EXPECT_LE(monitor.diskUsed(), monitor.diskTotal());
    monitor.stop(owner);
    flush();
}

// The home folder is held open for the running period; one that is missing
// at the start is looked for again at every sample until it is there.
TEST_F(SystemMonitorTest, DiskFiguresWaitForAMissingHomeFolder)
{
    const QString later = scratch() + QStringLiteral("/later");
    SystemMonitor monitor({.sampleAction = {}, .clock = {}, .sensorTransport = {}, .homeDirectory = later});
    const QUuid owner = QUuid::createUuid();
    monitor.start(owner, 2.0);
    monitor.sample();
    EXPECT_EQ(monitor.diskTotal(), 0);

    ASSERT_TRUE(QDir().mkpath(later));
    monitor.sample();
    EXPECT_GT(monitor.diskTotal(), 0);
    EXPECT_LE(monitor.diskUsed(), monitor.diskTotal());
    monitor.stop(owner);
    flush();
}

// On the desktop the tray's disk figure is the Overview's: used as `df`
// counts it, the administrator's reserve neither used nor available, and
// the share of what the user can have. The volume is the build tree's, which
// others write meanwhile: the figures may move by a hundredth of the size,
// far less than the usual reserve (a twentieth).
TEST_F(SystemMonitorTest, DiskFiguresOnTheDesktopAreDfsAsOnTheOverview)
{
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    SystemMonitor monitor({.sampleAction = {}, .clock = {}, .sensorTransport = {}, .homeDirectory = home()});
    const QUuid owner = QUuid::createUuid();
    monitor.start(owner, 2.0);
    struct statvfs info;
    ASSERT_EQ(::statvfs(home().toLocal8Bit().constData(), &info), 0);
    const qint64 total = qint64(info.f_blocks) * qint64(info.f_frsize);
    const qint64 used = qint64(info.f_blocks - info.f_bfree) * qint64(info.f_frsize);
    const qint64 available = qint64(info.f_bavail) * qint64(info.f_frsize);
    const qint64 slack = total / 100;
    EXPECT_EQ(monitor.diskTotal(), total);
    EXPECT_NEAR(double(monitor.diskUsed()), double(used), double(slack));
    EXPECT_NEAR(monitor.diskFraction(), VolumeSpace::usedPercent(used, available, total) / 100.0, 0.011);
    monitor.stop(owner);
    flush();
}

TEST_F(SystemMonitorTest, NetworkRatesLeaveLoopbackOutAndFollowTheWallClock)
{
    QDateTime now(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    SystemMonitor monitor({.sampleAction = {}, .clock = [&] { return now; }});
    writeSystemFile(QStringLiteral("/sys/class/net/lo/flags"), "0x9\n");
    writeSystemFile(QStringLiteral("/sys/class/net/eth0/flags"), "0x1003\n");
    writeSystemFile(QStringLiteral("/sys/class/net/wlan0/flags"), "0x1003\n");
    const auto counters = [](quint64 lo, quint64 ethIn, quint64 ethOut, quint64 wlanIn) {
        return QStringLiteral("Inter-|   Receive                                                |  Transmit\n"
                              " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
                              "    lo: %1 1 0 0 0 0 0 0 %1 1 0 0 0 0 0 0\n"
                              "  eth0: %2 1 0 0 0 0 0 0 %3 1 0 0 0 0 0 0\n"
                              " wlan0: %4 1 0 0 0 0 0 0 0 1 0 0 0 0 0 0\n"
                              " nodev: 999999 1 0 0 0 0 0 0 999999 1 0 0 0 0 0 0\n")
            .arg(lo).arg(ethIn).arg(ethOut).arg(wlanIn)
            .toUtf8();
    };
    writeSystemFile(QStringLiteral("/proc/net/dev"), counters(0, 1000, 1000, 0));
    const QUuid owner = QUuid::createUuid();
    monitor.start(owner, 2.0);
    EXPECT_EQ(monitor.networkDownBytesPerSec(), 0);

    struct Case {
        const char* what;
        int seconds;
        QByteArray counters;
        qint64 down;
        qint64 up;
    };
    const Case cases[] = {
        {"bytes over the wall-clock seconds, loopback and flagless out", 2, counters(50000, 3000, 1500, 1000), 1500, 250},
        {"truncated toward zero", 3, counters(0, 3010, 1501, 1000), 3, 0},
        {"a counter that went down gives 0", 1, counters(0, 100, 1601, 1000), 0, 100},
        {"a clock that stood still publishes nothing", 0, counters(0, 9999, 9999, 1000), 0, 100},
        {"but its reading replaced the previous one", 1, counters(0, 10999, 9999, 1000), 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = now.addSecs(c.seconds);
        writeSystemFile(QStringLiteral("/proc/net/dev"), c.counters);
        monitor.sample();
        EXPECT_EQ(monitor.networkDownBytesPerSec(), c.down);
        EXPECT_EQ(monitor.networkUpBytesPerSec(), c.up);
    }

    // A restart keeps the last rates until its second sample.
    monitor.stop(owner);
    monitor.start(owner, 2.0);
    EXPECT_EQ(monitor.networkDownBytesPerSec(), 1000);

    // A counter that leapt further in a second than the signed range holds
    // saturates.
    now = now.addSecs(1);
    writeSystemFile(QStringLiteral("/proc/net/dev"), counters(0, std::numeric_limits<quint64>::max(), 9999, 0));
    monitor.sample();
    EXPECT_EQ(monitor.networkDownBytesPerSec(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(monitor.networkUpBytesPerSec(), 0);
    monitor.stop(owner);
    flush();
}

// A stalled sensor driver: the sampler keeps sampling the rest and queues no
// second sensor read behind the one that hangs.
TEST_F(SystemMonitorTest, SkipsTheSensorReadWhileOneIsInFlight)
{
    auto gate = std::make_shared<BlockingTransport::Gate>();
    // A home that cannot be measured, so that samples change nothing but
    // what the sensors answer.
    SystemMonitor monitor({.sampleAction = {}, .clock = {},
                           .sensorTransport = [gate] { return std::make_unique<BlockingTransport>(gate); },
                           .homeDirectory = scratch() + QStringLiteral("/missing")});
    const QUuid owner = QUuid::createUuid();
    monitor.start(owner, 2.0);
    ASSERT_TRUE(monitor.hasSensorReader());
    QTRY_COMPARE(([&] { std::lock_guard lock(gate->mutex); return gate->temperatureReads; }()), 1);

    for (int i = 0; i < 3; ++i)
        monitor.sample();

    // From here only sensor answers change anything (two figures each).
    int changes = 0;
    QObject::connect(&monitor, &SystemMonitor::changed, [&] { ++changes; });
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->released.notify_all();
    QTRY_COMPARE(changes, 2);

    // The next sample reads again; reads queued by the skipped ticks would
    // have run before it on the reader's executor.
    monitor.sample();
    QTRY_VERIFY(changes >= 4);
    std::lock_guard lock(gate->mutex);
    EXPECT_EQ(gate->temperatureReads, 2);
    EXPECT_FALSE(monitor.cpuTemperature().has_value());
}
