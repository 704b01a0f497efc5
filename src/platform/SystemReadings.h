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
// buffer of its own (a session keeps it from one reading to the next) and
// answers nothing when the file cannot be read or does not hold what it
// should.
namespace SystemReadings {

// The "cpu" line of /proc/stat. Guest time is already inside user time, so
// it is not added again.
struct CpuTicks {
    std::uint64_t busy = 0;   // user + nice + system + irq + softirq + steal
    std::uint64_t total = 0;  // busy + idle + iowait
};
std::optional<CpuTicks> cpuTicks();

// /proc/meminfo in bytes; absent when a figure does not fit a signed
// 64-bit byte count.
struct MemoryFigures {
    qint64 total = 0;      // MemTotal
    qint64 available = 0;  // MemAvailable
};
std::optional<MemoryFigures> memory();

// Byte counters of /proc/net/dev, read whole however many interfaces it
// lists, summed over the interfaces whose /sys/class/net/<name>/flags lack
// the loopback flag (0x8); an interface whose flags cannot be read is left
// out. Sums wrap; a counter that does not fit 64 bits makes the reading
// absent.
struct NetworkBytes {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
};
std::optional<NetworkBytes> networkBytes();

// A file read many times: opened on the first reading and kept open, each
// reading taken from its start with pread (the kernel makes a /proc or /sys
// file anew for a read at offset 0). A reading that fails closes it and
// opens the path once more before it gives up, so an attribute whose device
// went away and came back is found again; a file replaced by another on
// disk is not seen while the old one still reads.
class RereadableFile {
public:
    RereadableFile() = default;
    // `path` is already resolved under SystemRoot.
    explicit RereadableFile(const QString& path);

    bool hasPath() const { return !path_.isEmpty(); }
    // Up to `size` bytes from the start into `buffer`, or -1.
    std::ptrdiff_t read(char* buffer, std::size_t size);
    // The whole file from its start into `buffer`, which doubles (and keeps
    // its new size for the next reading) while the file fills it; the number
    // of bytes, or -1. An empty buffer starts at 4 KiB.
    std::ptrdiff_t readWhole(std::vector<char>& buffer);
    // The first line as a whole decimal number, as integer(path) reads it.
    std::optional<qint64> integer();

private:
    // Reads from the start; with `growable` (whose data `buffer` is) the
    // buffer doubles whenever it is full and the reading goes on.
    std::ptrdiff_t readOpen(char* buffer, std::size_t size, std::vector<char>* growable);

    QByteArray path_;  // encoded
    UniqueFd fd_;
};

// The same three readings for a run of many samples: the files stay open
// and are read again from their start, and an interface's loopback flag is
// read once (it never changes for the interface's life).
class Session {
public:
    Session();

    std::optional<CpuTicks> cpuTicks();
    std::optional<MemoryFigures> memory();
    std::optional<NetworkBytes> networkBytes();

private:
    // An interface seen in /proc/net/dev and whether it is counted; few
    // enough to be looked up in order, without a key made per line.
    struct Interface {
        QByteArray name;
        bool counted = false;
    };

    RereadableFile stat_;
    RereadableFile meminfo_;
    RereadableFile netdev_;
    std::vector<Interface> interfaces_;
    char buffer_[1024];                 // /proc/stat's first line, /proc/meminfo
    std::vector<char> networkBuffer_;  // grows with the interface list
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
// The same for the first line of text already read.
std::optional<qint64> integer(const char* text, std::size_t size);

}  // namespace SystemReadings
