/*
 * Tests the protection audit from the inside out: how a tool's result becomes a finding, how
 * bundle versions are read, how one tool is run and stopped, and how the checks are combined into
 * a snapshot. The runner tests write small shell scripts to the fixture's scratch folder and run
 * them as real processes, so signals, pipes and exit codes are the system's own. The audit tests
 * either place fake tools and bundles under the system root or pass in functions that stand for
 * the runner, the XProtect inspection and the clock. Several runner tests hand their result on to
 * the parser, to show that phrases in the output of a stopped tool count for nothing.
 */
#include "services/ProtectionAudit/ProtectionAudit.h"

#include "platform/SystemRoot.h"
#include "support/BundleFixture.h"
#include "support/Fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString couldNotRead = QStringLiteral("Sorvane could not read this setting.");
const QString timedOutText = QStringLiteral("The check timed out.");
const QString unrecognized = QStringLiteral("The system returned an unrecognized status.");

// Builds a result as the runner would return it, with exit code 0 unless told otherwise. Passing
// nullopt stands for a tool that gave no exit code, and the flags and launch error are left for
// the caller to set.
ProtectionCommandResult answered(const char* out, const char* err = "", std::optional<qint32> exitCode = 0)
{
    ProtectionCommandResult result;
    result.exitCode = exitCode;
    result.standardOutput = QString::fromUtf8(out);
    result.standardError = QString::fromUtf8(err);
    return result;
}

}  // namespace

TEST(ProtectionAuditParse, ReadsTheToolsPhrases)
{
    using C = ProtectionCheck;
    using S = ProtectionStatus;
    struct Case {
        const char* name;
        ProtectionCheck check;
        ProtectionCommandResult result;
        ProtectionStatus status;
        const char* detail;
    };
    // The output holds a good phrase in this result and the next on purpose: the timed-out and
    // cancelled flags must win over what was printed. The exit code is the number of the signal
    // that ended the tool, as the runner reports it.
    ProtectionCommandResult timedOut = answered("assessments enabled", "", SIGTERM);
    timedOut.timedOut = true;
    ProtectionCommandResult cancelled = answered("assessments enabled");
    cancelled.cancelled = true;
    ProtectionCommandResult notStarted = answered("", "", std::nullopt);
    notStarted.launchError = QStringLiteral("No such file or directory");
    // The rows fix the order of the decisions. A failed run is settled before the text is looked
    // at, so exit code 1 with an enabled phrase stays unknown. For the firewall, a sign of being
    // on beats a sign of being off: "enabled" with State = 0 is enabled, and "disabled" with State
    // = 1 is enabled too. Standard error counts like standard output, and a phrase is matched for
    // its own check alone, so Gatekeeper's words say nothing about FileVault.
    const Case cases[] = {
        {"letter case", C::gatekeeper, answered("Assessments ENABLED"), S::enabled,
         "App downloads are checked before opening."},
        {"disabled", C::gatekeeper, answered("assessments disabled"), S::disabled,
         "Downloaded apps are not being assessed by Gatekeeper."},
        {"standard error only", C::fileVault, answered("", "FileVault is On."), S::enabled,
         "The startup disk is encrypted with FileVault."},
        {"FileVault off", C::fileVault, answered("FileVault is Off."), S::disabled,
         "The startup disk is not encrypted with FileVault."},
        {"exit 1 with an enabled phrase", C::gatekeeper, answered("assessments enabled", "", 1), S::unknown,
         "Sorvane could not read this setting."},
        {"no exit code", C::gatekeeper, notStarted, S::unknown, "Sorvane could not read this setting."},
        {"cancelled", C::gatekeeper, cancelled, S::unknown, "Sorvane could not read this setting."},
        {"timed out", C::gatekeeper, timedOut, S::unknown, "The check timed out."},
        {"enabled before disabled", C::firewall, answered("Firewall is enabled. (State = 0)"), S::enabled,
         "Incoming network connections are filtered."},
        {"state = 2 alone", C::firewall, answered("Firewall: State = 2"), S::enabled,
         "Incoming network connections are filtered."},
        {"state = 0 alone", C::firewall, answered("Firewall: State = 0"), S::disabled,
         "The macOS application firewall is turned off."},
        {"firewall is disabled", C::firewall, answered("Firewall is disabled. (State = 1)"), S::enabled,
         "Incoming network connections are filtered."},
        {"SIP with trailing words", C::systemIntegrityProtection,
         answered("System Integrity Protection status: enabled (Custom Configuration)."), S::enabled,
         "Protected system locations and processes are restricted."},
        {"SIP disabled", C::systemIntegrityProtection, answered("System Integrity Protection status: disabled."),
         S::disabled, "System Integrity Protection is turned off."},
        {"SIP with an unknown word", C::systemIntegrityProtection,
         answered("System Integrity Protection status: unknown (Custom Configuration)."), S::unknown,
         "The system returned an unrecognized status."},
        {"no phrase", C::fileVault, answered("Usage: fdesetup status"), S::unknown,
         "The system returned an unrecognized status."},
        {"another check's phrase", C::fileVault, answered("assessments enabled"), S::unknown,
         "The system returned an unrecognized status."},
        {"XProtect with a good result", C::xProtect, answered("assessments enabled"), S::unknown,
         "The system returned an unrecognized status."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProtectionFinding finding = ProtectionAudit::parse(c.check, c.result);
        EXPECT_EQ(finding.check, c.check);
        EXPECT_EQ(finding.status, c.status);
        EXPECT_EQ(finding.detail, QString::fromUtf8(c.detail));
        // Versions come from the XProtect inspection; text from a tool yields none, not even for
        // the xProtect check.
        EXPECT_EQ(finding.version, std::nullopt);
    }
}

class ProtectionXProtectTest : public FixtureTest {};

TEST_F(ProtectionXProtectTest, ReadsTheEngineAndDefinitionsVersions)
{
    using Info = std::optional<QMap<QString, QVariant>>;
    // Makes the property list of a bundle that has just the short version string.
    const auto version = [](const char* v) { return Info(QMap<QString, QVariant>{{"CFBundleShortVersionString", v}}); };
    struct Case {
        const char* name;
        Info engine;
        Info definitions;
        ProtectionStatus status;
        std::optional<QString> version;
    };
    // A nullopt means that the bundle does not exist, while an empty map means a bundle whose
    // property list has no keys. One readable version in either bundle is enough for enabled. The
    // short version string comes first, and CFBundleVersion is used when it is missing or is not
    // text: a list holding "1" next to the build number "7" gives "engine 7".
    const Case cases[] = {
        {"engine only", version("151"), std::nullopt, ProtectionStatus::enabled, QStringLiteral("engine 151")},
        {"definitions only", std::nullopt, version("5297"), ProtectionStatus::enabled,
         QStringLiteral("definitions 5297")},
        {"both", version("151"), version("5297"), ProtectionStatus::enabled,
         QStringLiteral("engine 151, definitions 5297")},
        {"neither", std::nullopt, std::nullopt, ProtectionStatus::unknown, std::nullopt},
        {"bundles without a version", Info(QMap<QString, QVariant>{{"CFBundleName", "XProtect"}}),
         Info(QMap<QString, QVariant>{}), ProtectionStatus::unknown, std::nullopt},
        {"the build number stands in", Info(QMap<QString, QVariant>{{"CFBundleVersion", "2181"}}), std::nullopt,
         ProtectionStatus::enabled, QStringLiteral("engine 2181")},
        {"a version that is no text", Info(QMap<QString, QVariant>{{"CFBundleShortVersionString", QStringList{"1"}},
                                                                   {"CFBundleVersion", "7"}}),
         std::nullopt, ProtectionStatus::enabled, QStringLiteral("engine 7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString engine = SystemRoot::resolve(QLatin1String(ProtectionAudit::engineBundle));
        const QString definitions = SystemRoot::resolve(QLatin1String(ProtectionAudit::definitionsBundle));
        // Empties the root between cases; otherwise a bundle written by one case would still be
        // found by the next, and "neither" would see a version.
        Fixture::resetDir(systemRoot());
        if (c.engine)
            BundleFixture::writeInfoPlist(engine, *c.engine);
        if (c.definitions)
            BundleFixture::writeInfoPlist(definitions, *c.definitions);
        const ProtectionFinding finding = ProtectionAudit::inspectXProtect();
        EXPECT_EQ(finding.check, ProtectionCheck::xProtect);
        EXPECT_EQ(finding.status, c.status);
        EXPECT_EQ(finding.version, c.version);
        // The detail follows from whether a version was found, so bundles that exist but carry no
        // version get the same text as missing ones.
        EXPECT_EQ(finding.detail,
                  c.version ? QStringLiteral("Apple's built-in malware protection is installed. Update recency is "
                                             "managed by macOS.")
                            : QStringLiteral("Sorvane could not confirm the local XProtect installation."));
    }
}

TEST_F(ProtectionXProtectTest, AFileIsNoBundle)
{
    // A plain file sits where the bundle folder belongs, so there is no property list to reach
    // below it, and the answer has to be no version.
    Fixture::writeFile(SystemRoot::resolve(QLatin1String(ProtectionAudit::engineBundle)), QByteArray("x"));
    EXPECT_EQ(ProtectionAudit::bundleVersion(SystemRoot::resolve(QLatin1String(ProtectionAudit::engineBundle))),
              std::nullopt);
}

// --- The runner, against fake tools. ---

class ProtectionRunnerTest : public FixtureTest {
protected:
    // Writes the script under the scratch folder and returns the request that runs it. The
    // arguments reach the script as $1 and so on. A second call with the same name uses the same
    // path, so one run has to be over before the next script is written.
    ProtectionProcessRequest tool(const QString& name, const QByteArray& script, QStringList arguments = {})
    {
        const QString path = scratch() + QStringLiteral("/bin/") + name;
        Fixture::writeExecutable(path, script);
        return {path, std::move(arguments)};
    }
};

TEST_F(ProtectionRunnerTest, AToolThatDoesNotEndIsStoppedWithinTheBound)
{
    // The tools never end by themselves, so the short time-out decides
    // nothing about the machine's speed. The bound is the time-out and the
    // runner's give-up point after SIGTERM.
    struct Case {
        const char* name;
        QByteArray script;
        std::optional<qint32> exitCode;
    };
    // In the first script exec puts sleep in the shell's place, so SIGTERM ends the tool itself
    // and leaves no child behind. In the second the ignored signal is inherited by each sleep and
    // the loop goes on, so SIGKILL is what ends it. The expected exit code tells the two apart.
    const Case cases[] = {
        {"hangs", "printf 'assessments enabled\\n'\nexec sleep 30\n", SIGTERM},
        {"ignores SIGTERM", "trap '' TERM\nprintf 'assessments enabled\\n'\nwhile :; do sleep 1; done\n", SIGKILL},
    };
    constexpr auto timeout = 1000ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const ProtectionCommandResult result =
            ProtectionCommandRunner::run(tool(QStringLiteral("spctl"), c.script), timeout);
        const qint64 elapsed = clock.elapsed();
        EXPECT_TRUE(result.timedOut);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.exitCode, c.exitCode);
        // What was printed before the stop is kept, without its line end, and yet the parser below
        // must answer with the time-out.
        EXPECT_EQ(result.standardOutput, QStringLiteral("assessments enabled"));
        EXPECT_EQ(ProtectionAudit::parse(ProtectionCheck::gatekeeper, result).detail, timedOutText);
        EXPECT_GE(elapsed, 1000);
        // The sum is 4000 ms, well under the 30 seconds of the sleep, so a runner that waited for
        // the tool's own end would fail here.
        EXPECT_LT(elapsed, 1000 + 1500 + 1500);
    }
}

// A tool that has ended is answered by what it printed, even while a helper
// it started still holds its output; the run waits for the tool, not for the
// helper (the long time-out would otherwise be reached and reported).
TEST_F(ProtectionRunnerTest, AToolThatEndedIsAnsweredWhileAHelperHoldsItsOutput)
{
    struct Case {
        const char* name;
        const char* start;
    };
    // With setsid the helper leaves the tool's process group and session, so a signal sent to that
    // group would not reach it. Both kinds of helper inherit the output pipe and keep it open.
    const Case cases[] = {{"in the tool's process group", "sh"}, {"in a session of its own", "setsid sh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString helperPid = scratch() + QStringLiteral("/helper.pid");
        // The file of the previous case has to go, or the wait further down would succeed at once
        // and yield the pid of a helper that is already dead.
        QFile::remove(helperPid);
        // The helper writes its pid to a side file and then renames it, so the final name never
        // shows a half-written number. The exec keeps the pid, so the number written by the shell
        // is that of the sleep. The word "helper" fills $0, which makes the path $1 inside the
        // inner script as well.
        const QByteArray script = QByteArray(c.start) +
                                  " -c 'echo $$ > \"$1.part\"; mv \"$1.part\" \"$1\"; exec sleep 30' helper \"$1\" &\n"
                                  "printf 'assessments enabled\\n'\nexit 0\n";
        const ProtectionCommandResult result =
            ProtectionCommandRunner::run(tool(QStringLiteral("spctl"), script, {helperPid}), 60s);
        EXPECT_FALSE(result.timedOut);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardOutput, QStringLiteral("assessments enabled"));
        EXPECT_EQ(ProtectionAudit::parse(ProtectionCheck::gatekeeper, result).status, ProtectionStatus::enabled);
        // The helper is this test's own: end it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Fixture::exists(helperPid); }, 10000));
        const pid_t helper = Fixture::readFile(helperPid).trimmed().toInt();
        // Text that is no number becomes 0, and kill with pid 0 would signal the test program's
        // own process group, so the check has to come before the kill.
        ASSERT_GT(helper, 0);
        ::kill(helper, SIGKILL);
    }
}

TEST_F(ProtectionRunnerTest, ATimeOutOfZeroOrLessStillStartsTheTool)
{
    // A limit that has already passed must not be taken as a reason to skip the start: an exit
    // code of SIGTERM is possible only for a process that existed, and a missing launch error
    // confirms it.
    for (const auto timeout : {0ms, -5000ms}) {
        SCOPED_TRACE(timeout.count());
        const ProtectionCommandResult result =
            ProtectionCommandRunner::run(tool(QStringLiteral("fdesetup"), "exec sleep 30\n"), timeout);
        EXPECT_TRUE(result.timedOut);
        EXPECT_EQ(result.exitCode, SIGTERM);  // it ran, and was terminated
        EXPECT_EQ(result.launchError, std::nullopt);
    }
}

TEST_F(ProtectionRunnerTest, KeepsTheFirst64KiBOfEachStreamAndReadsToTheEnd)
{
    // "assessments enabled" is 19 bytes: at 65,517 it ends on the last byte
    // kept. The tool also floods standard error past the cap and must not be
    // stopped for it.
    struct Case {
        int offset;
        ProtectionStatus status;
    };
    // The cap is 65,536 bytes. With 65,517 filler bytes the phrase fits exactly, as 65,517 + 19 =
    // 65,536. One more filler byte cuts off its last letter, and with 70,000 the phrase lies
    // wholly past the cap, so both give unknown.
    const Case cases[] = {{65517, ProtectionStatus::enabled},
                          {65518, ProtectionStatus::unknown},
                          {70000, ProtectionStatus::unknown}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // The filler is made of x characters, which trimming leaves alone, so the kept size can be
        // compared exactly. Standard error gets 1,048,576 bytes, 16 times the cap.
        const QByteArray script = "head -c " + QByteArray::number(c.offset)
                                  + " /dev/zero | tr '\\0' x\nprintf 'assessments enabled\\n'\n"
                                    "head -c 1048576 /dev/zero >&2\nexit 0\n";
        const ProtectionCommandResult result =
            ProtectionCommandRunner::run(tool(QStringLiteral("spctl"), script), 60s);
        // Exit code 0 shows that both streams were read on after the cap; a pipe left unread would
        // fill up and block the tool before it reached its exit line.
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.standardOutput.size(), 65536);
        EXPECT_EQ(ProtectionAudit::parse(ProtectionCheck::gatekeeper, result).status, c.status);
    }
}

TEST_F(ProtectionRunnerTest, OutputIsDecodedLenientlyAndTrimmed)
{
    // The byte \377 can't occur in UTF-8, so it must turn into the replacement character U+FFFD
    // instead of spoiling the whole text. Blanks and line ends go from both ends, while the spaces
    // between the words stay.
    const ProtectionCommandResult result = ProtectionCommandRunner::run(
        tool(QStringLiteral("csrutil"), "printf '\\n  \\377System Integrity Protection status: enabled.\\n\\n'\n"
                                        "printf '\\t oops \\n' >&2\nexit 3\n"),
        60s);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, QStringLiteral("\uFFFDSystem Integrity Protection status: enabled."));
    EXPECT_EQ(result.standardError, QStringLiteral("oops"));
}

TEST_F(ProtectionRunnerTest, CancelledBeforeTheStartStartsNothing)
{
    const QString started = scratch() + QStringLiteral("/started");
    // The token answers true from the first time it is asked, so the stop is known before there is
    // a process.
    const ProtectionCommandResult result = ProtectionCommandRunner::run(
        tool(QStringLiteral("spctl"), "touch \"$1\"\n", {started}), 60s, CancelToken([] { return true; }));
    EXPECT_TRUE(result.cancelled);
    // With neither an exit code nor a launch error, the cancelled flag is what sets this result
    // apart from a tool that could not be started.
    EXPECT_EQ(result.exitCode, std::nullopt);
    EXPECT_EQ(result.launchError, std::nullopt);
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(Fixture::exists(started));
}

TEST_F(ProtectionRunnerTest, CancellingARunningToolStopsIt)
{
    const QString started = scratch() + QStringLiteral("/started");
    // The token becomes true once the tool has created its file, so the cancellation can't come
    // before the script is running, and no fixed delay is needed.
    const ProtectionCommandResult result =
        ProtectionCommandRunner::run(tool(QStringLiteral("spctl"), "touch \"$1\"\nexec sleep 30\n", {started}), 60s,
                                     CancelToken([started] { return Fixture::exists(started); }));
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, SIGTERM);
    // A cancelled check reads as a setting that could not be read, not as a time-out, although
    // SIGTERM ended the tool in both cases.
    EXPECT_EQ(ProtectionAudit::parse(ProtectionCheck::gatekeeper, result).detail, couldNotRead);
}

TEST_F(ProtectionRunnerTest, AToolReadingItsInputSeesTheEndAtOnce)
{
    // This program's own standard input is a pipe whose writer stays open:
    // a tool that inherited it would wait for good.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Keeps the real standard input so that it can be put back after the run. The two assertions
    // stand before the swap, because a failed one returns from the test at once and would
    // otherwise leave the pipe in place for later tests.
    const int savedInput = ::dup(STDIN_FILENO);
    ASSERT_GE(savedInput, 0);
    ::dup2(pipeFds[0], STDIN_FILENO);
    // The write end in pipeFds[1] stays open during the run, so cat would get no end of file from
    // an inherited input. It has to see an empty input, end, and let the echo follow. The
    // expectations wait until the descriptors are restored.
    const ProtectionCommandResult result =
        ProtectionCommandRunner::run(tool(QStringLiteral("fdesetup"), "cat\necho 'FileVault is On.'\n"), 60s);
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, QStringLiteral("FileVault is On."));
}

TEST_F(ProtectionRunnerTest, AMissingToolIsALaunchError)
{
    const ProtectionCommandResult result =
        ProtectionCommandRunner::run(ProtectionProcessRequest{scratch() + QStringLiteral("/none"), {}}, 60s);
    EXPECT_EQ(result.exitCode, std::nullopt);
    // This is the system's message for ENOENT; the parser turns it into the general text, so the
    // reason stays in the command result.
    EXPECT_EQ(result.launchError, QStringLiteral("No such file or directory"));
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(ProtectionAudit::parse(ProtectionCheck::gatekeeper, result).detail, couldNotRead);
}

// --- The audit. ---

class ProtectionAuditTest : public FixtureTest {};

TEST_F(ProtectionAuditTest, WithoutTheSystemsToolsAndBundlesEverythingIsUnknown)
{
    // The system root holds no tools here, so the four commands fail to start, while the XProtect
    // inspection finds no bundle and gives its own text as the fifth finding.
    const ProtectionSnapshot snapshot = ProtectionAudit().run();
    ASSERT_EQ(snapshot.findings.size(), 5);
    for (qsizetype i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ProtectionFinding& finding = snapshot.findings[i];
        EXPECT_EQ(finding.check, ProtectionChecks::all[size_t(i)]);
        EXPECT_EQ(finding.status, ProtectionStatus::unknown);
        EXPECT_EQ(finding.version, std::nullopt);
        EXPECT_EQ(finding.detail, i < 4 ? couldNotRead
                                        : QStringLiteral("Sorvane could not confirm the local XProtect installation."));
    }
    EXPECT_TRUE(snapshot.checkedAt.isValid());
}

TEST_F(ProtectionAuditTest, RunsEachToolUnderTheSystemRootWithItsArguments)
{
    // Each fake answers its phrase only when called with its own arguments.
    Fixture::writeExecutable(SystemRoot::resolve(QStringLiteral("/usr/sbin/spctl")),
                             "[ \"$*\" = --status ] && echo 'assessments disabled'\n");
    // "$*" joins the arguments with spaces. If they differ, the bracket test fails, the echo is
    // skipped and the script ends with a non-zero code and no output, which would make the finding
    // unknown and fail the comparison below.
    Fixture::writeExecutable(SystemRoot::resolve(QStringLiteral("/usr/bin/fdesetup")),
                             "[ \"$*\" = status ] && echo 'FileVault is On.'\n");
    Fixture::writeExecutable(SystemRoot::resolve(QStringLiteral("/usr/libexec/ApplicationFirewall/socketfilterfw")),
                             "[ \"$*\" = --getglobalstate ] && echo 'Firewall is enabled. (State = 1)'\n");
    Fixture::writeExecutable(SystemRoot::resolve(QStringLiteral("/usr/bin/csrutil")),
                             "[ \"$*\" = status ] && echo 'System Integrity Protection status: enabled.'\n");
    BundleFixture::writeInfoPlist(SystemRoot::resolve(QLatin1String(ProtectionAudit::definitionsBundle)),
                                  {{"CFBundleShortVersionString", "5297"}});
    const QDateTime at(QDate(2025, 3, 4), QTime(10, 5), Qt::UTC);
    // The first two arguments are left empty, so the audit uses its own runner and inspection and
    // thereby the files written above. The clock is fixed to make checkedAt comparable.
    const ProtectionSnapshot snapshot = ProtectionAudit({}, {}, [at] { return at; }).run();
    // Listed in check order. Gatekeeper's is the one disabled status, so a finding in the wrong
    // place would show.
    const QList<ProtectionStatus> expected{ProtectionStatus::disabled, ProtectionStatus::enabled,
                                           ProtectionStatus::enabled, ProtectionStatus::enabled,
                                           ProtectionStatus::enabled};
    ASSERT_EQ(snapshot.findings.size(), 5);
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_EQ(snapshot.findings[i].status, expected[i]) << i;
    EXPECT_EQ(snapshot.findings[4].version, QStringLiteral("definitions 5297"));
    EXPECT_EQ(snapshot.checkedAt, at);
}

TEST_F(ProtectionAuditTest, RunsTheFiveChecksAtOnceAndKeepsCheckOrder)
{
    // Every check waits until all five have started, then they answer in
    // reverse order: a serial audit would never get past the first.
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    int nextToAnswer = 4;
    std::atomic<int> clockReads = 0;
    // Called once by each check, on the check's own thread. Waiting gives up the lock, so the
    // others can enter and be counted. With nextToAnswer starting at 4, index 4 leaves first and
    // index 0 last, which takes the counter to -1. If the checks do not overlap, the wait ends
    // after 20 seconds with false, and the counter still moves on so that the test fails without
    // hanging.
    const auto takeTurn = [&](int index) {
        std::unique_lock guard(lock);
        ++started;
        changed.notify_all();
        const bool together =
            changed.wait_for(guard, 20s, [&] { return started == 5 && nextToAnswer == index; });
        --nextToAnswer;
        changed.notify_all();
        return together;
    };
    std::atomic<bool> allTogether = true;
    const ProtectionAudit audit(
        [&](ProtectionCommand command, const CancelToken&) {
            // The commands are numbered 0 to 3, and the XProtect inspection takes the remaining
            // turn, 4. The call stands left of && so that the turn is taken even when an earlier
            // one has failed.
            allTogether = takeTurn(int(command)) && allTogether;
            ProtectionCommandResult result;
            result.exitCode = 0;
            // One command answers differently from the rest, so the snapshot shows whether its
            // answer reached the right place even though it was not the first to finish.
            result.standardOutput = command == ProtectionCommand::firewall ? QStringLiteral("state = 0")
                                                                           : QStringLiteral("nothing");
            return result;
        },
        [&] {
            allTogether = takeTurn(4) && allTogether;
            return ProtectionFinding{ProtectionCheck::xProtect, ProtectionStatus::enabled, QStringLiteral("x"),
                                     QStringLiteral("engine 1")};
        },
        [&] {
            ++clockReads;
            std::lock_guard guard(lock);
            // -1 means that all five turns are over, so the time in the snapshot is that of the
            // finished audit.
            EXPECT_EQ(nextToAnswer, -1) << "taken before the last answer";
            return QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
        });
    const ProtectionSnapshot snapshot = audit.run();
    EXPECT_TRUE(allTogether);
    ASSERT_EQ(snapshot.findings.size(), 5);
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_EQ(snapshot.findings[i].check, ProtectionChecks::all[size_t(i)]);
    EXPECT_EQ(snapshot.findings[2].status, ProtectionStatus::disabled);
    EXPECT_EQ(snapshot.findings[4].version, QStringLiteral("engine 1"));
    EXPECT_EQ(clockReads, 1);
}

TEST_F(ProtectionAuditTest, AStopRequestReachesTheRunningTools)
{
    std::stop_source stop;
    std::atomic<int> cancelledSeen = 0;
    // Each command spins here until the token reports the stop, so the audit can't finish before
    // the request, and the check of isFinished below does not depend on timing.
    const ProtectionAudit audit([&](ProtectionCommand, const CancelToken& cancel) {
        // Held until the page gives up.
        while (!cancel.isCancelled())
            QThread::msleep(5);
        ++cancelledSeen;
        ProtectionCommandResult result;
        result.cancelled = true;
        return result;
    });
    QFuture<ProtectionSnapshot> future = audit.start(stop.get_token());
    EXPECT_FALSE(future.isFinished());
    stop.request_stop();
    // Blocks until the audit is done; the lambda refers to local variables, which have to outlive
    // its calls.
    const ProtectionSnapshot snapshot = future.result();
    // Four, not five: the XProtect check runs no command. A stopped audit still delivers a finding
    // for every check.
    EXPECT_EQ(cancelledSeen, 4);
    ASSERT_EQ(snapshot.findings.size(), 5);
    EXPECT_EQ(snapshot.findings[0].detail, couldNotRead);
}
