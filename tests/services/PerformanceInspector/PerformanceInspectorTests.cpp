/*
 * Checks how launch jobs and Time Machine snapshots are read, and how the tool behind the
 * snapshots is run and stopped. The first tests feed property lists and tool output straight to
 * the static parsers; the later ones build folders and shell scripts in a scratch area and go
 * through scanStartupItems(), runCommand(), scanSnapshots(), deleteSnapshotNow() and inspect().
 * Fakes must be in place before the call under test. Scripts leave marker or argument files
 * behind, which show whether a tool ran, with what arguments, and when a cancellation may be sent.
 */
#include "services/PerformanceInspector/PerformanceInspector.h"

#include "platform/SystemRoot.h"
#include "support/BundleFixture.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Short waits, so that the tests which must stop a running tool end soon.
constexpr ChildProcess::TerminationGrace quickGrace{200ms, 600ms};
const QString tmutilCommandDetail = QStringLiteral("tmutil listlocalsnapshots");

// The map sorts by key, so the order in which a test writes its entries has no effect, and a key
// given twice keeps its last value.
QVariantMap plistOf(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    QVariantMap map;
    for (const auto& [key, value] : entries)
        map.insert(QString::fromLatin1(key), value);
    return map;
}

PerformanceStartupItem parsed(const QVariantMap& plist, const QString& source = QStringLiteral("/x/com.example.job.plist"))
{
    // The job goes through real property-list bytes, so the parser meets the value types its
    // reader produces and not the QVariants written in the test.
    const auto outcome = PerformanceInspector::parseLaunchItem(
        BundleFixture::propertyList(plist, BundleFixture::PlistFormat::xml), source,
        PerformanceStartupDomain::userAgent);
    const auto* item = std::get_if<PerformanceStartupItem>(&outcome);
    EXPECT_NE(item, nullptr);
    // A failed parse is recorded above and the test goes on with an empty item, so the caller's
    // field checks fail too instead of reading through a null pointer.
    return item ? *item : PerformanceStartupItem{};
}

// Set once the fake has written `path`.
CancelToken cancelledOnceExists(const QString& path)
{
    // The path is captured by copy because the token is used after this function has returned.
    // Tying it to a file the tool writes means the cancellation comes while the tool is running.
    return CancelToken([path] { return Fixture::exists(path); });
}

// The process-wide local zone for one test.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : previous_(qgetenv("TZ"))
    {
        // Changing the variable is not enough: tzset() makes the C library read it again.
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalZone()
    {
        qputenv("TZ", previous_);
        ::tzset();
    }

private:
    QByteArray previous_;
};

void killRecorded(const QString& pidFile)
{
    // The script writes its number with echo, hence the trimming. Text that is no number gives 0,
    // and the check below matters because kill() with 0 would signal the test's own process group.
    const qint64 pid = Fixture::readFile(pidFile).trimmed().toLongLong();
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}

}  // namespace

// --- Reading one job description. ---

TEST(PerformanceLaunchItem, ReadsProgramArgumentsAndLabel)
{
    struct Case {
        const char* name;
        QVariantMap plist;
        QString label;
        // Empty when the job declares no program at all, which differs from an empty text.
        std::optional<QString> program;
        QStringList arguments;
    };
    // Program wins over the first argument. The first argument is dropped from the arguments only
    // when it is the program itself: "/usr/bin/other" stays beside "/usr/bin/real". In the
    // trimming case " /bin/sh ", 7, "  ", "-c" first becomes "/bin/sh", "-c", since blanks and
    // non-texts go; "/bin/sh" then equals the trimmed Program and only "-c" is left. A blank or
    // non-text label falls back to the file name without .plist.
    const Case cases[] = {
        {"program named only as the first argument",
         plistOf({{"Label", QStringLiteral("com.example.tool")},
                  {"ProgramArguments", QVariantList{QStringLiteral("/usr/bin/tool"), QStringLiteral("--daemon")}}}),
         QStringLiteral("com.example.tool"), QStringLiteral("/usr/bin/tool"), {QStringLiteral("--daemon")}},
        {"program differs from the first argument",
         plistOf({{"Label", QStringLiteral("a")},
                  {"Program", QStringLiteral("/usr/bin/real")},
                  {"ProgramArguments", QVariantList{QStringLiteral("/usr/bin/other"), QStringLiteral("-v")}}}),
         QStringLiteral("a"), QStringLiteral("/usr/bin/real"), {QStringLiteral("/usr/bin/other"), QStringLiteral("-v")}},
        {"bundle program and arguments",
         plistOf({{"Label", QStringLiteral("b")},
                  {"BundleProgram", QStringLiteral("Contents/MacOS/Helper")},
                  {"BundleProgramArguments", QVariantList{QStringLiteral("--x")}}}),
         QStringLiteral("b"), QStringLiteral("Contents/MacOS/Helper"), {QStringLiteral("--x")}},
        {"blank label and texts trimmed",
         plistOf({{"Label", QStringLiteral("   ")},
                  {"Program", QStringLiteral("  /bin/sh \n")},
                  {"ProgramArguments", QVariantList{QStringLiteral(" /bin/sh "), 7, QStringLiteral("  "), QStringLiteral("-c")}}}),
         QStringLiteral("com.example.job"), QStringLiteral("/bin/sh"), {QStringLiteral("-c")}},
        {"nothing declared", plistOf({{"Label", 12}}), QStringLiteral("com.example.job"), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PerformanceStartupItem item = parsed(c.plist);
        EXPECT_EQ(item.label, c.label);
        EXPECT_EQ(item.program, c.program);
        EXPECT_EQ(item.arguments, c.arguments);
        EXPECT_EQ(item.sourcePath, QStringLiteral("/x/com.example.job.plist"));
        EXPECT_FALSE(item.isDisabled);
    }
}

TEST(PerformanceLaunchItem, TriggersFollowTheirTable)
{
    const QString atLogin = QStringLiteral("At login");
    const QString keepAlive = QStringLiteral("Keep alive");
    const QString conditional = QStringLiteral("Conditional keep alive");
    const QString scheduled = QStringLiteral("Scheduled");
    struct Case {
        const char* name;
        QVariantMap plist;
        QStringList triggers;
    };
    // Values are judged by type: the number 1 counts as true, the text "true" does not, and the
    // text "3600" is no interval. Fractions are cut, so 2.9 gives "Every 2 seconds", and an
    // interval of 0 or less gives no trigger. An empty calendar list still counts as scheduled,
    // while an empty KeepAlive dictionary gives nothing. The last case declares its keys in
    // reverse to show that the output order is fixed by the parser.
    const Case cases[] = {
        {"keep-alive false", plistOf({{"KeepAlive", false}}), {}},
        {"keep-alive empty dictionary", plistOf({{"KeepAlive", QVariantMap{}}}), {}},
        {"keep-alive with a condition", plistOf({{"KeepAlive", plistOf({{"SuccessfulExit", false}})}}), {conditional}},
        {"interval 0", plistOf({{"StartInterval", 0}}), {}},
        {"negative interval", plistOf({{"StartInterval", -30}}), {}},
        {"interval as text", plistOf({{"StartInterval", QStringLiteral("3600")}}), {}},
        {"interval 3600", plistOf({{"StartInterval", 3600}}), {QStringLiteral("Every 3600 seconds")}},
        {"interval 2.9", plistOf({{"StartInterval", 2.9}}), {QStringLiteral("Every 2 seconds")}},
        {"calendar interval empty", plistOf({{"StartCalendarInterval", QVariantList{}}}), {scheduled}},
        {"only blank watch paths", plistOf({{"WatchPaths", QVariantList{QStringLiteral("  ")}}}), {}},
        {"run at load as 1", plistOf({{"RunAtLoad", 1}}), {atLogin}},
        {"run at load as text", plistOf({{"RunAtLoad", QStringLiteral("true")}}), {}},
        {"every trigger",
         plistOf({{"NetworkState", true},
                  {"QueueDirectories", QVariantList{QStringLiteral("/q")}},
                  {"WatchPaths", QVariantList{QStringLiteral("/w")}},
                  {"StartCalendarInterval", plistOf({{"Hour", 3}})},
                  {"StartInterval", 60},
                  {"KeepAlive", true},
                  {"RunAtLoad", true}}),
         {atLogin, keepAlive, QStringLiteral("Every 60 seconds"), scheduled, QStringLiteral("Watches paths"),
          QStringLiteral("Watches folders"), QStringLiteral("Network state")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsed(c.plist).triggers, c.triggers);
    }
    // Disabled follows the same rule as RunAtLoad: a text is not taken for a truth value, so "YES"
    // leaves the job enabled.
    EXPECT_FALSE(parsed(plistOf({{"Disabled", QStringLiteral("YES")}})).isDisabled);
    EXPECT_TRUE(parsed(plistOf({{"Disabled", true}})).isDisabled);
}

TEST(PerformanceLaunchItem, RefusesWhatIsNoDictionary)
{
    // A well-formed list of the wrong kind gets a fixed message, because the page shows this text
    // as the issue's detail.
    const auto array = PerformanceInspector::parseLaunchItem(
        BundleFixture::propertyList(QVariantList{QStringLiteral("a")}, BundleFixture::PlistFormat::xml),
        QStringLiteral("/x/a.plist"), PerformanceStartupDomain::systemDaemon);
    EXPECT_EQ(std::get<PerformanceInspector::LaunchItemFailure>(array).description,
              QStringLiteral("The launch item is not a property-list dictionary."));
    const auto garbage = PerformanceInspector::parseLaunchItem("not a list at all", QStringLiteral("/x/a.plist"),
                                                               PerformanceStartupDomain::systemDaemon);
    // For bytes that cannot be read as a property list only a non-empty text is required; its
    // wording is not pinned.
    EXPECT_FALSE(std::get<PerformanceInspector::LaunchItemFailure>(garbage).description.isEmpty());
}

// --- The three folders. ---

class PerformanceStartupScanTest : public FixtureTest {
protected:
    QString userAgents() const { return home() + QStringLiteral("/Library/LaunchAgents"); }
    // The system folders go through SystemRoot::resolve, so jobs written here lie below the root
    // that the scan also uses.
    static QString systemAgents() { return SystemRoot::resolve(QStringLiteral("/Library/LaunchAgents")); }
    static QString daemons() { return SystemRoot::resolve(QStringLiteral("/Library/LaunchDaemons")); }

    static void writeJob(const QString& path, const QString& label,
                         BundleFixture::PlistFormat format = BundleFixture::PlistFormat::xml)
    {
        Fixture::writeFile(path, BundleFixture::propertyList(plistOf({{"Label", label}}), format));
    }

    QList<PerformanceStartupItem> scan(QList<PerformanceInspectionIssue>& issues, FileOperations* files = nullptr) const
    {
        // A null `files` means that no fault is injected.
        PerformanceInspector inspector({.homeDirectory = home(), .files = files});
        return inspector.scanStartupItems(issues);
    }
};

TEST_F(PerformanceStartupScanTest, NoFoldersGiveNothing)
{
    QList<PerformanceInspectionIssue> issues;
    // A folder that does not exist is a normal state and not an issue, unlike a folder that exists
    // but cannot be listed.
    EXPECT_TRUE(scan(issues).isEmpty());
    EXPECT_TRUE(issues.isEmpty());
}

TEST_F(PerformanceStartupScanTest, ReadsOnlyVisibleRegularPropertyLists)
{
    // All the files here hold valid jobs, so each one left out is left out for its name or its
    // kind and not for its content.
    writeJob(userAgents() + QStringLiteral("/.hidden.plist"), QStringLiteral("hidden"));
    // The suffix is matched without regard to case, so this one is listed.
    writeJob(userAgents() + QStringLiteral("/Upper.PLIST"), QStringLiteral("upper"));
    writeJob(userAgents() + QStringLiteral("/old.plist.bak"), QStringLiteral("backup"));
    writeJob(userAgents() + QStringLiteral("/binary.plist"), QStringLiteral("binary"), BundleFixture::PlistFormat::binary);
    writeJob(home() + QStringLiteral("/elsewhere.plist"), QStringLiteral("linked"));
    // The target lies outside the scanned folder, so "linked" could reach the list only by
    // following the link.
    Fixture::makeLink(home() + QStringLiteral("/elsewhere.plist"), userAgents() + QStringLiteral("/link.plist"));
    // A folder with the right suffix is skipped quietly; trying to read it as a job would add an
    // issue and fail the check below.
    Fixture::makeDir(userAgents() + QStringLiteral("/folder.plist"));

    QList<PerformanceInspectionIssue> issues;
    const QList<PerformanceStartupItem> items = scan(issues);
    QStringList labels;
    for (const PerformanceStartupItem& item : items)
        labels.append(item.label);
    // "binary" comes before "upper" by label, although it was written later.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("binary"), QStringLiteral("upper")}));
    EXPECT_TRUE(issues.isEmpty());
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first().sourcePath, userAgents() + QStringLiteral("/binary.plist"));
}

TEST_F(PerformanceStartupScanTest, OrdersByDomainThenLabelInNameOrder)
{
    // The label that sorts first is given to the last domain, so sorting by label alone would put
    // this job at the top.
    writeJob(daemons() + QStringLiteral("/a.plist"), QStringLiteral("a daemon"));
    writeJob(systemAgents() + QStringLiteral("/z.plist"), QStringLiteral("agent"));
    // Digits compare as numbers and case is ignored: 2 comes before 10. A character comparison
    // without case would put "job 10" first, because '1' is less than '2'.
    writeJob(userAgents() + QStringLiteral("/ten.plist"), QStringLiteral("job 10"));
    writeJob(userAgents() + QStringLiteral("/two.plist"), QStringLiteral("Job 2"));

    QList<PerformanceInspectionIssue> issues;
    QStringList labels;
    for (const PerformanceStartupItem& item : scan(issues))
        labels.append(PerformanceStartupDomains::rawValue(item.domain) + u':' + item.label);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("userAgent:Job 2"), QStringLiteral("userAgent:job 10"),
                                   QStringLiteral("systemAgent:agent"), QStringLiteral("systemDaemon:a daemon")}));
}

TEST_F(PerformanceStartupScanTest, UnreadableItemsBecomeIssuesAndTheScanGoesOn)
{
    writeJob(userAgents() + QStringLiteral("/good.plist"), QStringLiteral("good"));
    Fixture::writeFile(userAgents() + QStringLiteral("/array.plist"),
                       BundleFixture::propertyList(QVariantList{1}, BundleFixture::PlistFormat::xml));
    // The job itself is valid; only the read error injected below makes it fail.
    writeJob(userAgents() + QStringLiteral("/locked.plist"), QStringLiteral("locked"));
    writeJob(daemons() + QStringLiteral("/d.plist"), QStringLiteral("d"));
    writeJob(systemAgents() + QStringLiteral("/s.plist"), QStringLiteral("s"));
    FaultInjectingFileOperations files;
    // The two faults differ in reach. A failed read loses one job and the rest of its folder is
    // still scanned; a failed listing loses the whole folder, so "s" never appears, but the
    // daemons are still read.
    files.failOn(FaultInjectingFileOperations::Op::read, userAgents() + QStringLiteral("/locked.plist"), EACCES);
    files.failOn(FaultInjectingFileOperations::Op::list, systemAgents(), EACCES);

    QList<PerformanceInspectionIssue> issues;
    const QList<PerformanceStartupItem> items = scan(issues, &files);
    // An ASSERT, since the checks below index into the list.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).label, QStringLiteral("good"));
    EXPECT_EQ(items.at(1).label, QStringLiteral("d"));
    QStringList titles;
    for (const PerformanceInspectionIssue& issue : issues)
        titles.append(issue.title);
    // Titles are looked up one by one, so the order of the issues is left open. A job is named by
    // its file name, a folder by its full path.
    EXPECT_TRUE(titles.contains(QStringLiteral("Could not inspect array.plist")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Could not inspect locked.plist")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Could not read ") + systemAgents()));
    for (const PerformanceInspectionIssue& issue : issues) {
        // Only the wrong-kind message has a fixed text. The details for the two injected errors
        // must merely be present.
        if (issue.title.endsWith(QLatin1String("array.plist"))) {
            EXPECT_EQ(issue.detail, QStringLiteral("The launch item is not a property-list dictionary."));
        }
        EXPECT_FALSE(issue.detail.isEmpty());
    }
}

// --- The snapshot listing and its timestamps. ---

TEST(PerformanceSnapshots, ParsesKindsDatesAndOrder)
{
    // The names carry no zone, so their times are read as local time. Berlin gives a known offset
    // and a clock change: on 2024-03-31 the hour from 02:00 to 03:00 does not exist.
    LocalZone zone("Europe/Berlin");
    // Lines end at \n, \r\n, the vertical tab and U+2028 alike, and are trimmed; the heading and
    // the blank line are dropped. The literal must be split after \x0b, because a hex escape takes
    // in every hex digit that follows and would swallow the "c" of "com".
    const QString output = QStringLiteral(
        "Snapshots for disk /:\n"
        "\n"
        "   com.apple.TimeMachine.2024-05-01-101500.local  \r\n"
        "com.apple.os.update-ABCDEF\n"
        "com.apple.TimeMachine.2024-06-01-080000.local\x0b"
        "com.apple.TimeMachine.2024-05-01-101500\n"
        "com.apple.TimeMachine.2024-02-30-101500.local\n"
        "com.apple.TimeMachine.2024-3-01-101500.local\n"
        "com.apple.TimeMachine.2024-03-31-023000.local\n"
        "com.apple.TimeMachine.local\n"
        "another\u2028"
        "com.apple.TimeMachine.2024-06-01-080000.local\n");
    const QList<PerformanceSnapshot> snapshots = PerformanceInspector::parseTimeMachineSnapshots(output);
    QStringList order;
    for (const PerformanceSnapshot& s : snapshots)
        order.append(s.identifier);
    // Dated snapshots come first, newest first, and the name printed twice is kept twice. Those
    // without a usable date follow in order of their names as plain text, which is why 2024-05-01
    // stands before 2024-3-01.
    EXPECT_EQ(order, (QStringList{
                         QStringLiteral("com.apple.TimeMachine.2024-06-01-080000.local"),
                         QStringLiteral("com.apple.TimeMachine.2024-06-01-080000.local"),
                         QStringLiteral("com.apple.TimeMachine.2024-05-01-101500.local"),
                         QStringLiteral("another"),
                         QStringLiteral("com.apple.TimeMachine.2024-02-30-101500.local"),
                         QStringLiteral("com.apple.TimeMachine.2024-03-31-023000.local"),
                         QStringLiteral("com.apple.TimeMachine.2024-05-01-101500"),
                         QStringLiteral("com.apple.TimeMachine.2024-3-01-101500.local"),
                         QStringLiteral("com.apple.TimeMachine.local"),
                         QStringLiteral("com.apple.os.update-ABCDEF"),
                     }));
    const PerformanceSnapshot& newest = snapshots.first();
    EXPECT_EQ(newest.kind, PerformanceSnapshot::Kind::timeMachine);
    ASSERT_TRUE(newest.date.has_value());
    // 08:00 in Berlin's summer time is 06:00 UTC.
    EXPECT_EQ(newest.date->toUTC(), QDateTime(QDate(2024, 6, 1), QTime(6, 0), Qt::UTC));
    // "another" has neither the Time Machine nor the system-update prefix, so it gets the
    // remaining kind.
    EXPECT_EQ(snapshots.at(3).kind, PerformanceSnapshot::Kind::local);
    EXPECT_EQ(snapshots.last().kind, PerformanceSnapshot::Kind::systemUpdate);
    // Everything after the three dated entries has no date: 30 February is no day, 02:30 on 31
    // March was skipped, "2024-3-01" lacks a digit, and one name has no ".local" ending. A
    // doubtful time is dropped and not moved to a near one.
    for (qsizetype i = 3; i < snapshots.size(); ++i)
        EXPECT_FALSE(snapshots.at(i).date.has_value()) << order.at(i).toStdString();
}

TEST(PerformanceSnapshots, RemovalNeedsAVerifiedTimestamp)
{
    LocalZone zone("Europe/Berlin");
    using Kind = PerformanceSnapshot::Kind;
    struct Case {
        const char* identifier;
        Kind kind;
        // Empty means that the snapshot must not be removed.
        std::optional<QString> timestamp;
    };
    // A timestamp is handed out only for the Time Machine kind with the full name, ending
    // included, and a local time that exists. 02:30 on 27 October comes twice in Berlin and is
    // accepted; 02:30 on 31 March never comes and is refused. The kind counts by itself, as the
    // same good name marked `local` gives nothing. The full-width digit in the last case is
    // refused, although Unicode classes it as a digit.
    const Case cases[] = {
        {"com.apple.TimeMachine.2024-05-01-101500.local", Kind::timeMachine, QStringLiteral("2024-05-01-101500")},
        {"com.apple.TimeMachine.2024-05-01-101500", Kind::timeMachine, std::nullopt},
        {"com.apple.TimeMachine.2024-02-30-101500.local", Kind::timeMachine, std::nullopt},
        {"com.apple.TimeMachine.2024-5-01-101500.local", Kind::timeMachine, std::nullopt},
        {"com.apple.TimeMachine.2024-03-31-023000.local", Kind::timeMachine, std::nullopt},  // skipped by the clock change
        {"com.apple.TimeMachine.2024-10-27-023000.local", Kind::timeMachine, QStringLiteral("2024-10-27-023000")},
        {"com.apple.TimeMachine.local", Kind::timeMachine, std::nullopt},
        {"com.apple.TimeMachine.2024-05-01-101500.local", Kind::local, std::nullopt},
        {"com.apple.os.update-2024-05-01-101500.local", Kind::systemUpdate, std::nullopt},
        {"com.apple.TimeMachine.２024-05-01-101500.local", Kind::timeMachine, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        // The date field is left empty on purpose: the answer must come from the identifier, even
        // for a snapshot whose date was never filled in.
        EXPECT_EQ(PerformanceInspector::deletionTimestamp({QString::fromUtf8(c.identifier), c.kind, std::nullopt}),
                  c.timestamp);
    }
}

// --- The runner. ---

class PerformanceRunnerTest : public FixtureTest {
protected:
    QString tool(const char* script) const
    {
        // One fixed path, so a second call in the same test replaces the script. The file name
        // also shows up in the time-out error.
        const QString path = scratch() + QStringLiteral("/tool");
        Fixture::writeExecutable(path, script);
        return path;
    }
    // The default limit is far longer than the scripts need, so only a test that passes its own
    // limit should meet a time-out.
    static PerformanceInspector::CommandOutcome run(const QString& executable, const QStringList& arguments = {},
                                                    std::chrono::nanoseconds timeout = 60s, CancelToken cancel = {})
    {
        return PerformanceInspector::runCommand(executable, arguments, timeout, cancel, quickGrace);
    }
};

TEST_F(PerformanceRunnerTest, ReturnsBothStreamsAsPrintedWithTheStatus)
{
    // The shell's printf turns \377 into the byte 0xFF, which is not valid UTF-8 and arrives as
    // U+FFFD. Nothing is trimmed at this level, and exit status 3 is a plain result and not an
    // error; callers decide what it means.
    const auto outcome = run(tool("printf '  out \\n'; printf 'err\\n\\n' >&2; printf '\\377ok'; exit 3"));
    const auto& result = std::get<PerformanceInspector::CommandResult>(outcome);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.standardOutput, QStringLiteral("  out \n") + QChar(0xFFFD) + QStringLiteral("ok"));
    EXPECT_EQ(result.standardError, QStringLiteral("err\n\n"));
}

TEST_F(PerformanceRunnerTest, DrainsMoreThanAPipeHoldsOnBothStreams)
{
    // A Linux pipe holds 65536 bytes by default, so the 70000 bytes on the error stream block the
    // writer until someone reads. A runner that waited for the exit first, or read standard output
    // to its end before the error stream, would never finish, because the shell keeps both open.
    const auto outcome = run(tool("head -c 65536 /dev/zero | tr '\\0' a; head -c 70000 /dev/zero | tr '\\0' b >&2"));
    const auto& result = std::get<PerformanceInspector::CommandResult>(outcome);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, QString(65536, u'a'));
    EXPECT_EQ(result.standardError, QString(70000, u'b'));
}

TEST_F(PerformanceRunnerTest, ATimeOutStopsEvenAToolThatIgnoresTerm)
{
    // A limit of 0 counts as 0.1 s; the tool never ends by itself.
    const auto outcome = run(tool("trap '' TERM\nwhile :; do sleep 1; done\n"), {}, 0s);
    // An ignored signal stays ignored in child processes, so the sleep does not react to TERM
    // either and only a kill ends the run. The error names the tool by its file name, not its
    // path.
    EXPECT_EQ(std::get<PerformanceInspectorError>(outcome), PerformanceInspectorError::timedOut(QStringLiteral("tool")));
}

TEST_F(PerformanceRunnerTest, ACancellationIsNoTimeOut)
{
    const QString ready = scratch() + QStringLiteral("/ready");
    // exec puts sleep in the shell's place under the same process number, so the signal reaches it
    // directly. The 60 s limit lies beyond the 30 s sleep, so a time-out cannot be the cause of
    // the end.
    const auto outcome = run(tool("touch \"$1\"\nexec sleep 30\n"), {ready}, 60s, cancelledOnceExists(ready));
    EXPECT_TRUE(std::holds_alternative<CancellationError>(outcome));
}

TEST_F(PerformanceRunnerTest, ACancelledCallerStartsNothing)
{
    const QString marker = scratch() + QStringLiteral("/started");
    // The token is already set before the call. The marker then proves that the runner asks it
    // before starting the tool, and not only while waiting.
    const auto outcome = run(tool("touch \"$1\"\n"), {marker}, 60s, CancelToken([] { return true; }));
    EXPECT_TRUE(std::holds_alternative<CancellationError>(outcome));
    EXPECT_FALSE(Fixture::exists(marker));
}

TEST_F(PerformanceRunnerTest, AMissingToolIsALaunchError)
{
    const auto outcome = run(scratch() + QStringLiteral("/missing"));
    // The failure to start comes back as its own alternative with the system's error number, so it
    // cannot be mistaken for a tool that ran and failed.
    EXPECT_EQ(std::get<ProcessLaunchError>(outcome).code, ENOENT);
}

// --- Listing and removal through the fake tmutil. ---

class PerformanceTmutilTest : public FixtureTest {
protected:
    static QString tmutil() { return SystemRoot::resolve(QStringLiteral("/usr/bin/tmutil")); }
    QString argumentsFile() const { return scratch() + QStringLiteral("/arguments"); }
    void writeTmutil(const QByteArray& body) const
    {
        // printf repeats its format for each argument, which gives one argument per line. The
        // single `>` empties the file first, so it describes the latest run only.
        Fixture::writeExecutable(tmutil(), "printf '%s\\n' \"$@\" > '" + argumentsFile().toUtf8() + "'\n" + body);
    }
    PerformanceInspector inspector(std::chrono::nanoseconds listingTimeout = 60s) const
    {
        // Only the listing limit can be chosen by a test; removal keeps a limit that no script
        // here comes near.
        return PerformanceInspector({.homeDirectory = home(),
                                     .files = nullptr,
                                     .listingTimeout = listingTimeout,
                                     .deletionTimeout = 60s,
                                     .grace = quickGrace});
    }
    QList<PerformanceInspectionIssue> listingIssues(const PerformanceInspector& inspector,
                                                    QList<PerformanceSnapshot>* snapshots = nullptr) const
    {
        QList<PerformanceInspectionIssue> issues;
        // Starts as true, so the check below needs the scan to write false.
        bool cancelled = true;
        const QList<PerformanceSnapshot> listed = inspector.scanSnapshots({}, issues, cancelled);
        EXPECT_FALSE(cancelled);
        if (snapshots)
            *snapshots = listed;
        return issues;
    }
    static PerformanceSnapshot timeMachine(const char* stamp)
    {
        return {QStringLiteral("com.apple.TimeMachine.") + QLatin1String(stamp) + QStringLiteral(".local"),
                PerformanceSnapshot::Kind::timeMachine, std::nullopt};
    }
};

TEST_F(PerformanceTmutilTest, WithoutTheToolTheListingIsOneIssueAndRemovalFails)
{
    using Issues = QList<PerformanceInspectionIssue>;
    // A missing tool gets a title of its own, "unavailable", while a tool that ran and failed
    // gives "Could not list".
    EXPECT_EQ(listingIssues(inspector()), (Issues{{QStringLiteral("Time Machine snapshots are unavailable"),
                                                   QStringLiteral("tmutil is not available on this Mac.")}}));
    const auto outcome = inspector().deleteSnapshotNow(timeMachine("2024-05-01-101500"));
    ASSERT_TRUE(outcome.has_value());
    const auto& error = std::get<PerformanceInspectorError>(*outcome);
    // No process ran, so there is no exit status to report; -1 fills its place and also appears in
    // the description.
    EXPECT_EQ(error, PerformanceInspectorError::commandFailed(QStringLiteral("tmutil deletelocalsnapshots"), -1,
                                                              QStringLiteral("tmutil is unavailable")));
    EXPECT_EQ(error.description(), QStringLiteral("tmutil deletelocalsnapshots exited with status -1: tmutil is unavailable"));
}

TEST_F(PerformanceTmutilTest, ListsWhatTheToolPrints)
{
    writeTmutil("printf 'Snapshots for disk /:\\ncom.apple.os.update-1\\n'\n");
    QList<PerformanceSnapshot> snapshots;
    EXPECT_TRUE(listingIssues(inspector(), &snapshots).isEmpty());
    ASSERT_EQ(snapshots.size(), 1);
    EXPECT_EQ(snapshots.first().identifier, QStringLiteral("com.apple.os.update-1"));
    // The listing passes two arguments, the command and the root volume "/".
    EXPECT_EQ(Fixture::readFile(argumentsFile()), QByteArray("listlocalsnapshots\n/\n"));
}

TEST_F(PerformanceTmutilTest, AFailedListingIsOneIssue)
{
    // The spaces around the message are trimmed before it joins the detail, which therefore ends
    // in "no access".
    writeTmutil("echo '  no access  ' >&2\nexit 3\n");
    using Issues = QList<PerformanceInspectionIssue>;
    EXPECT_EQ(listingIssues(inspector()),
              (Issues{{QStringLiteral("Could not list Time Machine snapshots"),
                       QStringLiteral("tmutil listlocalsnapshots exited with status 3: no access")}}));
}

TEST_F(PerformanceTmutilTest, AHelperHoldingTheOutputCannotHangTheListing)
{
    // The tool leaves at once; its helper in a session of its own keeps the
    // output pipe open for much longer than the run may take.
    const QString holder = scratch() + QStringLiteral("/holder");
    // setsid moves the helper out of the tool's process group, so signals sent to that group miss
    // it. The path after the script becomes `$0` of the inner shell, which writes its process
    // number there; exec keeps that number, so the file names the sleep that has to be killed
    // later.
    writeTmutil("setsid sh -c 'echo $$ > \"$0\"; exec sleep 60' '" + holder.toUtf8() + "' &\nexit 0\n");
    QElapsedTimer clock;
    clock.start();
    using Issues = QList<PerformanceInspectionIssue>;
    const Issues issues = listingIssues(inspector(100ms));
    // Taken before the clean-up, so it covers the listing alone.
    const qint64 elapsed = clock.elapsed();
    // The listing leaves the helper alone, and without this it would live on for the rest of its
    // 60 s.
    killRecorded(holder);
    // The tool itself exited with 0, but its output never came to an end, so the listing counts as
    // timed out and not as empty.
    EXPECT_EQ(issues, (Issues{{QStringLiteral("Could not list Time Machine snapshots"),
                               QStringLiteral("tmutil did not finish within the allowed time.")}}));
    // The bound is wide enough for a slow machine and still well below the helper's 60 s, so
    // waiting for the helper would fail here.
    EXPECT_LT(elapsed, 30'000);
}

TEST_F(PerformanceTmutilTest, RemovesByTimestampAndReportsFailures)
{
    // One script serves both outcomes: it fails once a file named like the tool plus ".fail"
    // exists. Its message is nothing but white space, so after trimming the description stops at
    // "status 5", with no colon or empty text behind it.
    writeTmutil("[ -e \"$0.fail\" ] && { printf ' \\n\\t' >&2; exit 5; }\nexit 0\n");
    // An empty optional means success; a value holds the error.
    EXPECT_EQ(inspector().deleteSnapshotNow(timeMachine("2024-05-01-101500")), std::nullopt);
    // The tool is given the bare timestamp and not the whole snapshot name.
    EXPECT_EQ(Fixture::readFile(argumentsFile()), QByteArray("deletelocalsnapshots\n2024-05-01-101500\n"));

    Fixture::writeFile(tmutil() + QStringLiteral(".fail"), QByteArray());
    const auto failed = inspector().deleteSnapshotNow(timeMachine("2024-05-01-101500"));
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(std::get<PerformanceInspectorError>(*failed).description(),
              QStringLiteral("tmutil deletelocalsnapshots exited with status 5"));

    // The earlier runs left this file behind. With it gone, the last check proves that the refusal
    // came before any tool was started.
    QFile::remove(argumentsFile());
    const auto refused = inspector().deleteSnapshotNow(
        {QStringLiteral("com.apple.os.update-1"), PerformanceSnapshot::Kind::systemUpdate, std::nullopt});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(std::get<PerformanceInspectorError>(*refused).description(),
              QStringLiteral("This snapshot does not have a verified Time Machine timestamp."));
    EXPECT_FALSE(Fixture::exists(argumentsFile()));
}

TEST_F(PerformanceTmutilTest, InspectJoinsBothScans)
{
    // One broken job and no tmutil give one issue from each scan, so the test can tell that both
    // were joined.
    Fixture::writeFile(home() + QStringLiteral("/Library/LaunchAgents/bad.plist"), QByteArray("x"));
    Fixture::writeFile(home() + QStringLiteral("/Library/LaunchAgents/good.plist"),
                       BundleFixture::propertyList(plistOf({{"Label", QStringLiteral("good")}}),
                                                   BundleFixture::PlistFormat::xml));
    // The inspector is a temporary that is gone after this statement, so the running inspection
    // must not depend on it.
    QFuture<PerformanceInspection> future = inspector().inspect();
    future.waitForFinished();
    // A cancelled future holds no result to take, so the test must end here if it was cancelled.
    ASSERT_FALSE(future.isCanceled());
    const PerformanceInspection inspection = future.result();
    ASSERT_EQ(inspection.startupItems.size(), 1);
    ASSERT_EQ(inspection.issues.size(), 2);
    // The issues of the startup scan come before those of the snapshot scan.
    EXPECT_EQ(inspection.issues.at(0).title, QStringLiteral("Could not inspect bad.plist"));
    EXPECT_EQ(inspection.issues.at(1).title, QStringLiteral("Time Machine snapshots are unavailable"));
}

TEST_F(PerformanceTmutilTest, AStoppedInspectionStopsTheToolAndIsCancelled)
{
    const QString ready = scratch() + QStringLiteral("/ready");
    // exec makes the sleep the very process that was started, so no child is left behind when it
    // is stopped.
    writeTmutil("touch '" + ready.toUtf8() + "'\nexec sleep 60\n");
    std::stop_source stop;
    QFuture<PerformanceInspection> future = inspector().inspect(stop.get_token());
    // Stopping earlier could end the inspection before the tool runs; waiting for its file puts
    // the stop in the middle of the listing.
    while (!Fixture::exists(ready))
        QThread::msleep(5);
    stop.request_stop();
    future.waitForFinished();
    // The stop shows as a cancelled future and not as a result with a snapshot issue in it.
    EXPECT_TRUE(future.isCanceled());
}
