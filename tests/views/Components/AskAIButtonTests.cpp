/*
 * Checks the control that sends a list to an AI tool, from the choice of its face to a complete
 * request. A click first looks for stored consent and, if there is none, asks through the
 * confirmer; only then is the item callback called and the request started on the advisor. The
 * advisor is shared, so its state shows in every control built over it, while consent is stored
 * for each tool separately. FakeConfirmer keeps the question open until answer() is called, which
 * lets the tests look at the state in between.
 */
#include "views/Components/AskAIButton.h"

#include "views/Components/AdvisorFixture.h"
#include "views/Components/Confirmer.h"
#include "views/Components/FakeConfirmer.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

}  // namespace

TEST(AskAIButtonFace, FollowsTheStateAndTheToolsFound)
{
    using Face = AskAIButtonFace;
    // An empty list has two meanings, told apart by `looked`: before the lookup has ended it gives
    // lookingForTools, afterwards noTool. A running request comes before both and shows `asking`
    // even with no tool in the list, whereas a failure is treated like idle.
    const QList<AIProvider> none, one{AIProvider::codex}, both{AIProvider::claude, AIProvider::codex};
    const struct {
        AIAdvisor::State state;
        QList<AIProvider> providers;
        bool looked;
        Face expected;
    } cases[] = {
        {AIAdvisor::State::idle(), none, false, Face::lookingForTools},
        {AIAdvisor::State::idle(), none, true, Face::noTool},
        {AIAdvisor::State::idle(), one, true, Face::oneTool},
        {AIAdvisor::State::idle(), both, true, Face::toolMenu},
        {AIAdvisor::State::failed("x"), both, true, Face::toolMenu},
        {AIAdvisor::State::asking(AIProvider::codex), one, true, Face::asking},
        {AIAdvisor::State::asking(AIProvider::claude), none, true, Face::asking},
    };
    for (const auto& c : cases)
        EXPECT_EQ(askAIButtonFace(c.state, c.providers, c.looked), c.expected);
}

// GoogleTest builds a new object of this class for each test, so the confirmer and the call
// counter start fresh.
class AskAIButtonTest : public ::testing::Test {
protected:
    // The button refers to the fixture's advisor and to this object's confirmer and items, so a
    // test must declare its AdvisorFixture before the button to have it destroyed later.
    std::unique_ptr<AskAIButton> button(AdvisorFixture& fixture)
    {
        auto made = std::make_unique<AskAIButton>(
            AIAdvisorContext::cleanup, [this] { ++itemCalls; return items; }, fixture.advisor(), &confirmer);
        made->show();
        return made;
    }

    FakeConfirmer confirmer;
    QList<AIAdvisorItem> items{{QUuid::createUuid(), "a", {}, {}, 5, "g", {}}};
    // Tells when the list is read, which must not happen before consent.
    int itemCalls = 0;
};

TEST_F(AskAIButtonTest, ShowsNothingWhileLookingThenAButtonAMenuOrTheGreyedLabel)
{
    // No lookUp() here, unlike the two fixtures further down, so the control can be seen while the
    // lookup is still open.
    AdvisorFixture pending({AIProvider::claude});
    const auto waiting = button(pending);  // coming on screen starts the lookup
    EXPECT_EQ(waiting->face(), AskAIButtonFace::lookingForTools);
    EXPECT_FALSE(waiting->toolButton()->isVisible());
    EXPECT_FALSE(waiting->menuButton()->isVisible());
    EXPECT_FALSE(waiting->unavailableLabel()->isVisible());
    // Events have to be processed for the result to arrive; each round takes at most about 10 ms
    // before the condition is tested again.
    while (!pending.advisor().hasLookedForProviders())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_EQ(waiting->face(), AskAIButtonFace::oneTool);
    EXPECT_TRUE(waiting->toolButton()->isVisible());
    EXPECT_EQ(waiting->toolButton()->text(), QStringLiteral("Ask Claude"));

    AdvisorFixture both;
    both.lookUp();
    const auto menu = button(both);
    ASSERT_EQ(menu->face(), AskAIButtonFace::toolMenu);
    EXPECT_EQ(menu->menuButton()->text(), QStringLiteral("Ask AI"));
    // The order of the entries is relied on again in the consent test below, which picks Claude by
    // index 0 and Codex by index 1.
    ASSERT_EQ(menu->toolMenu()->actions().size(), 2);
    EXPECT_EQ(menu->toolMenu()->actions()[0]->text(), QStringLiteral("Ask Claude"));
    EXPECT_EQ(menu->toolMenu()->actions()[1]->text(), QStringLiteral("Ask Codex"));

    AdvisorFixture none(QList<AIProvider>{});
    none.lookUp();
    const auto greyed = button(none);
    EXPECT_EQ(greyed->face(), AskAIButtonFace::noTool);
    EXPECT_TRUE(greyed->unavailableLabel()->isVisible());
    EXPECT_TRUE(greyed->unavailableLabel()->toolTip().startsWith(QStringLiteral("Install and sign in")));
}

TEST_F(AskAIButtonTest, TheFirstTapAsksForConsentAndSendsNothingUntilItIsGiven)
{
    AdvisorFixture fixture({AIProvider::claude});
    fixture.lookUp();
    const auto control = button(fixture);

    QTest::mouseClick(control->toolButton(), Qt::LeftButton);
    ASSERT_EQ(confirmer.asked, 1);
    // Names the tool the open question is about, and is empty again once the question has been
    // answered.
    EXPECT_EQ(control->consentProvider(), AIProvider::claude);
    EXPECT_EQ(confirmer.last.title, QStringLiteral("Send this list to Claude?"));
    EXPECT_EQ(confirmer.last.message,
              QStringLiteral("The names, locations, sizes and dates of the largest 60 items in this list will be sent to "
                             "Anthropic through the Claude tool installed on this Mac. File contents are not sent. The "
                             "answer is advice only: nothing is selected or removed for you."));
    EXPECT_EQ(confirmer.last.confirm, QStringLiteral("Send and ask"));
    EXPECT_EQ(confirmer.last.cancel, QStringLiteral("Cancel"));
    EXPECT_EQ(itemCalls, 0);

    confirmer.answer(false);
    EXPECT_EQ(control->consentProvider(), std::nullopt);
    // A refusal stores nothing, not even a false value, so the next click asks again.
    EXPECT_FALSE(fixture.preferences().contains(QStringLiteral("AIAdvisor.Consent.claude")));
    EXPECT_EQ(fixture.advisor().state(), AIAdvisor::State::idle());

    QTest::mouseClick(control->toolButton(), Qt::LeftButton);
    ASSERT_EQ(confirmer.asked, 2);
    confirmer.answer(true);
    EXPECT_EQ(fixture.preferences().boolValue(QStringLiteral("AIAdvisor.Consent.claude")), true);
    EXPECT_EQ(itemCalls, 1);
    // The fake tool waits at its gate until fixture.answer(), so this state holds still while the
    // face and label are checked.
    EXPECT_EQ(fixture.advisor().state(), AIAdvisor::State::asking(AIProvider::claude));
    EXPECT_EQ(control->face(), AskAIButtonFace::asking);
    EXPECT_TRUE(control->progressLabel()->isVisible());
    EXPECT_EQ(control->progressLabel()->text(), QStringLiteral("Asking AI\u2026"));

    // The reply names an item by its position in the list that was sent: "n":0 leads to the advice
    // stored under items[0].id.
    fixture.answer(QStringLiteral(R"({"items":[{"n":0,"verdict":"keep","reason":"Yours."}]})"));
    // The extra parentheses keep the macro from splitting the braced value at its comma.
    EXPECT_EQ(fixture.advisor().advice().value(items[0].id), (AIAdvice{AIAdvice::Verdict::keep, "Yours."}));

    // Once given, consent is not asked again.
    QTest::mouseClick(control->toolButton(), Qt::LeftButton);
    EXPECT_EQ(confirmer.asked, 2);
    // The earlier answer() opened the gate for one run only, so this second request waits until
    // the fixture is destroyed.
    EXPECT_EQ(fixture.advisor().state(), AIAdvisor::State::asking(AIProvider::claude));
}

TEST_F(AskAIButtonTest, ConsentForOneToolDoesNotCoverTheOther)
{
    AdvisorFixture fixture;
    fixture.lookUp();
    // Stores the consent directly, without a question, so the confirmer's count stays at 0 until
    // Codex is chosen.
    fixture.advisor().giveConsent(AIProvider::claude);
    const auto control = button(fixture);
    control->toolMenu()->actions()[1]->trigger();
    ASSERT_EQ(confirmer.asked, 1);
    EXPECT_EQ(confirmer.last.title, QStringLiteral("Send this list to Codex?"));
    EXPECT_TRUE(confirmer.last.message.contains(QStringLiteral("sent to OpenAI through the Codex tool")));
    confirmer.answer(false);

    // Refusing Codex leaves the consent for Claude in place, so this starts a request at once and
    // the count stays at 1.
    control->toolMenu()->actions()[0]->trigger();
    EXPECT_EQ(confirmer.asked, 1);
    EXPECT_EQ(fixture.advisor().state(), AIAdvisor::State::asking(AIProvider::claude));
}

TEST_F(AskAIButtonTest, ARequestFromOnePageShowsProgressOnEvery)
{
    AdvisorFixture fixture;
    fixture.lookUp();
    const auto first = button(fixture);
    const auto second = button(fixture);
    // Started on the advisor and not by a click on either button, so both can only have learned of
    // it from the shared state.
    fixture.startAsking(AIProvider::codex);
    for (const auto* control : {first.get(), second.get()}) {
        EXPECT_EQ(control->face(), AskAIButtonFace::asking);
        EXPECT_FALSE(control->menuButton()->isVisible());
    }
    // The fake tool exits with code 0 here, but its text is not the JSON with items that a reply
    // needs, so the request still ends as a failure.
    fixture.answer(QStringLiteral("nothing"));
    EXPECT_EQ(second->face(), AskAIButtonFace::toolMenu);  // a failure shows the menu again
}
