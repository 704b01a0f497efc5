/*
 * Tests the advisor's consent, its single running request, the merging of advice, its failures and
 * the search for tools, without starting a real command-line tool. A scripted tool stands behind
 * the service: it counts its runs, can hold a request at a gate and returns the reply the test
 * wrote. The fixture builds an advisor on that tool and a preferences file in the scratch folder.
 * Tests ask, pump the event loop until the task's future is finished, then compare state and
 * advice.
 */
#include "viewmodels/AIAdvisor/AIAdvisor.h"

#include "platform/Preferences.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QSemaphore>

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

using Verdict = AIAdvice::Verdict;
using State = AIAdvisor::State;

namespace {

// Each call makes a new id, and advice is looked up by that id, so a test that checks advice must
// keep the item it asked about.
AIAdvisorItem item(const char* name, qint64 size = 1)
{
    return {QUuid::createUuid(), QString::fromUtf8(name), std::nullopt, std::nullopt, size, QStringLiteral("g"),
            std::nullopt};
}

// Pumps the event loop rather than blocking, because the advisor's results reach this thread
// through it. The last pass delivers what was posted just as the future finished. There is no time
// limit: a future that never finishes hangs the test.
template <typename T>
void waitFor(const QFuture<T>& future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// A tool that answers what the test puts in `reply` (or `output`), after the
// test opens the gate when `gated`.
struct ScriptedTool {
    // Atomic because a gated run blocks on another thread while the test goes on.
    std::atomic<int> runs = 0;
    QString lastInput;
    // Returned as it stands when `reply` is empty. The last field says that the tool ran out of
    // time.
    AIAdvisorService::Output output{0, {}, {}, false};
    QString reply;  // a claude envelope is made around it
    bool gated = false;
    QSemaphore gate;
    QStringList found{QStringLiteral("claude"), QStringLiteral("codex")};

    AIAdvisorService service()
    {
        return AIAdvisorService({
            .locate = [this](AIProvider p) -> std::optional<QString> {
                // A tool counts as installed only while its raw name is in `found`, so a test
                // removes one by changing that list.
                return found.contains(AIProviders::rawValue(p)) ? std::optional(QStringLiteral("/fake/") + AIProviders::rawValue(p))
                                                                : std::nullopt;
            },
            .run =
                [this](const QString&, const QStringList&, const QString& input, const QString&) {
                    ++runs;
                    lastInput = input;
                    // Counted before the gate, so a run that is still held already shows in
                    // `runs`.
                    if (gated)
                        gate.acquire();
                    // Works on a copy, so `output` stays as the test set it. The reply becomes a
                    // JSON string inside the envelope, so its quotes are escaped: {"items":[]}
                    // turns into {"result":"{\"items\":[]}"}.
                    AIAdvisorService::Output result = output;
                    if (!reply.isEmpty())
                        result.standardOutput =
                            QStringLiteral(R"({"result":"%1"})").arg(QString(reply).replace(QLatin1Char('"'), QStringLiteral("\\\"")));
                    return result;
                },
        });
    }
};

// Builds the tool's inner answer, where n is the item's position in the list asked about. The pair
// (0, "remove") gives {"items":[{"n":0,"verdict":"remove","reason":"r0"}]}, so a reason shows
// which number it came from.
QString replyFor(const QList<std::pair<int, const char*>>& verdicts)
{
    QStringList elements;
    for (const auto& [n, verdict] : verdicts)
        elements << QStringLiteral(R"({"n":%1,"verdict":"%2","reason":"r%1"})").arg(n).arg(QLatin1String(verdict));
    return QStringLiteral(R"({"items":[)") + elements.join(QLatin1Char(',')) + QStringLiteral("]}");
}

}  // namespace

class AIAdvisorTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
        advisor = std::make_unique<AIAdvisor>(tool.service(), *preferences);
    }
    void TearDown() override
    {
        // Lets go of a run still held at the gate. The advisor waits for its request when
        // destroyed, so without these permits a test that failed early would hang here.
        tool.gate.release(100);
        advisor.reset();
    }

    // Declared before the advisor, whose service keeps a pointer to this tool and must not outlive
    // it.
    ScriptedTool tool;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AIAdvisor> advisor;
};

TEST_F(AIAdvisorTest, AsksOnlyWithTheConsentOfThatTool)
{
    EXPECT_FALSE(advisor->hasConsent(AIProvider::claude));
    advisor->ask(AIProvider::claude, {item("a")}, AIAdvisorContext::cleanup);
    // A refused request leaves the state idle at once, so there is no task to wait for.
    EXPECT_EQ(advisor->state(), State::idle());

    advisor->giveConsent(AIProvider::claude);
    EXPECT_EQ(preferences->boolValue(QStringLiteral("AIAdvisor.Consent.claude")), true);
    EXPECT_FALSE(preferences->contains(QStringLiteral("AIAdvisor.Consent.codex")));
    EXPECT_FALSE(advisor->hasConsent(AIProvider::codex));
    // Consent for one tool must not open the other.
    advisor->ask(AIProvider::codex, {item("a")}, AIAdvisorContext::cleanup);
    EXPECT_EQ(advisor->state(), State::idle());
    EXPECT_EQ(tool.runs, 0);

    // A stored flag counts in a new advisor on the same store.
    AIAdvisor later(tool.service(), *preferences);
    EXPECT_TRUE(later.hasConsent(AIProvider::claude));
}

TEST_F(AIAdvisorTest, OneRequestRunsInTheWholeProgram)
{
    advisor->giveConsent(AIProvider::claude);
    advisor->giveConsent(AIProvider::codex);
    // The gate holds the first request open, so the two that follow surely arrive while it is
    // running.
    tool.gated = true;
    const QList<AIAdvisorItem> items{item("a")};
    tool.reply = replyFor({{0, "remove"}});

    advisor->ask(AIProvider::claude, items, AIAdvisorContext::cleanup);
    EXPECT_EQ(advisor->state(), State::asking(AIProvider::claude));
    // Kept now, so that the wait below is for the first request even if a later call replaced the
    // task.
    const QFuture<void> first = advisor->task();
    advisor->ask(AIProvider::codex, items, AIAdvisorContext::malware);
    advisor->ask(AIProvider::claude, items, AIAdvisorContext::cleanup);
    EXPECT_EQ(advisor->state(), State::asking(AIProvider::claude));
    advisor->dismissFailure();  // "Dismiss" while asking changes nothing
    EXPECT_EQ(advisor->state(), State::asking(AIProvider::claude));

    tool.gate.release();
    waitFor(first);
    // One run shows that the two later requests were dropped, not queued.
    EXPECT_EQ(tool.runs, 1);
    EXPECT_EQ(advisor->state(), State::idle());
    EXPECT_EQ(advisor->advice().value(items[0].id), (AIAdvice{Verdict::remove, "r0"}));
}

TEST_F(AIAdvisorTest, AnAdvisorThatGoesAwayMidRequestEndsItsTaskCancelled)
{
    advisor->giveConsent(AIProvider::claude);
    tool.gated = true;
    tool.reply = replyFor({{0, "remove"}});
    advisor->ask(AIProvider::claude, {item("a")}, AIAdvisorContext::cleanup);
    // This copy of the future stays valid after the advisor is destroyed.
    const QFuture<void> task = advisor->task();
    // The answer comes while the advisor waits for its request in going
    // away; the event loop gets it only after the advisor is gone.
    tool.gate.release();
    advisor.reset();
    waitFor(task);
    EXPECT_TRUE(task.isCanceled());
    EXPECT_EQ(tool.runs, 1);
}

TEST_F(AIAdvisorTest, AdviceIsMergedAndAFailureKeepsWhatWasGathered)
{
    advisor->giveConsent(AIProvider::claude);
    // Sizes fall in list order, so sorting by size, largest first, would leave the numbers in the
    // replies unchanged.
    const AIAdvisorItem a = item("a", 3), b = item("b", 2), c = item("c", 1);

    tool.reply = replyFor({{0, "remove"}, {1, "keep"}});
    advisor->ask(AIProvider::claude, {a, b}, AIAdvisorContext::cleanup);
    waitFor(advisor->task());

    // Numbers start again with each request: 0 is now b and 1 is c. So b goes from keep with r1 to
    // review with r0, c is added, and a keeps its earlier advice.
    tool.reply = replyFor({{0, "review"}, {1, "remove"}});
    advisor->ask(AIProvider::claude, {b, c}, AIAdvisorContext::cleanup);
    waitFor(advisor->task());
    const QHash<QUuid, AIAdvice> merged{{a.id, {Verdict::remove, "r0"}},
                                        {b.id, {Verdict::review, "r0"}},
                                        {c.id, {Verdict::remove, "r1"}}};
    EXPECT_EQ(advisor->advice(), merged);

    // The reply must be empty here, or the scripted tool would put an envelope into the output.
    tool.reply.clear();
    tool.output = {0, {}, {}, true};  // the watchdog fired
    advisor->ask(AIProvider::claude, {a}, AIAdvisorContext::cleanup);
    waitFor(advisor->task());
    EXPECT_EQ(advisor->state(),
              State::failed(QStringLiteral("Claude did not answer in time. Try again, or ask about a smaller category.")));
    EXPECT_EQ(advisor->advice(), merged);

    // A new request is taken at once after a failure, without "Dismiss".
    // Its answer may already be there when the call returns, so the states
    // are watched as they are announced.
    QList<State> announced;
    const QMetaObject::Connection watch = QObject::connect(advisor.get(), &AIAdvisor::changed, [&](AIAdvisor::Field field) {
        if (field == AIAdvisor::Field::state)
            announced.append(advisor->state());
    });
    tool.output = {1, {}, QStringLiteral("boom"), false};
    advisor->ask(AIProvider::claude, {a}, AIAdvisorContext::cleanup);
    waitFor(advisor->task());
    // The watcher writes to a local list, so it is removed before the list goes out of scope; the
    // advisor lives on until TearDown.
    QObject::disconnect(watch);
    // Stops the test here if nothing was announced, since first() needs a non-empty list.
    ASSERT_FALSE(announced.isEmpty());
    EXPECT_EQ(announced.first(), State::asking(AIProvider::claude));
    EXPECT_EQ(advisor->state(), State::failed(QStringLiteral("Claude could not be run: boom")));

    advisor->dismissFailure();
    EXPECT_EQ(advisor->state(), State::idle());
    EXPECT_EQ(advisor->advice(), merged);
}

TEST_F(AIAdvisorTest, AnEmptyListEndsIdleWithTheToolAndFailsWithoutIt)
{
    advisor->giveConsent(AIProvider::codex);
    advisor->ask(AIProvider::codex, {}, AIAdvisorContext::cleanup);
    waitFor(advisor->task());
    EXPECT_EQ(advisor->state(), State::idle());
    EXPECT_EQ(tool.runs, 0);

    // The same empty request now fails, so the tool is looked for even when there is nothing to
    // ask.
    tool.found.clear();
    advisor->ask(AIProvider::codex, {}, AIAdvisorContext::cleanup);
    waitFor(advisor->task());
    EXPECT_EQ(advisor->state(), State::failed(QStringLiteral("No AI command-line tool was found on this Mac.")));
}

TEST_F(AIAdvisorTest, LookingForTheToolsPublishesThemInDeclarationOrder)
{
    // With one tool installed, the published list must leave the other out.
    tool.found = {QStringLiteral("codex")};
    EXPECT_FALSE(advisor->hasLookedForProviders());
    advisor->lookForProviders();
    // The search is awaited through its flag, which turns true only when the event loop has
    // delivered the result.
    while (!advisor->hasLookedForProviders())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(advisor->providers(), QList<AIProvider>{AIProvider::codex});

    ScriptedTool bothTools;  // outlives the advisor that calls it
    AIAdvisor both(bothTools.service(), *preferences);
    both.lookForProviders();
    while (!both.hasLookedForProviders())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(both.providers(), (QList<AIProvider>{AIProvider::claude, AIProvider::codex}));
}

// Checks the exact wording for each error. The text "exit %2 code" must come through unchanged,
// though it looks like a QString placeholder. An empty failure text ends the sentence without a
// colon, and a missing tool gives the same words for both providers.
TEST(AIAdvisorMessage, WordsEachError)
{
    const struct {
        AIAdvisorError error;
        AIProvider provider;
        const char* expected;
    } cases[] = {
        {AIAdvisorError::notSignedIn(AIProvider::codex), AIProvider::codex,
         "Codex is not signed in. Open Terminal, run it once and sign in, then try again."},
        {AIAdvisorError::failed(QStringLiteral("exit %2 code")), AIProvider::claude,
         "Claude could not be run: exit %2 code"},
        {AIAdvisorError::failed(QString()), AIProvider::codex, "Codex could not be run."},
        {AIAdvisorError::noProvider(), AIProvider::claude, "No AI command-line tool was found on this Mac."},
        {AIAdvisorError::noProvider(), AIProvider::codex, "No AI command-line tool was found on this Mac."},
        {AIAdvisorError::timedOut(), AIProvider::codex,
         "Codex did not answer in time. Try again, or ask about a smaller category."},
        {AIAdvisorError::unreadableReply(), AIProvider::claude,
         "Claude answered in a form that could not be read. Nothing was changed."},
        {AIAdvisorError::other(QStringLiteral("Not a directory")), AIProvider::claude, "Not a directory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIAdvisor::message(c.error, c.provider), QString::fromUtf8(c.expected));
}
