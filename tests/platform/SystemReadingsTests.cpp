#include "platform/SystemReadings.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// What the first line of a file read as a QString gives: the reading that
// published figures came from before the bytes were parsed directly.
std::optional<qint64> throughQString(const QByteArray& text)
{
    const qsizetype end = text.indexOf('\n');
    bool ok = false;
    const qint64 value = QString::fromUtf8(end < 0 ? text : text.left(end)).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

TEST(SystemReadingsTest, ReadsAnIntegerLineAsQStringDoes)
{
    struct Case {
        const char* what;
        QByteArray text;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"a sensor value", "45000\n", 45000},
        {"spaces and a carriage return around it", " \t-5000 \r\n", -5000},
        {"a plus sign", "+7", 7},
        {"leading zeros", "00012\n", 12},
        {"only the first line", "12\n34\n", 12},
        {"an empty first line", "\n5\n", std::nullopt},
        {"nothing", "", std::nullopt},
        {"white space only", " \t ", std::nullopt},
        {"a sign alone", "-", std::nullopt},
        {"two signs", "+-5", std::nullopt},
        {"a space inside", "1 2", std::nullopt},
        {"trailing letters", "12abc", std::nullopt},
        {"hexadecimal", "0x10", std::nullopt},
        {"a fraction", "1.0", std::nullopt},
        {"an exponent", "1e3", std::nullopt},
        {"grouped digits", "1,000", std::nullopt},
        {"the largest qint64", "9223372036854775807", std::numeric_limits<qint64>::max()},
        {"one past it", "9223372036854775808", std::nullopt},
        {"the smallest qint64", "-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"one below it", "-9223372036854775809", std::nullopt},
        {"far too many digits", "123456789012345678901234567890", std::nullopt},
        {"no-break spaces around it", "\xC2\xA0" "12\xC2\xA0\n", 12},
        {"full-width digits", "\xEF\xBC\x91\xEF\xBC\x92", std::nullopt},
        {"bytes that are not UTF-8", "12\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SystemReadings::integer(c.text.constData(), std::size_t(c.text.size())), c.expected);
        EXPECT_EQ(SystemReadings::integer(c.text.constData(), std::size_t(c.text.size())), throughQString(c.text));
    }
}

class RereadableFileTest : public FixtureTest {};

// One descriptor serves every reading: a file rewritten in place reads
// anew, and a path that could not be read is tried again at the next one.
TEST_F(RereadableFileTest, ReadsFromTheStartAndOpensWhatWasMissing)
{
    const QString path = scratch() + QStringLiteral("/temp1_input");
    SystemReadings::RereadableFile file(path);
    EXPECT_TRUE(file.hasPath());
    EXPECT_FALSE(SystemReadings::RereadableFile().hasPath());
    EXPECT_FALSE(SystemReadings::RereadableFile().integer());

    EXPECT_FALSE(file.integer());  // not there yet
    Fixture::writeFile(path, "45000\n");
    EXPECT_EQ(file.integer(), 45000);
    Fixture::writeFile(path, "51250\n");
    EXPECT_EQ(file.integer(), 51250);

    // Longer than the buffer: the first bytes, from the start every time.
    Fixture::writeFile(path, "0123456789");
    char buffer[4];
    ASSERT_EQ(file.read(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    ASSERT_EQ(file.read(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
}

// A path that opens but cannot be read (here a folder) fails the reading;
// once a file takes its place, the next reading opens that.
TEST_F(RereadableFileTest, ReopensAfterAFailedReading)
{
    const QString path = scratch() + QStringLiteral("/fan1_input");
    ASSERT_TRUE(QDir().mkpath(path));
    SystemReadings::RereadableFile file(path);
    char buffer[16];
    EXPECT_EQ(file.read(buffer, sizeof buffer), -1);
    EXPECT_EQ(file.read(buffer, sizeof buffer), -1);

    ASSERT_TRUE(QDir().rmdir(path));
    Fixture::writeFile(path, "1200\n");
    EXPECT_EQ(file.integer(), 1200);
}

namespace {

// /proc/net/dev as the kernel writes it (its column widths), one line per
// interface: `received` and `sent` bytes each.
QByteArray networkDevices(int count, quint64 received, quint64 sent)
{
    QByteArray text = "Inter-|   Receive                                                |  Transmit\n"
                      " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo "
                      "colls carrier compressed\n";
    for (int i = 0; i < count; ++i) {
        text += QString::asprintf("%6s: %7llu %7d %4d %4d %4d %5d %10d %9d %8llu %7d %4d %4d %4d %5d %7d %10d\n",
                                  qPrintable(QStringLiteral("veth%1").arg(i)), received, 1, 0, 0, 0, 0, 0, 0, sent, 1,
                                  0, 0, 0, 0, 0, 0)
                    .toUtf8();
    }
    return text;
}

}  // namespace

class NetworkReadingTest : public FixtureTest {
protected:
    void interfaces(int count)
    {
        for (int i = 0; i < count; ++i)
            Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/sys/class/net/veth%1/flags").arg(i)), "0x1003\n");
    }
    void counters(const QByteArray& text) { Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/proc/net/dev")), text); }
};

// Every interface counts, however long the list: a file far beyond the
// first buffer is read to its end, by a session (again and again, also
// after it grew once more) and by the reading on its own.
TEST_F(NetworkReadingTest, EveryInterfaceOfALongListCounts)
{
    interfaces(300);
    struct Step {
        int count;
        quint64 received;
        quint64 sent;
    };
    const Step steps[] = {{200, 1000, 300}, {200, 2000, 400}, {300, 3000, 500}, {3, 10, 20}};
    SystemReadings::Session session;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.count);
        const QByteArray text = networkDevices(step.count, step.received, step.sent);
        if (step.count >= 200) {
            ASSERT_GT(text.size(), 16 * 1024);
        }
        counters(text);
        const SystemReadings::NetworkBytes expected{quint64(step.count) * step.received, quint64(step.count) * step.sent};
        const std::optional<SystemReadings::NetworkBytes> sampled = session.networkBytes();
        ASSERT_TRUE(sampled.has_value());
        EXPECT_EQ(sampled->received, expected.received);
        EXPECT_EQ(sampled->sent, expected.sent);
        const std::optional<SystemReadings::NetworkBytes> once = SystemReadings::networkBytes();
        ASSERT_TRUE(once.has_value());
        EXPECT_EQ(once->received, expected.received);
        EXPECT_EQ(once->sent, expected.sent);
    }
}

// Read whole: the buffer doubles while the file fills it and is kept.
TEST_F(RereadableFileTest, ReadsAWholeFileIntoABufferThatGrows)
{
    const QString path = scratch() + QStringLiteral("/long");
    SystemReadings::RereadableFile file(path);
    std::vector<char> buffer(4);
    EXPECT_EQ(file.readWhole(buffer), -1);  // not there yet

    struct Case {
        const char* what;
        QByteArray content;
        std::size_t bufferAfter;
    };
    const Case cases[] = {
        {"shorter than the buffer", "abc", 4},
        {"exactly the buffer: one doubling finds the end", "abcd", 8},
        {"several doublings", QByteArray(50, 'x') + "end", 64},
        {"shorter again: the buffer stays", "z", 64},
        {"empty", "", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture::writeFile(path, c.content);
        const std::ptrdiff_t count = file.readWhole(buffer);
        ASSERT_EQ(count, c.content.size());
        EXPECT_EQ(QByteArray(buffer.data(), c.content.size()), c.content);
        EXPECT_EQ(buffer.size(), c.bufferAfter);
    }
}

class KernelFiguresTest : public FixtureTest {
protected:
    static void write(const char* path, const QByteArray& text)
    {
        Fixture::writeFile(SystemRoot::resolve(QString::fromLatin1(path)), text);
    }
};

// A figure the kernel never writes (a count beyond 64 bits, kilobytes whose
// bytes pass the signed range) makes the reading absent, by a session and by
// the reading on its own; the largest that fit are read.
TEST_F(KernelFiguresTest, FiguresBeyondTheirRangeAreRefused)
{
    const QByteArray cpuRest = " 0 0 0 0 0 0 0 0\n";
    const QByteArray beyond64Bits = "18446744073709551616";
    struct Case {
        const char* what;
        QByteArray meminfo;
        std::optional<qint64> total;  // absent: no memory reading
        QByteArray stat;
        bool cpu;
        QByteArray netCounter;
        bool network;
    };
    const Case cases[] = {
        {"ordinary figures", "MemTotal:       16318412 kB\nMemAvailable:    9125012 kB\n", 16318412LL * 1024,
         "cpu  10 20 30 40 50 60 70 80 0 0\n", true, "1000", true},
        {"the largest that fit", "MemTotal: 9007199254740991 kB\nMemAvailable: 1 kB\n", 9223372036854774784,
         "cpu  18446744073709551615" + cpuRest, true, "18446744073709551615", true},
        {"bytes past the signed range", "MemTotal: 9007199254740993 kB\nMemAvailable: 1 kB\n", std::nullopt,
         "cpu  1" + cpuRest, true, "1", true},
        {"counts beyond 64 bits", "MemTotal: 1 kB\nMemAvailable: " + beyond64Bits + " kB\n", std::nullopt,
         "cpu  1 2 3 " + beyond64Bits + " 5\n", false, beyond64Bits, false},
    };
    Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/sys/class/net/eth0/flags")), "0x1003\n");
    SystemReadings::Session session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("/proc/meminfo", c.meminfo);
        write("/proc/stat", c.stat);
        write("/proc/net/dev", "Inter-| Receive | Transmit\n face |bytes packets|bytes packets\n  eth0: " + c.netCounter
                                   + " 1 0 0 0 0 0 0 " + c.netCounter + " 1 0 0 0 0 0 0\n");
        for (const auto& memory : {SystemReadings::memory(), session.memory()}) {
            EXPECT_EQ(memory.has_value(), c.total.has_value());
            if (memory && c.total) {
                EXPECT_EQ(memory->total, *c.total);
            }
        }
        EXPECT_EQ(SystemReadings::cpuTicks().has_value(), c.cpu);
        EXPECT_EQ(session.cpuTicks().has_value(), c.cpu);
        EXPECT_EQ(SystemReadings::networkBytes().has_value(), c.network);
        EXPECT_EQ(session.networkBytes().has_value(), c.network);
    }
}
