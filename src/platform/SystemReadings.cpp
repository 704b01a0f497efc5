/*
 * Turns the text of kernel files into numbers in two steps: a reader fills a caller's buffer, and
 * a parser walks that buffer by pointer without copying it. The parsers are shared, so a one-off
 * reading and a Session sample apply the same rules and differ only in whether the file stays
 * open. A failed read reaches the parsers as a count of -1, which they turn into an absent result.
 * A session also reuses its buffers, so its readings must not overlap across threads.
 */
#include "platform/SystemReadings.h"

#include "platform/Paths.h"
#include "platform/SystemRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace SystemReadings {

namespace {

// Keeps "no digits here" apart from "digits that overflow": in a list the first merely ends it,
// while the second discards the whole reading.
enum class Number { none, read, tooLarge };

// Skips spaces and reads one unsigned decimal number: `none` when no digit
// follows, `tooLarge` when the digits do not fit 64 bits (no counter of the
// kernel's does; such a file is not to be believed).
Number nextNumber(const char*& cursor, const char* end, std::uint64_t& value)
{
    while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
        ++cursor;
    if (cursor >= end || *cursor < '0' || *cursor > '9')
        return Number::none;
    value = 0;
    // Once this is false the arithmetic is skipped, but the loop still consumes the remaining
    // digits. For 18446744073709551616 the last step is 18446744073709551610 + 6, one more than 64
    // bits hold, so the answer is `tooLarge`.
    bool fits = true;
    while (cursor < end && *cursor >= '0' && *cursor <= '9') {
        fits = fits && !__builtin_mul_overflow(value, 10u, &value)
               && !__builtin_add_overflow(value, std::uint64_t(*cursor - '0'), &value);
        ++cursor;
    }
    return fits ? Number::read : Number::tooLarge;
}

// Up to `count` numbers into `fields`: how many were read, or absent when
// one of them does not fit 64 bits.
std::optional<int> nextNumbers(const char*& cursor, const char* end, std::uint64_t* fields, int count)
{
    int read = 0;
    for (; read < count; ++read) {
        const Number number = nextNumber(cursor, end, fields[read]);
        if (number == Number::tooLarge)
            return std::nullopt;
        if (number == Number::none)
            break;
    }
    return read;
}

// Text without a newline ends at `end`, so a last line that was cut off by a full buffer still
// counts as a line.
const char* lineEnd(const char* cursor, const char* end)
{
    const void* found = std::memchr(cursor, '\n', std::size_t(end - cursor));
    return found ? static_cast<const char*>(found) : end;
}

// The value of "<name>:" in /proc/meminfo style text, in bytes (the file
// states kB); absent when the bytes do not fit a signed 64-bit count.
std::optional<qint64> meminfoValue(const char* text, const char* end, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (const char* line = text; line < end;) {
        const char* next = lineEnd(line, end);
        // The length test comes first so that line[length] lies inside the line. The colon makes
        // the match exact: a longer name that merely begins with `name` is passed over.
        if (std::size_t(next - line) > length && std::memcmp(line, name, length) == 0 && line[length] == ':') {
            const char* cursor = line + length + 1;
            std::uint64_t value = 0;
            // The division keeps the multiplication below from overflowing: the largest figure
            // accepted is 9007199254740991 kB. A figure of 16384 kB becomes 16777216 bytes.
            if (nextNumber(cursor, next, value) != Number::read
                || value > std::uint64_t(std::numeric_limits<qint64>::max()) / 1024)
                return std::nullopt;
            return qint64(value * 1024);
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
    // One read may return less than was asked for, so reading goes on until the buffer is full or
    // the file ends. A longer file is cut at `size` without an error.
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

// An empty file gives an empty string, not an absent one. Only the first 512 bytes are looked at,
// so a longer line comes back cut.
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
    char buffer[512];
    const std::ptrdiff_t count = readInto(path, buffer, sizeof buffer);
    if (count < 0)
        return std::nullopt;
    return integer(buffer, std::size_t(count));
}

// The whole trimmed line must be one number with an optional sign: " -12 " gives -12, while "12
// kB", "-" and an empty line give nothing. A number outside the signed 64-bit range is absent too,
// never clamped.
std::optional<qint64> integer(const char* text, std::size_t size)
{
    const char* end = lineEnd(text, text + size);
    // Plain ASCII, the kernel's form, is read here; anything else goes
    // through QString, whose idea of white space reaches beyond ASCII.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* cursor = text;
    // The search covers the whole line before any parsing, so one byte outside ASCII sends the
    // complete line through QString.
    for (const char* c = text; c < end; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80) {
            bool ok = false;
            const qint64 value = QString::fromUtf8(text, end - text).trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(value) : std::nullopt;
        }
    }
    while (cursor < end && isSpace(*cursor))
        ++cursor;
    while (end > cursor && isSpace(end[-1]))
        --end;
    const bool negative = cursor < end && *cursor == '-';
    if (cursor < end && (*cursor == '-' || *cursor == '+'))
        ++cursor;
    if (cursor == end)
        return std::nullopt;
    // Accumulated as a negative number, so that the smallest qint64 fits.
    qint64 value = 0;
    for (; cursor < end; ++cursor) {
        if (*cursor < '0' || *cursor > '9')
            return std::nullopt;
        const int digit = *cursor - '0';
        // Tests the next step before it is taken. With value at -922337203685477580, a digit 8
        // passes and gives exactly the smallest qint64, while for a digit 9 the bound is
        // -922337203685477579 and the number is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The digits 9223372036854775808 fit only with a minus sign; without one the negation
        // below would overflow.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

namespace {

std::optional<CpuTicks> parseCpu(const char* buffer, std::ptrdiff_t count)
{
    // The space after "cpu" tells the aggregate line from those of single processors, such as
    // "cpu0".
    if (count < 4 || std::memcmp(buffer, "cpu ", 4) != 0)
        return std::nullopt;
    const char* cursor = buffer + 4;
    const char* end = lineEnd(buffer, buffer + count);
    // user nice system idle iowait irq softirq steal (guest, guest_nice follow)
    std::uint64_t fields[8] = {};
    const std::optional<int> read = nextNumbers(cursor, end, fields, 8);
    // The first four columns are required, because idle is the fourth. Later ones that the line
    // lacks stay zero and add nothing.
    if (!read || *read < 4)
        return std::nullopt;
    CpuTicks ticks;
    // For "cpu 10 0 5 80 5 0 0 0" busy is 10 + 5 = 15 and total is 15 + 80 + 5 = 100. These are
    // running counters, so a load figure needs the difference between two readings.
    ticks.busy = fields[0] + fields[1] + fields[2] + fields[5] + fields[6] + fields[7];
    ticks.total = ticks.busy + fields[3] + fields[4];
    return ticks;
}

std::optional<MemoryFigures> parseMemory(const char* buffer, std::ptrdiff_t count)
{
    // Covers both a failed read (-1) and an empty file.
    if (count <= 0)
        return std::nullopt;
    const std::optional<qint64> total = meminfoValue(buffer, buffer + count, "MemTotal");
    const std::optional<qint64> available = meminfoValue(buffer, buffer + count, "MemAvailable");
    // Both figures or none: one without the other would give no usable share of memory.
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
        // The heading lines hold "|" separators and no colon, so they drop out here without being
        // counted off.
        const void* colon = std::memchr(line, ':', std::size_t(next - line));
        if (colon) {
            const char* nameStart = line;
            while (nameStart < colon && *nameStart == ' ')
                ++nameStart;
            const QByteArrayView name(nameStart, static_cast<const char*>(colon) - nameStart);
            const char* cursor = static_cast<const char*>(colon) + 1;
            std::uint64_t fields[9] = {};
            const std::optional<int> read = nextNumbers(cursor, next, fields, 9);
            // One counter that does not fit spoils the whole reading, even on an interface that
            // would not have been counted.
            if (!read)
                return std::nullopt;
            // Received bytes are the first number and sent bytes the ninth, so a line with fewer
            // than nine is skipped. A name with "/" is refused because `lacksLoopbackFlag` builds
            // a path from it. `counted` stands last, so that its file access happens only for
            // lines that passed the other tests.
            if (*read == 9 && !name.isEmpty() && !std::memchr(name.data(), '/', std::size_t(name.size())) && counted(name)) {
                sums.received += fields[0];
                sums.sent += fields[8];
            }
        }
        line = next + 1;
    }
    return sums;
}

// The flags file holds a hexadecimal number: "0x1003" has bit 0x8 clear and answers true, "0x9"
// has it set and answers false. Missing or malformed text leaves `ok` false, so the interface is
// not counted.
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
    // The rest of the file is cut off by the buffer, which does no harm since only the first line
    // is parsed.
    return parseCpu(buffer, readInto(SystemRoot::resolve(QStringLiteral("/proc/stat")), buffer, sizeof buffer));
}

std::optional<MemoryFigures> memory()
{
    char buffer[1024];
    return parseMemory(buffer, readInto(SystemRoot::resolve(QStringLiteral("/proc/meminfo")), buffer, sizeof buffer));
}

std::optional<NetworkBytes> networkBytes()
{
    RereadableFile file(SystemRoot::resolve(QStringLiteral("/proc/net/dev")));
    std::vector<char> buffer;
    const std::ptrdiff_t count = file.readWhole(buffer);
    return parseNetwork(buffer.data(), count, lacksLoopbackFlag);
}

RereadableFile::RereadableFile(const QString& path) : path_(Paths::encode(path)) {}

std::ptrdiff_t RereadableFile::read(char* buffer, std::size_t size)
{
    const bool wasOpen = fd_.isOpen();
    const std::ptrdiff_t count = readOpen(buffer, size, nullptr);
    // A retry makes sense only for a descriptor kept from an earlier reading, which may have gone
    // stale. If this call opened the file itself, a second try would repeat the same failure.
    if (count >= 0 || !wasOpen)
        return count;
    return readOpen(buffer, size, nullptr);
}

std::ptrdiff_t RereadableFile::readWhole(std::vector<char>& buffer)
{
    if (buffer.empty())
        buffer.resize(4096);
    const bool wasOpen = fd_.isOpen();
    const std::ptrdiff_t count = readOpen(buffer.data(), buffer.size(), &buffer);
    if (count >= 0 || !wasOpen)
        return count;
    // Data and size are asked for again because the failed attempt may have grown the vector and
    // moved its storage.
    return readOpen(buffer.data(), buffer.size(), &buffer);
}

// On a read error the descriptor is closed before returning, which is what lets a second call open
// the path afresh. The starting size must not be zero when `growable` is given, since doubling
// would get nowhere; `readWhole` sees to that.
std::ptrdiff_t RereadableFile::readOpen(char* buffer, std::size_t size, std::vector<char>* growable)
{
    if (!fd_.isOpen()) {
        if (path_.isEmpty())
            return -1;
        fd_.reset(::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!fd_.isOpen())
            return -1;
    }
    std::size_t filled = 0;
    for (;;) {
        // Only a read of zero bytes proves the end of the file. A file of exactly 4096 bytes in a
        // 4096-byte buffer therefore doubles it to 8192 and reads once more.
        if (filled == size) {
            if (!growable)
                break;
            // Full: the rest follows at the same offset, in one pass over
            // the file, so that the kernel's text stays one snapshot.
            growable->resize(size * 2);
            buffer = growable->data();
            size = growable->size();
        }
        // The explicit offset leaves the descriptor's own position alone, so the next reading
        // starts at 0 without a seek.
        const ssize_t count = ::pread(fd_.get(), buffer + filled, size - filled, off_t(filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fd_.reset();
            return -1;
        }
        if (count == 0)
            break;
        filled += std::size_t(count);
    }
    return std::ptrdiff_t(filled);
}

std::optional<qint64> RereadableFile::integer()
{
    char buffer[512];
    const std::ptrdiff_t count = read(buffer, sizeof buffer);
    if (count < 0)
        return std::nullopt;
    // Qualified because the member of the same name hides the namespace's function.
    return SystemReadings::integer(buffer, std::size_t(count));
}

// The paths are fixed here, but no file is opened until its first reading, so constructing a
// session cannot fail for a missing file.
Session::Session()
    : stat_(SystemRoot::resolve(QStringLiteral("/proc/stat"))),
      meminfo_(SystemRoot::resolve(QStringLiteral("/proc/meminfo"))),
      netdev_(SystemRoot::resolve(QStringLiteral("/proc/net/dev"))),
      networkBuffer_(16384)
{
}

std::optional<CpuTicks> Session::cpuTicks()
{
    // `buffer_` is shared with memory(). That works because the parsed figures are returned by
    // value and nothing points into the buffer afterwards.
    return parseCpu(buffer_, stat_.read(buffer_, 512));
}

std::optional<MemoryFigures> Session::memory()
{
    return parseMemory(buffer_, meminfo_.read(buffer_, 1024));
}

std::optional<NetworkBytes> Session::networkBytes()
{
    // Must come before data() is taken below, as reading may reallocate the buffer.
    const std::ptrdiff_t count = netdev_.readWhole(networkBuffer_);
    return parseNetwork(networkBuffer_.data(), count,
                        [this](QByteArrayView name) {
                            for (const Interface& known : interfaces_) {
                                if (known.name.size() == name.size()
                                    && std::memcmp(known.name.constData(), name.data(), std::size_t(name.size())) == 0)
                                    return known.counted;
                            }
                            const bool counted = lacksLoopbackFlag(name);
                            // The name is copied because the view points into the network buffer,
                            // which the next reading overwrites.
                            interfaces_.push_back(Interface{name.toByteArray(), counted});
                            return counted;
                        });
}

int processorsOnline()
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 when it cannot tell; one processor is then assumed, so callers can divide
    // by the result.
    return count > 0 ? int(count) : 1;
}

}  // namespace SystemReadings
