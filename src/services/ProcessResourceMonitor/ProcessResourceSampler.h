#pragma once

#include "models/Performance.h"
#include "platform/CancelToken.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class FileOperations;

// The result of one sampling pass.
struct ProcessResourceSample {
    QList<ProcessResourceConsumer> consumers;  // in no particular order
    // Processes whose record or executable the system refused (EACCES, EPERM).
    int protectedProcessCount = 0;
    // Processes that came, went or could not be read since the last pass;
    // 0 while warming up.
    int changedProcessCount = 0;
    // The pass read no process at all.
    bool samplingFailed = false;
    // There was no earlier pass to compare with, so no CPU share.
    bool isWarmingUp = false;

    friend bool operator==(const ProcessResourceSample&, const ProcessResourceSample&) = default;
};

// Reads every process of /proc (under the system root) once per pass and
// remembers the pass, so that the next one can turn CPU time into a share.
// Not thread-safe: one pass at a time, on the thread of its owner's choice.
//
// Per process: /proc/<pid>/stat (the name up to the last ")", kernel threads
// left out like pid 0, user plus system time, the start time, the resident
// pages) and the link /proc/<pid>/exe (without " (deleted)").
class ProcessResourceSampler {
public:
    struct Options {
        // FileOperations::standard() when null; not owned.
        FileOperations* files = nullptr;
        // SystemRoot::resolve("/proc") when empty.
        QString procFolder{};
        // The monotonic clock in nanoseconds; CLOCK_MONOTONIC when empty.
        std::function<quint64()> monotonicNanoseconds{};
        // Processors online; sysconf when empty.
        std::function<int()> processorsOnline{};
        // Clock ticks per second (CLK_TCK); sysconf when 0. Not positive
        // after that: no CPU share ever.
        long ticksPerSecond = 0;
        // Bytes per resident page; sysconf when 0.
        quint64 pageSize = 0;
    };

    ProcessResourceSampler();
    explicit ProcessResourceSampler(Options options);

    // One pass. A cancellation stops reading at the next process; the pass
    // still answers what it read.
    ProcessResourceSample sample(const CancelToken& cancel = {});

    // 1e9 ÷ ticks per second; not a number when there is no tick length.
    double nanosecondsPerTick() const { return nanosecondsPerTick_; }

private:
    enum class ReadOutcome { read, skipped, refused, failed };
    ReadOutcome read(qint32 pid, ProcessResourceReading& reading);

    Options options_;
    FileOperations& files_;
    QString procFolder_;
    long ticksPerSecond_;
    quint64 pageSize_;
    double nanosecondsPerTick_;
    QHash<QString, ProcessResourceReading> previous_;
};
