/*
 * Turns one walk over the numeric entries of the proc folder into a list of resource consumers.
 * sample() lists the folder, hands the positive pids to read(), counts refusals and failures, and
 * passes the readings to ProcessResourceMath. read() joins the stat line, split by parseStat(),
 * with the exe link into one reading. What lasts between passes is previous_: the comparison needs
 * the readings of the pass before, so sample() replaces them at the end, and clears them when it
 * finds no pids.
 */
#include "services/ProcessResourceMonitor/ProcessResourceSampler.h"

#include "logic/utilities/ProcessResourceMath.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"
#include "platform/SystemRoot.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include <unistd.h>

namespace {

// The kernel marks its own threads with PF_KTHREAD in the flags field.
constexpr quint64 kernelThreadFlag = 0x00200000;
// A line cut off before field 24 makes parseStat() fail, and the process then counts as failed.
constexpr qsizetype statCap = 4096;

// Keeps a denied access apart from other errors, such as a process that ended after the listing;
// sample() counts the two separately.
bool isRefusal(int err)
{
    return err == EACCES || err == EPERM;
}

quint64 monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 1'000'000'000ULL + quint64(now.tv_nsec);
}

// Accepts a field only as a whole: "12a" fails because parsing stops before the "a", and "-1"
// fails because the target is unsigned.
bool parseNumber(std::string_view field, quint64& value)
{
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
}

// The fields of a stat line after the name: "S 1 1 …", space-separated.
struct StatFields {
    QByteArray name;
    quint64 flags = 0;
    quint64 utime = 0;
    quint64 stime = 0;
    quint64 starttime = 0;
    quint64 rss = 0;
};

// On false, fields may already be partly filled, so the caller must drop it.
bool parseStat(const QByteArray& line, StatFields& fields)
{
    // A name may itself hold spaces and parentheses. In "7 (a) b) S 1" the outermost pair gives
    // the name "a) b" and leaves " S 1"; splitting the whole line at spaces would shift the field
    // numbers.
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    fields.name = line.mid(open + 1, close - open - 1);
    // Field 3 (the state) follows ") "; numbered as proc(5) numbers them.
    std::string_view rest(line.constData() + close + 1, size_t(line.size() - close - 1));
    // The pid and the name are fields 1 and 2, so the first token found below becomes number 3.
    int number = 2;
    size_t at = 0;
    while (at < rest.size() && number < 24) {
        while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\n'))
            ++at;
        if (at >= rest.size())
            break;
        size_t end = at;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\n')
            ++end;
        ++number;
        const std::string_view field = rest.substr(at, end - at);
        // Stays null for fields that are not needed, so a negative number in one of them does not
        // fail the line.
        quint64* target = nullptr;
        switch (number) {
        case 9: target = &fields.flags; break;
        case 14: target = &fields.utime; break;
        case 15: target = &fields.stime; break;
        case 22: target = &fields.starttime; break;
        case 24: target = &fields.rss; break;
        default: break;
        }
        if (target && !parseNumber(field, *target))
            return false;
        at = end;
    }
    return number >= 24;
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

}  // namespace

ProcessResourceSampler::ProcessResourceSampler() : ProcessResourceSampler(Options{}) {}

// The parameter is moved into options_ first, so the later members must read options_, and they
// rely on the declaration order in the class. A rate of 100 ticks per second gives 1e7 nanoseconds
// per tick. A FileOperations passed in must outlive the sampler, which keeps a reference.
ProcessResourceSampler::ProcessResourceSampler(Options options)
    : options_(std::move(options)), files_(options_.files ? *options_.files : FileOperations::standard()),
      procFolder_(options_.procFolder.isEmpty() ? SystemRoot::resolve(QStringLiteral("/proc")) : options_.procFolder),
      ticksPerSecond_(options_.ticksPerSecond != 0 ? options_.ticksPerSecond : ::sysconf(_SC_CLK_TCK)),
      pageSize_(options_.pageSize != 0 ? options_.pageSize : quint64(::sysconf(_SC_PAGESIZE))),
      nanosecondsPerTick_(ticksPerSecond_ > 0 ? 1e9 / double(ticksPerSecond_)
                                              : std::numeric_limits<double>::quiet_NaN())
{
}

// Fills reading only after the last step that can refuse or fail, so with any outcome but read it
// is untouched.
ProcessResourceSampler::ReadOutcome ProcessResourceSampler::read(qint32 pid, ProcessResourceReading& reading)
{
    const QString folder = procFolder_ + u'/' + QString::number(pid);
    QByteArray line;
    if (const std::optional<FileError> failure = files_.readFirstBytes(folder + QStringLiteral("/stat"), statCap, line))
        return isRefusal(failure->posixErrno) ? ReadOutcome::refused : ReadOutcome::failed;
    StatFields fields;
    if (!parseStat(line, fields))
        return ReadOutcome::failed;
    if (fields.flags & kernelThreadFlag)
        return ReadOutcome::skipped;

    QString executable;
    QByteArray link;
    // Only a refusal ends the read here. After another error the path stays empty and the name
    // comes from the stat line.
    if (const std::optional<FileError> failure = files_.destinationOfSymbolicLink(folder + QStringLiteral("/exe"), link)) {
        if (isRefusal(failure->posixErrno))
            return ReadOutcome::refused;
    } else {
        static const QByteArray deleted(" (deleted)");
        if (link.endsWith(deleted))
            link.chop(deleted.size());
        executable = QString::fromUtf8(link);
    }

    reading.pid = pid;
    if (ticksPerSecond_ > 0) {
        // At 100 ticks per second, a start time of 12345 gives 123 seconds and 45 * 1000000 / 100
        // = 450000 microseconds. Multiplying just the remainder keeps the product small.
        const quint64 ticks = quint64(ticksPerSecond_);
        reading.startSeconds = fields.starttime / ticks;
        reading.startMicroseconds = (fields.starttime % ticks) * 1'000'000ULL / ticks;
    } else {
        reading.startSeconds = fields.starttime;
        reading.startMicroseconds = 0;
    }
    reading.executablePath = executable;
    const QString registered = QString::fromUtf8(fields.name);
    if (!executable.isEmpty())
        reading.name = lastComponent(executable);
    else if (!registered.isEmpty())
        reading.name = registered;
    else
        reading.name = QStringLiteral("PID ") + QString::number(pid);
    reading.cpuTicks = fields.utime + fields.stime;  // wraps, as the counters do
    // Caps the product instead of letting it wrap: 3 pages of 4096 bytes give 12288, a count too
    // large gives the maximum. The lower bound of 1 prevents a division by zero.
    reading.residentBytes = fields.rss > std::numeric_limits<quint64>::max() / std::max<quint64>(pageSize_, 1)
                                ? std::numeric_limits<quint64>::max()
                                : fields.rss * pageSize_;
    // Taken per process, right after its counters, because reading a long list takes time.
    reading.sampledAt = options_.monotonicNanoseconds ? options_.monotonicNanoseconds() : monotonicNow();
    return ReadOutcome::read;
}

ProcessResourceSample ProcessResourceSampler::sample(const CancelToken& cancel)
{
    QStringList names;
    if (files_.contentsOfDirectory(procFolder_, names)) {
        // Forgetting the old readings makes the next successful pass warm up again instead of
        // comparing across the gap.
        previous_.clear();
        return {{}, 0, 0, true, true};
    }
    QList<qint32> pids;
    pids.reserve(names.size());
    for (const QString& name : names) {
        bool numeric = false;
        const qint32 pid = name.toInt(&numeric);
        // toInt() also accepts a sign, so the first character must be a digit. An empty name is
        // not numeric and never reaches at(0).
        if (numeric && name.at(0).isDigit())
            pids.append(pid);
    }
    if (pids.isEmpty()) {
        previous_.clear();
        return {{}, 0, 0, true, true};
    }

    int refused = 0;
    int failed = 0;
    QList<ProcessResourceReading> readings;
    readings.reserve(pids.size());
    for (const qint32 pid : pids) {
        if (pid <= 0)
            continue;
        // What was read so far is still evaluated and remembered. If nothing was, samplingFailed
        // is set and the next pass warms up.
        if (cancel.isCancelled())
            break;
        ProcessResourceReading reading;
        switch (read(pid, reading)) {
        case ReadOutcome::read:
            readings.append(std::move(reading));
            break;
        case ReadOutcome::refused:
            ++refused;
            break;
        case ReadOutcome::failed:
            ++failed;
            break;
        case ReadOutcome::skipped:
            break;
        }
    }

    const int processors = options_.processorsOnline ? options_.processorsOnline() : int(::sysconf(_SC_NPROCESSORS_ONLN));
    ProcessResourceSample sample;
    // This and the two assignments below need the previous pass, so they must come before
    // previous_ is cleared.
    sample.consumers = ProcessResourceMath::consumers(readings, previous_, processors, nanosecondsPerTick_);
    sample.isWarmingUp = previous_.isEmpty();
    sample.changedProcessCount =
        sample.isWarmingUp ? 0 : failed + ProcessResourceMath::changedProcessCount(readings, previous_);
    sample.protectedProcessCount = refused;
    sample.samplingFailed = readings.isEmpty();
    previous_.clear();
    previous_.reserve(readings.size());
    for (ProcessResourceReading& reading : readings) {
        // The key comes from the reading's own identity(), not the bare pid; if two readings share
        // one, the later replaces the earlier.
        const QString identity = reading.identity();
        previous_.insert(identity, std::move(reading));
    }
    return sample;
}
