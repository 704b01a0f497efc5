/*
 * Checks the system traces page through a fake source whose scans and clears the test finishes by
 * hand, so each state between start and result can be inspected. Scan results land in a state that
 * outlives single pages, which is why reopening the sheet can show an old list. The usual path is
 * to open with items, tick rows, press clear, answer the confirmer and finish the clear. Events
 * are flushed after a scan or clear finishes and before the widgets are read. One test needs no
 * page and checks the item sent to the advisor, and the last one runs a real AppState on a test
 * home.
 */
#include "views/Privacy/PrivacyPageSupport.h"

#include "services/AIAdvisor/AIAdvisorItems.h"
#include "views/Components/AIAdvisorBanner.h"
#include "views/SystemPrivacy/SystemPrivacyPresenter.h"
#include "views/design/EmptyStateView.h"
#include "views/design/ToneLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using K = SystemPrivacyItem::Kind;

using SystemPrivacyViewTest = PrivacyPageTest<SystemPrivacyView, SystemPrivacyItem, FakeSystemPrivacySource, &StateBundle::systemPrivacy>;

TEST_F(SystemPrivacyViewTest, EachNewPageScansOnceAndOnlyWhileTheListIsEmpty)
{
    // Showing the page is what starts the scan. It is left unanswered here, so the busy pane and
    // the disabled rescan button can be seen.
    sheet->show();
    flushEvents();
    EXPECT_EQ(service().scanCount, 1);
    EXPECT_EQ(page().content()->currentWidget(), page().content()->busyPane());
    EXPECT_FALSE(page().rescanButton()->isEnabled());
    service().scans.back().finish({});
    flushEvents();
    EXPECT_EQ(page().content()->currentWidget(), page().content()->emptyState());
    // Hiding and showing the same page must not scan again, although the list is still empty: the
    // count stays at 1.
    sheet->hide();
    sheet->show();
    flushEvents();
    EXPECT_EQ(service().scanCount, 1);

    // Reopening makes a new page. The first scan found nothing, so this page scans too and the
    // count goes to 2.
    sheet->reopen();
    flushEvents();
    EXPECT_EQ(service().scanCount, 2);
    service().scans.back().finish({systemPrivacyItem(K::clipboard)});
    flushEvents();
    // The list now holds the clipboard trace, so the third page shows it at once and the count
    // stays at 2.
    SystemPrivacyView& third = sheet->reopen();
    flushEvents();
    EXPECT_EQ(service().scanCount, 2);
    EXPECT_EQ(third.content()->currentWidget(), third.content()->listPane());

    // A rescan shows the progress over the old list; the clear button stays
    // for ticked listed traces.
    QTest::mouseClick(third.rows().at(0)->checkbox(), Qt::LeftButton);
    // This scan is never finished, which keeps the busy pane up while the old list and its tick
    // still exist.
    third.rescanButton()->click();
    flushEvents();
    EXPECT_EQ(third.content()->currentWidget(), third.content()->busyPane());
    EXPECT_TRUE(third.clearButton()->isVisibleTo(&third));
}

TEST_F(SystemPrivacyViewTest, TheDestructiveButtonReadsClearOnlyForTheClipboardAlone)
{
    // The order matters: the ticked numbers in the cases below are positions in this list, so 3 is
    // the clipboard.
    const QList<SystemPrivacyItem> items{systemPrivacyItem(K::recentItems), systemPrivacyItem(K::quickLookCache),
                                         systemPrivacyItem(K::shellHistory), systemPrivacyItem(K::clipboard)};
    struct Case {
        const char* name;
        QList<int> ticked;
        QString action;
        bool longMessage;
    };
    // One other ticked trace beside the clipboard is enough to change the button to the Trash
    // wording. Of these cases only the one with the shell history expects the long warning.
    const QList<Case> cases{
        {"clipboard alone", {3}, QStringLiteral("Clear"), false},
        {"clipboard and the thumbnail cache", {1, 3}, QStringLiteral("Move to Trash"), false},
        {"recent items alone", {0}, QStringLiteral("Move to Trash"), false},
        {"shell history and the clipboard", {2, 3}, QStringLiteral("Move to Trash"), true},
    };
    openWith(items);
    for (const Case& c : cases) {
        // Ticks outlive a cancelled question, so each case first clears them all; otherwise the
        // count in the button would include those of the case before.
        for (const SystemPrivacyItem& item : items)
            page().setSelected(item.id, false);
        for (int index : c.ticked)
            tick(items[index]);
        EXPECT_EQ(page().clearButton()->text(), QStringLiteral("Clear Selected (%1)").arg(c.ticked.size())) << c.name;
        page().clearButton()->click();
        // This is a reference into the list of questions and is read after the answer, so an
        // answered question has to stay in that list.
        const Confirmer::Question& question = sheet->confirmer().questions.last();
        // Answering no leaves all four traces listed for the next case.
        sheet->confirmer().answer(false);
        EXPECT_EQ(question.title, QStringLiteral("Clear %1 item(s)?").arg(c.ticked.size())) << c.name;
        EXPECT_EQ(question.confirm, c.action) << c.name;
        EXPECT_TRUE(question.destructive) << c.name;
        EXPECT_EQ(question.message,
                  c.longMessage ? QStringLiteral("Selected traces will be cleared (file-backed items move to the "
                                                 "Trash). Some choices reset recently-used lists, close restored "
                                                 "windows, or erase shell history.")
                                : QStringLiteral("Selected traces will be cleared. File-backed items move to the Trash."))
            << c.name;
    }
    // With nothing ticked the label is the Trash wording, so "Clear" needs a clipboard trace and
    // is not the fallback.
    EXPECT_EQ(SystemPrivacyPresenter::clearActionLabel({}), QStringLiteral("Move to Trash"));
}

TEST_F(SystemPrivacyViewTest, TheSectionShowsTheTotalEvenAtZeroWhileTheHeaderHidesIt)
{
    // One trace has a known size of 0 and the clipboard is made without one. The first row reads
    // "Zero KB" and the second shows a dash, so zero and unknown stay apart.
    openWith({systemPrivacyItem(K::quickLookCache, 0), systemPrivacyItem(K::clipboard)});
    ASSERT_NE(page().section(), nullptr);
    EXPECT_EQ(page().section()->title(), QStringLiteral("System Traces"));
    EXPECT_EQ(page().section()->sizeText(), QStringLiteral("Zero KB"));
    // The same total of zero that the section spells out is left out of the header.
    EXPECT_FALSE(page().header()->reclaimableLabel()->isVisibleTo(&page()));
    QStringList sizes;
    for (const PrivacyPageParts::ItemRow* row : page().rows())
        sizes.append(row->content().sizeText);
    EXPECT_EQ(sizes, (QStringList{QStringLiteral("Zero KB"), QStringLiteral("\u2014")}));
}

TEST_F(SystemPrivacyViewTest, AfterConfirmingTicksGoAtOnceClearedTracesLeaveAndFailedOnesStayUnticked)
{
    const QList<SystemPrivacyItem> items{systemPrivacyItem(K::recentItems), systemPrivacyItem(K::quickLookCache),
                                         systemPrivacyItem(K::savedAppState), systemPrivacyItem(K::clipboard)};
    openWith(items);
    for (const SystemPrivacyItem& item : items)
        tick(item);
    // The warning label exists just for traces that need one: the saved windows row has it, while
    // the recent items row returns null.
    EXPECT_EQ(page().rowFor(items[2].id)->warningLabel()->text(), QStringLiteral("Apps won't reopen their previous windows"));
    EXPECT_EQ(page().rowFor(items[0].id)->warningLabel(), nullptr);
    page().clearButton()->click();
    sheet->confirmer().answer(true);
    // The ticks are gone before the service has answered, so a second press cannot send the same
    // selection again.
    EXPECT_TRUE(page().selected().isEmpty());
    ASSERT_EQ(service().clears.size(), 1u);
    // The outcome sorts the four ids into lists of two, one and one. Two rows stay, yet the alert
    // counts one item, so a trace can stay listed without being counted as failed.
    service().clears.back().finish({{items[3].id, items[0].id}, {items[1].id}, {items[2].id}, 0});
    flushEvents();
    ASSERT_EQ(page().rows().size(), 2);
    EXPECT_FALSE(page().rows().at(0)->isChecked());
    EXPECT_FALSE(page().rows().at(1)->isChecked());
    ASSERT_NE(page().alert(), nullptr);
    EXPECT_EQ(page().alert()->titleLabel()->text(), QStringLiteral("Couldn't clear some traces"));
    EXPECT_EQ(page().alert()->messageLabel()->text(), QStringLiteral("1 item(s) could not be cleared."));
    // Escape must also reset the error in the state, not just close the alert.
    QTest::keyClick(page().alert(), Qt::Key_Escape);
    flushEvents();
    EXPECT_EQ(state().systemPrivacyError(), std::nullopt);
}

TEST_F(SystemPrivacyViewTest, TheKeepBannerCountsOnlyListedTicks)
{
    const QList<SystemPrivacyItem> items{systemPrivacyItem(K::recentItems), systemPrivacyItem(K::shellHistory),
                                         systemPrivacyItem(K::clipboard)};
    openWith(items);
    for (const SystemPrivacyItem& item : items)
        tick(item);
    // The advice is given in item order: keep for recent items and shell history, remove for the
    // clipboard. That makes two keep ticks out of three.
    advise(sheet->advisor(), items, {"keep", "keep", "remove"}, AIAdvisorContext::systemPrivacy);
    flushEvents();
    EXPECT_EQ(page().banner()->textLabel()->text(), QStringLiteral("2 selected items are marked Keep by the AI."));

    // After a rescan the old ticks match no row: no banner, no clear button.
    page().rescanButton()->click();
    // The new items are of kinds that were ticked before, but ticks go by id, so the three old
    // ones do not carry over to these rows.
    service().scans.back().finish({systemPrivacyItem(K::recentItems), systemPrivacyItem(K::clipboard)});
    flushEvents();
    EXPECT_EQ(page().banner()->strip(), AIAdvisorBannerStrip::none);
    EXPECT_FALSE(clearButtonShown());

    // "Deselect them" takes only the keep-advised ticks.
    const QList<SystemPrivacyItem> listed = state().systemPrivacyItems();
    for (const SystemPrivacyItem& item : listed)
        tick(item);
    // The set holds 3 old and 2 new ticks at this point. Taking off the one keep tick leaves 4.
    advise(sheet->advisor(), listed, {"keep", "review"}, AIAdvisorContext::systemPrivacy);
    flushEvents();
    page().banner()->actionButton()->click();
    flushEvents();
    EXPECT_EQ(page().selected().size(), 3 + 1) << "old ticks stay in the set; the review tick stays";
    EXPECT_FALSE(page().selected().contains(listed[0].id));
    EXPECT_TRUE(page().selected().contains(listed[1].id));
}

TEST(SystemPrivacyAdvisorItemsTest, ATraceIsSentWithItsExplanationAndItsKindsStoredName)
{
    // The size is an arbitrary number that must arrive unchanged.
    const SystemPrivacyItem item = systemPrivacyItem(K::quarantineHistory, 777);
    const AIAdvisorItem sent = AIAdvisorItems::fromSystemPrivacyItem(item);
    EXPECT_EQ(sent.id, item.id);
    EXPECT_EQ(sent.name, QStringLiteral("Download History (Quarantine)"));
    EXPECT_EQ(sent.detail, item.detail);
    EXPECT_EQ(sent.group, QStringLiteral("quarantineHistory"));
    EXPECT_EQ(sent.size, 777);
    // Neither a path nor a date may be set on the item that goes to the advisor.
    EXPECT_FALSE(sent.path || sent.modified);
}

// As a new user would: the real service on a home with a shell history.
TEST_F(SystemPrivacyViewTest, TheRealServiceScansTheHomeAndClearsToTheTrash)
{
    Fixture::writeFile(home() + QStringLiteral("/.bash_history"), 3000);
    // The real state gets its own folder and preferences, apart from those of the fixture. The
    // bundle is declared first because the options point into it, so it must outlive the AppState.
    StateBundle bundle(scratch() + QStringLiteral("/real"));
    AppState::Options options;
    options.performStartupTasks = false;
    options.preferences = &bundle.preferences;
    options.logger = &bundle.logger;
    options.permissionCoordinator = &bundle.coordinator;
    AppState real(std::move(options));
    FakeConfirmer confirmer;
    // The view takes the state and the confirmer by reference or pointer. Being declared last, it
    // is destroyed before them.
    SystemPrivacyView view(real, {.advisor = &sheet->advisor().advisor(), .confirmer = &confirmer});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1000, 700);
    view.show();
    // The real scan is asynchronous, so this polls for at most 3000 x 5 ms, about 15 seconds,
    // until the scan is over and three rows are there.
    for (int i = 0; i < 3000 && (real.isScanningSystemPrivacy() || view.rows().size() < 3); ++i)
        QTest::qWait(5);
    ASSERT_EQ(view.rows().size(), 3);  // the thumbnail cache, the history, the clipboard
    PrivacyPageParts::ItemRow* history = view.rows().at(1);
    EXPECT_EQ(history->content().name, QStringLiteral("Terminal / Shell History"));
    QTest::mouseClick(history->checkbox(), Qt::LeftButton);
    view.clearButton()->click();
    EXPECT_EQ(confirmer.questions.last().confirm, QStringLiteral("Move to Trash"));
    confirmer.answer(true);
    for (int i = 0; i < 3000 && view.rows().size() != 2; ++i)
        QTest::qWait(5);
    EXPECT_EQ(view.rows().size(), 2);
    // Both checks are needed: the file has to be in the Trash and gone from its old place, which
    // tells a move from a copy or a plain delete.
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/.bash_history")));
    EXPECT_FALSE(Fixture::exists(home() + QStringLiteral("/.bash_history")));
}

}  // namespace
