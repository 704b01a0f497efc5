/*
 * Checks advise from start to end: it finds the tool, makes a private working folder, runs the
 * tool with the prompt, reads the reply and ties each verdict to the id of its item. Most tests
 * run scripts that stand in for the tools as real processes, so the script must be in place before
 * advise is called, since the lookup tests for an executable file. The last two replace the run
 * with a counter to show that nothing was started. The working folder must be gone after each run,
 * whatever its outcome.
 */
#include "services/AIAdvisor/AIAdvisorService.h"

#include "platform/Paths.h"
#include "platform/UserTemporaryFolder.h"
#include "services/AIAdvisor/FakeAITool.h"
#include "support/Fixture.h"

#include <QDir>

#include <atomic>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Verdict = AIAdvice::Verdict;

namespace {

// The values are given by position, so they must follow the order of the fields in AIAdvisorItem.
// The note and the date are the two left unset.
AIAdvisorItem item(const char* name, qint64 size)
{
    return {QUuid::createUuid(), QString::fromUtf8(name), std::nullopt, QStringLiteral("/data/") + name, size,
            QStringLiteral("User Cache"), std::nullopt};
}

// Builds the envelope by hand and escapes just the quotation marks, so the result passed in must
// not hold backslashes or line breaks. The copy is needed because replace changes the array it is
// called on.
QByteArray claudeEnvelope(const QByteArray& result)
{
    return R"({"type":"result","is_error":false,"result":")" + QByteArray(result).replace("\"", "\\\"") + "\"}";
}

}  // namespace

class AIAdvisorRequestTest : public FixtureTest {
protected:
    FakeAITool fake(AIProvider provider) const
    {
        // The file is named after the provider's raw value, the same name that service() looks for
        // below, so a provider counts as installed once its fake is written.
        FakeAITool tool{scratch() + QStringLiteral("/bin"), AIProviders::rawValue(provider)};
        tool.write();
        return tool;
    }

    // A service that finds the fakes and runs them for real, with a short watchdog.
    AIAdvisorService service(AIToolRunLimits limits = {}) const
    {
        // The folder and the limits are captured by value, because the functions below are called
        // after this method has returned.
        const QString folder = scratch() + QStringLiteral("/bin");
        return AIAdvisorService({
            .locate = [folder](AIProvider p) -> std::optional<QString> {
                const QString path = folder + QLatin1Char('/') + AIProviders::rawValue(p);
                return Paths::isExecutableFile(path) ? std::optional(path) : std::nullopt;
            },
            .run =
                [limits](const QString& tool, const QStringList& arguments, const QString& input, const QString& cwd) {
                    return AIAdvisorService::runProcess(tool, arguments, input, cwd, limits);
                },
        });
    }

    static QStringList workingFolders()
    {
        // Files, hidden entries and special entries are listed too, so a leftover of any kind with
        // this prefix is noticed.
        return QDir(UserTemporaryFolder::locate().path)
            .entryList({QStringLiteral("ai-advisor-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
};

TEST_F(AIAdvisorRequestTest, ClaudeIsAskedOnStandardInputAndAnswersOnStandardOutput)
{
    const FakeAITool claude = fake(AIProvider::claude);
    const QList<AIAdvisorItem> items{item("small", 1), item("big", 300), item("middle", 20)};
    // The items go out by size, so 0 is "big", 1 is "middle" and 2 is "small". The reply leaves
    // out 1, and "middle" must then have no advice.
    claude.answer(claudeEnvelope(R"({"items":[{"n":0,"verdict":"remove","reason":"A cache."},{"n":2,"verdict":"keep"}]})"));

    const AIAdvisorService::Answer answer = service().advise(items, AIAdvisorContext::cleanup, AIProvider::claude);

    ASSERT_FALSE(answer.error);
    // The numbers are turned back into ids: 0 is items[1] and 2 is items[0]. Using n as an index
    // into the unsorted list would give the advice to the wrong items.
    EXPECT_EQ(answer.advice, (QHash<QUuid, AIAdvice>{{items[1].id, {Verdict::remove, "A cache."}},
                                                     {items[0].id, {Verdict::keep, ""}}}));
    EXPECT_EQ(claude.arguments(), AIProviders::arguments(AIProvider::claude, QString()));
    EXPECT_EQ(claude.standardInput(),
              AIAdvisorService::prompt(AIAdvisorService::itemsToAsk(items), AIAdvisorContext::cleanup).toUtf8());
    const QString cwd = claude.currentFolder();
    // The canonical path is used because the temporary folder may be reached through a symbolic
    // link, while the tool reports the resolved folder.
    EXPECT_EQ(Paths::deletingLastComponent(cwd), QDir(UserTemporaryFolder::locate().path).canonicalPath());
    // The prefix has 11 characters, and the rest must be a valid UUID, as fromString gives a null
    // one for anything else.
    EXPECT_FALSE(QUuid::fromString(Paths::lastComponent(cwd).mid(11)).isNull()) << cwd.toStdString();
    EXPECT_TRUE(Paths::lastComponent(cwd).startsWith(QStringLiteral("ai-advisor-")));
    // A UUID has 36 characters without braces and 38 with them. fromString accepts both forms, so
    // the length settles which one is used.
    EXPECT_EQ(Paths::lastComponent(cwd).size(), 11 + 36);
    // The mode was recorded while the tool ran, since the folder no longer exists at this point.
    // It gives access to the owner alone.
    EXPECT_EQ(claude.currentFolderMode(), QStringLiteral("700"));
    EXPECT_FALSE(Fixture::exists(cwd));
}

TEST_F(AIAdvisorRequestTest, CodexAnswersInTheReplyFileOfTheWorkingFolder)
{
    const FakeAITool codex = fake(AIProvider::codex);
    const QList<AIAdvisorItem> items{item("one", 5)};
    codex.answer(R"({"items":[{"n":0,"verdict":"review","reason":"Unclear."}]})");

    const AIAdvisorService::Answer answer = service().advise(items, AIAdvisorContext::developer, AIProvider::codex);

    ASSERT_FALSE(answer.error);
    EXPECT_EQ(answer.advice, (QHash<QUuid, AIAdvice>{{items[0].id, {Verdict::review, "Unclear."}}}));
    const QStringList arguments = codex.arguments();
    // Guards the index below, and fails when an argument is added or removed.
    ASSERT_EQ(arguments.size(), 24);
    // The tool is told to write its reply inside the working folder, so the reply must be read
    // before that folder is removed.
    EXPECT_EQ(arguments[22], codex.currentFolder() + QStringLiteral("/reply.txt"));
    EXPECT_TRUE(workingFolders().isEmpty());
}

TEST_F(AIAdvisorRequestTest, OnlyTheSixtyLargestAreSentAndAdvised)
{
    const FakeAITool claude = fake(AIProvider::claude);
    QList<AIAdvisorItem> items;
    for (int i = 0; i < 61; ++i)
        items << item("i", 100 + i);
    QByteArray reply = R"({"items":[)";
    // The reply has 61 elements, one more than was asked. Number 60 is out of range for 60 items
    // and is skipped without harm to the rest.
    for (int n = 0; n <= 60; ++n)
        reply += (n ? "," : "") + QByteArray(R"({"n":)") + QByteArray::number(n) + R"(,"verdict":"remove"})";
    claude.answer(claudeEnvelope(reply + "]}"));

    const AIAdvisorService::Answer answer = service().advise(items, AIAdvisorContext::cleanup, AIProvider::claude);
    EXPECT_EQ(answer.advice.size(), 60);
    // The first item is the smallest at 100 bytes, so it was not sent and gets no advice.
    EXPECT_FALSE(answer.advice.contains(items[0].id));
}

TEST_F(AIAdvisorRequestTest, TheWorkingFolderIsGoneAfterEveryOutcome)
{
    const FakeAITool claude = fake(AIProvider::claude);
    const QList<AIAdvisorItem> items{item("one", 5)};
    const QByteArray good = claudeEnvelope(R"({"items":[{"n":0,"verdict":"keep"}]})");
    const struct {
        const char* name;
        // The %1 becomes the path of a record file. Each script writes its folder there first, so
        // the folder is known even when the script fails or is killed. The 5,000,000 bytes are
        // above the limit of 4,194,304. The last script ignores the TERM signal and loops, so
        // asking it to end is not enough and it has to be killed.
        QByteArray script;  // empty: the recording fake
        std::optional<AIAdvisorError> expected;
    } cases[] = {
        {"advice", {}, std::nullopt},
        {"a failure status", "pwd -P > '%1'\necho broken >&2\nexit 1\n", AIAdvisorError::failed("broken")},
        {"not signed in", "pwd -P > '%1'\necho 'Not logged in' \nexit 1\n",
         AIAdvisorError::notSignedIn(AIProvider::claude)},
        {"an unreadable reply", "pwd -P > '%1'\necho 'no JSON here'\n", AIAdvisorError::unreadableReply()},
        {"too much output", "pwd -P > '%1'\nhead -c 5000000 /dev/zero\n", AIAdvisorError::failed("The tool wrote more than 4 MiB.")},
        {"the watchdog", "pwd -P > '%1'\ntrap '' TERM\nwhile :; do sleep 1; done\n", AIAdvisorError::timedOut()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cwdRecord = scratch() + QStringLiteral("/cwd");
        // Without this, a script that failed to record its folder would be judged by the folder of
        // the row before.
        QFile::remove(cwdRecord);
        if (c.script.isEmpty()) {
            // The recording fake and the scripts share one path, so the fake is written again for
            // a row that needs it.
            claude.write();
            claude.answer(good);
        } else {
            Fixture::writeExecutable(claude.path(), QString::fromUtf8(c.script).arg(cwdRecord).toUtf8());
        }
        // Only the tool that never ends meets the short watchdog; the others
        // end by themselves however slow the machine is.
        const bool neverEnds = c.expected == AIAdvisorError::timedOut();
        const AIAdvisorService::Answer answer = service({.timeout = neverEnds ? 1s : 120s, .grace = {100ms, 500ms}})
                                                    .advise(items, AIAdvisorContext::cleanup, AIProvider::claude);
        EXPECT_EQ(answer.error, c.expected);
        const QString cwd = c.script.isEmpty() ? claude.currentFolder()
                                               : QString::fromUtf8(Fixture::readFile(cwdRecord)).trimmed();
        // Shows that a folder was really recorded. With an empty record, the check that it no
        // longer exists would prove nothing.
        EXPECT_TRUE(cwd.contains(QStringLiteral("/ai-advisor-"))) << cwd.toStdString();
        EXPECT_FALSE(Fixture::exists(cwd));
        EXPECT_TRUE(workingFolders().isEmpty());
    }
}

TEST_F(AIAdvisorRequestTest, AMissingToolIsReportedFirstAndAnEmptyListRunsNothing)
{
    std::atomic<int> runs = 0;
    const auto run = [&runs](const QString&, const QStringList&, const QString&, const QString&) {
        ++runs;
        return AIAdvisorService::Output{0, {}, {}, false};
    };
    const AIAdvisorService missing({.locate = [](AIProvider) { return std::optional<QString>(); }, .run = run});
    // The list is empty here as well, yet the missing tool is reported: the lookup comes before
    // the check for an empty list.
    EXPECT_EQ(missing.advise({}, AIAdvisorContext::cleanup, AIProvider::codex).error, AIAdvisorError::noProvider());
    EXPECT_EQ(missing.advise({item("x", 1)}, AIAdvisorContext::cleanup, AIProvider::claude).error,
              AIAdvisorError::noProvider());

    // The path only has to be found. The injected run takes the place of starting it.
    const AIAdvisorService found({.locate = [](AIProvider) { return std::optional(QStringLiteral("/bin/true")); },
                                  .run = run});
    const AIAdvisorService::Answer empty = found.advise({}, AIAdvisorContext::cleanup, AIProvider::claude);
    EXPECT_FALSE(empty.error);
    EXPECT_TRUE(empty.advice.isEmpty());
    // One counter serves both services, so it covers all three calls above.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(workingFolders().isEmpty());
}

TEST_F(AIAdvisorRequestTest, AWorkingFolderThatCannotBeMadeIsTheErrorAndNothingRuns)
{
    // A folder cannot be created below a regular file, which makes this step fail without changing
    // any permissions.
    const QString notAFolder = scratch() + QStringLiteral("/file");
    Fixture::writeFile(notAFolder, QByteArray("x"));
    std::atomic<int> runs = 0;
    const AIAdvisorService service({
        .locate = [](AIProvider) { return std::optional(QStringLiteral("/bin/true")); },
        .run =
            [&runs](const QString&, const QStringList&, const QString&, const QString&) {
                ++runs;
                return AIAdvisorService::Output{0, {}, {}, false};
            },
        .temporaryFolder = [notAFolder] { return UserTemporaryFolder::Location{notAFolder, std::nullopt}; },
    });
    const AIAdvisorService::Answer answer = service.advise({item("x", 1)}, AIAdvisorContext::cleanup, AIProvider::claude);
    // Stops the test when there is no error, because the next lines dereference it.
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->kind, AIAdvisorError::Kind::other);
    // The wording is left open, but the user must be given some text.
    EXPECT_FALSE(answer.error->text.isEmpty());
    // The working folder is made before the tool is started, so a failure there leaves the counter
    // at zero.
    EXPECT_EQ(runs, 0);
}
