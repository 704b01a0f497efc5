/*
 * Tests the page that lists the files removed apps left behind, in two layers. The rule tests call
 * the selection functions with hand-made alerts and compare sets of paths, with no widget
 * involved. The fixture tests put a sheet on screen, hand it alerts through deliver(), click the
 * real widgets and read back the cards, the ticked paths, the state object and the files on disk.
 * The watcher must be on before the page shows cards, and a clean waits for the answer a test
 * gives to the fake confirmer.
 */
#include "views/Leftovers/LeftoversPageSupport.h"

#include "platform/SystemRoot.h"

#include "views/Leftovers/LeftoverAlertCard.h"
#include "views/Leftovers/LeftoversSelection.h"
#include "views/Shell/SidebarNavigation.h"
#include "views/design/EmptyStateView.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace Selection = LeftoversSelection;

// Gives every path the same 1000 bytes, for tests that care about ticks and not about sizes. The
// name goes into the identifier unchanged, so "Sample Editor" becomes "com.example.Sample Editor".
LeftoverAlert alertWith(const char* name, const QStringList& paths)
{
    QList<std::pair<QString, qint64>> items;
    for (const QString& path : paths)
        items.append({path, 1000});
    return makeLeftoverAlert(QString::fromUtf8(name), QStringLiteral("com.example.") + QString::fromUtf8(name), items);
}

// Turns a list into a set, so that expected paths can be written in any order and still compare
// equal to a selection.
QSet<QString> set(const QStringList& paths)
{
    return QSet<QString>(paths.begin(), paths.end());
}

// Only what the uninstaller would tick is ticked: the Library folders' own
// entries. Another application, the user's documents and a tool elsewhere
// are listed unticked; one press used to move them all.
TEST(LeftoversSelectionRules, PreselectsOnlyTheLibraryFolders)
{
    // The selection functions take the home folder as an argument, so an invented one will do and
    // the test creates no files.
    const QString home = QStringLiteral("/home/u");
    const QString library = home + QStringLiteral("/Library");
    struct Case {
        QString path;
        bool ticked;
    };
    // Two rows guard the edges of the rule. The helper .app lies inside Application Support and
    // still stays unticked, so being in the Library is not enough. "/home/u/LibrarySampleEditor"
    // begins with the same letters as the Library folder but lies beside it, so a prefix check
    // without the closing slash would tick it wrongly.
    const Case cases[] = {
        {library + QStringLiteral("/Application Support/Sample Editor"), true},
        {library + QStringLiteral("/Caches/com.example.sampleeditor"), true},
        {SystemRoot::resolve(QStringLiteral("/Library/LaunchAgents/com.example.sampleeditor.plist")), true},
        {SystemRoot::resolve(QStringLiteral("/Applications/Sample Editor Helper.app")), false},
        {library + QStringLiteral("/Application Support/Sample Editor Helper.app"), false},
        {home + QStringLiteral("/Documents/SampleEditor notes.txt"), false},
        {SystemRoot::resolve(QStringLiteral("/usr/local/bin/sampleeditor")), false},
        {home + QStringLiteral("/LibrarySampleEditor"), false},
    };
    QStringList paths;
    QSet<QString> expected;
    for (const Case& c : cases) {
        paths.append(c.path);
        if (c.ticked)
            expected.insert(c.path);
    }
    // All eight paths go into one alert, so the comparison fails both for a missing tick and for
    // one too many: exactly three paths may come back.
    const LeftoverAlert alert = alertWith("Sample Editor", paths);
    EXPECT_EQ(Selection::preselectedPaths({alert}, home), expected);
    // With no earlier selection and no earlier alerts, the whole alert counts as new, so this
    // route has to agree with the plain preselection.
    EXPECT_EQ(Selection::afterAlertsChanged({}, {}, {alert}, home), expected) << "a new alert ticks the same";
}

TEST(LeftoversSelectionRules, AfterTheAlertListChanged)
{
    const QString home = QStringLiteral("/home/u");
    const auto at = [&](const char* name) { return home + QStringLiteral("/Library/") + QString::fromUtf8(name); };
    // Outside the Library, so it is not ticked by arriving. It can only be in a result when the
    // selection already held it.
    const QString document = home + QStringLiteral("/Documents/c notes.txt");
    // "shared" is listed by both A and C, which lets the cases check a path that belongs to two
    // alerts.
    const LeftoverAlert a = alertWith("A", {at("a1"), at("a2"), at("shared")});
    const LeftoverAlert b = alertWith("B", {at("b1"), at("b2")});
    const LeftoverAlert c = alertWith("C", {at("c1"), at("shared"), document});
    // The copy keeps the id of A and loses only a1, so it stands for the same alert with fewer
    // items and not for a new one.
    LeftoverAlert aPartlyCleaned = a;
    aPartlyCleaned.items.removeFirst();

    struct Case {
        const char* what;
        QStringList selection;
        QList<LeftoverAlert> before;
        QList<LeftoverAlert> after;
        QStringList expected;
    };
    // In the first case C is new and brings c1, shared and a document. The first two are ticked,
    // the document is not, and a2 and b2 stay unticked because A and B were there before. In the
    // fourth case A goes, yet shared stays because C still lists it.
    const Case cases[] = {
        {"a new alert ticks its Library files and re-ticks nothing the user unticked",
         {at("a1"), at("b1")}, {a, b}, {c, a, b}, {at("a1"), at("b1"), at("c1"), at("shared")}},
        {"a dismissed alert's files leave", {at("a1"), at("a2"), at("b1"), at("b2")}, {a, b}, {a}, {at("a1"), at("a2")}},
        {"a partial clean keeps every other choice", {at("a1"), at("shared")}, {a, b}, {aPartlyCleaned, b},
         {at("shared")}},
        {"a file still listed by another alert stays", {at("shared"), at("c1"), document}, {a, c}, {c},
         {at("shared"), at("c1"), document}},
        {"the first alert", {}, {}, {b}, {at("b1"), at("b2")}},
        {"the last alert goes", {at("b1")}, {b}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Selection::afterAlertsChanged(set(c.selection), c.before, c.after, home), set(c.expected)) << c.what;
}

TEST(LeftoversSelectionRules, CountsSizesAndTexts)
{
    // The middle item has no bytes, so it adds to the count but not to the size.
    const LeftoverAlert alert =
        makeLeftoverAlert(QStringLiteral("A"), QStringLiteral("com.a"), {{"/a1", 1'500'000}, {"/a2", 0}, {"/a3", 250'000}});
    struct Case {
        QStringList selection;
        qsizetype count;
        qint64 bytes;
        const char* footer;
        const char* clean;
    };
    // In the last case "/other" is selected but not listed by this alert, so it counts for
    // nothing: 1,500,000 + 250,000 = 1,750,000 bytes, shown as 1.8 MB. With a sum of zero the
    // label carries no size, whether nothing is ticked or only the empty item.
    const Case cases[] = {
        {{}, 0, 0, "0 of 3 selected", "Clean Selected"},
        {{"/a2"}, 1, 0, "1 of 3 selected", "Clean Selected"},
        {{"/a1", "/a3", "/other"}, 2, 1'750'000, "2 of 3 selected", "Clean Selected (1.8 MB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.footer);
        EXPECT_EQ(Selection::selectedCount(alert, set(c.selection)), c.count);
        EXPECT_EQ(Selection::selectedSize(alert, set(c.selection)), c.bytes);
        // The texts are made from the table's numbers and not from the results above, so a wrong
        // count does not also show up as a wrong text.
        EXPECT_EQ(Selection::footerText(c.count, alert.items.size()), QString::fromUtf8(c.footer));
        EXPECT_EQ(Selection::cleanLabel(c.bytes), QString::fromUtf8(c.clean));
    }
    EXPECT_EQ(Selection::totalSize(alert), 1'750'000);
}

// Each test gets its own sheet and state object. The helpers look cards and rows up through the
// page on every call, so they return what it holds at that moment.
class LeftoversWatcherViewTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        // The running test's name becomes part of the state folder's path, which keeps the tests
        // of this fixture apart on disk.
        sheet = std::make_unique<LeftoversSheet>(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        sheet->resize(1000, 900);
        sheet->show();
    }
    void TearDown() override
    {
        // The sheet goes first, so the page and its state object are gone before the base fixture
        // takes down what it set up.
        sheet.reset();
        FixtureTest::TearDown();
    }

    LeftoversWatcherView& page() { return sheet->page(); }
    AppState& state() { return sheet->state(); }

    // Matches by the alert's id, which stays the same when a partial clean shortens the alert.
    // Returns null when the page has no such card, which the tests use to prove that a card has
    // gone.
    LeftoverAlertCard* card(const LeftoverAlert& alert)
    {
        for (LeftoverAlertCard* shown : page().cards()) {
            if (shown->alert().id == alert.id)
                return shown;
        }
        return nullptr;
    }
    // Searches only the given alert's card, because the same path can have a row in two cards.
    // Returns null when either the card or the row is not there.
    LeftoverItemRow* row(const LeftoverAlert& alert, const QString& path)
    {
        LeftoverAlertCard* shown = card(alert);
        if (!shown)
            return nullptr;
        for (LeftoverItemRow* r : shown->rows()) {
            if (r->item().path == path)
                return r;
        }
        return nullptr;
    }
    // The widget must not be null. The flush lets queued updates run before the caller checks the
    // result.
    void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        flushEvents();
    }

    std::unique_ptr<LeftoversSheet> sheet;
};

TEST_F(LeftoversWatcherViewTest, WhatThePageShowsForTheSwitchAndTheAlerts)
{
    // The alert arrives while the watcher is off. It is kept and only hidden, which is why one
    // card appears once the switch is turned on below.
    sheet->deliver(alertWith("Kept", {"/k"}));
    // The first call creates the page, after the alert has arrived. The layout shows a child added
    // to a visible parent through a queued event, so the flush has to follow.
    page();
    flushEvents();
    EXPECT_EQ(page().content()->currentWidget(), page().offState()) << "alerts are hidden while the watcher is off";
    EXPECT_EQ(page().offState()->titleLabel()->text(), QStringLiteral("Watcher is off"));
    EXPECT_EQ(page().offState()->button(), nullptr);
    EXPECT_FALSE(page().watcherSwitch()->isChecked());

    click(page().watcherSwitch());
    EXPECT_TRUE(state().leftoversWatcherEnabled());
    EXPECT_TRUE(state().leftoversWatcher().isRunning());
    EXPECT_EQ(sheet->bundle().preferences.boolValue(AppState::leftoversWatcherKey), true);
    EXPECT_TRUE(page().watcherSwitch()->isChecked());
    EXPECT_EQ(page().content()->currentWidget(), page().alertList());
    ASSERT_EQ(page().cards().size(), 1);
    EXPECT_EQ(SidebarNavigation::count(SidebarNavigation::BadgeSource::leftoverAlerts, state()), 1) << "the sidebar's badge";

    // This was the only alert, so the page must change from the list to the watching state while
    // the watcher keeps running.
    state().dismissLeftoverAlert(state().leftoverAlerts().front());
    flushEvents();
    EXPECT_EQ(page().content()->currentWidget(), page().watchingState());
    EXPECT_EQ(page().watchingState()->titleLabel()->text(), QStringLiteral("Watching for removed apps…"));

    click(page().watcherSwitch());
    EXPECT_FALSE(state().leftoversWatcherEnabled());
    EXPECT_FALSE(state().leftoversWatcher().isRunning());
    EXPECT_EQ(page().content()->currentWidget(), page().offState());
}

TEST_F(LeftoversWatcherViewTest, ACardShowsItsAlert)
{
    state().setLeftoversWatcher(true);
    const LeftoverAlert older = makeLeftoverAlert(QStringLiteral("Older"), QStringLiteral("com.example.older"),
                                                  {{home() + "/Library/Caches/com.example.older", 2'000'000}});
    const LeftoverAlert newer =
        makeLeftoverAlert(QStringLiteral("Newer"), QStringLiteral("com.example.newer"),
                          {{home() + "/Library/Caches/com.example.newer", 3'000'000},
                           {home() + "/Library/Preferences/com.example.newer.plist", 500'000}});
    // Both alerts carry the same fixed date, so the order of the cards comes from the order of
    // delivery, with the last one on top.
    sheet->deliver(older);
    sheet->deliver(newer);
    flushEvents();
    // These pointers are used again after the clicks below, so ticking a row has to update its
    // card in place and not rebuild it.
    const QList<LeftoverAlertCard*> cards = page().cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->alert().id, newer.id) << "newest first";
    EXPECT_EQ(cards[0]->nameLabel()->text(), QStringLiteral("Newer"));
    EXPECT_EQ(cards[0]->totalLabel()->text(), QStringLiteral("3.5 MB"));
    EXPECT_EQ(cards[0]->footerLabel()->text(), QStringLiteral("2 of 2 selected")) << "shown: everything is ticked";
    EXPECT_EQ(cards[0]->cleanButton()->text(), QStringLiteral("Clean Selected (3.5 MB)"));

    // Unticking one changes the button, not the header's total.
    click(row(newer, newer.items[0].path));
    // With the 3,000,000 byte item unticked, 500,000 bytes remain for the button, while the header
    // still adds up both items.
    EXPECT_EQ(cards[0]->footerLabel()->text(), QStringLiteral("1 of 2 selected"));
    EXPECT_EQ(cards[0]->cleanButton()->text(), QStringLiteral("Clean Selected (500 KB)"));
    EXPECT_EQ(cards[0]->totalLabel()->text(), QStringLiteral("3.5 MB"));
    click(row(newer, newer.items[1].path));
    EXPECT_EQ(cards[0]->footerLabel()->text(), QStringLiteral("0 of 2 selected"));
    EXPECT_EQ(cards[0]->cleanButton()->text(), QStringLiteral("Clean Selected"));
    EXPECT_FALSE(cards[0]->cleanButton()->isEnabled());
}

TEST_F(LeftoversWatcherViewTest, ZeroByteItemsStillClean)
{
    state().setLeftoversWatcher(true);
    const QString library = home() + QStringLiteral("/Library");
    sheet->deliver(makeLeftoverAlert(QStringLiteral("Empty"), QStringLiteral("com.e"),
                                     {{library + QStringLiteral("/Caches/com.e"), 0},
                                      {library + QStringLiteral("/Logs/com.e"), 0}}));
    ASSERT_EQ(page().cards().size(), 1);
    // The label without a size is the same as with nothing ticked, but here two items are ticked.
    // The button must follow the number of ticked items and not their bytes.
    EXPECT_EQ(page().cards()[0]->cleanButton()->text(), QStringLiteral("Clean Selected"));
    EXPECT_TRUE(page().cards()[0]->cleanButton()->isEnabled());
}

// A new alert arriving in the background used to tick again every file the
// user had unticked, so "Clean Selected" moved them.
TEST_F(LeftoversWatcherViewTest, ANewAlertKeepsWhatTheUserUnticked)
{
    state().setLeftoversWatcher(true);
    const auto at = [&](const char* name) { return home() + QStringLiteral("/Library/") + QString::fromUtf8(name); };
    const LeftoverAlert first = alertWith("First", {at("f1"), at("f2"), at("shared")});
    sheet->deliver(first);
    flushEvents();
    click(row(first, at("f1")));
    ASSERT_FALSE(page().selection().contains(at("f1")));

    const LeftoverAlert second = alertWith("Second", {at("s1"), at("shared")});
    sheet->deliver(second);
    flushEvents();
    // f2 and shared were ticked before, s1 comes with the new alert, and f1 stays out because the
    // first alert was already known.
    EXPECT_EQ(page().selection(), set({at("f2"), at("shared"), at("s1")}));
    EXPECT_FALSE(row(first, at("f1"))->isChecked());
    EXPECT_TRUE(row(second, at("s1"))->isChecked());

    // A URL listed twice moves in both cards.
    click(row(second, at("shared")));
    // The selection holds paths and not rows, so one click changes both rows that show the same
    // path.
    EXPECT_FALSE(row(first, at("shared"))->isChecked());
    EXPECT_FALSE(row(second, at("shared"))->isChecked());

    // Dismissing takes the alert's files out of the selection.
    click(card(second)->dismissButton());
    flushEvents();
    EXPECT_EQ(card(second), nullptr);
    // Before the dismissal f2 and s1 were ticked. Only s1 belonged to the second alert alone, so
    // f2 is left.
    EXPECT_EQ(page().selection(), set({at("f2")}));
}

TEST_F(LeftoversWatcherViewTest, CleanSelectedMovesOnlyTheCardsTickedItems)
{
    state().setLeftoversWatcher(true);
    const QString library = home() + QStringLiteral("/Library");
    const QString a1 = library + QStringLiteral("/Caches/com.example.a");
    const QString a2 = library + QStringLiteral("/Logs/A");
    const QString a3 = library + QStringLiteral("/Preferences/com.example.a.plist");
    const QString b1 = library + QStringLiteral("/Caches/com.example.b");
    // The entries really exist on disk, two folders and a file for A and a folder for B, so the
    // test can see which of them a clean moves.
    for (const QString& path : {a1, a2, b1})
        Fixture::makeDir(path);
    Fixture::writeFile(a3, 10);
    const LeftoverAlert a = alertWith("A", {a1, a2, a3});
    const LeftoverAlert b = alertWith("B", {b1});
    // A is delivered last and so stands first in the state object's list. The wait on front()
    // below depends on this order.
    sheet->deliver(b);
    sheet->deliver(a);
    flushEvents();
    click(row(a, a2));

    // A partial clean: the ticked two of A go; B's ticked file stays; the
    // card keeps its unticked item and nothing is ticked again.
    card(a)->cleanButton()->click();
    // The button only puts the question; the clean starts with this answer.
    sheet->confirmer.answer(true);
    // The clean goes on after the answer returns, so the test waits up to ten seconds. The files
    // vanishing does not prove that the alert was updated, hence a second wait for its item list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Fixture::exists(a1) && !Fixture::exists(a3); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().leftoverAlerts().front().items.size() == 1; }, 10000));
    flushEvents();
    EXPECT_TRUE(Fixture::exists(a2));
    EXPECT_TRUE(Fixture::exists(b1));
    ASSERT_NE(card(a), nullptr);
    ASSERT_EQ(card(a)->rows().size(), 1);
    EXPECT_FALSE(card(a)->rows()[0]->isChecked()) << "a partial clean re-ticks nothing";
    EXPECT_EQ(card(a)->footerLabel()->text(), QStringLiteral("0 of 1 selected"));

    // The full clean of B: its card goes.
    card(b)->cleanButton()->click();
    sheet->confirmer.answer(true);
    // B had a single item, so its alert disappears with it and only A, with its unticked item,
    // remains.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().leftoverAlerts().size() == 1; }, 10000));
    flushEvents();
    EXPECT_EQ(card(b), nullptr);
    EXPECT_EQ(page().cards().size(), 1);
}

// Trashing "Sample Editor.app" once offered another application, a note in
// the user's documents and a tool elsewhere, all ticked, and one press moved
// them. Now only the Library folders' entries are ticked, and nothing moves
// before the user confirms.
TEST_F(LeftoversWatcherViewTest, OnlyTheLibraryIsTickedAndNothingMovesUnconfirmed)
{
    state().setLeftoversWatcher(true);
    const QString support = home() + QStringLiteral("/Library/Application Support/Sample Editor");
    const QString caches = home() + QStringLiteral("/Library/Caches/com.example.sampleeditor");
    const QString helper = SystemRoot::resolve(QStringLiteral("/Applications/Sample Editor Helper.app"));
    const QString notes = home() + QStringLiteral("/Documents/SampleEditor notes.txt");
    const QString tool = SystemRoot::resolve(QStringLiteral("/usr/local/bin/sampleeditor"));
    for (const QString& folder : {support, caches, helper})
        Fixture::makeDir(folder);
    Fixture::writeFile(notes, QByteArray("mine"));
    Fixture::writeFile(tool, 10);
    // The three entries that must stay unticked are mixed with the two Library folders, so the
    // result cannot come from their position in the list.
    const LeftoverAlert alert = alertWith("Sample Editor", {helper, support, caches, notes, tool});
    sheet->deliver(alert);
    flushEvents();

    LeftoverAlertCard* shown = card(alert);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(page().selection(), set({support, caches}));
    EXPECT_EQ(shown->footerLabel()->text(), QStringLiteral("2 of 5 selected"));
    for (const QString& path : {helper, notes, tool})
        EXPECT_FALSE(row(alert, path)->isChecked()) << path.toStdString();

    // Cancelled: nothing moves.
    shown->cleanButton()->click();
    // Checked before answering, since the answer needs a question that was put. The count in the
    // button text is that of the ticked entries, two of the five.
    ASSERT_EQ(sheet->confirmer.asked, 1);
    EXPECT_EQ(sheet->confirmer.last.title, QStringLiteral("Remove selected app files?"));
    EXPECT_EQ(sheet->confirmer.last.confirm, QStringLiteral("Remove 2 files"));
    EXPECT_TRUE(sheet->confirmer.last.destructive);
    sheet->confirmer.answer(false);
    flushEvents();
    for (const QString& path : {support, caches, helper, notes, tool})
        EXPECT_TRUE(Fixture::exists(path)) << path.toStdString();

    // Confirmed: the two ticked folders go; the rest stays, listed.
    shown->cleanButton()->click();
    // The refusal is not remembered: a second press puts the question again, with the same two
    // entries still ticked.
    ASSERT_EQ(sheet->confirmer.asked, 2);
    sheet->confirmer.answer(true);
    // Five items less the two cleaned leaves three. The alert stays in the list because it still
    // has items.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().leftoverAlerts().front().items.size() == 3; }, 10000));
    EXPECT_FALSE(Fixture::exists(support));
    EXPECT_FALSE(Fixture::exists(caches));
    for (const QString& path : {helper, notes, tool})
        EXPECT_TRUE(Fixture::exists(path)) << path.toStdString();
}

}  // namespace
