/*
 * Samples CPU, memory, disk, network and sensor figures for as long as at least one owner asks for
 * them. start and stop edit the table of requested intervals, and configureTimer then runs one
 * timer at the smallest of them. Each tick takes one sample; CPU and network figures are
 * differences from the previous sample, so they need a baseline first. Sensor figures arrive later
 * from an SMCReader, and serial numbers tell the current reader's answers from those of a retired
 * one.
 */
#include "services/SystemMonitor/SystemMonitor.h"

#include "platform/ByteCountFormatter.h"
#include "platform/Continuations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/SystemReadings.h"
#include "platform/VolumeSpace.h"
#include "services/SystemMonitor/SMCReader.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fcntl.h>

SystemMonitor::SystemMonitor(QObject* parent) : SystemMonitor(Options{}, parent) {}

SystemMonitor::SystemMonitor(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

SystemMonitor::~SystemMonitor()
{
    // Left to its parent, the timer would be deleted only in ~QObject, after the members its slot
    // uses are gone.
    delete timer_;
}

SystemMonitor& SystemMonitor::shared()
{
    // Owned by the application object, if one exists at the first call; the reference is valid
    // only as long as that owner lives.
    static SystemMonitor* monitor = new SystemMonitor(QCoreApplication::instance());
    return *monitor;
}

void SystemMonitor::start(const QUuid& owner, double interval)
{
    // An interval of 0.02 becomes 0.1, while NaN or infinity becomes 2.0. A second start by the
    // same owner replaces its earlier interval.
    const double normalised = std::isfinite(interval) ? std::max(interval, 0.1) : 2.0;
    requests_.insert(owner, normalised);
    configureTimer();
}

void SystemMonitor::stop(const QUuid& owner)
{
    requests_.remove(owner);
    configureTimer();
}

double SystemMonitor::memoryFraction() const
{
    return memoryTotal_ <= 0 ? 0.0 : double(memoryUsed_) / double(memoryTotal_);
}

double SystemMonitor::diskFraction() const
{
    return diskTotal_ <= 0 ? 0.0 : VolumeSpace::usedPercent(diskUsed_, diskAvailable_, diskTotal_) / 100.0;
}

QString SystemMonitor::rateText(qint64 bytesPerSecond)
{
    return ByteCountFormatter::memoryString(std::max<qint64>(bytesPerSecond, 0)) + QStringLiteral("/s");
}

// Brings the timer in line with the requests. With owners at 5 and 1 seconds it runs at 1; when
// the second leaves, it is rebuilt at 5. When the last one leaves, sampling stops and its
// resources are released.
void SystemMonitor::configureTimer()
{
    std::optional<double> smallest;
    for (const double interval : std::as_const(requests_))
        smallest = smallest ? std::min(*smallest, interval) : interval;
    // An unchanged minimum, or still no request at all, leaves the running timer and its phase
    // alone.
    if (smallest == samplingInterval_)
        return;

    const bool hadTimer = timer_ != nullptr;
    delete timer_;
    timer_ = nullptr;
    // A tick that carries the old generation is ignored from here on.
    timerGeneration_ = QUuid::createUuid();
    samplingInterval_ = smallest;

    if (!smallest) {
        readings_.reset();
        homeFolder_.reset();
        // A zero total marks the CPU baseline as missing, so the first sample after a restart only
        // records counters. The published figures are left as they were.
        previousBusy_ = 0;
        previousTotal_ = 0;
        if (smc_) {
            SMCReader* reader = smc_.get();
            // The reader's destructor waits for its executor, so destroying it here could block
            // this thread. It is parked until its close has finished, then found again by its
            // address and erased.
            retiring_.push_back(std::move(smc_));
            Continuations::whenFinished(reader->close(), this, [this, reader](std::optional<bool>) {
                std::erase_if(retiring_, [reader](const std::unique_ptr<SMCReader>& r) { return r.get() == reader; });
            });
        }
        return;
    }

    // Only a start from standstill resets the baselines; a mere change of interval keeps them,
    // along with the session and the reader.
    if (!hadTimer) {
        readings_ = std::make_unique<SystemReadings::Session>();
        // Total memory is published here once per start; sampleMemory updates only the used part.
        if (const std::optional<SystemReadings::MemoryFigures> memory = readings_->memory())
            publish(memoryTotal_, memory->total);
        publish(cpuUsage_, 0.0);
        previousNetIn_ = 0;
        previousNetOut_ = 0;
        lastNetworkDate_.reset();
        if (!options_.sampleAction && !smc_) {
            smc_ = std::make_unique<SMCReader>(options_.sensorTransport ? options_.sensorTransport()
                                                                        : std::unique_ptr<SMCTransport>());
            // The new serial makes a late answer to an earlier open harmless, and clearing
            // readInFlight_ keeps a read still pending on a retired reader from holding up this
            // one.
            ++smcSerial_;
            readInFlight_.reset();
            smcOpened_.reset();
            Continuations::whenFinished(smc_->open(), this, [this, serial = smcSerial_](std::optional<bool> opened) {
                if (serial == smcSerial_ && smc_)
                    smcOpened_ = opened.value_or(false);
            });
        }
        // The first figures should not wait for a whole interval.
        sample();
    }

    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(int(std::llround(*smallest * 1000.0)));
    const QUuid generation = timerGeneration_;
    connect(timer_, &QTimer::timeout, this, [this, generation] { tick(generation); });
    timer_->start();
}

void SystemMonitor::tick(const QUuid& generation)
{
    if (generation != timerGeneration_ || requests_.isEmpty())
        return;
    sample();
}

void SystemMonitor::sample()
{
    if (options_.sampleAction) {
        options_.sampleAction();
        return;
    }
    sampleCPU();
    sampleMemory();
    sampleDisk();
    sampleNetwork();
    sampleSMC();
}

void SystemMonitor::sampleCPU()
{
    // sampleCPU runs first and ensures the session exists; sampleMemory and sampleNetwork use it
    // without a check.
    if (!readings_)
        readings_ = std::make_unique<SystemReadings::Session>();
    const std::optional<SystemReadings::CpuTicks> ticks = readings_->cpuTicks();
    if (!ticks)
        return;
    // If busy goes from 100 to 150 while the total goes from 1000 to 1200, usage is 50 / 200 =
    // 0.25. A total that stood still or fell publishes nothing, but still becomes the next
    // baseline.
    if (previousTotal_ != 0 && ticks->total > previousTotal_) {
        const double fraction = double(ticks->busy - previousBusy_) / double(ticks->total - previousTotal_);
        publish(cpuUsage_, std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0);
    }
    previousBusy_ = ticks->busy;
    previousTotal_ = ticks->total;
}

void SystemMonitor::sampleMemory()
{
    const std::optional<SystemReadings::MemoryFigures> memory = readings_->memory();
    if (!memory)
        return;
    publish(memoryUsed_, memory->total - memory->available);
}

void SystemMonitor::sampleDisk()
{
    // The descriptor stays open between samples, so the path is opened once per run; a failed open
    // is tried again at the next sample. O_PATH suffices because the folder's contents are not
    // read.
    if (!homeFolder_.isOpen()) {
        homePath_ = options_.homeDirectory.isEmpty() ? Home::path() : options_.homeDirectory;
        homeFolder_.reset(::open(Paths::encode(homePath_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!homeFolder_.isOpen())
            return;
    }
    const VolumeSpace::Reading<VolumeSpace::Space> space = VolumeSpace::space(homeFolder_.get(), homePath_);
    if (!space.value)
        return;
    const VolumeSpace::FileSystemSize& fileSystem = space.value->fileSystem;
    if (fileSystem.size)
        publish(diskTotal_, *fileSystem.size);
    // Counted as the Overview counts them.
    if (const std::optional<qint64> used = VolumeSpace::usedBytes(fileSystem)) {
        // Stored before diskUsed_ is published, so diskFraction then works with both values from
        // the same reading.
        diskAvailable_ = std::max<qint64>(0, fileSystem.freeSize.value_or(0));
        publish(diskUsed_, *used);
    }
}

void SystemMonitor::sampleNetwork()
{
    const std::optional<SystemReadings::NetworkBytes> counts = readings_->networkBytes();
    if (!counts)
        return;
    // The instant alone, as milliseconds since the epoch: the same
    // difference as between two dates, without a look at the time zone.
    const qint64 now = options_.clock ? options_.clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    if (lastNetworkDate_) {
        // 3,000,000 bytes in 2000 ms make 1,500,000 per second. If the clock stood still or went
        // back, the old rates stay and only the baseline moves.
        const double elapsed = double(now - *lastNetworkDate_) / 1000.0;
        if (elapsed > 0) {
            // A rate beyond the 64-bit range (a counter that leapt) saturates.
            const auto rate = [elapsed](std::uint64_t current, std::uint64_t previous) {
                // A counter that fell, as after a reset, counts as no traffic; the unsigned
                // subtraction would otherwise wrap to a huge number.
                if (current < previous)
                    return qint64(0);
                const double perSecond = double(current - previous) / elapsed;
                // The bound is 2^63, which a double holds exactly, unlike the largest qint64;
                // hence the strict comparison.
                return perSecond < 9223372036854775808.0 ? qint64(perSecond) : std::numeric_limits<qint64>::max();
            };
            publish(networkDownBytesPerSec_, rate(counts->received, previousNetIn_));
            publish(networkUpBytesPerSec_, rate(counts->sent, previousNetOut_));
        }
    }
    previousNetIn_ = counts->received;
    previousNetOut_ = counts->sent;
    lastNetworkDate_ = now;
}

void SystemMonitor::sampleSMC()
{
    // One read at a time: a slow controller makes samples skip the sensors rather than pile up
    // reads.
    if (!smc_ || readInFlight_)
        return;
    // True only for an open known to have failed. While the answer is pending the optional is
    // empty, and the read simply queues behind the open.
    if (smcOpened_ == false) {
        publish(cpuTemperature_, std::optional<double>());
        publish(fanRPM_, std::optional<int>());
        return;
    }
    const quint64 serial = smcSerial_;
    readInFlight_ = serial;
    // A reader outlives its reads: a stop retires it behind them.
    Continuations::whenFinished(smc_->read(), this, [this, serial](std::optional<SMCReader::Readings> readings) {
        // An answer from a retired reader must not clear the mark of the current reader's read.
        if (readInFlight_ == serial)
            readInFlight_.reset();
        if (!readings)
            return;
        publish(cpuTemperature_, readings->cpuTemperature);
        publish(fanRPM_, readings->fanRPM);
    });
}
