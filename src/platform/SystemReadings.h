#pragma once

#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The machine's live figures as the kernel shows them under /proc and /sys,
// every path placed under SystemRoot. Each reader reads its file into a
// fixed buffer of its own (no allocation per reading) and answers nothing
// when the file cannot be read or does not hold what it should.
namespace SystemReadings {

// The "cpu" line of /proc/stat. Guest time is already inside user time, so
// it is not added again.
struct CpuTicks {
    std::uint64_t busy = 0;   // user + nice + system + irq + softirq + steal
    std::uint64_t total = 0;  // busy + idle + iowait
};
std::optional<CpuTicks> cpuTicks();

// /proc/meminfo in bytes.
struct MemoryFigures {
    qint64 total = 0;      // MemTotal
    qint64 available = 0;  // MemAvailable
};
std::optional<MemoryFigures> memory();

// Byte counters of /proc/net/dev summed over the interfaces whose
// /sys/class/net/<name>/flags lack the loopback flag (0x8); an interface
// whose flags cannot be read is left out. Sums wrap.
struct NetworkBytes {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
};
std::optional<NetworkBytes> networkBytes();

// The same three readings for a run of many samples: the files stay open
// and are read again from their start, and an interface's loopback flag is
// read once (it never changes for the interface's life).
class Session {
public:
    std::optional<CpuTicks> cpuTicks();
    std::optional<MemoryFigures> memory();
    std::optional<NetworkBytes> networkBytes();

private:
    static std::ptrdiff_t readAgain(UniqueFd& fd, const char* path, char* buffer, std::size_t size);

    // An interface seen in /proc/net/dev and whether it is counted; few
    // enough to be looked up in order, without a key made per line.
    struct Interface {
        QByteArray name;
        bool counted = false;
    };

    UniqueFd stat_;
    UniqueFd meminfo_;
    UniqueFd netdev_;
    std::vector<Interface> interfaces_;
    char buffer_[16384];
};

// Processors online now.
int processorsOnline();

// Up to `size` bytes of the file at `path` (already resolved) into `buffer`,
// or -1 when it cannot be opened or read. Opened without blocking, so a
// named pipe never stalls the reader.
std::ptrdiff_t readInto(const QString& path, char* buffer, std::size_t size);

// The first line of a small text file, without surrounding white space;
// absent when unreadable.
std::optional<QString> firstLine(const QString& path);
// firstLine as a whole decimal number.
std::optional<qint64> integer(const QString& path);

}  // namespace SystemReadings
