#pragma once

#include "platform/SMCTransport.h"
#include "platform/SystemReadings.h"
#include "platform/UniqueFd.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SMCReader;

// The one live sampler of machine-wide figures: CPU load, memory in use, the
// home volume's capacity, network throughput, CPU temperature and fan
// speed. It runs on demand: each user starts it as an owner with the
// interval it wants, one timer runs at the smallest interval asked for, and
// the last owner's stop ends it (timer gone, sensor connection closed).
//
// A GUI-thread object. Every assignment to a published figure, also of an
// equal value, emits `changed`. The sensor reader is the only work off the
// GUI thread; its answers come back before they are published.
class SystemMonitor : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Replaces the whole sampling step; with it no sensor reader is made.
        std::function<void()> sampleAction{};
        // The wall clock of the network rate; the current time when empty.
        std::function<QDateTime()> clock{};
        // Makes the sensor transport of a new reader; the hardware
        // monitors' when empty.
        std::function<std::unique_ptr<SMCTransport>()> sensorTransport{};
        // The volume of the disk figures; Home::path() when empty.
        QString homeDirectory{};
    };

    explicit SystemMonitor(QObject* parent = nullptr);
    explicit SystemMonitor(Options options, QObject* parent = nullptr);
    ~SystemMonitor() override;

    // The process-wide sampler, made on first use on the GUI thread.
    static SystemMonitor& shared();

    // Asks for samples every `interval` seconds (not finite: 2; below 0.1:
    // 0.1); a second start of one owner replaces its interval.
    void start(const QUuid& owner, double interval);
    // Withdraws the owner; nothing when it never started.
    void stop(const QUuid& owner);

    // One sample now: CPU, memory, disk, network, then a sensor read (skipped
    // while the previous one has not answered).
    void sample();

    double cpuUsage() const { return cpuUsage_; }
    qint64 memoryUsed() const { return memoryUsed_; }
    qint64 memoryTotal() const { return memoryTotal_; }
    qint64 diskUsed() const { return diskUsed_; }
    qint64 diskTotal() const { return diskTotal_; }
    qint64 networkDownBytesPerSec() const { return networkDownBytesPerSec_; }
    qint64 networkUpBytesPerSec() const { return networkUpBytesPerSec_; }
    std::optional<double> cpuTemperature() const { return cpuTemperature_; }
    std::optional<int> fanRPM() const { return fanRPM_; }
    // Used ÷ total, 0 when the total is not positive; not clamped.
    double memoryFraction() const;
    // The Overview's share of the disk in use (VolumeSpace::usedPercent) as
    // a fraction; 0 when the total is not positive.
    double diskFraction() const;

    // The running timer's interval in seconds; absent while stopped.
    std::optional<double> samplingInterval() const { return samplingInterval_; }
    bool isRunning() const { return timer_ != nullptr; }
    // Whether a sensor reader exists (only while running without an
    // injected sample action).
    bool hasSensorReader() const { return smc_ != nullptr; }

    // A rate as text: the memory style (units of 1024) and "/s"; negative as 0.
    static QString rateText(qint64 bytesPerSecond);

Q_SIGNALS:
    // After every assignment to a published figure.
    void changed();

private:
    void configureTimer();
    void tick(const QUuid& generation);
    void sampleCPU();
    void sampleMemory();
    void sampleDisk();
    void sampleNetwork();
    void sampleSMC();
    template <typename T>
    void publish(T& member, T value)
    {
        member = std::move(value);
        Q_EMIT changed();
    }

    Options options_;
    double cpuUsage_ = 0;
    qint64 memoryUsed_ = 0;
    qint64 memoryTotal_ = 0;
    qint64 diskUsed_ = 0;
    qint64 diskTotal_ = 0;
    qint64 diskAvailable_ = 0;
    qint64 networkDownBytesPerSec_ = 0;
    qint64 networkUpBytesPerSec_ = 0;
    std::optional<double> cpuTemperature_;
    std::optional<int> fanRPM_;

    QTimer* timer_ = nullptr;
    // The kernel's files of the running period; none while stopped.
    std::unique_ptr<SystemReadings::Session> readings_;
    // The home folder of the running period, held open so that each disk
    // reading asks its volume without a walk of the path; opened again at
    // the next sample when it could not be.
    UniqueFd homeFolder_;
    QString homePath_;
    std::uint64_t previousBusy_ = 0;
    std::uint64_t previousTotal_ = 0;
    QHash<QUuid, double> requests_;
    QUuid timerGeneration_ = QUuid::createUuid();
    std::optional<double> samplingInterval_;
    std::uint64_t previousNetIn_ = 0;
    std::uint64_t previousNetOut_ = 0;
    // The wall-clock time of the previous network reading, in milliseconds
    // since the epoch.
    std::optional<qint64> lastNetworkDate_;
    std::unique_ptr<SMCReader> smc_;
    quint64 smcSerial_ = 0;
    // Readers of earlier runs until their close has answered; released here,
    // on the GUI thread, never on their own executor.
    std::vector<std::unique_ptr<SMCReader>> retiring_;
    // The reader (by serial) whose read has not answered yet: no new read is
    // queued behind it, as a stalled driver would pile them up.
    std::optional<quint64> readInFlight_;
    // The current reader's answer to its open, once known. A reader that
    // could not open reads absent values without touching the controller,
    // so those are published here without a trip to its executor.
    std::optional<bool> smcOpened_;
};
