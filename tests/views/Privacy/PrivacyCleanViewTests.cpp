/*
 * Runs the browser privacy page against a fake service whose scans and clears stay open until the
 * test finishes them, so the states in between can be examined. The common path is to open the
 * page with a list, tick rows, press Clear, answer the confirmer and finish the clear with its
 * outcome. flushEvents() lets the page catch up before it is read. Ticks are kept by item id,
 * apart from the published list, and several tests turn on that split. The closing test runs a
 * real application state over files in the test's home.
 */
#include "views/Privacy/PrivacyPageSupport.h"

#include "services/AIAdvisor/AIAdvisorItems.h"
#include "views/Components/AIAdvisorBanner.h"
#include "views/Privacy/PrivacyCleanPresenter.h"
#include "views/design/EmptyStateView.h"
#include "views/design/ToneLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using B = PrivacyItem::Browser;
using K = PrivacyItem::Kind;

// Keeps the page's order, so a comparison checks the sorting as well as the names. The page is a
// parameter because one test builds a view of its own.
QStringList sectionTitles(const PrivacyCleanView& page)
{
    QStringList titles;
    for (const PrivacyPageParts::SectionLine* section : page.sections())
        titles.append(section->title());
    return titles;
}

using PrivacyCleanViewTest = PrivacyPageTest<PrivacyCleanView, PrivacyItem, FakePrivacyCleanSource, &StateBundle::browserPrivacy>;

// The automatic scan depends on two things: this page object has not scanned yet, and the
// published list is empty.
TEST_F(PrivacyCleanViewTest, EachNewPageScansOnceAndOnlyWhileTheListIsEmpty)
{
    sheet->show();
    flushEvents();
    EXPECT_EQ(service().scanCount, 1);
    EXPECT_TRUE(page().didAutoScan());
    // While the scan runs, the progress state shows and Rescan is off.
    EXPECT_EQ(page().content()->currentWidget(), page().content()->busyPane());
    EXPECT_FALSE(page().rescanButton()->isEnabled());

    // Found nothing: the empty state; showing the same page again scans no more.
    service().scans.back().finish({});
    flushEvents();
    EXPECT_EQ(page().content()->currentWidget(), page().content()->emptyState());
    // Hiding and showing keeps the same page object, which remembers its scan, so the count stays
    // at 1.
    sheet->hide();
    sheet->show();
    flushEvents();
    EXPECT_EQ(service().scanCount, 1);

    // A page built anew scans again while the list is still empty…
    sheet->reopen();
    flushEvents();
    EXPECT_EQ(service().scanCount, 2);
    service().scans.back().finish({privacyItem(B::safari, K::caches)});
    flushEvents();
    // …and not once there is a list.
    PrivacyCleanView& third = sheet->reopen();
    flushEvents();
    EXPECT_EQ(service().scanCount, 2);
    EXPECT_FALSE(third.didAutoScan());
    EXPECT_EQ(third.content()->currentWidget(), third.content()->listPane());
}

TEST_F(PrivacyCleanViewTest, TheEmptyStatesButtonAndRescanScanAgain)
{
    // Opening the page has already used one scan, so the click below brings the count to 2.
    openWith({});
    QPushButton* scanBrowsers = nullptr;
    for (QPushButton* button : page().content()->emptyState()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Scan Browsers"))
            scanBrowsers = button;
    ASSERT_NE(scanBrowsers, nullptr);
    scanBrowsers->click();
    EXPECT_EQ(service().scanCount, 2);
    service().scans.back().finish({privacyItem(B::chrome, K::history)});
    flushEvents();
    // Rescan works with a list present, unlike the automatic scan, which needs an empty one.
    page().rescanButton()->click();
    flushEvents();
    EXPECT_EQ(service().scanCount, 3);
    // The old list is still published, but the progress state replaces it.
    EXPECT_EQ(state().privacyItems().size(), 1);
    EXPECT_EQ(page().content()->currentWidget(), page().content()->busyPane());
}

TEST_F(PrivacyCleanViewTest, SectionsFollowTheScannersOrderAndAClearedBrowserLosesItsSection)
{
    // Chrome's two items add up to 6 MB and all four to 8 MB, in decimal units. Firefox has
    // nothing to free but still gets its section.
    const QList<PrivacyItem> items{privacyItem(B::safari, K::history, 2'000'000), privacyItem(B::chrome, K::caches, 5'000'000),
                                   privacyItem(B::chrome, K::cookies, 1'000'000), privacyItem(B::firefox, K::sessions, 0)};
    openWith(items);
    EXPECT_EQ(sectionTitles(page()), (QStringList{"Safari", "Google Chrome", "Firefox"}));
    EXPECT_EQ(page().sections().at(1)->sizeText(), QStringLiteral("6 MB"));
    EXPECT_EQ(page().header()->reclaimableLabel()->text(), QStringLiteral("8 MB clearable"));
    EXPECT_TRUE(page().header()->reclaimableLabel()->isVisibleTo(&page()));

    tick(items[0]);
    page().clearButton()->click();
    sheet->confirmer().answer(true);
    // Safari's single item is reported as cleared, so its section goes without another scan.
    service().clears.back().finish({{items[0].paths}, {}, {}, 2'000'000});
    flushEvents();
    EXPECT_EQ(sectionTitles(page()), (QStringList{"Google Chrome", "Firefox"}));
}

TEST_F(PrivacyCleanViewTest, TheClearableLineNeedsAtLeastOneByte)
{
    openWith({privacyItem(B::safari, K::downloads, 0), privacyItem(B::arc, K::history, 0)});
    // isVisibleTo() asks whether the label would show if the page did, so the result does not
    // depend on the sheet being on screen.
    EXPECT_FALSE(page().header()->reclaimableLabel()->isVisibleTo(&page()));
}

// Uses one item of each kind in the order of PrivacyKinds::all(), where cookies come third and
// sessions fifth. A dash stands for a row without a warning label.
TEST_F(PrivacyCleanViewTest, OnlyCookiesAndSessionsRowsWarn)
{
    QList<PrivacyItem> items;
    for (K kind : PrivacyKinds::all())
        items.append(privacyItem(B::chrome, kind));
    openWith(items);
    QStringList warnings;
    for (const PrivacyPageParts::ItemRow* row : page().rows())
        warnings.append(row->warningLabel() ? row->warningLabel()->text() : QStringLiteral("-"));
    EXPECT_EQ(warnings, (QStringList{"-", "-", "Signs you out of websites", "-", "Closes your open tabs"}));
}

// A browser that ran when it was scanned says so in its section, and its
// rows cannot be ticked; the other browsers' rows can.
TEST_F(PrivacyCleanViewTest, ARunningBrowsersSectionAsksToQuitItAndItsRowsCannotBeTicked)
{
    PrivacyItem firefoxCookies = privacyItem(B::firefox, K::cookies);
    // Set before the item is copied into the list, because the page sees only that copy.
    firefoxCookies.browserRunning = true;
    const QList<PrivacyItem> items{privacyItem(B::chrome, K::caches), firefoxCookies};
    openWith(items);
    ASSERT_EQ(page().sections().size(), 2);
    EXPECT_EQ(page().sections()[0]->noteLabel(), nullptr);
    ASSERT_NE(page().sections()[1]->noteLabel(), nullptr);
    EXPECT_EQ(page().sections()[1]->noteLabel()->text(), QStringLiteral("Quit Firefox to clean its data"));
    EXPECT_TRUE(page().sections()[1]->noteLabel()->isVisibleTo(&page()));

    tick(items[1]);
    QTest::mouseClick(page().rowFor(items[1].id), Qt::LeftButton);
    EXPECT_FALSE(page().rowFor(items[1].id)->isChecked());
    EXPECT_FALSE(clearButtonShown());
    tick(items[0]);
    // The refused row's id never enters the selection, so the set holds one id and not two.
    EXPECT_EQ(page().selected(), QSet<QUuid>{items[0].id});
}

// The button and the question count items that are both ticked and listed, and the message grows
// only when a choice has side effects for the user.
TEST_F(PrivacyCleanViewTest, TheClearButtonAndTheConfirmationWordTheTickedListedItems)
{
    const QList<PrivacyItem> items{privacyItem(B::safari, K::caches), privacyItem(B::safari, K::history),
                                   privacyItem(B::chrome, K::cookies)};
    openWith(items);
    EXPECT_FALSE(clearButtonShown());

    tick(items[0]);
    tick(items[1]);
    EXPECT_TRUE(clearButtonShown());
    EXPECT_EQ(page().clearButton()->text(), QStringLiteral("Clear Selected (2)"));
    page().clearButton()->click();
    ASSERT_EQ(sheet->confirmer().questions.size(), 1);
    EXPECT_EQ(sheet->confirmer().questions[0].title, QStringLiteral("Clear 2 item(s)?"));
    EXPECT_EQ(sheet->confirmer().questions[0].message, QStringLiteral("Selected data will be moved to the Trash."));
    EXPECT_EQ(sheet->confirmer().questions[0].confirm, QStringLiteral("Move to Trash"));
    EXPECT_TRUE(sheet->confirmer().questions[0].destructive);
    sheet->confirmer().answer(false);  // Cancel keeps the ticks
    EXPECT_EQ(page().selected().size(), 2);

    // Adding the cookies brings in the second sentence about being signed out, which caches and
    // history alone do not.
    tick(items[2]);
    page().clearButton()->click();
    EXPECT_EQ(sheet->confirmer().questions[1].message,
              QStringLiteral("Selected data will be moved to the Trash. Some choices will sign you out of websites or "
                             "close your open tabs."));

    // After a rescan the old ticks count nowhere.
    page().rescanButton()->click();
    // These items have the same browser and kinds as before but new ids, so the old ticks match no
    // row.
    service().scans.back().finish({privacyItem(B::safari, K::caches), privacyItem(B::safari, K::history)});
    flushEvents();
    EXPECT_FALSE(clearButtonShown());
    for (const PrivacyPageParts::ItemRow* row : page().rows())
        EXPECT_FALSE(row->isChecked());
    EXPECT_EQ(page().selected().size(), 3) << "the set is not pruned";
}

// Follows a confirmed clear in two stages: the selection empties at once, while the rows wait for
// the service to answer.
TEST_F(PrivacyCleanViewTest, ConfirmedItemsStayUntilTheAnswerThenAllLeaveAndFailuresAreShownFirst)
{
    const QList<PrivacyItem> items{privacyItem(B::safari, K::caches), privacyItem(B::chrome, K::cookies),
                                   privacyItem(B::firefox, K::caches)};
    openWith(items);
    tick(items[0]);
    tick(items[1]);
    page().clearButton()->click();
    sheet->confirmer().answer(true);
    // Emptied on confirmation, which hides the button and leaves no way to send the same items
    // twice.
    EXPECT_TRUE(page().selected().isEmpty());
    EXPECT_FALSE(clearButtonShown());
    ASSERT_EQ(service().clears.size(), 1u);
    // The service receives the ticked items in list order, and the unticked third one is left out.
    EXPECT_EQ(service().clears.back().items, (QList<PrivacyItem>{items[0], items[1]}));
    flushEvents();
    EXPECT_EQ(page().rows().size(), 3);

    // One path failed and one was refused: both items leave, only the failure is told.
    service().clears.back().finish({{}, {QStringLiteral("/a")}, {QStringLiteral("/b")}, 0});
    flushEvents();
    // Both items leave even though no path was reported as cleared, and only the Firefox row
    // remains.
    EXPECT_EQ(page().rows().size(), 1);
    ASSERT_NE(page().alert(), nullptr);
    EXPECT_EQ(page().alert()->titleLabel()->text(), QStringLiteral("Couldn't clear some data"));
    EXPECT_EQ(page().alert()->messageLabel()->text(), QStringLiteral("1 item(s) could not be moved to the Trash."));

    page().alert()->buttons().at(0)->click();
    flushEvents();
    // Dismissing the alert clears the error in the shared state, so it cannot come back with the
    // next update.
    EXPECT_EQ(state().privacyError(), std::nullopt);
    EXPECT_EQ(page().alert(), nullptr);

    tick(items[2]);
    page().clearButton()->click();
    sheet->confirmer().answer(true);
    service().clears.back().finish({{items[2].paths}, {}, {}, 1000});
    flushEvents();
    EXPECT_EQ(page().alert(), nullptr);
    // Clearing the last item brings back the empty state, not a list without rows.
    EXPECT_EQ(page().content()->currentWidget(), page().content()->emptyState());
}

TEST_F(PrivacyCleanViewTest, TheKeepBannerCountsTickedListedItemsAndDeselectsOnlyThose)
{
    const QList<PrivacyItem> items{privacyItem(B::safari, K::caches), privacyItem(B::chrome, K::cookies),
                                   privacyItem(B::chrome, K::history)};
    openWith(items);
    for (const PrivacyItem& item : items)
        tick(item);
    // The verdicts pair with the items by position: caches and history are to be kept, and cookies
    // may go. All three are ticked, so the banner counts 2.
    advise(sheet->advisor(), items, {"keep", "remove", "keep"}, AIAdvisorContext::browserPrivacy);
    flushEvents();
    EXPECT_EQ(page().banner()->strip(), AIAdvisorBannerStrip::keep);
    EXPECT_EQ(page().banner()->textLabel()->text(), QStringLiteral("2 selected items are marked Keep by the AI."));
    EXPECT_NE(page().rowFor(items[0].id)->chip(), nullptr);

    // The banner's button unticks the two kept items and leaves the cookies ticked, after which
    // there is nothing left to warn about.
    page().banner()->actionButton()->click();
    flushEvents();
    EXPECT_EQ(page().selected(), QSet<QUuid>{items[1].id});
    EXPECT_EQ(page().banner()->strip(), AIAdvisorBannerStrip::none);

    // Ticked keep-advised items that a rescan replaced are not counted.
    tick(items[0]);
    EXPECT_EQ(page().banner()->strip(), AIAdvisorBannerStrip::keep);
    page().rescanButton()->click();
    service().scans.back().finish({privacyItem(B::safari, K::caches)});
    flushEvents();
    EXPECT_EQ(page().banner()->strip(), AIAdvisorBannerStrip::none);
    EXPECT_EQ(page().rows().at(0)->chip(), nullptr) << "advice of the old list matches no new row";
}

// The id is carried over so that an answer can be matched to its row. Beyond that, only the kind,
// the browser and the size are handed on.
TEST(PrivacyAdvisorItemsTest, ABrowserRowIsSentWithoutPathOrDateUnderItsBrowsersName)
{
    const PrivacyItem item = privacyItem(B::edge, K::cookies, 4321);
    const AIAdvisorItem sent = AIAdvisorItems::fromPrivacyItem(item);
    EXPECT_EQ(sent.id, item.id);
    EXPECT_EQ(sent.name, QStringLiteral("Cookies"));
    EXPECT_EQ(sent.group, QStringLiteral("Microsoft Edge"));
    EXPECT_EQ(sent.size, 4321);
    EXPECT_FALSE(sent.path || sent.detail || sent.modified);
}

// As a new user would: the real service on a home with Chrome's data.
TEST_F(PrivacyCleanViewTest, TheRealServiceScansTheHomeAndClearsToTheTrash)
{
    const QString profile = home() + QStringLiteral("/Library/Application Support/Google/Chrome/Default");
    Fixture::writeFile(profile + QStringLiteral("/Cookies"), 20'000);
    Fixture::writeFile(profile + QStringLiteral("/Cache/data_1"), 80'000);
    // A separate directory keeps this state's settings and logs apart from those of the fixture.
    // The bundle must outlive the state, which is given pointers into it.
    StateBundle bundle(scratch() + QStringLiteral("/real"));
    AppState::Options options;
    // Without startup tasks, the scan that the page starts on its own is the work being waited
    // for.
    options.performStartupTasks = false;
    options.preferences = &bundle.preferences;
    options.logger = &bundle.logger;
    options.permissionCoordinator = &bundle.coordinator;
    AppState real(std::move(options));
    FakeConfirmer confirmer;
    PrivacyCleanView view(real, {.advisor = &sheet->advisor().advisor(), .confirmer = &confirmer});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1000, 700);
    view.show();
    // The real scan runs in the background, so this polls for up to 3000 times 5 ms, about 15
    // seconds, and stops once the scan is over and both rows exist.
    for (int i = 0; i < 3000 && (real.isScanningPrivacy() || view.rows().size() < 2); ++i)
        QTest::qWait(5);
    ASSERT_EQ(view.rows().size(), 2);
    EXPECT_EQ(sectionTitles(view), QStringList{QStringLiteral("Google Chrome")});

    QTest::mouseClick(view.rows().at(1)->checkbox(), Qt::LeftButton);  // the cookies
    view.clearButton()->click();
    confirmer.answer(true);
    // The row leaves only when the move has been reported, so waiting for it also waits for the
    // files.
    for (int i = 0; i < 3000 && view.rows().size() != 1; ++i)
        QTest::qWait(5);
    EXPECT_EQ(view.rows().size(), 1);
    // Found under its own name in the Trash and gone from the profile, the file was moved and not
    // erased. The cache that was not ticked must stay where it was.
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/Cookies")));
    EXPECT_FALSE(Fixture::exists(profile + QStringLiteral("/Cookies")));
    EXPECT_TRUE(Fixture::exists(profile + QStringLiteral("/Cache/data_1")));
}

}  // namespace
