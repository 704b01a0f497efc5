/*
 * Checks the Homebrew, Node and Docker cache scans by putting small shell scripts where the engine
 * looks for the real tools, then comparing the items and the log with what each answer should lead
 * to. A typical case writes cache folders and a fake tool, opens a LogCapture, scans with a new
 * engine and inspects the result. The capture has to exist before the scan starts, since the
 * expected warnings and fall-back notes are read from it. Some cases make the tool hang, flood its
 * output or get cancelled halfway. The last test needs no tools and covers how totals are added
 * up.
 */
#include "services/ScanEngine/ScanEngine.h"

#include "logic/scanning/ScanToolkit.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/PathReporter.h"
#include "platform/Paths.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <limits>

#include <stop_token>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The engine's options for these scans: the cache tools stopped after
// `timeout`, with short grace periods to keep the stop paths quick (2 s and
// 2.5 s by default).
ScanEngine::Options toolOptions(std::chrono::milliseconds timeout = 10s)
{
    ScanEngine::Options options;
    options.toolLimits.cacheToolTimeout = timeout;
    options.toolLimits.grace = ChildProcess::TerminationGrace{100ms, 1000ms};
    return options;
}

QString sys(const QString& path)
{
    // Tools and system folders are placed through the same mapping that SystemRoot gives the
    // program, so the fakes stand in the fixture's tree instead of the machine's real /opt or
    // /usr/local.
    return SystemRoot::resolve(path);
}

// A fake tool that prints `answer` exactly and exits with `status`, after
// checking that it was asked with `arguments` (status 99 otherwise).
void writeAnsweringTool(const QString& path, const QString& arguments, const QByteArray& answer, int status = 0)
{
    // The answer lies in a file of its own and is printed with cat, so NUL bytes, invalid UTF-8
    // and a missing final newline come out unchanged. Written into the script, they would have to
    // survive shell quoting.
    const QString data = path + QStringLiteral(".answer");
    Fixture::writeFile(data, answer);
    // "$*" joins the arguments with spaces, so `config get cache` is compared as one string. The
    // quotes around %1 and %2 are single ones, which means neither text may contain a single quote
    // itself.
    Fixture::writeExecutable(path, QStringLiteral("[ \"$*\" = '%1' ] || exit 99\ncat '%2'\nexit %3\n")
                                       .arg(arguments, data)
                                       .arg(status)
                                       .toUtf8());
}

// Keeps the logged order and any repeats, so comparing the list with an expected one also checks
// how often something was logged.
QStringList messages(const QList<LogEntry>& entries, LogLevel level)
{
    QStringList result;
    for (const LogEntry& entry : entries) {
        if (entry.level == level)
            result.append(entry.message);
    }
    return result;
}

QStringList pathsOf(const CategoryResult& result)
{
    QStringList paths;
    for (const CleanableItem& item : result.items)
        paths.append(item.path);
    return paths;
}

QStringList namesOf(const CategoryResult& result)
{
    QStringList names;
    for (const CleanableItem& item : result.items)
        names.append(item.name);
    return names;
}

// The total is the sum of the items, every item is new and of the category.
void expectWellFormed(const CategoryResult& result, CleaningCategory category)
{
    EXPECT_EQ(result.category, category);
    // A plain sum is enough for these scans. The largest case adds some small folders to
    // 9,000,000,000,000,000,000, which stays below the 64-bit limit of about 9.22 × 10^18.
    qint64 sum = 0;
    for (const CleanableItem& item : result.items) {
        EXPECT_EQ(item.category, category);
        EXPECT_FALSE(item.id.isNull());
        // The cache scans leave the modification time unset.
        EXPECT_FALSE(item.lastModified.has_value());
        EXPECT_GT(item.size, 0);
        sum += item.size;
    }
    EXPECT_EQ(result.totalSize, sum);
}

const QString kBrewFallBack =
    QStringLiteral("Homebrew not found at standard paths; scanning default cache location only");
const QString kTimedOut = QStringLiteral("Homebrew did not finish before the operation timed out.");
const QString kOverflow = QStringLiteral("Homebrew produced more output than Sorvane could safely retain.");
// One byte more than 4 MiB (4 × 1024 × 1024 = 4194304), which must be reported as too much output.
// The zeros come at once, so the case ends by size and not by time.
const QByteArray kFloodScript = "head -c 4194305 /dev/zero\n";
// An ignored signal stays ignored in the programs a shell starts, so neither the script nor its
// sleep reacts to SIGTERM. Only a forced kill ends them before the 30 seconds are over.
const QByteArray kStubbornScript = "trap '' TERM\nsleep 30\n";

// Each helper builds its own engine, so a scan sees the tools and folders as they are at that
// moment and takes over nothing from the scan before it.
class CacheScannersTest : public FixtureTest {
protected:
    QString brewDefault() const { return home() + QStringLiteral("/Library/Caches/Homebrew"); }

    // One scan of `category` by a new engine whose tools stop after `timeout`.
    CategoryResult scan(CleaningCategory category, std::chrono::milliseconds timeout = 10s) const
    {
        // result() blocks until the scan is done, so the engine outlives the work it started.
        ScanEngine engine(home(), toolOptions(timeout));
        return engine.scanCategory(category).result();
    }

    // A scan that is stopped once `started` exists (the fake touches it when
    // it runs); the stop is answered within 5 s although the fake would
    // sleep for longer.
    CategoryResult scanStoppedOnce(CleaningCategory category, const QString& started) const
    {
        ScanEngine engine(home(), toolOptions());
        std::stop_source stop;
        QFuture<CategoryResult> future = engine.scanCategory(category, {}, stop.get_token());
        // EXPECT is used because an ASSERT cannot return from a function that has a result. If the
        // marker does not appear within 20 s the test fails, but the stop below is still requested
        // and the future still collected.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Fixture::exists(started); }, 20000));
        QElapsedTimer clock;
        // The clock starts just before the stop request, so the 5 s limit covers only the reaction
        // to the stop and not the time the tool needed to start.
        clock.start();
        stop.request_stop();
        const CategoryResult result = future.result();
        EXPECT_LT(clock.elapsed(), 5000);
        return result;
    }

    // A scan whose stop was requested before it began.
    CategoryResult scanStoppedAtOnce(CleaningCategory category) const
    {
        ScanEngine engine(home(), toolOptions());
        std::stop_source stop;
        stop.request_stop();
        return engine.scanCategory(category, {}, stop.get_token()).result();
    }

    // What the toolkit measures for `path`, as the scans do.
    qint64 directorySize(const QString& path) const
    {
        // Expected sizes come from this measurement rather than from the number of bytes written,
        // so the tests need not know how the toolkit counts a file.
        PathReporter reporter;
        return ScanToolkit(Paths::resolvingSymlinks(home()), FileOperations::standard(), reporter)
            .directorySize(path);
    }
};

}  // namespace

// ---- Homebrew --------------------------------------------------------------------

TEST_F(CacheScannersTest, BrewAnswersAreMeasuredOnlyInsideTheAcceptedRoots)
{
    Fixture::writeFile(brewDefault() + "/downloads/a.tar.gz", 20000);
    const QString optCaches = sys("/opt/homebrew/Library/Caches");
    Fixture::writeFile(optCaches + "/Homebrew/b.bottle", 30000);
    // CachesOld begins with the same text as the root Library/Caches but is not inside it. A check
    // that compared bare string prefixes would accept it.
    Fixture::writeFile(sys("/opt/homebrew/Library/CachesOld/c"), 30000);
    Fixture::writeFile(sys("/Library/Caches/Homebrew/d"), 30000);
    Fixture::writeFile(sys("/usr/local/Homebrew/Library/Caches/e/f"), 30000);
    Fixture::writeFile(scratch() + "/outside/inner/g", 30000);
    // The file system would take link/.. to the outside folder in the scratch area, because it
    // follows the link first. Removing the ".." from the text gives Library/Caches itself, and
    // that is the path the case expects.
    Fixture::makeLink(scratch() + "/outside/inner", optCaches + "/link");
    const QString brew = sys("/opt/homebrew/bin/brew");

    // An accepted answer logs nothing. A refused one gives a warning that quotes the answer,
    // followed by the fall-back note. An unusable one, such as empty output or a non-zero exit,
    // gives the note alone.
    enum Outcome { accepted, refused, fallBack };
    // The default folder comes first in every row, and an accepted answer adds a second item
    // unless it is the same folder. Padding, "/./" and a trailing slash are removed before that
    // comparison, so the padded default still gives one item. The row with a NUL passes a length
    // of 2 because a C string would end at the zero byte.
    const struct {
        const char* name;
        QByteArray answer;
        int status;
        QStringList paths;
        Outcome outcome;
    } cases[] = {
        {"Homebrew's own folder", (optCaches + "/Homebrew\n").toUtf8(), 0, {brewDefault(), optCaches + "/Homebrew"},
         accepted},
        {"a root itself", optCaches.toUtf8(), 0, {brewDefault(), optCaches}, accepted},
        {"the system-wide folder", sys("/Library/Caches/Homebrew").toUtf8(), 0,
         {brewDefault(), sys("/Library/Caches/Homebrew")}, accepted},
        {"inside the Intel root", sys("/usr/local/Homebrew/Library/Caches/e").toUtf8(), 0,
         {brewDefault(), sys("/usr/local/Homebrew/Library/Caches/e")}, accepted},
        {"the default with a trailing slash", (brewDefault() + "/").toUtf8(), 0, {brewDefault()}, accepted},
        {"the default padded and dotted", ("  " + brewDefault() + "/./ \n\n").toUtf8(), 0, {brewDefault()}, accepted},
        // ".." after a linked folder is measured as checked, not where the link leads
        {"dot-dot after a link", (optCaches + "/link/..").toUtf8(), 0, {brewDefault(), optCaches}, accepted},
        {"a root's sibling", sys("/opt/homebrew/Library/CachesOld").toUtf8(), 0, {brewDefault()}, refused},
        {"climbing out", (optCaches + "/../../../../etc").toUtf8(), 0, {brewDefault()}, refused},
        {"outside every root", (scratch() + "/outside").toUtf8(), 0, {brewDefault()}, refused},
        {"relative", "Library/Caches/Homebrew\n", 0, {brewDefault()}, refused},
        {"an error message", "Error: no such command\n", 0, {brewDefault()}, refused},
        {"a NUL inside", (optCaches + "/Homebrew").toUtf8() + QByteArray("\0x", 2), 0, {brewDefault()}, refused},
        {"empty", "", 0, {brewDefault()}, fallBack},
        {"blank", "  \n\t\n", 0, {brewDefault()}, fallBack},
        {"not UTF-8", (optCaches + "/Homebrew").toUtf8() + "\xff", 0, {brewDefault()}, fallBack},
        {"a non-zero exit", (optCaches + "/Homebrew").toUtf8(), 1, {brewDefault()}, fallBack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAnsweringTool(brew, "--cache", c.answer, c.status);
        // A new capture for each case keeps the warnings of one answer out of the checks for the
        // next.
        const LogCapture capture;
        const CategoryResult result = scan(CleaningCategory::brewCache);
        expectWellFormed(result, CleaningCategory::brewCache);
        EXPECT_EQ(pathsOf(result), c.paths);
        for (const CleanableItem& item : result.items) {
            EXPECT_TRUE(item.isSelected);
            // The name is the last path component, so Library/Caches as an answer gives an item
            // called Caches.
            EXPECT_EQ(item.name, item.path.section('/', -1));
            EXPECT_EQ(item.size, directorySize(item.path));
        }
        const QList<LogEntry> log = capture.entries();
        const QStringList warnings = messages(log, LogLevel::warning);
        if (c.outcome == refused) {
            // The quoted answer is trimmed but not otherwise changed: "Library/Caches/Homebrew\n"
            // is logged without its newline, and the path that climbs out keeps its ".." parts.
            EXPECT_EQ(warnings, QStringList{QStringLiteral("Refusing suspicious brew cache path: ") +
                                            QString::fromUtf8(c.answer).trimmed()});
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
        }
        // Every fall-back says so; an accepted answer does not.
        EXPECT_EQ(messages(log, LogLevel::info), c.outcome == accepted ? QStringList() : QStringList{kBrewFallBack});
        for (const LogEntry& entry : log)
            EXPECT_EQ(entry.source, QStringLiteral("scanBrewCache()"));
    }
}

TEST_F(CacheScannersTest, FailedBrewRunsFallBackToTheDefaultFolder)
{
    Fixture::writeFile(brewDefault() + "/a", 20000);
    const QString brew = sys("/opt/homebrew/bin/brew");
    // The sleeping scripts would run for 30 s, so a limit of 300 ms is sure to pass first. The
    // flooding ones get 10 s, so that the output limit is what ends them. The error stream is held
    // to a limit as well, although the answer is read from standard output.
    const struct {
        const char* name;
        QByteArray script;
        std::chrono::milliseconds timeout;
        QString description;
    } cases[] = {
        {"overstays the time-out", "sleep 30\n", 300ms, kTimedOut},
        {"ignores SIGTERM past the time-out", kStubbornScript, 300ms, kTimedOut},
        {"floods its output", kFloodScript, 10s, kOverflow},
        {"floods its error stream", "head -c 4194305 /dev/zero >&2\n", 10s, kOverflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture::writeExecutable(brew, c.script);
        const LogCapture capture;
        const CategoryResult result = scan(CleaningCategory::brewCache, c.timeout);
        expectWellFormed(result, CleaningCategory::brewCache);
        EXPECT_EQ(pathsOf(result), QStringList{brewDefault()});
        const QList<LogEntry> log = capture.entries();
        // Unlike a non-zero exit, which falls back without a warning, a run that was cut short
        // names the command and the reason. The fall-back note follows in both situations.
        EXPECT_EQ(messages(log, LogLevel::warning),
                  QStringList{QStringLiteral("Failed to run ") + brew + QStringLiteral(" --cache: ") + c.description});
        EXPECT_EQ(messages(log, LogLevel::info), QStringList{kBrewFallBack});
    }

    // Present but not executable: the launch fails.
    Fixture::writeFile(brew, QByteArray("#!/bin/sh\necho /x\n"));
    // The cases above left an executable at this path, so the permission bits are taken away
    // explicitly. The launch then fails with the system's own text for that error, which ends the
    // warning.
    ASSERT_EQ(::chmod(brew.toUtf8().constData(), 0644), 0);
    const LogCapture capture;
    EXPECT_EQ(pathsOf(scan(CleaningCategory::brewCache)), QStringList{brewDefault()});
    EXPECT_EQ(messages(capture.entries(), LogLevel::warning),
              QStringList{QStringLiteral("Failed to run ") + brew + QStringLiteral(" --cache: Permission denied")});
}

TEST_F(CacheScannersTest, BrewIsFoundAtEitherLocationAndAskedWithoutTheUsersHomebrewSettings)
{
    Fixture::writeFile(brewDefault() + "/a", 20000);
    const QString systemCache = sys("/Library/Caches/Homebrew");
    Fixture::writeFile(systemCache + "/b", 20000);
    Fixture::writeFile(scratch() + "/custom/c", 20000);

    LogCapture capture;
    EXPECT_EQ(pathsOf(scan(CleaningCategory::brewCache)), QStringList{brewDefault()}) << "no Homebrew";
    // Read before the later scans, because this capture stays open until the end of the test and
    // would go on collecting their entries. A Homebrew that is not installed is worth a note but
    // no warning.
    EXPECT_EQ(messages(capture.entries(), LogLevel::info), QStringList{kBrewFallBack});

    // The Intel location; a custom cache of the user does not reach Homebrew.
    const QString envFile = scratch() + "/brew-env";
    // The fake saves its environment and then prints HOMEBREW_CACHE if it is set, otherwise the
    // system folder. A leaked setting would therefore show up twice, in the saved file and in the
    // scanned paths. The %s for printf survives arg(), which replaces only a percent sign followed
    // by a digit.
    Fixture::writeExecutable(sys("/usr/local/bin/brew"),
                             QStringLiteral("env > '%1'\nprintf '%s\\n' \"${HOMEBREW_CACHE:-%2}\"\n")
                                 .arg(envFile, systemCache)
                                 .toUtf8());
    // The variables are set in the test process because a child process inherits its environment
    // from there.
    qputenv("HOMEBREW_CACHE", (scratch() + "/custom").toUtf8());
    qputenv("HOMEBREW_NO_AUTO_UPDATE", "1");
    qputenv("SORVANE_KEPT_VARIABLE", "kept");
    const CategoryResult result = scan(CleaningCategory::brewCache);
    // The scan has finished by now. Clearing the variables before the checks keeps them away from
    // later tests whatever the checks find.
    qunsetenv("HOMEBREW_CACHE");
    qunsetenv("HOMEBREW_NO_AUTO_UPDATE");
    qunsetenv("SORVANE_KEPT_VARIABLE");
    EXPECT_EQ(pathsOf(result), (QStringList{brewDefault(), systemCache}));
    const QByteArray environment = Fixture::readFile(envFile);
    EXPECT_FALSE(environment.contains("HOMEBREW_CACHE"));
    EXPECT_FALSE(environment.contains("HOMEBREW_NO_AUTO_UPDATE"));
    // The test does not set this variable itself. Splitting into lines makes the comparison cover
    // the whole entry, so a value such as 10 would not pass.
    EXPECT_TRUE(environment.split('\n').contains("HOMEBREW_NO_ANALYTICS=1"));
    EXPECT_TRUE(environment.split('\n').contains("SORVANE_KEPT_VARIABLE=kept"));

    // The Apple silicon location comes first.
    writeAnsweringTool(sys("/opt/homebrew/bin/brew"), "--cache", brewDefault().toUtf8());
    // Both tools exist now and give different answers. The Intel one would have added the system
    // folder, so a single item shows that it was not the one used.
    EXPECT_EQ(pathsOf(scan(CleaningCategory::brewCache)), QStringList{brewDefault()});
}

TEST_F(CacheScannersTest, CancellingWhileBrewAnswersGivesAnEmptyResult)
{
    // The default folder has content, so the empty result below comes from the stop and not from a
    // lack of things to measure. A cancelled scan does not fall back to this folder.
    Fixture::writeFile(brewDefault() + "/a", 20000);
    const QString started = scratch() + "/brew-started";
    Fixture::writeExecutable(sys("/opt/homebrew/bin/brew"),
                             QStringLiteral("touch '%1'\nsleep 30\n").arg(started).toUtf8());
    const LogCapture capture;
    const CategoryResult result = scanStoppedOnce(CleaningCategory::brewCache, started);
    EXPECT_EQ(result.category, CleaningCategory::brewCache);
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_EQ(result.totalSize, 0);
    // A stop is not treated as a failure, so neither the failed-run warning nor the fall-back note
    // may appear.
    EXPECT_TRUE(capture.entries().isEmpty());
}

// ---- Node package managers ----------------------------------------------------------

TEST_F(CacheScannersTest, NodeCacheCategoryMeasuresEachManagersOutermostFolders)
{
    const QString h = home();
    Fixture::writeFile(h + "/.npm/_cacache/index", 30000);
    Fixture::writeFile(h + "/Library/Caches/npm/other", 20000);
    Fixture::writeFile(h + "/Library/Caches/Yarn/v6/pkg", 40000);
    Fixture::writeFile(h + "/Library/pnpm/store/v3/files", 50000);
    Fixture::writeFile(scratch() + "/elsewhere/big", 90000);
    Fixture::makeLink(scratch() + "/elsewhere", h + "/.pnpm-store");  // an approved root leading out: left out

    // npm only under nvm, Yarn from Homebrew's folder, pnpm from the user's.
    writeAnsweringTool(h + "/.nvm/versions/node/v20.1.0/bin/npm", "config get cache",
                       (h + "/.npm/_cacache\n").toUtf8());
    // Yarn answers with the v6 folder, which lies inside its root Library/Caches/Yarn. The
    // expected item is the root, so the content of v6 is counted once and not a second time on its
    // own.
    writeAnsweringTool(sys("/opt/homebrew/bin/yarn"), "cache dir", (h + "/Library/Caches/Yarn/v6\n").toUtf8());
    writeAnsweringTool(h + "/.local/bin/pnpm", "store path", (h + "/.cache/pnpm/store/v3\n").toUtf8());
    Fixture::writeFile(h + "/.cache/pnpm/store/v3/x", 10000);

    ScanEngine engine(h);
    const LogCapture capture;
    QStringList reported;
    const CategoryResult result =
        engine.scanCategory(CleaningCategory::nodeCache, [&](const QString& path) { reported.append(path); }).result();
    expectWellFormed(result, CleaningCategory::nodeCache);
    // The managers come in the order npm, Yarn, pnpm. The answer .cache/pnpm/store/v3 widens to
    // .cache/pnpm, and the linked .pnpm-store gives no item although 90000 bytes lie behind it.
    EXPECT_EQ(pathsOf(result), (QStringList{h + "/.npm", h + "/Library/Caches/npm", h + "/Library/Caches/Yarn",
                                            h + "/.cache/pnpm", h + "/Library/pnpm/store"}));
    EXPECT_EQ(namesOf(result), (QStringList{"npm cache", "npm cache", "yarn classic cache",
                                            "pnpm content-addressable store", "pnpm content-addressable store"}));
    for (const CleanableItem& item : result.items)
        EXPECT_TRUE(item.isSelected);
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_TRUE(messages(capture.entries(), LogLevel::warning).isEmpty());
}

TEST_F(CacheScannersTest, RefusedOrFailedNodeAnswersLeaveTheApprovedRoots)
{
    const QString h = home();
    Fixture::writeFile(h + "/.npm/a", 30000);
    Fixture::writeFile(h + "/Library/Caches/npm/b", 30000);
    Fixture::writeFile(h + "/.ssh/id", 30000);
    Fixture::writeFile(scratch() + "/elsewhere/c", 30000);
    const QString npm = sys("/usr/local/bin/npm");
    const QString args = "config get cache";
    // This warning does not repeat the answer, unlike the one for Homebrew, so every refused
    // answer is compared with the same fixed text, even the one with a control character.
    const QString untrusted = QStringLiteral("Refusing untrusted npm cache path");
    const QString failed = npm + QStringLiteral(" config get cache failed: ");
    const QStringList roots = {h + "/.npm", h + "/Library/Caches/npm"};

    // A non-zero exit or invalid UTF-8 discards the answer before it is checked as a path, which
    // is why "nonsense" with status 1 gives no warning. Empty output with status 0 does reach the
    // check and is refused, where the Homebrew scan would merely fall back.
    const struct {
        const char* name;
        QByteArray script;  // empty: an answering tool
        QByteArray answer;
        int status;
        std::chrono::milliseconds timeout;
        QStringList warnings;
    } cases[] = {
        {"a root's subfolder", {}, (h + "/.npm/_cacache\n").toUtf8(), 0, 10s, {}},
        {"tilde", {}, "~/.npm\n", 0, 10s, {untrusted}},
        {"relative", {}, "relative/path\n", 0, 10s, {untrusted}},
        {"outside the roots", {}, (scratch() + "/elsewhere").toUtf8(), 0, 10s, {untrusted}},
        {"a secret folder", {}, (h + "/.ssh").toUtf8(), 0, 10s, {untrusted}},
        {"climbing out", {}, (h + "/.npm/../.ssh").toUtf8(), 0, 10s, {untrusted}},
        {"a control character", {}, (h + "/.npm\x1b[2J").toUtf8(), 0, 10s, {untrusted}},
        {"two lines", {}, (h + "/.npm\n" + h + "/.ssh\n").toUtf8(), 0, 10s, {untrusted}},
        {"garbage", {}, "npm ERR! code E404\n", 0, 10s, {untrusted}},
        {"empty output", {}, "", 0, 10s, {untrusted}},
        {"not UTF-8", {}, (h + "/.npm/").toUtf8() + "\xc3\x28", 0, 10s, {}},
        {"a non-zero exit", {}, (h + "/.npm").toUtf8(), 3, 10s, {}},
        {"a non-zero exit with garbage", {}, "nonsense", 1, 10s, {}},
        {"overstays the time-out", "sleep 30\n", {}, 0, 300ms, {failed + kTimedOut}},
        {"ignores SIGTERM", kStubbornScript, {}, 0, 300ms, {failed + kTimedOut}},
        {"floods its output", kFloodScript, {}, 0, 10s, {failed + kOverflow}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.script.isEmpty())
            writeAnsweringTool(npm, args, c.answer, c.status);
        else
            Fixture::writeExecutable(npm, c.script);
        const LogCapture capture;
        const CategoryResult result = scan(CleaningCategory::nodeCache, c.timeout);
        expectWellFormed(result, CleaningCategory::nodeCache);
        // The answer can only add to the fixed roots, so the same two folders are expected in
        // every case. An answer of .npm/_cacache changes nothing because .npm already contains it.
        EXPECT_EQ(pathsOf(result), roots);
        const QList<LogEntry> log = capture.entries();
        EXPECT_EQ(messages(log, LogLevel::warning), c.warnings);
        // Failed runs are logged by the function that starts the command, refused answers by the
        // scan itself. value(0) gives an empty string when no warning is expected, which selects
        // the scan's name without reading past the end of the list.
        const QString source = c.warnings.value(0).startsWith(npm)
                                   ? QStringLiteral("runCommandReadingStdout(executable:args:)")
                                   : QStringLiteral("scanNodeCache()");
        for (const LogEntry& entry : log)
            EXPECT_EQ(entry.source, source);
    }
}

TEST_F(CacheScannersTest, CancellingBetweenManagersKeepsTheManagersDone)
{
    const QString h = home();
    Fixture::writeFile(h + "/.npm/a", 30000);
    Fixture::writeFile(h + "/Library/Caches/Yarn/b", 30000);
    Fixture::writeFile(h + "/.pnpm-store/c", 30000);
    const QString yarnStarted = scratch() + "/yarn-started";
    const QString pnpmStarted = scratch() + "/pnpm-started";
    // npm answers at once, so its folder is finished by the time the Yarn fake touches its marker
    // and the stop is requested.
    writeAnsweringTool(sys("/opt/homebrew/bin/npm"), "config get cache", (h + "/.npm").toUtf8());
    Fixture::writeExecutable(sys("/opt/homebrew/bin/yarn"),
                             QStringLiteral("touch '%1'\nsleep 30\n").arg(yarnStarted).toUtf8());
    // This fake does nothing but leave a marker, so the missing file afterwards proves that pnpm
    // was not started.
    Fixture::writeExecutable(sys("/opt/homebrew/bin/pnpm"), QStringLiteral("touch '%1'\n").arg(pnpmStarted).toUtf8());

    const LogCapture capture;
    const CategoryResult result = scanStoppedOnce(CleaningCategory::nodeCache, yarnStarted);
    expectWellFormed(result, CleaningCategory::nodeCache);
    // The Yarn and pnpm roots have content too, but a manager whose turn was interrupted or never
    // came adds nothing, not even its fixed folders.
    EXPECT_EQ(pathsOf(result), QStringList{h + "/.npm"});
    EXPECT_FALSE(Fixture::exists(pnpmStarted));
    EXPECT_TRUE(capture.entries().isEmpty());

    // Cancelled from the start: nothing is asked or measured.
    const CategoryResult none = scanStoppedAtOnce(CleaningCategory::nodeCache);
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_EQ(none.totalSize, 0);
}

// ---- Docker and OrbStack ----------------------------------------------------------------

TEST_F(CacheScannersTest, DockerFoldersAreMeasuredInOrder)
{
    const QString h = home();
    const QStringList folders = {
        h + "/Library/Containers/com.docker.docker/Data/cache",
        h + "/Library/Containers/com.docker.docker/Data/log",
        h + "/Library/Containers/com.docker.docker/Data/tmp",
        h + "/Library/Group Containers/group.com.docker/Caches",
        h + "/.docker/cli-plugins/.cache",
        h + "/.docker/buildx/cache",
        h + "/.orbstack/log",
        h + "/Library/Caches/dev.kdrag0n.MacVirt",
        h + "/Library/Logs/OrbStack",
    };
    // Filled in reverse, so that the order is the table's, not creation order.
    for (qsizetype i = folders.size() - 1; i >= 0; --i)
        Fixture::writeFile(folders[i] + "/data", 5000 * (i + 1));
    // The sizes rise from 5000 bytes in the first folder to 45000 in the ninth, so sorting by
    // largest first would turn the expected order round and fail.
    CategoryResult result = scan(CleaningCategory::dockerCache);
    expectWellFormed(result, CleaningCategory::dockerCache);
    EXPECT_EQ(pathsOf(result), folders);
    // Names repeat, as "cache" and "log" each appear twice, so only the path tells these items
    // apart.
    EXPECT_EQ(namesOf(result), (QStringList{"cache", "log", "tmp", "Caches", ".cache", "cache", "log",
                                            "dev.kdrag0n.MacVirt", "OrbStack"}));
    for (const CleanableItem& item : result.items) {
        EXPECT_TRUE(item.isSelected);
        EXPECT_EQ(item.size, directorySize(item.path));
    }

    // Empty, hidden-only, missing and plain-file places contribute nothing.
    Fixture::resetDir(folders[0]);
    Fixture::resetDir(folders[1]);
    Fixture::writeFile(folders[1] + "/.hidden", 5000);
    FileOperations::standard().removeItem(folders[2]);
    // The folder has to go before a plain file can take its name in the next step.
    FileOperations::standard().removeItem(folders[3]);
    Fixture::writeFile(folders[3], 5000);
    result = scan(CleaningCategory::dockerCache);
    expectWellFormed(result, CleaningCategory::dockerCache);
    // The first four places were spoiled in four different ways, which leaves the last five in
    // their old order.
    EXPECT_EQ(pathsOf(result), folders.mid(4));
}

TEST_F(CacheScannersTest, DockerReclaimableSpaceBecomesOneUnselectedPruneItem)
{
    const QString h = home();
    Fixture::writeFile(h + "/.orbstack/log/vm.log", 20000);
    Fixture::writeFile(h + "/Library/Logs/OrbStack/gui.log", 20000);
    const QString docker = sys("/usr/local/bin/docker");
    const QString args = "system df --format {{.Reclaimable}}";
    const QString failed = QStringLiteral("docker system df failed: ");
    const QStringList folders = {h + "/.orbstack/log", h + "/Library/Logs/OrbStack"};

    // Units are decimal and the lines are added up: 2.3GB + 0B + 1.1MB + 512kB is 2,300,000,000 +
    // 1,100,000 + 512,000 = 2,301,612,000. A space before the unit or a lower-case "gb" makes a
    // line count for nothing. 10000000TB is 10^19 and too large by itself, so only that line is
    // dropped. Two lines of 9000000TB fit singly but reach 1.8 × 10^19 together, and then no item
    // is made.
    const struct {
        const char* name;
        QByteArray script;  // empty: an answering tool
        QByteArray answer;
        int status;
        std::chrono::milliseconds timeout;
        // No value means that no prune item may appear at all. That includes a sum of zero, since
        // items of size zero are not reported.
        std::optional<qint64> prune;
        QStringList warnings;
    } cases[] = {
        {"four lines", {}, "2.3GB (45%)\n0B (0%)\n1.1MB\n512kB (100%)\n", 0, 10s, 2'301'612'000, {}},
        {"blank lines and padding", {}, "\n  1GB   (10%)\n\n\n2kB\n", 0, 10s, 1'000'002'000, {}},
        {"unparsable lines add nothing", {}, "1.5 GB\nN/A\n3MB\n1.5gb\n", 0, 10s, 3'000'000, {}},
        {"a negative line adds nothing", {}, "-5GB\n1GB\n", 0, 10s, 1'000'000'000, {}},
        {"huge but in range", {}, "9000000TB\n", 0, 10s, 9'000'000'000'000'000'000, {}},
        {"a sum past 64 bits", {}, "9000000TB\n9000000TB\n5GB\n", 0, 10s, std::nullopt, {}},
        {"a line past 64 bits", {}, "1GB\n10000000TB\n", 0, 10s, 1'000'000'000, {}},
        {"NaN and infinity", {}, "NaNGB\ninfB\n1e400B\n", 0, 10s, std::nullopt, {}},
        {"all zero", {}, "0B (0%)\n0B\n", 0, 10s, std::nullopt, {}},
        {"empty output", {}, "", 0, 10s, std::nullopt, {}},
        {"carriage returns", {}, "1GB\r\n", 0, 10s, std::nullopt, {}},
        {"not UTF-8", {}, "1GB\n\xff\n", 0, 10s, std::nullopt, {}},
        {"daemon not running", {}, "1GB\n", 1, 10s, std::nullopt, {}},
        {"overstays the time-out", "sleep 30\n", {}, 0, 300ms, std::nullopt, {failed + kTimedOut}},
        {"ignores SIGTERM", kStubbornScript, {}, 0, 300ms, std::nullopt, {failed + kTimedOut}},
        {"floods its output", kFloodScript, {}, 0, 10s, std::nullopt, {failed + kOverflow}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.script.isEmpty())
            writeAnsweringTool(docker, args, c.answer, c.status);
        else
            Fixture::writeExecutable(docker, c.script);
        const LogCapture capture;
        const CategoryResult result = scan(CleaningCategory::dockerCache, c.timeout);
        expectWellFormed(result, CleaningCategory::dockerCache);
        // An ASSERT, because the checks below read the last item as the prune item and would take
        // a folder for it if the count were wrong.
        ASSERT_EQ(result.items.size(), folders.size() + (c.prune ? 1 : 0));
        EXPECT_EQ(pathsOf(result).mid(0, folders.size()), folders);
        if (c.prune) {
            const CleanableItem& prune = result.items.last();
            EXPECT_EQ(prune.name, QStringLiteral("Docker prune (stopped containers, dangling images, build cache)"));
            // The prune item stands for space that Docker itself reports, not for a folder, so it
            // has no path. It also starts unselected, while the measured folders are preselected.
            EXPECT_TRUE(prune.path.isEmpty());
            EXPECT_EQ(prune.size, *c.prune);
            EXPECT_FALSE(prune.isSelected);
        }
        const QList<LogEntry> log = capture.entries();
        EXPECT_EQ(messages(log, LogLevel::warning), c.warnings);
        for (const LogEntry& entry : log)
            EXPECT_EQ(entry.source, QStringLiteral("reclaimableDockerSpace(dockerBin:)"));
    }
}

TEST_F(CacheScannersTest, DockerIsFoundAtEitherLocationAndNotAskedOnceCancelled)
{
    writeAnsweringTool(sys("/opt/homebrew/bin/docker"), "system df --format {{.Reclaimable}}", "2GB\n");
    CategoryResult result = scan(CleaningCategory::dockerCache);
    // No Docker folder exists in this home, so the only item is the prune item and the total
    // equals Docker's answer.
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_EQ(result.items[0].size, 2'000'000'000);
    EXPECT_EQ(result.totalSize, 2'000'000'000);

    // The Intel location comes first.
    writeAnsweringTool(sys("/usr/local/bin/docker"), "system df --format {{.Reclaimable}}", "3GB\n");
    result = scan(CleaningCategory::dockerCache);
    ASSERT_EQ(result.items.size(), 1);
    // The two fakes answer 2GB and 3GB, so the size tells which was asked. The order is the
    // reverse of Homebrew's, where /opt/homebrew wins.
    EXPECT_EQ(result.items[0].size, 3'000'000'000);

    // A cancelled scan does not start the query.
    const QString asked = scratch() + "/asked";
    // The fake would answer at once with a valid size, so an empty result and a missing marker
    // together show that it was not run.
    Fixture::writeExecutable(sys("/usr/local/bin/docker"),
                             QStringLiteral("touch '%1'\necho 1GB\n").arg(asked).toUtf8());
    EXPECT_TRUE(scanStoppedAtOnce(CleaningCategory::dockerCache).items.isEmpty());
    EXPECT_FALSE(Fixture::exists(asked));

    // Cancelled while the query runs: the tool is stopped, no prune item.
    const QString started = scratch() + "/docker-started";
    Fixture::writeExecutable(sys("/usr/local/bin/docker"),
                             QStringLiteral("touch '%1'\nsleep 30\necho 1GB\n").arg(started).toUtf8());
    // Opened only now, so that the check for an empty log concerns the cancelled query and not the
    // scans before it.
    const LogCapture capture;
    EXPECT_TRUE(scanStoppedOnce(CleaningCategory::dockerCache, started).items.isEmpty());
    EXPECT_TRUE(capture.entries().isEmpty());
}

TEST(CategoryResultTotals, SaturateInsteadOfWrapping)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    const auto item = [](qint64 size) {
        return CleanableItem::make("x", "/x", size, CleaningCategory::dockerCache, true);
    };
    // (max - 10) + 20 would pass the limit by 10 and wrap to a negative number, so the total stops
    // at max.
    EXPECT_EQ(CategoryResult::summing(CleaningCategory::dockerCache, {item(max - 10), item(20)}).totalSize, max);
    // Once the limit is reached, further items leave the total there. Small sums, such as 5 + 7 =
    // 12 below, are not affected.
    EXPECT_EQ(CategoryResult::summing(CleaningCategory::dockerCache, {item(max), item(max), item(1)}).totalSize, max);
    EXPECT_EQ(CategoryResult::summing(CleaningCategory::dockerCache, {item(5), item(7)}).totalSize, 12);
}
