/*
 * Tests the scans and clears of browser data and system traces. Most tests use fake services that
 * hold each call until the test answers it; the last one runs without these fakes on files in the
 * test home. A scan replaces its list, while a clear leaves the list alone until its answer
 * arrives and then sets the list, the error text and a log line. The two kinds differ: a browser
 * clear drops all the items it was given, a system clear only the traces reported as cleared.
 */
#include "viewmodels/AppStateTestSupport.h"
#include "viewmodels/PrivacyFakes.h"

#include "logic/utilities/CleanupExclusions.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using Browser = PrivacyItem::Browser;
using Kind = PrivacyItem::Kind;
using Trace = SystemPrivacyItem::Kind;

// Expected texts for failures and refusals. The tests fill in the number with arg().
const QString failedPaths = QStringLiteral("%1 item(s) could not be moved to the Trash.");
const QString protectedText = QStringLiteral("%1 item(s) were left in place because they are protected or excluded "
                                             "from cleanup.");

// Lets the event loop run until `done` holds; the bound only keeps a broken
// test from hanging.
template <typename Done>
bool waitUntil(Done done)
{
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!done() && !deadline.hasExpired()) {
        // Answers from worker threads arrive as events on this thread, so the loop must process
        // them. The short sleep keeps it from using a whole core.
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    // The condition is asked once more, so one that came true in the last round still counts after
    // the deadline.
    return done();
}

class AppStatePrivacyTest : public AppStateTest {
protected:
    AppState& makePrivacyState()
    {
        AppState::Options options = fakeOptions();
        auto browserFake = std::make_unique<FakePrivacyCleanSource>();
        auto systemFake = std::make_unique<FakeSystemPrivacySource>();
        // The raw pointers are taken before ownership passes to the options. They are valid only
        // while the state that holds the fakes lives, and the next call sets them anew.
        browsers = browserFake.get();
        traces = systemFake.get();
        options.privacyCleanService = std::move(browserFake);
        options.systemPrivacyService = std::move(systemFake);
        return makeState(std::move(options));
    }

    FakePrivacyCleanSource* browsers = nullptr;
    FakeSystemPrivacySource* traces = nullptr;
};

TEST_F(AppStatePrivacyTest, ABrowserScanRunsOnceAtATimeClearsTheErrorAndReplacesTheList)
{
    makePrivacyState();
    state->setPrivacyError(QStringLiteral("old"));
    state->scanPrivacy();
    // The first scan is still open, so this call must not reach the service.
    state->scanPrivacy();
    EXPECT_EQ(browsers->scanCount, 1);
    EXPECT_TRUE(state->isScanningPrivacy());
    EXPECT_EQ(state->privacyError(), std::nullopt);

    const QList<PrivacyItem> found{privacyItem(Browser::safari, Kind::caches), privacyItem(Browser::chrome, Kind::cookies)};
    browsers->scans.back().finish(found);
    flushEvents();
    EXPECT_FALSE(state->isScanningPrivacy());
    EXPECT_EQ(state->privacyItems(), found);

    state->scanPrivacy();
    // An empty answer is a result like any other and replaces the two items found before.
    browsers->scans.back().finish({});
    flushEvents();
    EXPECT_TRUE(state->privacyItems().isEmpty());
}

TEST_F(AppStatePrivacyTest, ABrowserClearDropsEveryGivenItemAndWordsFailuresBeforeRefusals)
{
    // The lists in each outcome are the cleared, the failed and the refused paths, then the bytes
    // freed, then the paths held back because Chrome ran. With one failure and one refusal only
    // the failure is worded. The Chrome line is added below a failure text, or stands alone and
    // replaces the earlier text.
    struct Case {
        const char* name;
        PrivacyClearOutcome outcome;
        std::optional<QString> error;
        QString freedLine;
    };
    const QList<Case> cases{
        {"one failed, one refused",
         {{QStringLiteral("/a")}, {QStringLiteral("/b")}, {QStringLiteral("/c")}, 0},
         failedPaths.arg(1),
         QStringLiteral("Cleared browser privacy data, freed Zero KB")},
        {"two refused paths",
         {{QStringLiteral("/a")}, {}, {QStringLiteral("/b"), QStringLiteral("/c")}, 2'500'000},
         protectedText.arg(2),
         QStringLiteral("Cleared browser privacy data, freed 2.5 MB")},
        {"all moved: the old text stays", {{QStringLiteral("/a")}, {}, {}, 1000}, QStringLiteral("earlier"),
         QStringLiteral("Cleared browser privacy data, freed 1 KB")},
        {"Chrome ran: its history stayed", {{QStringLiteral("/a")}, {}, {}, 1000, {QStringLiteral("/home/user/history")}},
         QStringLiteral("Quit Google Chrome to clean its data"),
         QStringLiteral("Cleared browser privacy data, freed 1 KB")},
        {"a failure, and Chrome ran",
         {{}, {QStringLiteral("/a")}, {QStringLiteral("/c")}, 0, {QStringLiteral("/home/user/history")}},
         failedPaths.arg(1) + QStringLiteral("\nQuit Google Chrome to clean its data"),
         QStringLiteral("Cleared browser privacy data, freed Zero KB")},
    };
    for (const Case& c : cases) {
        makePrivacyState();
        state->scanPrivacy();
        const PrivacyItem caches = privacyItem(Browser::safari, Kind::caches);
        const PrivacyItem cookies = privacyItem(Browser::chrome, Kind::cookies);
        const PrivacyItem history = privacyItem(Browser::chrome, Kind::history);
        browsers->scans.back().finish({caches, cookies, history});
        flushEvents();
        // An older text is set first, to tell an outcome that writes a new error from one that
        // leaves the text alone.
        state->setPrivacyError(QStringLiteral("earlier"));

        state->clearPrivacyItems({caches, history});
        // Nothing changes before the service answers.
        EXPECT_EQ(state->privacyItems().size(), 3) << c.name;
        ASSERT_EQ(browsers->clears.size(), 1u) << c.name;
        EXPECT_EQ(browsers->clears.back().items, (QList<PrivacyItem>{caches, history})) << c.name;
        browsers->clears.back().finish(c.outcome);
        flushEvents();
        // The two given items go even in the last case, where nothing was moved at all. The
        // cookies were not given and stay.
        EXPECT_EQ(state->privacyItems(), QList<PrivacyItem>{cookies}) << c.name;
        EXPECT_EQ(state->privacyError(), c.error) << c.name;
        EXPECT_EQ(log.messages(LogLevel::info).last(), c.freedLine) << c.name;
        // The state ends here together with its fakes, and the next case builds a new set.
        state.reset();
    }
}

TEST_F(AppStatePrivacyTest, ASystemScanRunsOnceAtATimeAndClearsTheError)
{
    makePrivacyState();
    state->setSystemPrivacyError(QStringLiteral("old"));
    state->scanSystemPrivacy();
    state->scanSystemPrivacy();
    EXPECT_EQ(traces->scanCount, 1);
    EXPECT_TRUE(state->isScanningSystemPrivacy());
    EXPECT_EQ(state->systemPrivacyError(), std::nullopt);
    const QList<SystemPrivacyItem> found{systemPrivacyItem(Trace::quickLookCache), systemPrivacyItem(Trace::clipboard)};
    traces->scans.back().finish(found);
    flushEvents();
    EXPECT_FALSE(state->isScanningSystemPrivacy());
    EXPECT_EQ(state->systemPrivacyItems(), found);
}

TEST_F(AppStatePrivacyTest, ASystemClearDropsOnlyTheClearedTracesAndCountsFailuresFirst)
{
    makePrivacyState();
    // An empty selection must not become a call to the service.
    state->clearSystemPrivacyItems({});
    EXPECT_TRUE(traces->clears.empty());

    state->scanSystemPrivacy();
    QList<SystemPrivacyItem> found;
    for (Trace kind : SystemPrivacyKinds::all())
        found.append(systemPrivacyItem(kind));
    traces->scans.back().finish(found);
    flushEvents();

    // Three failures and two refusals: only the failures are reported.
    state->clearSystemPrivacyItems(found);
    // The ids are listed as cleared, failed and refused. Entry 5 is cleared, entries 0 to 2 fail,
    // and entries 3 and 4 are refused.
    traces->clears.back().finish(
        {{found[5].id}, {found[0].id, found[1].id, found[2].id}, {found[3].id, found[4].id}, 0});
    flushEvents();
    // mid(0, 5) is entries 0 to 4. Failed and refused traces are still there, so they stay listed.
    EXPECT_EQ(state->systemPrivacyItems(), found.mid(0, 5));
    EXPECT_EQ(state->systemPrivacyError(), QStringLiteral("3 item(s) could not be cleared."));
    EXPECT_EQ(log.messages(LogLevel::info).value(0), QStringLiteral("Cleared system privacy traces, freed Zero KB"));

    // Two refusals alone.
    state->setSystemPrivacyError(std::nullopt);
    // With the old text removed, the message can only come from this answer. There are no failures
    // now, so the two refusals are worded.
    state->clearSystemPrivacyItems({found[3], found[4]});
    traces->clears.back().finish({{}, {}, {found[3].id, found[4].id}, 0});
    flushEvents();
    EXPECT_EQ(state->systemPrivacyError(), protectedText.arg(2));

    // Without problems the text is left as it is.
    state->clearSystemPrivacyItems({found[0]});
    traces->clears.back().finish({{found[0].id}, {}, {}, 4'000});
    flushEvents();
    EXPECT_EQ(state->systemPrivacyError(), protectedText.arg(2));
    // Entry 0 is now cleared as well, which leaves entries 1 to 4. The refusal text from the
    // previous clear is still shown, since a clear without problems does not reset it.
    EXPECT_EQ(state->systemPrivacyItems(), found.mid(1, 4));
    EXPECT_EQ(log.messages(LogLevel::info).value(2), QStringLiteral("Cleared system privacy traces, freed 4 KB"));
}

TEST_F(AppStatePrivacyTest, TheRealServicesScanTheHomeAndMoveToTheTrashExceptWhatIsExcluded)
{
    // No fakes for the two privacy services are put into the options in this test.
    AppState::Options options = fakeOptions();
    makeState(std::move(options));
    Fixture::writeFile(home() + QStringLiteral("/.zsh_history"), 5000);
    Fixture::writeFile(home() + QStringLiteral("/Library/Caches/com.apple.Safari/Cache.db"), 5000);
    Fixture::writeFile(home() + QStringLiteral("/Library/Safari/History.db"), 5000);

    state->scanPrivacy();
    state->scanSystemPrivacy();
    // The two scans have separate flags and may end in either order, so the wait covers both.
    ASSERT_TRUE(waitUntil([&] { return !state->isScanningPrivacy() && !state->isScanningSystemPrivacy(); }));
    ASSERT_EQ(state->privacyItems().size(), 2);
    // value() gives a default entry when the index is out of range, so a short list fails the
    // check below instead of reading past the end.
    const SystemPrivacyItem shell = state->systemPrivacyItems().value(1);
    ASSERT_EQ(shell.kind, Trace::shellHistory);

    // The store the state object reads holds the exclusion.
    CleanupExclusions::add(home() + QStringLiteral("/Library/Safari"), *preferences);
    // The exclusion is added after the scan found the items, so the clear itself has to observe
    // it. Excluding the Safari folder also covers History.db inside it.
    state->clearPrivacyItems(state->privacyItems());
    state->clearSystemPrivacyItems({shell});
    // The browser list empties although the history was left in place, because given items are
    // dropped whatever their outcome. On the system side the shell history alone goes, leaving two
    // traces.
    ASSERT_TRUE(waitUntil([&] { return state->privacyItems().isEmpty() && state->systemPrivacyItems().size() == 2; }));
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/.zsh_history")));
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/com.apple.Safari")));
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/Library/Safari/History.db")));
    // Of the two browser items the cache folder was moved and the history was held back, hence a
    // count of 1.
    EXPECT_EQ(state->privacyError(), protectedText.arg(1));
}

}  // namespace
