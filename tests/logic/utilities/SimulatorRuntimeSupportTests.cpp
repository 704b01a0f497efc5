/*
 * Checks how installed simulator runtimes are listed, named, turned into cleanable items, and how
 * the developer tools behind them are run. The first half is pure: JSON text goes in, sorted
 * runtimes come out, and those with a usable size and identifier become items. The second half
 * puts small shell scripts in the place of the system tools under the fixture's system root, then
 * looks at status, output and log. Tools that hang, flood their pipes or get cancelled are
 * included. Their time limits are short or the scripts end them early, so a test can't wait for
 * long.
 */
#include "logic/utilities/SimulatorRuntimeSupport.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <QElapsedTimer>

#include <atomic>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace Support = SimulatorRuntimeSupport;

namespace SimulatorRuntimeSupport {
// Shows just three fields, so two runtimes that differ only in the deletable flag or the last use
// print alike in a failure message.
void PrintTo(const RuntimeInfo& value, std::ostream* os)
{
    *os << '{' << value.identifier.toStdString() << ", " << value.displayName.toStdString() << ", "
        << value.sizeBytes << '}';
}
void PrintTo(const XcrunResult& value, std::ostream* os)
{
    *os << '{' << value.status << ", \"" << value.standardOutput.toStdString() << "\", \""
        << value.standardError.toStdString() << "\"}";
}
}  // namespace SimulatorRuntimeSupport

namespace {

// Short waits for stopping a child, so that the tests with a hanging tool end soon.
constexpr ChildProcess::TerminationGrace quickGrace{300ms, 2000ms};

std::optional<QList<Support::RuntimeInfo>> parse(const char* json)
{
    return Support::parseRuntimeListJSON(QString::fromUtf8(json));
}

// Expected times are built in UTC, so a zone offset in the input must already be applied for the
// comparison to hold.
QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

}  // namespace

// ---- reading the runtime list ----

TEST(SimulatorRuntimeSupport, RuntimeEntriesAreReadWithTheirDefaults)
{
    // The entries are not in size order, so the expected positions also test the sorting. A has
    // each member, B, D, E and K lack some, and C has members of the wrong type. A's time is two
    // hours ahead of UTC, so 10:20:30 becomes 08:20:30.
    const auto runtimes = parse(R"({
        "K": {"sizeBytes": 1000},
        "A": {"identifier": "com.apple.CoreSimulator.SimRuntime.iOS-17-5",
              "platformIdentifier": "com.apple.platform.iphonesimulator",
              "version": "17.5", "build": "21F79", "sizeBytes": 9000, "deletable": false,
              "lastUsedAt": "2024-05-01T10:20:30+02:00", "state": "Ready"},
        "B": {"platformIdentifier": "com.apple.platform.iphonesimulator", "build": "21F79", "sizeBytes": 8000},
        "C": {"identifier": 5, "version": 17.5, "build": ["x"], "platformIdentifier": "com.example.tvthing",
              "sizeBytes": "7000", "deletable": "no", "lastUsedAt": 1714557630},
        "D": {"platformIdentifier": "com.example.other", "version": "2.0", "sizeBytes": 6000.9},
        "E": {"platformIdentifier": "com.example.other", "sizeBytes": true}
    })");
    ASSERT_TRUE(runtimes.has_value());
    ASSERT_EQ(runtimes->size(), 6);

    // Largest first; the rest (size 0) by display name.
    EXPECT_EQ((*runtimes)[0], (Support::RuntimeInfo{QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-5"),
                                                    QStringLiteral("iOS 17.5 (21F79)"), 9000, false,
                                                    utc(2024, 5, 1, 8, 20, 30)}));
    // Without an identifier the entry's key takes its place. A build without a version still
    // appears in brackets, and a missing deletable member counts as true.
    EXPECT_EQ((*runtimes)[1],
              (Support::RuntimeInfo{QStringLiteral("B"), QStringLiteral("iOS (21F79)"), 8000, true, std::nullopt}));
    // The platform is unknown, so the name is the version alone. 6000.9 bytes are cut to 6000, not
    // rounded.
    EXPECT_EQ((*runtimes)[2],
              (Support::RuntimeInfo{QStringLiteral("D"), QStringLiteral("2.0"), 6000, true, std::nullopt}));
    // With no platform, version or build there is nothing to form a name from, so the general one
    // is used.
    EXPECT_EQ((*runtimes)[3],
              (Support::RuntimeInfo{QStringLiteral("K"), QStringLiteral("Simulator Runtime"), 1000, true, std::nullopt}));
    // Mistyped members take the defaults: the key, no version or build, size 0, deletable.
    EXPECT_EQ((*runtimes)[4],
              (Support::RuntimeInfo{QStringLiteral("E"), QStringLiteral("Simulator Runtime"), 0, true, std::nullopt}));
    // The platform is C's one usable member and still gives a name. Its size is text, which is not
    // converted, so C ties with E at 0 and follows it by name.
    EXPECT_EQ((*runtimes)[5], (Support::RuntimeInfo{QStringLiteral("C"), QStringLiteral("tvOS"), 0, true, std::nullopt}));
}

TEST(SimulatorRuntimeSupport, OnlyAnObjectOfObjectsIsARuntimeList)
{
    // Unreadable input gives no value at all, unlike the empty list at the end, so a caller can
    // tell a failed listing from one without runtimes.
    EXPECT_FALSE(parse("").has_value());
    EXPECT_FALSE(parse(" \n\t\r\n ").has_value());
    EXPECT_FALSE(parse("not json").has_value());
    EXPECT_FALSE(parse(R"([{"sizeBytes": 1}])").has_value());
    EXPECT_FALSE(parse(R"("text")").has_value());
    EXPECT_FALSE(parse(R"({"A": {"sizeBytes": 1}} trailing)").has_value());
    // One member that is not an object spoils the whole list.
    EXPECT_FALSE(parse(R"({"A": {"sizeBytes": 1}, "B": 42})").has_value());
    EXPECT_FALSE(parse(R"({"A": {"sizeBytes": 1}, "B": null})").has_value());

    // Whitespace around the object is allowed, although other text after it is not.
    const auto empty = parse("  {}\n");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST(SimulatorRuntimeSupport, SizesAreWholeSignedCounts)
{
    // 9007199254740993 is 2^53 + 1, which a double can't hold, so it would come back as ...992 if
    // read as one. 1e30 does not fit qint64 and becomes 0 rather than the largest value. A
    // negative size is kept here and dropped when items are made.
    const auto runtimes = parse(R"({
        "fraction": {"sizeBytes": 1500.99},
        "large": {"sizeBytes": 9007199254740993},
        "negative": {"sizeBytes": -20},
        "beyond": {"sizeBytes": 1e30},
        "exponent": {"sizeBytes": 2e3}
    })");
    ASSERT_TRUE(runtimes.has_value());
    // The entries have no identifier, so each is found under its key.
    QMap<QString, qint64> sizes;
    for (const auto& runtime : *runtimes)
        sizes.insert(runtime.identifier, runtime.sizeBytes);
    EXPECT_EQ(sizes.value(QStringLiteral("fraction")), 1500);
    EXPECT_EQ(sizes.value(QStringLiteral("large")), Q_INT64_C(9007199254740993));
    EXPECT_EQ(sizes.value(QStringLiteral("negative")), -20);
    EXPECT_EQ(sizes.value(QStringLiteral("beyond")), 0);
    EXPECT_EQ(sizes.value(QStringLiteral("exponent")), 2000);
}

TEST(SimulatorRuntimeSupport, EqualSizesAreOrderedByNameWithNumbersByValue)
{
    // Plain text order would put "17.10" before "17.2" and "9.3" last. The watchOS entry comes
    // first because size is compared before the name.
    const auto runtimes = parse(R"({
        "a": {"platformIdentifier": "com.apple.platform.iphonesimulator", "version": "17.10", "sizeBytes": 5},
        "b": {"platformIdentifier": "com.apple.platform.iphonesimulator", "version": "17.2", "sizeBytes": 5},
        "c": {"platformIdentifier": "com.apple.platform.iphonesimulator", "version": "9.3", "sizeBytes": 5},
        "d": {"platformIdentifier": "com.apple.platform.watchsimulator", "version": "10.0", "sizeBytes": 6}
    })");
    ASSERT_TRUE(runtimes.has_value());
    QStringList names;
    for (const auto& runtime : *runtimes)
        names.append(runtime.displayName);
    EXPECT_EQ(names, (QStringList{QStringLiteral("watchOS 10.0"), QStringLiteral("iOS 9.3"),
                                  QStringLiteral("iOS 17.2"), QStringLiteral("iOS 17.10")}));
}

TEST(SimulatorRuntimeSupport, PlatformNames)
{
    // The com.example rows show that a known fragment anywhere in the text is enough, so an
    // identifier of an unfamiliar form can still get a name. No identifier and an empty one both
    // give no name.
    const struct {
        std::optional<QString> identifier;
        std::optional<QString> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("com.apple.platform.iphonesimulator"), QStringLiteral("iOS")},
        {QStringLiteral("com.apple.platform.watchsimulator"), QStringLiteral("watchOS")},
        {QStringLiteral("com.apple.platform.appletvsimulator"), QStringLiteral("tvOS")},
        {QStringLiteral("com.apple.platform.xrsimulator"), QStringLiteral("visionOS")},
        {QStringLiteral("com.example.iphone.next"), QStringLiteral("iOS")},
        {QStringLiteral("com.example.watchtv"), QStringLiteral("watchOS")},  // "watch" is tested before "tv"
        {QStringLiteral("com.example.tvthing"), QStringLiteral("tvOS")},
        {QStringLiteral("com.example.xros"), QStringLiteral("visionOS")},
        {QStringLiteral("com.example.visionpro"), QStringLiteral("visionOS")},
        {QStringLiteral("com.apple.platform.IPhoneSimulator"), std::nullopt},  // case-sensitive
        {QStringLiteral("com.example.macos"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Support::platformName(c.identifier), c.expected) << c.identifier.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(SimulatorRuntimeSupport, InternetDateTimesAreReadStrictly)
{
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2024-05-01T10:20:30Z", utc(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01T10:20:30+02:00", utc(2024, 5, 1, 8, 20, 30)},
        {"2024-05-01T00:20:30+02:30", utc(2024, 4, 30, 21, 50, 30)},
        {"2024-12-31T23:00:00-01:00", utc(2025, 1, 1, 0, 0, 0)},
        {"2024-02-29T00:00:00Z", utc(2024, 2, 29, 0, 0, 0)},
        {"2024-05-01T10:20:30.123Z", std::nullopt},  // fractional seconds
        {"2024-05-01 10:20:30Z", std::nullopt},
        {"2024-05-01T10:20:30", std::nullopt},       // no zone
        {"2024-05-01t10:20:30z", std::nullopt},
        {"2024-05-01T10:20:30+0200", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},      // no such day
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01T10:60:00Z", std::nullopt},
        {"2024-05-01T10:20:60Z", std::nullopt},
        {"2024-05-01T10:20:30+24:00", std::nullopt},
        {" 2024-05-01T10:20:30Z", std::nullopt},
        {"2024-05-01T10:20:30Z\n", std::nullopt},
        {"\u0662024-05-01T10:20:30Z", std::nullopt},  // a digit of another script
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Support::parseInternetDateTime(QString::fromUtf8(c.text)), c.expected) << c.text;

    // An unreadable date costs only the date; the runtime stays in the list.
    const auto runtimes = parse(R"({"A": {"sizeBytes": 1, "lastUsedAt": "2024-05-01T10:20:30.5Z"}})");
    ASSERT_TRUE(runtimes.has_value());
    EXPECT_FALSE(runtimes->first().lastUsedAt.has_value());
}

TEST(SimulatorRuntimeSupport, ItemsForRuntimesWithASize)
{
    const QDateTime used = utc(2024, 5, 1, 10, 20, 30);
    // Two of the five become items: a size of 0 or less is left out, and so is an empty
    // identifier, which would leave nothing to name when deleting.
    const QList<Support::RuntimeInfo> runtimes{
        {QStringLiteral("big"), QStringLiteral("iOS 17.5 (21F79)"), 9000, false, used},
        {QStringLiteral("zero"), QStringLiteral("iOS 16.0"), 0, true, std::nullopt},
        {QStringLiteral("negative"), QStringLiteral("iOS 15.0"), -1, true, std::nullopt},
        {QString(), QStringLiteral("Simulator Runtime"), 500, true, std::nullopt},
        {QStringLiteral("small"), QStringLiteral("tvOS 17.0"), 10, true, std::nullopt},
    };
    const QList<CleanableItem> items = Support::makeCleanableItems(runtimes);
    ASSERT_EQ(items.size(), 2);

    EXPECT_EQ(items[0].name, QStringLiteral("iOS 17.5 (21F79)"));
    // A runtime is no plain file, so the path is a prefix followed by the identifier, and
    // simctlRuntimeIdentifier() takes the identifier back out.
    EXPECT_EQ(items[0].path, QStringLiteral("simctl-runtime:big"));
    EXPECT_EQ(items[0].simctlRuntimeIdentifier(), QStringLiteral("big"));
    EXPECT_EQ(items[0].size, 9000);
    EXPECT_EQ(items[0].category, CleaningCategory::xcodeJunk);
    EXPECT_FALSE(items[0].isSelected);  // never preselected, deletable or not
    EXPECT_EQ(items[0].lastModified, used);

    EXPECT_EQ(items[1].path, QStringLiteral("simctl-runtime:small"));
    EXPECT_FALSE(items[1].lastModified.has_value());
    EXPECT_NE(items[0].id, items[1].id);
}

// ---- running the developer tools ----

class SimulatorRuntimeTools : public FixtureTest {
protected:
    // Maps a system path into the fixture's root. The code under test is given the plain path and
    // has to find the script placed there.
    QString tool(const char* systemPath) const { return SystemRoot::resolve(QString::fromLatin1(systemPath)); }
    // The fake xcrun creates this file when it runs, so its absence proves that the tool was not
    // started.
    QString marker() const { return scratch() + QStringLiteral("/ran"); }
};

TEST_F(SimulatorRuntimeTools, RunStatusAnswersTheExitStatusOrMinusOne)
{
    Fixture::writeExecutable(tool("/usr/bin/xcode-select"), "echo /Applications/Xcode.app/Contents/Developer\nexit 0\n");
    Fixture::writeExecutable(tool("/usr/bin/false-ish"), "echo nope >&2\nexit 3\n");
    Fixture::writeExecutable(tool("/usr/bin/killed"), "kill -TERM $$\n");

    EXPECT_EQ(Support::runStatus(QStringLiteral("/usr/bin/xcode-select"), {QStringLiteral("-p")}), 0);
    EXPECT_EQ(Support::runStatus(QStringLiteral("/usr/bin/false-ish"), {}), 3);
    // A tool killed by a signal answers the signal's number, here 15, which looks the same as an
    // exit status of 15. -1 stands for a tool that could not be started or ran out of time.
    EXPECT_EQ(Support::runStatus(QStringLiteral("/usr/bin/killed"), {}), SIGTERM);
    EXPECT_EQ(Support::runStatus(QStringLiteral("/usr/bin/missing"), {}), -1);
    EXPECT_TRUE(Support::developerToolsAvailable());
}

TEST_F(SimulatorRuntimeTools, RunStatusDrainsAChattyTool)
{
    // Far more than a pipe holds, on both streams: a tool whose output is not
    // read would never get to its exit.
    Fixture::writeExecutable(tool("/usr/bin/chatty"),
                             "head -c 1048576 /dev/zero\nhead -c 1048576 /dev/zero >&2\nexit 7\n");
    // The limit turns a tool blocked on a full pipe into a failed test instead of an endless wait.
    EXPECT_EQ(Support::runStatus(QStringLiteral("/usr/bin/chatty"), {}, {10s}), 7);
}

TEST_F(SimulatorRuntimeTools, RunStatusStopsAHangingToolAtItsTimeOut)
{
    // exec lets sleep take the shell's place. Otherwise stopping the shell could leave sleep
    // running with the output pipes still open.
    Fixture::writeExecutable(tool("/usr/bin/xcode-select"), "exec sleep 60\n");
    const LogCapture log;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Support::runStatus(QStringLiteral("/usr/bin/xcode-select"), {QStringLiteral("-p")},
                                 {200ms, {}, quickGrace}),
              -1);
    // A wide margin for slow machines, yet well below the 60 seconds that the tool would sleep, so
    // passing means that it was stopped.
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("/usr/bin/xcode-select -p timed out after 0.2 s")});
}

TEST_F(SimulatorRuntimeTools, WithoutDeveloperToolsXcrunIsNotStarted)
{
    Fixture::writeExecutable(tool("/usr/bin/xcrun"), "touch '" + marker().toUtf8() + "'\n");
    // No xcode-select at all under the system root.
    const LogCapture log;
    // No availability check is passed, so the default one runs and asks xcode-select.
    const Support::XcrunResult result =
        Support::runXcrun({QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("list"), QStringLiteral("-j")});
    EXPECT_EQ(result, (Support::XcrunResult{
                          -1, QString(),
                          QString::fromUtf8("Xcode command-line tools not found \u2014 install Xcode or run xcode-select --install")}));
    EXPECT_FALSE(Fixture::exists(marker()));
    const QList<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].message, QStringLiteral("No active developer directory reported by xcode-select"));
    EXPECT_EQ(entries[0].level, LogLevel::warning);
    EXPECT_EQ(entries[0].source, QStringLiteral("runXcrun(_:availabilityCheck:)"));

    // A failing xcode-select is the same as a missing one.
    Fixture::writeExecutable(tool("/usr/bin/xcode-select"), "echo 'xcode-select: error: no developer tools' >&2\nexit 2\n");
    EXPECT_EQ(Support::runXcrun({QStringLiteral("simctl")}).status, -1);
    EXPECT_FALSE(Fixture::exists(marker()));
}

TEST_F(SimulatorRuntimeTools, XcrunAnswersItsOwnStatusAndTexts)
{
    // Arguments arrive as they are, one by one; stderr is written first and
    // is larger than a pipe holds, so both streams must be read as it runs.
    Fixture::writeExecutable(tool("/usr/bin/xcrun"),
                             "head -c 200000 /dev/zero | tr '\\0' e >&2\n"
                             "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
                             "exit 4\n");
    // Stands in for the xcode-select check, so these tests need no fake xcode-select.
    const auto available = [] { return true; };
    // A shell would split the last argument at its spaces and act on ";" and "$(x)". Coming back
    // inside a single pair of brackets shows that no shell handles the arguments.
    const Support::XcrunResult result = Support::runXcrun(
        {QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("delete"), QStringLiteral("id with space;$(x)")},
        available);
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.standardOutput, QStringLiteral("[simctl][runtime][delete][id with space;$(x)]"));
    EXPECT_EQ(result.standardError, QString(200000, u'e'));
}

TEST_F(SimulatorRuntimeTools, XcrunOutputThatIsNotUtf8IsEmpty)
{
    // \377 is the byte 0xFF, which can't occur in UTF-8. The whole text is dropped, including the
    // readable "ok", while the other stream is decoded on its own and the status stays 0.
    Fixture::writeExecutable(tool("/usr/bin/xcrun"), "printf 'ok\\377'\nprintf 'fine' >&2\n");
    const Support::XcrunResult result = Support::runXcrun({}, [] { return true; });
    EXPECT_EQ(result, (Support::XcrunResult{0, QString(), QStringLiteral("fine")}));
}

// The four blocks share one fixture and their order matters: the first needs xcrun to be absent,
// and each later block replaces the script.
TEST_F(SimulatorRuntimeTools, XcrunFailuresEndWithMinusOneAndAText)
{
    const auto available = [] { return true; };
    {
        const LogCapture log;
        // The result carries only the system's reason, while the log line puts the command in
        // front of it.
        const Support::XcrunResult result =
            Support::runXcrun({QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("list")}, available);
        EXPECT_EQ(result, (Support::XcrunResult{-1, QString(), QStringLiteral("No such file or directory")}));
        EXPECT_EQ(log.messages(),
                  QStringList{QStringLiteral("xcrun simctl runtime list failed to launch: No such file or directory")});
    }
    {
        Fixture::writeExecutable(tool("/usr/bin/xcrun"), "echo partial\nexec sleep 60\n");
        const LogCapture log;
        QElapsedTimer timer;
        timer.start();
        // The script prints "partial" before it hangs, but the expected output is empty: what a
        // timed-out tool has written is thrown away.
        const Support::XcrunResult result =
            Support::runXcrun({QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("list")}, available,
                              {300ms, {}, quickGrace});
        EXPECT_LT(timer.elapsed(), 30000);
        const QString text = QStringLiteral("xcrun simctl runtime list timed out after 0.3 s");
        EXPECT_EQ(result, (Support::XcrunResult{-1, QString(), text}));
        EXPECT_EQ(log.messages(), QStringList{text});
    }
    {
        // Endless output is cut off at the cap.
        Fixture::writeExecutable(tool("/usr/bin/xcrun"), "exec cat /dev/zero\n");
        // The cap is 16 * 1024 * 1024 = 16777216 bytes. The limit of 60 seconds is meant to be far
        // off, so that the cap ends the run and gives its own message.
        const Support::XcrunResult result = Support::runXcrun({QStringLiteral("simctl")}, available, {60s, {}, quickGrace});
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.standardOutput, QString());
        EXPECT_EQ(result.standardError, QStringLiteral("xcrun simctl printed more than 16777216 bytes"));
    }
    {
        // The script creates this file as its first step and the token reads as cancelled once it
        // exists. Cancelling therefore happens while the tool is running, not before it starts,
        // and without a guessed delay.
        const QString ready = scratch() + QStringLiteral("/ready");
        Fixture::writeExecutable(tool("/usr/bin/xcrun"), "touch '" + ready.toUtf8() + "'\nexec sleep 60\n");
        const Support::XcrunResult result = Support::runXcrun(
            {QStringLiteral("simctl")}, available,
            {60s, CancelToken([ready] { return Fixture::exists(ready); }), quickGrace});
        EXPECT_EQ(result.status, -1);
        // The wording is left open here; what matters is that a cancelled run also gives a text
        // and not just -1.
        EXPECT_FALSE(result.standardError.isEmpty());
    }
}
