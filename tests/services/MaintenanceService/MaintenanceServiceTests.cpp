/*
 * Drives the maintenance service through its catalog, its command lines and its two ways of
 * running a task, with fake tools in a fixture system root and a fake administrator runner. A test
 * places the tools, calls run() or the service itself, and compares the MaintenanceResult with
 * what the runner was asked, what the tools recorded and what was logged. Administrator tasks
 * reach the runner as one shell line, while the others start their tools directly. Runner answers
 * and root contents persist within a test, so loops reset them or count from where they stood.
 */
#include "MaintenanceTestSupport.h"

#include "support/LogCapture.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

using Category = MaintenanceTask::Category;

// ---- the catalog ------------------------------------------------------------

TEST_F(MaintenanceServiceTest, TheCatalogIsTheNineEntriesInOrderWithTheirFlagsAndTexts)
{
    struct Row {
        const char* id;
        const char* name;
        Category category;
        bool admin;
        bool disruptive;
        // Only the start of the text is compared, which leaves the rest free to be reworded; one
        // text is checked in full further down.
        const char* detailStart;
    };
    const Row expected[] = {
        {"flushDNS", "Flush DNS Cache", Category::network, true, false, "Clears the system DNS resolver cache"},
        {"rebuildSpotlight", "Rebuild Spotlight Index", Category::indexing, true, false, "Erases and rebuilds"},
        {"rebuildLaunchServices", "Rebuild Launch Services Database", Category::system, false, false,
         "Rebuilds the app registration database"},
        {"clearFontCaches", "Clear Font Caches", Category::caches, false, false, "Removes this user's font cache"},
        {"clearQuickLook", "Clear QuickLook Cache", Category::caches, false, false, "Resets the QuickLook"},
        {"restartFinder", "Restart Finder", Category::interface, false, true, "Relaunches the Finder."},
        {"restartDock", "Restart Dock", Category::interface, false, true, "Relaunches the Dock"},
        {"restartMenuBar", "Restart Menu Bar (SystemUIServer)", Category::interface, false, true,
         "Relaunches SystemUIServer"},
        {"purgeMemory", "Purge Inactive Memory", Category::memory, true, true, "Forces macOS to flush"},
    };
    MaintenanceService service(options());
    const QList<MaintenanceTask> tasks = service.tasks().result();
    // Fatal, since the loop indexes the expected rows by the catalog's position and must not run
    // past them.
    ASSERT_EQ(tasks.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const Row& row = expected[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(tasks[i].id, QLatin1String(row.id));
        EXPECT_EQ(tasks[i].name, QLatin1String(row.name));
        EXPECT_EQ(tasks[i].category, row.category);
        EXPECT_EQ(tasks[i].needsAdmin, row.admin);
        EXPECT_EQ(tasks[i].isDisruptive, row.disruptive);
        EXPECT_TRUE(tasks[i].detail.startsWith(QString::fromUtf8(row.detailStart))) << tasks[i].detail.toStdString();
    }
    // Index 2 is rebuildLaunchServices. Its curly quotation marks lie outside Latin-1, so the text
    // is compared as a UTF-16 literal.
    EXPECT_EQ(tasks[2].detail, QStringLiteral("Rebuilds the app registration database to fix duplicate or wrong "
                                              "entries in the Finder “Open With” menu."));
    EXPECT_EQ(service.tasks().result(), tasks) << "two calls give equal lists";
}

TEST(MaintenanceTaskCategoryTest, OnlyTheLowerCaseRawValuesMakeACategory)
{
    // The match is exact: a capital letter, the display name, an empty string and a trailing blank
    // all give no category.
    const std::pair<const char*, std::optional<Category>> cases[] = {
        {"network", Category::network},     {"indexing", Category::indexing}, {"system", Category::system},
        {"caches", Category::caches},       {"interface", Category::interface}, {"memory", Category::memory},
        {"Network", std::nullopt},          {"Search & Indexing", std::nullopt}, {"", std::nullopt},
        {"network ", std::nullopt},
    };
    for (const auto& [raw, category] : cases)
        EXPECT_EQ(MaintenanceTaskCategories::fromRawValue(QString::fromUtf8(raw)), category) << raw;
    // Collected in the order of all(), so this checks the sequence of the categories as well as
    // their names.
    QStringList names;
    for (Category category : MaintenanceTaskCategories::all())
        names.append(MaintenanceTaskCategories::displayName(category));
    EXPECT_EQ(names, QStringList({"Network", "Search & Indexing", "System", "Caches", "Interface", "Memory"}));
}

// ---- the tail of an output ---------------------------------------------------

TEST(MaintenanceTailTest, KeepsTheLastSixLinesOfTheTrimmedText)
{
    // Trimming comes before the cut, and blank lines inside the text count. The third text trims
    // to the eight lines a, b, blank, c, d, e, f, g; the last six begin with the blank one, so the
    // tail starts with a line feed.
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QStringLiteral(" \n\t \n  "), QString()},
        {QStringLiteral("a\nb\n\nc\nd\ne\nf\ng\n"), QStringLiteral("\nc\nd\ne\nf\ng")},
        {QStringLiteral("\n  only line  \n\n"), QStringLiteral("only line")},
        {QStringLiteral("1\n2\n3\n4\n5\n6"), QStringLiteral("1\n2\n3\n4\n5\n6")},
        {QStringLiteral("1\n2\n3\n4\n5\n6\n7"), QStringLiteral("2\n3\n4\n5\n6\n7")},
        {QStringLiteral("a\n\n\nb"), QStringLiteral("a\n\n\nb")},
    };
    for (const auto& [text, tail] : cases)
        EXPECT_EQ(MaintenanceService::tail(text, 6), tail) << text.toStdString();
}

// ---- the administrator road ------------------------------------------------

TEST(MaintenanceCommandLineTest, UnderTheRealRootTheCommandLinesAreTheCatalogsTexts)
{
    // For the root "/" the paths stand bare, without quotes, unlike under any other root tested
    // here.
    EXPECT_EQ(MaintenanceService::administratorCommandLine(QStringLiteral("flushDNS"), QStringLiteral("/")),
              QStringLiteral("/usr/bin/dscacheutil -flushcache && /usr/bin/killall -HUP mDNSResponder"));
    EXPECT_EQ(MaintenanceService::administratorCommandLine(QStringLiteral("rebuildSpotlight"), QStringLiteral("/")),
              QStringLiteral("/usr/bin/mdutil -E /"));
    EXPECT_EQ(MaintenanceService::administratorCommandLine(QStringLiteral("purgeMemory"), QStringLiteral("/")),
              QStringLiteral("/usr/sbin/purge"));
    // An id that is not in the catalog gives an empty line and no error, so a caller has to tell
    // the two apart by emptiness.
    EXPECT_EQ(MaintenanceService::administratorCommandLine(QStringLiteral("nope"), QStringLiteral("/")), QString());
}

TEST(MaintenanceCommandLineTest, UnderAnotherRootEachToolIsItsQuotedPlaceThere)
{
    // The blanks and the apostrophe are what quoting has to survive. Inside single quotes the
    // shell has no escape, so the apostrophe becomes '\'': close the quote, an escaped apostrophe,
    // open it again.
    const QString root = QStringLiteral("/srv/it's a root");
    EXPECT_EQ(MaintenanceService::administratorCommandLine(QStringLiteral("flushDNS"), root),
              QStringLiteral("'/srv/it'\\''s a root/usr/bin/dscacheutil' -flushcache && "
                             "'/srv/it'\\''s a root/usr/bin/killall' -HUP mDNSResponder"));
    EXPECT_EQ(MaintenanceService::administratorCommandLine(QStringLiteral("purgeMemory"), root),
              QStringLiteral("'/srv/it'\\''s a root/usr/sbin/purge'"));
}

TEST_F(MaintenanceServiceTest, OnlyFlushDNSJoinsCommands)
{
    MaintenanceService service(options());
    for (const MaintenanceTask& task : service.tasks().result()) {
        // Joining is judged by the && in the text. It holds for this catalog under "/"; the
        // purgeMemory of the desktop catalog joins two commands as well.
        const bool joined =
            MaintenanceService::administratorCommandLine(task.id, QStringLiteral("/")).contains(QStringLiteral(" && "));
        EXPECT_EQ(joined, task.id == QLatin1String("flushDNS")) << task.id.toStdString();
    }
}

TEST_F(MaintenanceServiceTest, TheAdministratorRoadAsksOnceWithTheWholeCommandLineAndWordsItsAnswer)
{
    // Both tools have to be there, or the task would fail before the runner is asked.
    fakeTool(QStringLiteral("/usr/bin/dscacheutil"));
    fakeTool(QStringLiteral("/usr/bin/killall"));
    using Error = AdministratorScriptRunner::Error;
    struct Case {
        const char* name;
        std::optional<Error> error;
        QString output;
        MaintenanceResult expected;
    };
    // The runner's answer is trimmed and cut to six lines: the seven lines of the failed command
    // become 2 to 7. A cancelled prompt gets fixed wording whatever its message says, and an error
    // without a message shows its number in parentheses, here (-1).
    const Case cases[] = {
        {"success", std::nullopt, QStringLiteral("flushed\n"), {true, QStringLiteral("flushed")}},
        {"silent success", std::nullopt, QString(), {true, QString()}},
        {"dismissed prompt", Error{AdministratorScriptRunner::userCancelledNumber, QStringLiteral("User cancelled.")},
         QString(), {false, QStringLiteral("Cancelled.")}},
        {"failed command", Error{1, QStringLiteral("1\n2\n3\n4\n5\n6\n7\n")}, QString(),
         {false, QStringLiteral("2\n3\n4\n5\n6\n7")}},
        {"error without a message", Error{AdministratorScriptRunner::notCompletedNumber, QString()}, QString(),
         {false, QStringLiteral("(-1)")}},
    };
    // The quotes are written by hand rather than with quotedForShell(), which keeps the
    // expectation independent of it. This holds as long as the fixture's path has no apostrophe.
    const QString expectedLine = QStringLiteral("'%1' -flushcache && '%2' -HUP mDNSResponder")
                                     .arg(tool(QStringLiteral("/usr/bin/dscacheutil")),
                                          tool(QStringLiteral("/usr/bin/killall")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner.answer = {c.error, c.output};
        // Earlier cases stay in the runner's list, so a single prompt means one more than before.
        const qsizetype asked = runner.runs().size();
        // Begins after the setup and ends with the case, so the one line expected below can only
        // come from this run.
        LogCapture log;
        EXPECT_EQ(run(QStringLiteral("flushDNS")), c.expected);
        ASSERT_EQ(runner.runs().size(), asked + 1);
        // The system's own shell, never one under the system root.
        EXPECT_EQ(runner.runs().last(), (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), expectedLine}));
        const QList<LogEntry> lines = log.entries();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].message, QStringLiteral("Maintenance task flushDNS ") +
                                        (c.expected.success ? QStringLiteral("succeeded") : QStringLiteral("failed")));
        // The outcome sets the level too: a success is logged as info, and every failure as an
        // error, even when the user dismissed the prompt.
        EXPECT_EQ(lines[0].level, c.expected.success ? LogLevel::info : LogLevel::error);
        EXPECT_EQ(lines[0].source, QStringLiteral("run(_:)"));
    }
    EXPECT_FALSE(Fixture::exists(calls())) << "the runner alone runs the tools";
}

// The tools of the line are checked before the prompt, including the second one, so nobody enters
// a password for a line that would stop halfway.
TEST_F(MaintenanceServiceTest, AMissingAdministratorToolFailsWithoutAPrompt)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* missingTool;
        // Differs from the description for an absent tool alone: the result then names the tool,
        // while the log keeps the system's own text.
        QString shown;        // the result's text
        QString description;  // the system's, in the log
    };
    const Case cases[] = {
        {"second tool absent", [this] { fakeTool(QStringLiteral("/usr/bin/dscacheutil")); }, "/usr/bin/killall",
         QStringLiteral("The killall tool is not on this system."), QStringLiteral("No such file or directory")},
        {"first tool not executable",
         [this] {
             // Written as a plain file without the execute permission, where fakeTool() would have
             // made it runnable. The killall next to it is fine, so the error must come from this
             // one.
             Fixture::writeFile(tool(QStringLiteral("/usr/bin/dscacheutil")), QByteArray("#!/bin/sh\n"));
             fakeTool(QStringLiteral("/usr/bin/killall"));
         },
         "/usr/bin/dscacheutil", QStringLiteral("Permission denied"), QStringLiteral("Permission denied")},
        {"a folder in its place",
         [this] {
             // A folder can carry the execute permission without being a program. Executing one
             // gives the same "Permission denied", so it must not pass as an existing tool.
             Fixture::makeDir(tool(QStringLiteral("/usr/bin/dscacheutil")));
             fakeTool(QStringLiteral("/usr/bin/killall"));
         },
         "/usr/bin/dscacheutil", QStringLiteral("Permission denied"), QStringLiteral("Permission denied")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's tools; a dscacheutil left over would hide the fault that the
        // next case sets up.
        Fixture::resetDir(systemRoot());
        c.prepare();
        LogCapture log;
        EXPECT_EQ(run(QStringLiteral("flushDNS")), (MaintenanceResult{false, c.shown}));
        // No case of this test reaches the runner, so its list is empty throughout and needs no
        // count to start from.
        EXPECT_TRUE(runner.runs().isEmpty()) << "no prompt";
        const QList<LogEntry> lines = log.entries();
        // The launch error comes first and the task's failure second. Fatal, because both entries
        // are read below.
        ASSERT_EQ(lines.size(), 2);
        // The path in the log is the catalog's, /usr/bin/killall for the first case, without the
        // fixture root in front.
        EXPECT_EQ(lines[0].message, QString::fromUtf8(c.missingTool) + QStringLiteral(" failed to launch: ") +
                                        c.description);
        EXPECT_EQ(lines[0].source, QStringLiteral("runProcess(_:)"));
        EXPECT_EQ(lines[0].level, LogLevel::error);
        EXPECT_EQ(lines[1].message, QStringLiteral("Maintenance task flushDNS failed"));
    }

    // Free RAM where there is no purge: said so, and no prompt.
    Fixture::resetDir(systemRoot());
    EXPECT_EQ(run(QStringLiteral("purgeMemory")),
              (MaintenanceResult{false, QStringLiteral("The purge tool is not on this system.")}));
    EXPECT_TRUE(runner.runs().isEmpty());
}

// ---- the direct road -------------------------------------------------------

TEST_F(MaintenanceServiceTest, TheCatalogsFlagsDecideTheRoadNotTheArguments)
{
    fakeTool(QStringLiteral("/usr/bin/killall"));
    // The task passed in claims to need the administrator, but the service goes by the catalog's
    // entry for the id. Otherwise a caller could send a direct task behind the prompt.
    EXPECT_EQ(run(QStringLiteral("restartDock"), /*needsAdmin*/ true), (MaintenanceResult{true, QString()}));
    EXPECT_TRUE(runner.runs().isEmpty());
    // A recorded call is the tool's path without the root, a blank, the arguments and a line feed.
    EXPECT_EQ(recordedCalls(), QStringLiteral("/usr/bin/killall Dock\n"));
}

TEST_F(MaintenanceServiceTest, AnUnknownIDFailsWithoutLogging)
{
    LogCapture log;
    // Ids are compared with their case: restartDock exists, restartdock does not.
    EXPECT_EQ(run(QStringLiteral("restartdock")), (MaintenanceResult{false, QStringLiteral("Unknown maintenance task.")}));
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_TRUE(runner.runs().isEmpty());
}

TEST_F(MaintenanceServiceTest, EachToolGivesItsStandardOutputThenItsStandardErrorAndALineFeed)
{
    struct Case {
        const char* name;
        QByteArray body;
        MaintenanceResult expected;
    };
    // The parts are joined and then trimmed, so "x" and "y" give "xy". A stream is decoded whole
    // or not at all: one invalid byte drops "bad " as well, while the other stream is kept.
    // Success depends on the exit status alone, and an end by a signal counts as failure.
    const Case cases[] = {
        {"both streams", "printf x; printf y >&2\n", {true, QStringLiteral("xy")}},
        {"silent", "", {true, QString()}},
        {"failure keeps the output", "echo 'no process found' >&2; exit 1\n",
         {false, QStringLiteral("no process found")}},
        {"invalid UTF-8 standard output counts as empty", "printf 'bad \\377\\n'; printf fine >&2\n",
         {true, QStringLiteral("fine")}},
        {"invalid UTF-8 on both", "printf '\\377'; printf '\\300' >&2; exit 2\n", {false, QString()}},
        {"ended by a signal", "kill -9 $$\n", {false, QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same tool. The doubled backslashes reach the script as octal
        // escapes, which its printf turns into the raw bytes.
        fakeTool(QStringLiteral("/usr/bin/qlmanage"), c.body);
        EXPECT_EQ(run(QStringLiteral("clearQuickLook")), c.expected);
    }
    // The record is not emptied between the cases and holds a line for each of them, so only its
    // start is compared.
    EXPECT_TRUE(recordedCalls().startsWith(QStringLiteral("/usr/bin/qlmanage -r cache\n")));
}

TEST_F(MaintenanceServiceTest, EveryCommandRunsAndOnlyThoseThatWroteAddALine)
{
    // The first command fails on purpose: the ones after it must still run, and the final result
    // must still be a failure.
    fakeTool(QStringLiteral("/usr/bin/first"), "echo one; exit 3\n");
    fakeTool(QStringLiteral("/usr/bin/silent"));
    fakeTool(QStringLiteral("/usr/bin/third"), "printf three\n");
    MaintenanceService service(options());
    // Calls runDirect() with a list of its own, since this mix of failing, silent and missing
    // tools is in no catalog entry.
    const MaintenanceResult result =
        service.runDirect({{QStringLiteral("/usr/bin/first"), {QStringLiteral("a")}},
                           {QStringLiteral("/usr/bin/silent"), {}},
                           {QStringLiteral("/usr/bin/missing"), {}},
                           {QStringLiteral("/usr/bin/third"), {QStringLiteral("b c")}}});
    // The text is built as "one\n" plus a line feed, nothing for the silent tool, the start error
    // plus a line feed, then "three" plus one that trimming removes. Hence the empty line after
    // "one" and none elsewhere.
    EXPECT_EQ(result, (MaintenanceResult{false, QStringLiteral("one\n\nThe missing tool is not on this system.\nthree")}))
        << "one's own line feed, its added one, the start error, three";
    // The silent tool has no arguments, which leaves the blank after its path. The missing one
    // never started and has no line.
    EXPECT_EQ(recordedCalls(), QStringLiteral("/usr/bin/first a\n/usr/bin/silent \n/usr/bin/third b c\n"));
}

TEST_F(MaintenanceServiceTest, AToolThatCannotStartFailsWithTheStartErrorAndTwoLogLines)
{
    LogCapture log;
    EXPECT_EQ(run(QStringLiteral("restartFinder")),
              (MaintenanceResult{false, QStringLiteral("The killall tool is not on this system.")}));
    const QList<LogEntry> lines = log.entries();
    // The direct way logs like the administrator's: the launch error, then the failed task.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].message, QStringLiteral("/usr/bin/killall failed to launch: No such file or directory"));
    EXPECT_EQ(lines[0].source, QStringLiteral("runProcess(_:)"));
    EXPECT_EQ(lines[1].message, QStringLiteral("Maintenance task restartFinder failed"));
    EXPECT_EQ(lines[1].level, LogLevel::error);

    // A tool that is there but whose interpreter is not keeps the system's text.
    Fixture::writeExecutable(tool(QStringLiteral("/usr/bin/killall")), "#!/no/such/interpreter\n");
    // Executing a script whose interpreter is absent gives the same error as an absent file.
    // Because killall itself exists, saying that it is not on this system would be wrong, so the
    // result shows the system's text.
    EXPECT_EQ(run(QStringLiteral("restartFinder")), (MaintenanceResult{false, QStringLiteral("No such file or directory")}));
}

TEST_F(MaintenanceServiceTest, AHangingToolIsEndedAtItsTimeOutAndFailsWithWhatItWrote)
{
    // exec replaces the shell with sleep under the same process id, so ending the tool ends the
    // sleeper. A child sleep would outlive the shell and could keep the output open.
    fakeTool(QStringLiteral("/usr/bin/atsutil"), "echo 'removing caches'\nexec sleep 600\n");
    MaintenanceService::Options hanging = options();
    // Short, so the test is quick, yet long enough for the script to write its line before it is
    // stopped.
    hanging.toolTimeout = 1s;
    MaintenanceService service(hanging);
    EXPECT_EQ(service.run(taskWithID(QStringLiteral("clearFontCaches"))).result(),
              (MaintenanceResult{false, QStringLiteral("removing caches")}));
    // The service is free again: the next run is answered.
    fakeTool(QStringLiteral("/usr/bin/atsutil"));
    // A service still occupied by the stopped tool would leave this result() waiting.
    EXPECT_EQ(service.run(taskWithID(QStringLiteral("clearFontCaches"))).result(), (MaintenanceResult{true, QString()}));
}

// Quitting while a task's tool ran used to wait for the tool (here it would
// sleep ten minutes): the service now goes away at once and stops the tool
// in the background.
TEST_F(MaintenanceServiceTest, GoingAwayStopsARunningToolWithoutWaitingForIt)
{
    // The marker is touched after the process id is written, so once it exists the other file is
    // complete.
    const QString started = scratch() + QStringLiteral("/started");
    const QString pid = scratch() + QStringLiteral("/pid");
    fakeTool(QStringLiteral("/usr/bin/atsutil"),
             QStringLiteral("echo $$ > '%1'\ntouch '%2'\nexec sleep 600\n").arg(pid, started).toUtf8());
    // Held by pointer so that the test can destroy the service at a chosen moment, while the tool
    // runs.
    auto service = std::make_unique<MaintenanceService>(options());
    const QFuture<MaintenanceResult> running = service->run(taskWithID(QStringLiteral("clearFontCaches")));
    // Waits for the script itself, not just for run() to return; going away before the tool had
    // started would test nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Fixture::exists(started); }, 60000));

    QElapsedTimer clock;
    clock.start();
    service.reset();
    // The bound is a minute against the tool's ten, generous for a slow machine and still far
    // below waiting for the sleep to end.
    EXPECT_LT(clock.elapsed(), 60000);

    const pid_t tool = Fixture::readFile(pid).trimmed().toInt();
    // An unreadable number converts to 0, and kill() with 0 addresses the test's own process
    // group, so the check below would mean nothing.
    ASSERT_GT(tool, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. An ended process that
    // has not been reaped still exists, so this waits for that too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(tool, 0) != 0; }, 60000)) << "the tool is stopped";
}

}  // namespace
