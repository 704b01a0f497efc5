#include "platform/SystemReadings.h"

#include "platform/Paths.h"
#include "platform/SystemRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace SystemReadings {

namespace {

// Skips spaces and reads one unsigned decimal number; false when none is there.
bool nextNumber(const char*& cursor, const char* end, std::uint64_t& value)
{
    while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
        ++cursor;
    if (cursor >= end || *cursor < '0' || *cursor > '9')
        return false;
    value = 0;
    while (cursor < end && *cursor >= '0' && *cursor <= '9') {
        value = value * 10 + std::uint64_t(*cursor - '0');
        ++cursor;
    }
    return true;
}

const char* lineEnd(const char* cursor, const char* end)
{
    const void* found = std::memchr(cursor, '\n', std::size_t(end - cursor));
    return found ? static_cast<const char*>(found) : end;
}

// The value of "<name>:" in /proc/meminfo style text, in bytes (the file
// states kB).
std::optional<qint64> meminfoValue(const char* text, const char* end, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (const char* line = text; line < end;) {
        const char* next = lineEnd(line, end);
        if (std::size_t(next - line) > length && std::memcmp(line, name, length) == 0 && line[length] == ':') {
            const char* cursor = line + length + 1;
            std::uint64_t value = 0;
            if (!nextNumber(cursor, next, value))
                return std::nullopt;
            return qint64(value) * 1024;
        }
        line = next + 1;
    }
    return std::nullopt;
}

}  // namespace

std::ptrdiff_t readInto(const QString& path, char* buffer, std::size_t size)
{
    const int fd = ::open(Paths::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t count = ::read(fd, buffer + filled, size - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return -1;
        }
        if (count == 0)
            break;
        filled += std::size_t(count);
    }
    ::close(fd);
    return std::ptrdiff_t(filled);
}

std::optional<QString> firstLine(const QString& path)
{
    char buffer[512];
    const std::ptrdiff_t count = readInto(path, buffer, sizeof buffer);
    if (count < 0)
        return std::nullopt;
    const char* end = lineEnd(buffer, buffer + count);
    return QString::fromUtf8(buffer, end - buffer).trimmed();
}

std::optional<qint64> integer(const QString& path)
{
    const std::optional<QString> text = firstLine(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

namespace {

std::optional<CpuTicks> parseCpu(const char* buffer, std::ptrdiff_t count)
{
    if (count < 4 || std::memcmp(buffer, "cpu ", 4) != 0)
        return std::nullopt;
    const char* cursor = buffer + 4;
    const char* end = lineEnd(buffer, buffer + count);
    // user nice system idle iowait irq softirq steal (guest, guest_nice follow)
    std::uint64_t fields[8] = {};
    int read = 0;
    while (read < 8 && nextNumber(cursor, end, fields[read]))
        ++read;
    if (read < 4)
        return std::nullopt;
    CpuTicks ticks;
    ticks.busy = fields[0] + fields[1] + fields[2] + fields[5] + fields[6] + fields[7];
    ticks.total = ticks.busy + fields[3] + fields[4];
    return ticks;
}

std::optional<MemoryFigures> parseMemory(const char* buffer, std::ptrdiff_t count)
{
    if (count <= 0)
        return std::nullopt;
    const std::optional<qint64> total = meminfoValue(buffer, buffer + count, "MemTotal");
    const std::optional<qint64> available = meminfoValue(buffer, buffer + count, "MemAvailable");
    if (!total || !available)
        return std::nullopt;
    return MemoryFigures{*total, *available};
}

// `counted(name)` says whether an interface takes part; the name is a view
// into the buffer.
template <typename Counted>
std::optional<NetworkBytes> parseNetwork(const char* buffer, std::ptrdiff_t count, Counted counted)
{
    if (count <= 0)
        return std::nullopt;
    NetworkBytes sums;
    const char* end = buffer + count;
    // Two heading lines, then "name: rx_bytes packets errs drop fifo frame
    // compressed multicast tx_bytes ...".
    for (const char* line = buffer; line < end;) {
        const char* next = lineEnd(line, end);
        const void* colon = std::memchr(line, ':', std::size_t(next - line));
        if (colon) {
            const char* nameStart = line;
            while (nameStart < colon && *nameStart == ' ')
                ++nameStart;
            const QByteArrayView name(nameStart, static_cast<const char*>(colon) - nameStart);
            const char* cursor = static_cast<const char*>(colon) + 1;
            std::uint64_t fields[9] = {};
            int read = 0;
            while (read < 9 && nextNumber(cursor, next, fields[read]))
                ++read;
            if (read == 9 && !name.isEmpty() && !std::memchr(name.data(), '/', std::size_t(name.size())) && counted(name)) {
                sums.received += fields[0];
                sums.sent += fields[8];
            }
        }
        line = next + 1;
    }
    return sums;
}

bool lacksLoopbackFlag(QByteArrayView name)
{
    const std::optional<QString> flags = firstLine(SystemRoot::resolve(QStringLiteral("/sys/class/net/"))
                                                   + QString::fromUtf8(name) + QStringLiteral("/flags"));
    bool ok = false;
    const qulonglong value = flags ? flags->toULongLong(&ok, 16) : 0;
    return ok && (value & 0x8) == 0;
}

}  // namespace

std::optional<CpuTicks> cpuTicks()
{
    // The aggregate line comes first and is short.
    char buffer[512];
    return parseCpu(buffer, readInto(SystemRoot::resolve(QStringLiteral("/proc/stat")), buffer, sizeof buffer));
}

std::optional<MemoryFigures> memory()
{
    char buffer[1024];
    return parseMemory(buffer, readInto(SystemRoot::resolve(QStringLiteral("/proc/meminfo")), buffer, sizeof buffer));
}

std::optional<NetworkBytes> networkBytes()
{
    char buffer[16384];
    return parseNetwork(buffer, readInto(SystemRoot::resolve(QStringLiteral("/proc/net/dev")), buffer, sizeof buffer),
                        lacksLoopbackFlag);
}

std::ptrdiff_t Session::readAgain(UniqueFd& fd, const char* path, char* buffer, std::size_t size)
{
    if (fd.get() < 0) {
        fd.reset(::open(Paths::encode(SystemRoot::resolve(QString::fromLatin1(path))).constData(),
                        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (fd.get() < 0)
            return -1;
    }
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t count = ::pread(fd.get(), buffer + filled, size - filled, off_t(filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fd.reset();
            return -1;
        }
        if (count == 0)
            break;
        filled += std::size_t(count);
    }
    return std::ptrdiff_t(filled);
}

std::optional<CpuTicks> Session::cpuTicks()
{
    return parseCpu(buffer_, readAgain(stat_, "/proc/stat", buffer_, 512));
}

std::optional<MemoryFigures> Session::memory()
{
    return parseMemory(buffer_, readAgain(meminfo_, "/proc/meminfo", buffer_, 1024));
}

std::optional<NetworkBytes> Session::networkBytes()
{
    return parseNetwork(buffer_, readAgain(netdev_, "/proc/net/dev", buffer_, sizeof buffer_),
                        [this](QByteArrayView name) {
                            for (const Interface& known : interfaces_) {
                                if (known.name.size() == name.size()
                                    && std::memcmp(known.name.constData(), name.data(), std::size_t(name.size())) == 0)
                                    return known.counted;
                            }
                            const bool counted = lacksLoopbackFlag(name);
                            interfaces_.push_back(Interface{name.toByteArray(), counted});
                            return counted;
                        });
}

int processorsOnline()
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

}  // namespace SystemReadings
