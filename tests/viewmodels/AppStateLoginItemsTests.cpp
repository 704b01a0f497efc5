/*
 * Drives the login item part of the state object against a fake service that records its calls and
 * leaves them open. A test starts a listing, a toggle or a removal, then finishes or withdraws the
 * recorded call and runs flushEvents so that the answer reaches the state. It then reads the list,
 * the loading flag and the error. Entries are matched by id, so a second listing with the same
 * names counts as a new set.
 */
#include "viewmodels/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace {

using S = LoginItemsService;

// Two calls with the same name give two different entries, because the id is random. The replaced
// listing test depends on that.
LoginItem loginItem(const QString& name, bool enabled = true)
{
    LoginItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.label = name;
    item.path = QStringLiteral("/agents/") + name + QStringLiteral(".plist");
    item.isEnabled = enabled;
    return item;
}

// The service withdraws the call: its future ends cancelled, without an answer.
template <typename T>
void withdraw(const FakeLoginItemsSource::Call<T>& call)
{
    // Cancelling has to come before finishing, so that whoever waits for the end finds a cancelled
    // future and no result to read.
    call.promise->future().cancel();
    call.promise->finish();
}

// Turns entries into texts such as "a:on", so lists can be compared without their random ids.
QStringList names(const QList<LoginItem>& items)
{
    QStringList result;
    for (const LoginItem& item : items)
        result.append(item.name + (item.isEnabled ? QStringLiteral(":on") : QStringLiteral(":off")));
    return result;
}

class AppStateLoginItemsTest : public AppStateTest {
protected:
    // A finished listing of a, b and c, all on.
    void listed()
    {
        state->loadLoginItems();
        // New items are built on each call, so calling this twice replaces a, b and c by entries
        // of the same names with other ids.
        loginItems->listings.back().finish({loginItem("a"), loginItem("b"), loginItem("c")});
        flushEvents();
    }
};

TEST_F(AppStateLoginItemsTest, OnlyOneListingRunsAtATimeAndItClearsTheError)
{
    makeState();
    state->setLoginItemsError(QStringLiteral("old"));
    state->loadLoginItems();
    // The first listing is still open here, so this call must be dropped and the load count stays
    // at 1.
    state->loadLoginItems();
    EXPECT_EQ(loginItems->loads, 1);
    EXPECT_TRUE(state->isLoadingLoginItems());
    EXPECT_EQ(state->loginItemsError(), std::nullopt);

    loginItems->listings.back().finish({loginItem("a")});
    flushEvents();
    EXPECT_FALSE(state->isLoadingLoginItems());
    EXPECT_EQ(names(state->loginItems()), QStringList{QStringLiteral("a:on")});
    // With the listing answered the guard is open again, and a new load reaches the service.
    state->loadLoginItems();
    EXPECT_EQ(loginItems->loads, 2);
}

TEST_F(AppStateLoginItemsTest, ToggleAsksForTheOppositeAndAppliesTheAnswerById)
{
    makeState();
    listed();
    // This copy keeps all three entries on. It later serves both as the expected list and as the
    // source of the ids to toggle.
    const QList<LoginItem> before = state->loginItems();
    state->toggleLoginItem(before[1]);
    ASSERT_EQ(loginItems->toggles.size(), 1u);
    EXPECT_FALSE(loginItems->toggles[0].enabled);
    EXPECT_EQ(state->loginItems(), before) << "nothing changes before the answer";

    loginItems->toggles[0].finish(S::Toggled{false});
    flushEvents();
    EXPECT_EQ(names(state->loginItems()), (QStringList{"a:on", "b:off", "c:on"}));
    // The answer is written into the list in place. The count of 1 shows that no second listing
    // was needed.
    EXPECT_EQ(loginItems->loads, 1);

    // The second toggle is refused. The error is shown, a stays on, and b keeps the off state from
    // the first answer.
    state->toggleLoginItem(before[0]);
    loginItems->toggles[1].finish(S::Failure{QStringLiteral("launchctl could not update this item.")});
    flushEvents();
    EXPECT_EQ(state->loginItemsError(), QStringLiteral("launchctl could not update this item."));
    EXPECT_EQ(names(state->loginItems()), (QStringList{"a:on", "b:off", "c:on"}));
}

TEST_F(AppStateLoginItemsTest, AnswersForAReplacedListingChangeNothing)
{
    makeState();
    listed();
    const QList<LoginItem> old = state->loginItems();
    state->toggleLoginItem(old[0]);
    state->removeLoginItem(old[1]);
    listed();  // a Refresh: new ids

    // These answers belong to the old a and b. Matching by name would turn the new a off and drop
    // the new b; matching by id finds nothing.
    loginItems->toggles[0].finish(S::Toggled{false});
    loginItems->removals[0].finish(S::Removed{});
    flushEvents();
    EXPECT_EQ(names(state->loginItems()), (QStringList{"a:on", "b:on", "c:on"}));

    state->removeLoginItem(state->loginItems()[2]);
    loginItems->removals[1].finish(S::Removed{});
    flushEvents();
    EXPECT_EQ(names(state->loginItems()), (QStringList{"a:on", "b:on"}));
}

TEST_F(AppStateLoginItemsTest, WithdrawnCallsEndTheListingAndChangeNoEntry)
{
    makeState();
    listed();
    const QList<LoginItem> before = state->loginItems();

    state->loadLoginItems();
    ASSERT_TRUE(state->isLoadingLoginItems());
    withdraw(loginItems->listings.back());
    flushEvents();
    EXPECT_FALSE(state->isLoadingLoginItems()) << "a withdrawn listing must not leave the page loading";
    EXPECT_EQ(state->loginItems(), before);
    state->loadLoginItems();
    // The three loads are the one in listed(), the withdrawn one and this one.
    EXPECT_EQ(loginItems->loads, 3);
    // Answering with the same entries keeps their ids, so the toggle and the removal below still
    // refer to entries in the list.
    loginItems->listings.back().finish(before);
    flushEvents();

    state->toggleLoginItem(before[0]);
    state->removeLoginItem(before[1]);
    withdraw(loginItems->toggles[0]);
    withdraw(loginItems->removals[0]);
    flushEvents();
    EXPECT_EQ(state->loginItems(), before);
    EXPECT_EQ(state->loginItemsError(), std::nullopt);
}

}  // namespace
