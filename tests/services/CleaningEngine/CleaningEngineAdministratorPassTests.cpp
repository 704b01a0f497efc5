/*
 * Exercises the engine's administrator pass end to end on a fixture tree: validation of the items,
 * a second check shortly before removal, a single call of the privileged runner, and a look at the
 * disk afterwards. The engine is given a fake runner that either executes the real helper as the
 * current user or returns the answer a test supplies, and that records what it was called with.
 * The staged paths travel as NUL-separated bytes on the helper's input, while their checksum
 * travels in its arguments. An answer runs once the list is staged, which is where tests change
 * files to imitate events during an open prompt. Outcomes are judged from the returned result, the
 * system log and what still exists on disk.
 */
#include "CleaningEngineTestSupport.h"

#include "logic/utilities/CleanupExclusions.h"
#include "platform/AdministratorScriptRunner.h"
#include "platform/ChildProcess.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/InstallLocations.h"
#include "platform/PrivilegedProgram.h"
#include "platform/UserTemporaryFolder.h"
#include "support/CurrentUserScriptRunner.h"
#include "support/DesktopHome.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

using Fixture::exists;

namespace {

// Turns a braced list into a set, so comparisons with the result's path sets ignore order. A path
// listed twice would collapse into one, so a set comparison alone cannot show that an item was
// booked twice; the tests check itemsCleaned for that.
QSet<QString> paths(std::initializer_list<QString> list)
{
    return QSet<QString>(list);
}

// Stands in for the system's administrator runner. Unless a test answers
// itself, it runs the program directly as the current user, so the built
// removal helper removes the listed fixture paths. Every call is recorded
// with the files in the private temporary folder at that moment.
class FakeAdministratorRunner : public AdministratorScriptRunner {
public:
    using Answer = std::function<Outcome(const QString& program, const QStringList& arguments,
                                         const QByteArray& input, const CancelToken& cancel)>;

    // Snapshot of one runner call, taken before the answer runs, so files that an answer creates
    // or removes do not show up in it.
    struct Call {
        QString program;
        QStringList arguments;
        QByteArray input;
        QStringList temporaryFiles;
    };

    // Records first and answers second: a call counts even when the answer reports a failure or a
    // cancelled prompt. Tests rely on this when they expect exactly one call or none.
    Outcome runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                       const CancelToken& cancel) override
    {
        // The empty last member is filled by the directory listing that follows, before the copy
        // goes into the list.
        Call call{program, arguments, input, {}};
        FileOperations::standard().contentsOfDirectory(UserTemporaryFolder::locate().path, call.temporaryFiles);
        calls.append(call);
        // An empty std::function converts to false, so a test that sets no answer gets the real
        // helper's behaviour, including its checksum test and its account of freed space.
        return answer ? answer(program, arguments, input, cancel)
                      : CurrentUserScriptRunner::runAsCurrentUser(program, arguments, input);
    }

    // Stays in force for later calls until it is replaced. Most answers capture the test's locals
    // by reference, so the pass has to end before the test body returns.
    Answer answer;
    // Not guarded by a lock: read it only once the pass has finished, as adminClean() ensures by
    // waiting. Tests that run several cases clear it at the start of each, so that a count of 1
    // refers to the current case.
    QList<Call> calls;
};

}  // namespace

class CleaningEngineAdministratorPassTest : public CleaningEngineTest {
protected:
    // Hides the base fixture's function of the same name and extends its result. The engine
    // receives a plain pointer to the runner member, so no engine may outlive the fixture. Tests
    // that need another helper path take these options and overwrite removalHelper.
    CleaningEngine::Options options()
    {
        CleaningEngine::Options o = CleaningEngineTest::options();
        o.administratorRunner = &runner;
        o.removalHelper = helper();
        return o;
    }

    // The path is fixed at build time through a macro, so the tests run the helper that the build
    // names and not one looked up at run time.
    static QString helper() { return QStringLiteral(SORVANE_REMOVE_HELPER); }

    // Passes the address of the given file operations into the options, so a caller's own object
    // has to live longer than the returned engine.
    std::unique_ptr<CleaningEngine> makeEngine(FileOperations& files = FileOperations::standard())
    {
        auto o = options();
        o.files = &files;
        return std::make_unique<CleaningEngine>(home(), o);
    }

    // Runs one complete pass and blocks until it is over. The engine is local and is destroyed on
    // return, which is fine because the future is already finished and the result is returned by
    // value. Afterwards the runner's calls, the log and the disk can be read without racing the
    // pass.
    CleaningEngine::CleaningResult adminClean(const QList<CleanableItem>& items,
                                              FileOperations& files = FileOperations::standard())
    {
        auto engine = makeEngine(files);
        auto future = engine->cleanWithAdminPrivileges(items);
        future.waitForFinished();
        return future.result();
    }

    // Files in the private temporary folder (XDG_RUNTIME_DIR here).
    QStringList listFilesLeft() const
    {
        QStringList names;
        FileOperations::standard().contentsOfDirectory(TestEnvironment::runtimeFolder(), names);
        return names;
    }

    // Builds the expected input with the engine's own function, so these comparisons show which
    // paths were staged and in what order. The byte format itself is pinned separately with
    // literal bytes in JoinsThePathsAndTakesTheirChecksum.
    static QByteArray joined(const QStringList& list)
    {
        return CleaningEngine::stagedPathList(list);
    }

    // The helper's arguments for `list`.
    static QStringList checksumArguments(const QByteArray& list)
    {
        // Exactly two arguments: the flag, then the checksum of the whole joined list. The
        // checksum is hexadecimal text, so reading it as Latin-1 loses nothing.
        return {QStringLiteral("--sha256"), QString::fromLatin1(CleaningEngine::stagedListChecksum(list))};
    }

    // An item in the AI-app category, which the pass turns down with an error line instead of
    // staging it. The path need not exist for that.
    static CleanableItem ai(const QString& path, const QString& name)
    {
        return CleanableItem::make(name, path, 10, CleaningCategory::aiApps, true);
    }

    // Belongs to the fixture, so it outlives engines that are local to a test body or to
    // adminClean().
    FakeAdministratorRunner runner;
};

// Needs no fixture, because both functions are static and work on bytes alone. It fixes the wire
// format with literals, which the other tests then take for granted through joined(). The explicit
// length 7 matters: without it the QByteArray constructor would stop at the embedded NUL and
// compare only "/a".
TEST(CleaningEngineAdministratorList, JoinsThePathsAndTakesTheirChecksum)
{
    // Two paths of 2 and 4 bytes: 7 bytes, one NUL between, none after.
    EXPECT_EQ(CleaningEngine::stagedPathList({QStringLiteral("/a"), QStringLiteral("/bcd")}), QByteArray("/a\0/bcd", 7));
    // With a single path there is no separator at all, so the helper's input is the bare path.
    EXPECT_EQ(CleaningEngine::stagedPathList({QStringLiteral("/a")}), QByteArray("/a"));
    // Paths are encoded as UTF-8: the one character U+00E9 becomes the two bytes C3 A9, so five
    // characters give six bytes.
    EXPECT_EQ(CleaningEngine::stagedPathList({QStringLiteral("/caf\u00e9")}), QByteArray("/caf\xc3\xa9"));
    // SHA-256, lower-case hexadecimal.
    EXPECT_EQ(CleaningEngine::stagedListChecksum(QByteArray("/a\0/bcd", 7)),
              QByteArray("8529f217c6773d5894cf421921d85350187e65510ed73f2d80b18f1774197160"));
}

// The choice rests on the marker file alone. No helper is ever placed in the folder, yet its path
// is returned once the marker is there, so whether the helper exists has to be checked elsewhere,
// when the pass runs.
TEST_F(CleaningEngineAdministratorPassTest, TheProgramInABuildTreeRunsTheHelperBesideItElseTheInstalledOne)
{
    const QString folder = scratch() + QStringLiteral("/program");
    Fixture::makeDir(folder);
    const QString installed =
        QStringLiteral(SORVANE_INSTALLED_PROGRAM_FOLDER) + QStringLiteral("/") + CleaningEngine::removalHelperName;
    // Has to come before the marker is written: the same folder is asked twice, and the marker is
    // the only thing that changes between the two answers.
    EXPECT_EQ(CleaningEngine::removalHelperFor(folder), installed);
    Fixture::writeFile(folder + QLatin1Char('/') + PrivilegedProgram::buildTreeMarker, 1);
    EXPECT_EQ(CleaningEngine::removalHelperFor(folder),
              folder + QLatin1Char('/') + CleaningEngine::removalHelperName);
}

// The full successful path, with the real helper doing the removal. Items from the home and from
// the system tree go together in one list, and every outcome is checked: the call, the disk, the
// totals, the path sets and the log.
TEST_F(CleaningEngineAdministratorPassTest, RemovesTheStagedPathsWithOneCommand)
{
    const QString cache = h("/Library/Caches/com.example.app");
    // This name holds both kinds of quote, a command substitution, a newline and a piece that
    // looks like an option. It arrives intact only if paths are passed as data split at NUL; a
    // shell, or a list split at line ends, would break it.
    const QString odd = h("/Library/Logs/it's a \"name\" $(touch x)\n-rf");
    const QString app = sys("/Applications/Old.app");
    const QString receipt = sys("/private/var/db/receipts/com.example.old.bom");
    const QString daemon = sys("/Library/LaunchDaemons/com.example.old.plist");
    const QString systemCache = sys("/Library/Caches/com.example.system");
    Fixture::writeFile(cache + QStringLiteral("/deep/data"), 5);
    Fixture::writeFile(odd, 1);
    Fixture::writeFile(app + QStringLiteral("/Contents/Info.plist"), 3);
    Fixture::writeFile(receipt, 1);
    Fixture::writeFile(daemon, 1);
    Fixture::writeFile(systemCache, 1);
    // Given with redundant parts: booked under the path as given.
    const QString given = home() + QStringLiteral("/Library//Caches/./com.example.app");

    const auto result = adminClean({item(given, CleaningCategory::userCache, 100, QStringLiteral("Cache")),
                                    item(odd, CleaningCategory::userCache, 20),
                                    item(app, CleaningCategory::systemJunk, 300),
                                    item(receipt, CleaningCategory::systemJunk, 4),
                                    item(daemon, CleaningCategory::systemJunk, 5),
                                    item(systemCache, CleaningCategory::systemJunk, 6)});

    ASSERT_EQ(runner.calls.size(), 1) << "one run, one authorisation";
    const auto& call = runner.calls.first();
    // The order is that of the items. The first entry is the cleaned form of the path, although
    // the item was given with "//" and "/./"; the result further down reports the spelling that
    // was given.
    const QByteArray list = joined({cache, odd, app, receipt, daemon, systemCache});
    // The helper itself, no shell; no item path among its arguments.
    EXPECT_EQ(call.program, helper());
    EXPECT_EQ(call.arguments, checksumArguments(list));
    EXPECT_EQ(call.input, list);
    EXPECT_TRUE(call.temporaryFiles.isEmpty()) << "the list never rests in a file";

    for (const QString& path : {cache, odd, app, receipt, daemon, systemCache})
        EXPECT_FALSE(exists(path)) << path.toStdString();
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.itemsCleaned, 6);
    // The sum of the scanned sizes: 100 + 20 + 300 + 4 + 5 + 6 = 435. The fixture files hold only
    // a few bytes each, so the total cannot come from their real length.
    EXPECT_EQ(result.freedSpace, 435);
    EXPECT_EQ(result.cleanedPaths, paths({given, odd, app, receipt, daemon, systemCache}));
    EXPECT_TRUE(result.protectedPaths.isEmpty());
    EXPECT_TRUE(result.trashedPaths.isEmpty());
    EXPECT_TRUE(result.requiresAdmin.isEmpty());
    // Comparing the complete list of info lines also proves that nothing else was logged at this
    // level. The three numbers of the closing line add up to the six items of the opening one.
    EXPECT_EQ(systemLog.messages(LogLevel::info),
              (QStringList{QStringLiteral("Admin pass starting with 6 item(s)"),
                           QStringLiteral("Admin pass complete: 6 deleted, 0 survived, 0 protected")}));
    EXPECT_TRUE(systemLog.messages(LogLevel::warning).isEmpty());
}

// Fault: every path that was gone afterwards counted its scanned size as
// freed, also a file that another name still links, which root's removal
// did not free at all. The helper's account decides; a runner that gives
// none (these tests' own answers) leaves the scanned sizes.
TEST_F(CleaningEngineAdministratorPassTest, CountsAsFreedOnlyWhatTheHelperFreed)
{
    const QString plain = h("/Library/Caches/plain.bin");
    const QString linked = h("/Library/Caches/linked.bin");
    Fixture::writeFile(plain, 10);
    Fixture::writeFile(linked, 10);
    // A hard link, not a symbolic one: the file now has two names, so removing the listed one
    // leaves the data on disk under the other.
    ASSERT_EQ(::link(linked.toUtf8().constData(), (scratch() + QStringLiteral("/other-name")).toUtf8().constData()),
              0);

    const auto result = adminClean({item(plain, CleaningCategory::userCache, 1000),
                                    item(linked, CleaningCategory::userCache, 300)});
    EXPECT_FALSE(exists(plain));
    EXPECT_FALSE(exists(linked));
    // Both items count as cleaned because both names are gone; only the freed space tells them
    // apart.
    EXPECT_EQ(result.itemsCleaned, 2);
    EXPECT_EQ(result.cleanedPaths, paths({plain, linked}));
    // The item with one name brings its scanned 1000, and the one still linked elsewhere brings 0
    // instead of 300. The files are 10 bytes long, so the helper's account decides whether a
    // scanned size counts and does not replace it with the length on disk.
    EXPECT_EQ(result.freedSpace, 1000);
}

// Runs two passes on one fixture. The log keeps growing between them while each result starts
// afresh, which is why the later checks on the log count lines from both passes.
TEST_F(CleaningEngineAdministratorPassTest, NothingToDoShowsNoPrompt)
{
    // Empty input.
    auto result = adminClean({});
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_EQ(systemLog.messages(LogLevel::info), QStringList{QStringLiteral("Admin pass starting with 0 item(s)")});
    EXPECT_EQ(systemLog.messages(LogLevel::warning),
              QStringList{QStringLiteral("Admin pass: no items survived validation")});

    // Only AI-app data: one line per item, and nothing else.
    const QString ollama = h("/.ollama/logs");
    Fixture::writeFile(ollama + QStringLiteral("/server.log"), 1);
    // The second item's folder is never created, yet it gets the same error line as the first, so
    // the refusal does not depend on anything being on disk.
    result = adminClean({ai(ollama, QStringLiteral("Ollama logs")), ai(h("/.lmstudio/conversations"), QStringLiteral("LM Studio"))});
    EXPECT_EQ(result.errors,
              (QStringList{QStringLiteral("Administrator cleanup is unavailable for AI app data: Ollama logs"),
                           QStringLiteral("Administrator cleanup is unavailable for AI app data: LM Studio")}));
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    EXPECT_TRUE(exists(ollama));
    // One warning was there after the first pass, so the second added exactly one. The two refused
    // items therefore show up in the result's errors and not as warnings of their own.
    EXPECT_EQ(systemLog.messages(LogLevel::warning).size(), 2);

    // Covers both passes, since the runner's calls are not cleared in between.
    EXPECT_TRUE(runner.calls.isEmpty());
    EXPECT_TRUE(listFilesLeft().isEmpty()) << "no list file was ever written";
}

// One item for each reason to drop something, plus one good item to show that refusals do not stop
// the rest. Each refused path that names a file is really created, so its survival at the end
// means something.
TEST_F(CleaningEngineAdministratorPassTest, ValidationDropsWhatItMayNotTouch)
{
    const QString kept = h("/Library/Caches/kept");
    const QString target = scratch() + QStringLiteral("/target");
    const QString linked = h("/Library/Caches/linked");
    const QString managed = h("/Library/Developer/XcodeBuildMCP/workspaces/App-0123456789ab/DerivedData");
    const QString outside = h("/Music/song.mp3");
    const QString ssh = h("/.ssh");
    // Lies in the same folder as the good item, so the location cannot be what rules it out. It is
    // the large-files category that makes this path unsafe to escalate.
    const QString largeOutside = h("/Library/Caches/huge.iso");
    const QString good = h("/Library/Caches/good");
    for (const QString& path : {kept, target, managed, outside, ssh + QStringLiteral("/id_ed25519"), largeOutside, good})
        Fixture::writeFile(path, 1);
    Fixture::makeLink(target, linked);
    // Excludes one path through the stored preference. It is dropped without a word: the expected
    // warnings below do not mention it, unlike the other refusals.
    preferences->setStringList(QLatin1String(CleanupExclusions::preferenceKey), {kept});

    const QList<CleanableItem> items{
        item(kept),
        item(linked),
        item(managed, CleaningCategory::xcodeJunk),
        item(outside),
        item(ssh),
        item(largeOutside, CleaningCategory::largeFiles),
        // Items that name no file are never handed to the command.
        CleanableItem::make(QStringLiteral("Docker"), QString(), 0, CleaningCategory::dockerCache, true),
        CleanableItem::make(QStringLiteral("iOS 17"), QStringLiteral("simctl-runtime:RT"), 0,
                            CleaningCategory::xcodeJunk, true),
        item(QStringLiteral("Library/Caches/relative")),
        item(good),
    };
    const auto result = adminClean(items);

    ASSERT_EQ(runner.calls.size(), 1);
    EXPECT_EQ(runner.calls.first().input, joined({good}));
    // The warnings follow the order of the items. The last three belong to the entries without an
    // absolute path, which are refused with the wording used for links; the first of them ends
    // after the colon because its path is empty.
    EXPECT_EQ(systemLog.messages(LogLevel::warning),
              (QStringList{QStringLiteral("Refusing admin escalation for symlinked path: ") + linked,
                           QStringLiteral("Refusing administrator escalation for XcodeBuildMCP DerivedData: ") + managed,
                           QStringLiteral("Refusing admin escalation for unsafe path: ") + outside,
                           QStringLiteral("Refusing admin escalation for unsafe path: ") + ssh,
                           QStringLiteral("Refusing admin escalation for unsafe path: ") + largeOutside,
                           QStringLiteral("Refusing admin escalation for symlinked path: "),
                           QStringLiteral("Refusing admin escalation for symlinked path: simctl-runtime:RT"),
                           QStringLiteral("Refusing admin escalation for symlinked path: Library/Caches/relative")}));
    EXPECT_TRUE(result.errors.isEmpty()) << "refusals are logged, not reported";
    EXPECT_EQ(result.cleanedPaths, paths({good}));
    for (const QString& path : {kept, target, linked, managed, outside, ssh, largeOutside})
        EXPECT_TRUE(exists(path)) << path.toStdString();
    EXPECT_FALSE(exists(good));
}

TEST_F(CleaningEngineAdministratorPassTest, AChangedResolutionDropsOnlyThatItem)
{
    // The order of the items carries this test. The folder to be swapped comes first so that it
    // has passed validation when the second item's refusal triggers the swap. With the link first,
    // the swap would come too early and the folder would be refused as an ordinary link.
    const QString swapped = h("/Library/Caches/swapped");
    const QString elsewhere = h("/Library/Caches/elsewhere");
    const QString link = h("/Library/Caches/link");
    const QString other = h("/Library/Logs/other.log");
    Fixture::writeFile(swapped + QStringLiteral("/data"), 1);
    Fixture::writeFile(elsewhere + QStringLiteral("/data"), 1);
    Fixture::writeFile(other, 1);
    Fixture::makeLink(elsewhere, link);
    // While the second item is refused, after the first was validated, the
    // first folder is swapped for a link.
    systemLog.onWrite = [&](const QString& message) {
        if (message == QStringLiteral("Refusing admin escalation for symlinked path: ") + link) {
            ASSERT_EQ(::rename(swapped.toUtf8().constData(), (swapped + QStringLiteral(".moved")).toUtf8().constData()), 0);
            // The new target is itself a folder in the caches, so its location gives no ground for
            // refusal. What gives the item away is that its path no longer resolves to what it did
            // during validation.
            Fixture::makeLink(elsewhere, swapped);
        }
    };

    const auto result = adminClean({item(swapped), item(link), item(other)});
    // The second warning comes from the later check and names only the swapped item. The third
    // item passes both checks and is still removed, although the message speaks of aborting.
    EXPECT_EQ(systemLog.messages(LogLevel::warning),
              (QStringList{QStringLiteral("Refusing admin escalation for symlinked path: ") + link,
                           QStringLiteral("Aborting admin delete: path resolution changed for ") + swapped}));
    ASSERT_EQ(runner.calls.size(), 1);
    EXPECT_EQ(runner.calls.first().input, joined({other}));
    EXPECT_EQ(result.cleanedPaths, paths({other}));
    EXPECT_FALSE(exists(other));
    EXPECT_TRUE(exists(elsewhere + QStringLiteral("/data")));
    EXPECT_TRUE(exists(swapped + QStringLiteral(".moved/data")));
}

// Fault: while the prompt was open, a process of the user swapped a folder on
// a listed path for a link; root's removal followed it into a tree outside
// the home, and the check afterwards, following the same link, found nothing
// and reported the item as cleaned.
TEST_F(CleaningEngineAdministratorPassTest, AFolderSwappedForALinkWhileThePromptIsOpenIsASurvivor)
{
    // Both cases swap the parent of the listed path, not its last part, so the entry's own name
    // looks unchanged. They differ in what lies behind the link, because removal and verification
    // could each be misled in a different way.
    const struct {
        const char* name;
        bool victimHoldsTheEntry;
    } cases[] = {
        // The removal would reach the victim's entry.
        {"target holds the entry", true},
        // Nothing behind the link: a check that follows it sees "gone".
        {"target lacks the entry", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runner.calls.clear();
        // The log runs on through both cases, so the count taken here lets the checks below cut
        // off the earlier case's lines.
        const qsizetype errorsBefore = systemLog.messages(LogLevel::error).size();
        // Gives each case its own folder names, for example "target-holds-the-entry", so leftovers
        // of the first case cannot affect the second.
        const QString tag = QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString folder = h("/Library/Caches/") + tag;
        const QString listed = folder + QStringLiteral("/deep");
        const QString victim = scratch() + QStringLiteral("/victim-") + tag;
        Fixture::writeFile(listed + QStringLiteral("/data"), 1);
        Fixture::makeDir(victim);
        if (c.victimHoldsTheEntry)
            Fixture::writeFile(victim + QStringLiteral("/deep/data"), 1);
        runner.answer = [&](const QString& program, const QStringList& arguments, const QByteArray& input,
                            const CancelToken&) {
            // The swap happens after the list and its checksum were made, and the input is passed
            // on unchanged. The checksum therefore still matches, and it is left to the helper to
            // notice the link while it walks the path.
            EXPECT_EQ(::rename(folder.toUtf8().constData(), (folder + QStringLiteral(".moved")).toUtf8().constData()), 0);
            Fixture::makeLink(victim, folder);
            return CurrentUserScriptRunner::runAsCurrentUser(program, arguments, input);
        };

        const auto result = adminClean({item(listed, CleaningCategory::userCache, 100, QStringLiteral("Deep"))});
        ASSERT_EQ(runner.calls.size(), 1);
        EXPECT_EQ(runner.calls.first().input, joined({listed}));
        // In the first case this shows that the victim's data was left alone. In the second the
        // data never existed, so the check merely confirms that nothing appeared there.
        EXPECT_EQ(exists(victim + QStringLiteral("/deep/data")), c.victimHoldsTheEntry);
        EXPECT_TRUE(exists(folder + QStringLiteral(".moved/deep/data")));
        // Neither the removal nor the verification may follow the link. In the second case the
        // listed path leads to nothing, yet the item must still be reported as a survivor because
        // its real entry lives on under the moved folder.
        EXPECT_TRUE(result.cleanedPaths.isEmpty());
        EXPECT_EQ(result.itemsCleaned, 0);
        EXPECT_EQ(result.freedSpace, 0);
        EXPECT_EQ(result.errors,
                  QStringList{QStringLiteral("Deep at ") + listed + QStringLiteral(" survived admin removal")});
        const QStringList errors = systemLog.messages(LogLevel::error).mid(errorsBefore);
        // Two lines per case: the helper's complaint, then the survivor. Only the start and the
        // end of the complaint are compared, which leaves the wording of the cause in the middle
        // open. The number in brackets is the one from the runner's error.
        ASSERT_EQ(errors.size(), 2);
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Admin clean incomplete: sorvane-remove-helper: cannot remove")))
            << errors.first().toStdString();
        EXPECT_TRUE(errors.first().endsWith(listed + QStringLiteral(" (1)"))) << errors.first().toStdString();
        EXPECT_TRUE(listFilesLeft().isEmpty());
    }
}

// Shows that the policy and the later check are separate barriers: all three paths pass
// isSafeToDelete() and are then refused before the runner is called.
TEST_F(CleaningEngineAdministratorPassTest, WorldWritableRootsAreRefusedAtRevalidation)
{
    Fixture::makeDir(sys("/private/tmp"));
    // The target is relative, so it resolves inside the fixture's system tree and not to the
    // machine's own folder.
    Fixture::makeLink(QStringLiteral("private/tmp"), sys("/tmp"));
    Fixture::writeFile(sys("/private/tmp/through-link"), 1);
    Fixture::writeFile(sys("/var/tmp/cache/data"), 1);
    auto engine = makeEngine();
    // The allowed roots admit all three.
    for (const QString& path : {sys("/private/tmp"), sys("/var/tmp/cache"), sys("/tmp/through-link")})
        EXPECT_TRUE(engine->isSafeToDelete(item(path, CleaningCategory::systemJunk), Paths::resolvingSymlinks(path), true));

    const auto result = adminClean({item(sys("/private/tmp"), CleaningCategory::systemJunk),
                                    item(sys("/var/tmp/cache"), CleaningCategory::systemJunk),
                                    item(sys("/tmp/through-link"), CleaningCategory::systemJunk)});
    // Each refusal names the path as the item gave it. For the third item that is the spelling
    // through the link, although the file really lies under private/tmp. Only its parent is a
    // link, so it is not turned away earlier as a symlinked path.
    const QString refusal = QStringLiteral("Refusing admin delete under world-writable root: ");
    EXPECT_EQ(systemLog.messages(LogLevel::warning),
              (QStringList{refusal + sys("/private/tmp"), refusal + sys("/var/tmp/cache"),
                           refusal + sys("/tmp/through-link"),
                           QStringLiteral("Admin pass: no items survived TOCTOU re-validation")}));
    EXPECT_TRUE(runner.calls.isEmpty());
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    EXPECT_TRUE(exists(sys("/var/tmp/cache/data")));
    EXPECT_TRUE(exists(sys("/private/tmp/through-link")));
}

// Fault: the policy admits an allowed root itself, so a list naming one had
// the whole system or home location removed as root.
TEST_F(CleaningEngineAdministratorPassTest, AnAllowedRootItselfIsNeverAnItem)
{
    // Two roots from the home and two from the system tree. Each gets a file inside it, so a
    // removal of the root's contents would be noticed as well.
    const QStringList roots{h("/Library/Caches"), h("/.Trash"), sys("/Library/Logs"), sys("/private/var/log")};
    const QString inside = h("/Library/Caches/com.example");
    for (const QString& root : roots)
        Fixture::writeFile(root + QStringLiteral("/kept"), 1);
    Fixture::writeFile(inside, 1);
    auto engine = makeEngine();
    QList<CleanableItem> items;
    for (const QString& root : roots) {
        EXPECT_TRUE(engine->isSafeToDelete(item(root, CleaningCategory::systemJunk), root, true)) << "the policy admits it";
        items.append(item(root, CleaningCategory::systemJunk));
    }
    // Lies directly beneath the first root and must still go through, which shows that the refusal
    // applies to the root itself and not to what it holds.
    items.append(item(inside));

    const auto result = adminClean(items);
    QStringList refusals;
    for (const QString& root : roots)
        refusals.append(QStringLiteral("Refusing admin delete of a whole allowed root: ") + root);
    // Exactly one warning per root, in item order, and none for the item inside.
    EXPECT_EQ(systemLog.messages(LogLevel::warning), refusals);
    ASSERT_EQ(runner.calls.size(), 1);
    EXPECT_EQ(runner.calls.first().input, joined({inside}));
    EXPECT_EQ(result.cleanedPaths, paths({inside}));
    for (const QString& root : roots)
        EXPECT_TRUE(exists(root + QStringLiteral("/kept"))) << root.toStdString();
}

// Fault: the list rested in a file of the user's while the prompt was open,
// and the helper, as root, trusted whatever the user's processes wrote
// there. Now nothing but the authorised list is used: a process that
// rewrites files in the private temporary folder finds none, and one that
// writes into the helper's input (as into a pipe it opened) makes the list
// fail its checksum.
TEST_F(CleaningEngineAdministratorPassTest, AListAlteredWhileThePromptIsOpenRemovesNothing)
{
    const QString listed = h("/Library/Caches/com.example");
    // Each victim lies beneath a folder named in the substituted list, so it would disappear if
    // the helper acted on any part of that list.
    const QStringList victims{h("/Library/Caches/other/data"), sys("/private/var/log/system.log"),
                              h("/.Trash/kept")};
    Fixture::writeFile(listed, 1);
    for (const QString& victim : victims)
        Fixture::writeFile(victim, 1);
    const QByteArray hostile = joined({h("/Library/Caches"), sys("/private/var/log"), h("/.Trash"),
                                       h("/Library/Caches/other")});
    runner.answer = [&](const QString& program, const QStringList& arguments, const QByteArray& input,
                        const CancelToken&) {
        const QString folder = UserTemporaryFolder::locate().path;
        QStringList names;
        FileOperations::standard().contentsOfDirectory(folder, names);
        // Overwrites whatever is found in the temporary folder. The pass keeps no list there, so
        // normally this loop has nothing to do; it would matter if a list file were ever
        // introduced.
        for (const QString& name : names)
            Fixture::writeFile(folder + QLatin1Char('/') + name, hostile);
        // The result is a well-formed longer list: the original bytes, one NUL, then the extra
        // paths. The arguments still carry the checksum of the original alone, so the helper sees
        // a mismatch. The genuine first entry must not be removed either, because the checksum
        // covers the list as a whole.
        return CurrentUserScriptRunner::runAsCurrentUser(program, arguments, input + '\0' + hostile);
    };

    const auto result = adminClean({item(listed, CleaningCategory::userCache, 100, QStringLiteral("Cache"))});
    ASSERT_EQ(runner.calls.size(), 1);
    for (const QString& victim : victims)
        EXPECT_TRUE(exists(victim)) << victim.toStdString();
    EXPECT_TRUE(exists(listed)) << "an altered list is not used at all";
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    EXPECT_EQ(result.errors,
              QStringList{QStringLiteral("Cache at ") + listed + QStringLiteral(" survived admin removal")});
    // The helper's own message is the first error, with the number 2 in brackets; a path it cannot
    // remove gives 1 in the earlier test.
    EXPECT_EQ(systemLog.messages(LogLevel::error).first(),
              QStringLiteral("Admin clean incomplete: sorvane-remove-helper: the list does not match its checksum (2)"));
}

TEST_F(CleaningEngineAdministratorPassTest, ACancelledPromptRemovesNothingAndReportsNothing)
{
    const QString cache = h("/Library/Caches/com.example");
    Fixture::writeFile(cache, 1);
    runner.answer = [](const QString&, const QStringList&, const QByteArray&, const CancelToken&) {
        AdministratorScriptRunner::Outcome outcome;
        // It is this number, not the text beside it, that marks the prompt as dismissed.
        outcome.error = AdministratorScriptRunner::Error{AdministratorScriptRunner::userCancelledNumber,
                                                         QStringLiteral("User cancelled.")};
        return outcome;
    };
    // The AI-app item is turned down before the prompt opens, so its error line is already in the
    // result when the cancellation arrives and has to be kept.
    const auto result = adminClean({item(cache), ai(h("/.ollama/logs"), QStringLiteral("Ollama"))});
    ASSERT_EQ(runner.calls.size(), 1);
    EXPECT_TRUE(exists(cache));
    EXPECT_EQ(result.errors,
              QStringList{QStringLiteral("Administrator cleanup is unavailable for AI app data: Ollama")})
        << "what it held so far, no survivor line";
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    EXPECT_TRUE(listFilesLeft().isEmpty());
    // Counts records of every level. A cancelled pass therefore writes neither an error nor the
    // closing summary, and the refused AI-app item leaves no record in the log.
    EXPECT_EQ(systemLog.records().size(), 1) << "only the start line";
}

// Fault: a failure whose text held "-128" (a path named so, in rm's error
// output) was taken for a dismissed prompt, so the survivors went unreported.
TEST_F(CleaningEngineAdministratorPassTest, OnlyTheCancelNumberMeansCancelled)
{
    // The file name contains the digits on purpose: they reach the error text through the path,
    // while the error number stays 1.
    const QString cache = h("/Library/Caches/cache-128");
    Fixture::writeFile(cache, 1);
    runner.answer = [&](const QString&, const QStringList&, const QByteArray&, const CancelToken&) {
        AdministratorScriptRunner::Outcome outcome;
        outcome.error = AdministratorScriptRunner::Error{
            1, QStringLiteral("rm: cannot remove '") + cache + QStringLiteral("': Operation not permitted")};
        return outcome;
    };
    const auto result = adminClean({item(cache, CleaningCategory::userCache, 100, QStringLiteral("Cache"))});
    const QString line = QStringLiteral("Cache at ") + cache + QStringLiteral(" survived admin removal");
    EXPECT_EQ(result.errors, QStringList{line});
    // First the runner's failure with its number in brackets, then one line per survivor, with the
    // same text that the result reports as an error.
    EXPECT_EQ(systemLog.messages(LogLevel::error),
              (QStringList{QStringLiteral("Admin clean incomplete: rm: cannot remove '") + cache +
                               QStringLiteral("': Operation not permitted (1)"),
                           QStringLiteral("Admin pass survivor: ") + line}));
    EXPECT_TRUE(listFilesLeft().isEmpty());
}

TEST_F(CleaningEngineAdministratorPassTest, VerificationTellsRemovedRecreatedProtectedAndSurvivorsApart)
{
    const QString gone = h("/Library/Caches/gone");
    const QString recreated = h("/Library/Logs/live.log");
    const QString guarded = h("/Library/Caches/guarded");
    const QString survivor = h("/Library/Caches/survivor");
    for (const QString& path : {gone, recreated, guarded, survivor})
        Fixture::writeFile(path, 1);
    // Marks the file as protected through an extended attribute. Not every file system accepts
    // user attributes, so the outcome is remembered and the checks that depend on the mark are
    // left out when it failed.
    const bool canMark = ::setxattr(guarded.toUtf8().constData(), "user.com.apple.rootless", "1", 1, 0) == 0;
    const QString held = scratch() + QStringLiteral("/held");

    // The command removes one entry; a daemon writes its log anew at once
    // (the old file stays alive elsewhere, so its number cannot be reused);
    // the others stay.
    runner.answer = [&](const QString&, const QStringList&, const QByteArray&, const CancelToken&) {
        FileOperations::standard().removeItem(gone);
        // The extra name keeps the old inode in use. Without it the new file could receive the
        // same inode number, and a replaced file would look like one that was never removed.
        EXPECT_EQ(::link(recreated.toUtf8().constData(), held.toUtf8().constData()), 0);
        FileOperations::standard().removeItem(recreated);
        Fixture::writeFile(recreated, 2);
        AdministratorScriptRunner::Outcome outcome;
        // Reports a failure although two of the paths were removed. The verdict on each item must
        // come from looking at the disk afterwards, not from the runner's overall outcome.
        outcome.error = AdministratorScriptRunner::Error{1, QStringLiteral("rm: Operation not permitted")};
        return outcome;
    };
    const auto result = adminClean({
        ai(h("/.ollama/logs"), QStringLiteral("Ollama")),
        item(gone, CleaningCategory::userCache, 1000, QStringLiteral("Gone")),
        item(recreated, CleaningCategory::userCache, 300, QStringLiteral("Live log")),
        item(guarded, CleaningCategory::userCache, 50, QStringLiteral("Guarded")),
        item(survivor, CleaningCategory::userCache, 7, QStringLiteral("Survivor")),
    });

    const QString survivorLine = QStringLiteral("Survivor at ") + survivor + QStringLiteral(" survived admin removal");
    EXPECT_EQ(result.cleanedPaths, paths({gone, recreated}));
    EXPECT_EQ(result.itemsCleaned, 2);
    // 1000 + 300: the recreated log counts in full, because its old file was removed. This answer
    // gives no account of freed space, so the scanned sizes stand.
    EXPECT_EQ(result.freedSpace, 1300);
    // Comes after the checks that hold either way. Without the mark, the guarded file would be an
    // ordinary survivor and the expectations below would not fit.
    if (!canMark)
        GTEST_SKIP() << "user attributes are not supported here";
    EXPECT_EQ(result.protectedPaths, paths({guarded}));
    EXPECT_EQ(result.errors,
              (QStringList{QStringLiteral("Administrator cleanup is unavailable for AI app data: Ollama"), survivorLine}));
    // The closing counts cover all five items: 2 deleted, 2 survived and 1 protected. The
    // survivors are the AI-app item and the file that stayed.
    EXPECT_EQ(systemLog.messages(LogLevel::info),
              (QStringList{QStringLiteral("Admin pass starting with 5 item(s)"),
                           QStringLiteral("Deleted and recreated by its daemon (live log): ") + recreated,
                           QStringLiteral("Admin pass skipped SIP-protected path: ") + guarded,
                           // AI-app refusals count among the survivors.
                           QStringLiteral("Admin pass complete: 2 deleted, 2 survived, 1 protected")}));
    EXPECT_EQ(systemLog.messages(LogLevel::error),
              (QStringList{QStringLiteral("Admin clean incomplete: rm: Operation not permitted (1)"),
                           QStringLiteral("Admin pass survivor: ") + survivorLine}));
    EXPECT_TRUE(exists(guarded));
    EXPECT_TRUE(exists(survivor));
    EXPECT_TRUE(listFilesLeft().isEmpty());
}

TEST_F(CleaningEngineAdministratorPassTest, AMissingHelperShowsNoPrompt)
{
    const QString cache = h("/Library/Caches/com.example");
    Fixture::writeFile(cache, 1);
    Fixture::makeDir(scratch() + QStringLiteral("/folder"));
    // Three ways to have no usable helper: a path with nothing there, a folder instead of a file,
    // and a bare name that is not an absolute path. In each case the pass stops before the runner
    // is called.
    for (const QString& helper : {scratch() + QStringLiteral("/none"), scratch() + QStringLiteral("/folder"),
                                  QString::fromLatin1(CleaningEngine::removalHelperName)}) {
        SCOPED_TRACE(helper.toStdString());
        CleaningEngine::Options o = options();
        o.removalHelper = helper;
        CleaningEngine engine(home(), o);
        auto future = engine.cleanWithAdminPrivileges({item(cache)});
        future.waitForFinished();
        EXPECT_TRUE(future.result().cleanedPaths.isEmpty());
        EXPECT_TRUE(runner.calls.isEmpty());
        EXPECT_TRUE(exists(cache));
        EXPECT_TRUE(listFilesLeft().isEmpty());
        // The log collects lines from all three rounds, so only the last error belongs to the
        // current helper.
        EXPECT_EQ(systemLog.messages(LogLevel::error).last(),
                  QStringLiteral("Admin pass: removal helper not found at ") + helper);
    }
}

// Fault: whatever regular file sat where the helper was looked for was run
// as root. Outside a build tree, a helper that anyone but root could change
// or replace is not run.
TEST_F(CleaningEngineAdministratorPassTest, AHelperOthersCouldChangeRunsOnlyInABuildTree)
{
    const QString cache = h("/Library/Caches/com.example");
    // Each of the first three cases spoils one property: the file's mode, the folder's mode or the
    // owner. A folder that others can write to matters even when the file's mode is fine, because
    // the file could be replaced by another. The last case has both modes open and is still run,
    // since the marker lifts the requirement.
    const struct {
        const char* name;
        mode_t folderMode;
        mode_t helperMode;
        bool otherOwner;  // owned by another account (only root can set that up)
        bool buildTree;
    } cases[] = {
        {"writable by others", 0755, 0777, false, false},
        {"in a folder others can write", 0777, 0755, false, false},
        {"owned by another account", 0755, 0755, true, false},
        {"writable by others, in a build tree", 0777, 0777, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runner.calls.clear();
        Fixture::writeFile(cache, 1);
        // The loop variable is a reference into the array, so the pointer difference is the index:
        // bin-0, bin-1 and so on. A fresh folder per case is needed because QFile::copy does not
        // overwrite an existing file.
        const QString folder = scratch() + QStringLiteral("/bin-") + QString::number(int(&c - cases));
        const QString copy = folder + QLatin1Char('/') + CleaningEngine::removalHelperName;
        Fixture::makeDir(folder);
        ASSERT_TRUE(QFile::copy(helper(), copy));
        if (c.buildTree)
            Fixture::writeFile(folder + QLatin1Char('/') + PrivilegedProgram::buildTreeMarker, 1);
        if (c.otherOwner && (::geteuid() != 0 || ::chown(copy.toUtf8().constData(), 4321, 4321) != 0))
            continue;  // not root: the copy is the user's own anyway
        // Sets the modes explicitly, since those given at creation are subject to the umask and to
        // the permissions copied from the original helper.
        ASSERT_EQ(::chmod(copy.toUtf8().constData(), c.helperMode), 0);
        ASSERT_EQ(::chmod(folder.toUtf8().constData(), c.folderMode), 0);

        CleaningEngine::Options o = options();
        o.removalHelper = copy;
        CleaningEngine engine(home(), o);
        auto future = engine.cleanWithAdminPrivileges({item(cache)});
        future.waitForFinished();
        if (c.buildTree) {
            EXPECT_EQ(runner.calls.size(), 1);
            EXPECT_EQ(future.result().cleanedPaths, paths({cache}));
            // Leaves the loop body here because everything below expects a refusal, with no call
            // and the cache file still present.
            continue;
        }
        EXPECT_TRUE(runner.calls.isEmpty()) << "no prompt";
        EXPECT_TRUE(exists(cache));
        EXPECT_TRUE(future.result().cleanedPaths.isEmpty());
        ASSERT_FALSE(systemLog.messages(LogLevel::error).isEmpty());
        // Only the fixed beginning is compared, because the reason that follows differs from case
        // to case.
        EXPECT_TRUE(systemLog.messages(LogLevel::error).last().startsWith(
            QStringLiteral("Admin pass: refusing to run the removal helper: ")))
            << systemLog.messages(LogLevel::error).last().toStdString();
    }
}

TEST_F(CleaningEngineAdministratorPassTest, AnOpenPromptClosesWhenTheEngineGoes)
{
    const QString cache = h("/Library/Caches/com.example");
    Fixture::writeFile(cache, 1);
    // Atomic because the answer sets it while the test's own thread polls it.
    std::atomic<bool> waiting = false;
    runner.answer = [&](const QString&, const QStringList&, const QByteArray&, const CancelToken& cancel) {
        waiting = true;
        // Plays a prompt that stays open until it is cancelled. The limit of 600 rounds of 10 ms,
        // about six seconds, keeps the test from hanging if the cancellation never arrives.
        for (int i = 0; i < 600 && !cancel.isCancelled(); ++i)
            QThread::msleep(10);
        AdministratorScriptRunner::Outcome outcome;
        if (cancel.isCancelled())
            outcome.error = AdministratorScriptRunner::Error{AdministratorScriptRunner::userCancelledNumber,
                                                             QStringLiteral("cancelled")};
        return outcome;
    };
    auto engine = makeEngine();
    auto future = engine->cleanWithAdminPrivileges({item(cache)});
    // The engine must not be destroyed before the prompt is open; otherwise the pass might end
    // without ever calling the runner, and the test would prove nothing about closing it.
    while (!waiting)
        QThread::msleep(5);
    engine.reset();  // waits for the pass, which the closed prompt ends
    // The future stays usable after its engine is gone, because it shares ownership of the result.
    // Reading the result first would block on an unfinished pass, so completion is asserted
    // beforehand.
    ASSERT_TRUE(future.isFinished());
    EXPECT_TRUE(future.result().cleanedPaths.isEmpty());
    EXPECT_TRUE(exists(cache));
    EXPECT_TRUE(listFilesLeft().isEmpty());
}

// On the desktop with a home reached through a link ("/home" on another
// disk): what root removed below it counts as removed, in either form of
// the item's path, and what it left counts as a survivor.
TEST_F(CleaningEngineAdministratorPassTest, BelowAHomeReachedThroughALinkWhatWentIsRemoved)
{
    // Builds a second spelling of the same home: scratch/homes becomes a link to the real home's
    // parent, and the last component is kept, so this path resolves to home(). The link sits above
    // the home itself, so every path below it contains one.
    const QString written = scratch() + "/homes/" + Paths::lastComponent(home());
    Fixture::makeLink(Paths::deletingLastComponent(home()), Paths::deletingLastComponent(written));
    const DesktopHome linked(written);
    const QString cache = linked.cache() + "/google-chrome";
    const QString trashed = linked.trash() + "/files/old.iso";
    const QString kept = linked.cache() + "/kept";
    Fixture::writeFile(cache + "/Default/Cache/data_0", 10);
    Fixture::writeFile(trashed, 10);
    Fixture::writeFile(linked.trash() + "/info/old.iso.trashinfo", "[Trash Info]\nPath=/x/old.iso\n");
    Fixture::writeFile(kept + "/data", 10);
    // The same kind of item written as the link's target.
    const QString direct = Paths::resolvingSymlinks(linked.cache()) + "/chromium";
    // Makes sure the two spellings really differ; otherwise the fourth item would test the same
    // form as the first.
    ASSERT_FALSE(direct.startsWith(written));
    Fixture::writeFile(direct + "/data", 10);
    // Root removes every listed path but the kept one.
    runner.answer = [](const QString&, const QStringList&, const QByteArray& input, const CancelToken&) {
        // Splits the input at the NULs, just as it was joined, and removes the paths itself
        // instead of calling the helper. It reports no error although one path is left, so the
        // survivor has to be found by the check afterwards.
        for (const QByteArray& path : input.split('\0')) {
            if (!path.endsWith("/kept"))
                FileOperations::standard().removeItem(QString::fromUtf8(path));
        }
        return AdministratorScriptRunner::Outcome{};
    };
    auto o = options();
    // The engine is created with the linked spelling of the home, not with home(), so both its
    // allowed locations and three of the items go through the link.
    CleaningEngine engine(written, o);
    auto future = engine.cleanWithAdminPrivileges(
        {item(cache), item(trashed, CleaningCategory::trashBins), item(kept), item(direct)});
    future.waitForFinished();
    const CleaningEngine::CleaningResult result = future.result();
    ASSERT_EQ(runner.calls.size(), 1);
    EXPECT_FALSE(exists(cache));
    EXPECT_FALSE(exists(trashed));
    EXPECT_FALSE(exists(direct));
    // Each path is reported in the form its item used, so the linked and the resolved spelling
    // stand side by side.
    EXPECT_EQ(result.cleanedPaths, paths({cache, trashed, direct}));
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("Item at %1 survived admin removal").arg(kept)});
    // No item names this record, so its removal follows from cleaning the trashed file it
    // describes.
    EXPECT_FALSE(exists(linked.trash() + "/info/old.iso.trashinfo")) << "the record goes with its entry";
}
