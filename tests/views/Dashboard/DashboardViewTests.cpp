/*
 * Drives the dashboard page from idle through scanning, results and cleaning to the cleaned card,
 * checking texts, buttons and state on the way. Tests act by clicking widgets or by changing the
 * state object directly, and decide when the fake scanner and cleaner answer, so the screens in
 * between can be examined. The page redraws after a state change through the event loop, so
 * flushEvents() usually stands between a change and its check. Content and rows are mostly looked
 * up again after such a step, because a redraw may replace them.
 */
#include "DashboardTestSupport.h"

#include "platform/PercentFormatter.h"
#include "support/LayoutOverride.h"
#include "viewmodels/ScanProgressTicker.h"
#include "views/Components/StateWatch.h"
#include "views/design/Alert.h"
#include "views/design/Charts.h"
#include "views/design/Components.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QRegularExpression>

using namespace Dashboard;
using Kind = ScanState::Kind;

namespace {

QString labelText(QWidget* page, const char* name)
{
    auto* label = page->findChild<QLabel*>(QLatin1String(name));
    // A missing label gives a placeholder text, so the comparison fails with a readable message
    // instead of dereferencing null.
    return label ? label->text() : QStringLiteral("<none>");
}

}  // namespace

// ---- header ----

TEST_F(DashboardTest, HeaderChipFollowsAccessAndTheLastActivityTheMinuteTick)
{
    DashboardView& p = openPage();
    EXPECT_EQ(p.shownPhase(), Kind::idle);
    EXPECT_EQ(p.subtitleLabel()->text(), QStringLiteral("Storage, cleanup, and system tools."));
    EXPECT_EQ(p.statusChip()->label(), QStringLiteral("Ready"));
    EXPECT_EQ(p.lastActivityLabel()->text(), QStringLiteral("No scan run yet"));

    bundle->withoutFullDiskAccess();
    flushEvents();
    EXPECT_EQ(p.statusChip()->label(), QStringLiteral("Limited access"));
    EXPECT_EQ(p.statusSymbol(), QStringLiteral("lock.fill"));
    // The flag is set before the check, so that the check finds the access granted.
    bundle->access->granted = true;
    state().checkFullDiskAccess();
    flushEvents();
    EXPECT_EQ(p.statusChip()->label(), QStringLiteral("Ready"));

    // The state object's clock says the scan ran at 9:30.
    bundle->scanWith(fixtureJunk(home()));
    flushEvents();
    EXPECT_EQ(p.lastActivityLabel()->text(), QStringLiteral("Last activity: 2 minutes ago"));
    EXPECT_EQ(p.statusChip()->label(), QStringLiteral("Review ready"));

    // Time passes and nothing else changes: the minute tick redraws it.
    now = now.addSecs(3600);
    ASSERT_TRUE(minuteTick);
    // The page's clock already reads 10:32, yet the text stays as it was until the tick runs. Then
    // 10:32 minus 9:30 is 62 minutes, shown as "1 hour ago".
    EXPECT_EQ(p.lastActivityLabel()->text(), QStringLiteral("Last activity: 2 minutes ago"));
    minuteTick();
    EXPECT_EQ(p.lastActivityLabel()->text(), QStringLiteral("Last activity: 1 hour ago"));
}

// ---- idle content ----

TEST_F(DashboardTest, DiskCardShowsTheFiguresAndTheRefreshMeasuresAgain)
{
    DashboardView& p = openPage();
    auto* idle = shown<IdleContent>();
    ASSERT_NE(idle, nullptr);
    // Before the first measurement every figure is zero.
    EXPECT_EQ(idle->freeLabel()->text(), QStringLiteral("Zero KB"));
    EXPECT_EQ(idle->usedPercentLabel()->text(), QStringLiteral("0% used"));
    // Only Used and Available: the Purgeable entry joins them when the purgeable amount is above
    // zero, as in the second measurement below.
    EXPECT_EQ(idle->legend().size(), 2);

    state().loadDiskInfo();
    // The figures are total, available, used and purgeable bytes; 380 of 500 GB used gives the
    // 76%.
    giveDisk({500'000'000'000, 120'000'000'000, 380'000'000'000, 0});
    // Fetched again after the new figures, so the checks do not rely on the earlier content object
    // surviving the redraw.
    idle = shown<IdleContent>();
    EXPECT_EQ(idle->freeLabel()->text(), QStringLiteral("120 GB"));
    EXPECT_EQ(idle->usedPercentLabel()->text(), QStringLiteral("76% used"));
    ASSERT_EQ(idle->legend().size(), 2);
    EXPECT_EQ(idle->legend()[0]->labelText(), QStringLiteral("Used"));
    EXPECT_EQ(idle->legend()[0]->valueText(), QStringLiteral("380 GB"));
    EXPECT_EQ(idle->legend()[1]->labelText(), QStringLiteral("Available"));
    EXPECT_EQ(idle->purgeableNote(), nullptr);

    // Counted right before the click, so the check for one more request holds however many came
    // earlier.
    const size_t measured = bundle->scanner->diskCalls.size();
    click(find<QPushButton>(QStringLiteral("dashboard.disk.refresh")));
    EXPECT_EQ(bundle->scanner->diskCalls.size(), measured + 1);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("dashboard.disk.refresh"))->toolTip(),
              QStringLiteral("Refresh disk information"));
    giveDisk({200'000'000'000, 115'000'000'000, 85'000'000'000, 20'000'000'000});
    idle = shown<IdleContent>();
    // The percentage counts purgeable space as used: 85 of 200 GB is 42.5%, shown as 43%. The
    // legend splits the same 85 GB into 65 GB used and 20 GB purgeable.
    EXPECT_EQ(idle->usedPercentLabel()->text(), QStringLiteral("43% used"));
    ASSERT_EQ(idle->legend().size(), 3);
    EXPECT_EQ(idle->legend()[0]->valueText(), QStringLiteral("65 GB"));
    EXPECT_EQ(idle->legend()[1]->labelText(), QStringLiteral("Purgeable"));
    EXPECT_EQ(idle->legend()[1]->valueText(), QStringLiteral("20 GB"));
    ASSERT_NE(idle->purgeableNote(), nullptr);
    EXPECT_EQ(idle->purgeableNote()->text(),
              QStringLiteral("Purgeable space is managed by macOS and is not included in cleanup."));
    EXPECT_EQ(p.shownPhase(), Kind::idle);
}

TEST_F(DashboardTest, HoveringALegendEntryHighlightsItsSegmentAndDimsTheOthers)
{
    DashboardView& p = openPage();
    state().loadDiskInfo();
    giveDisk({200'000'000'000, 115'000'000'000, 85'000'000'000, 20'000'000'000});
    auto* idle = shown<IdleContent>();
    ASSERT_EQ(idle->legend().size(), 3);
    LegendEntry* purgeable = idle->legend()[1];

    // Sent straight to the entry, so the result does not depend on where the pointer really is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(purgeable, &enter);
    EXPECT_EQ(p.hoveredSegment(), QStringLiteral("purgeable"));
    // Only the hovered middle entry keeps full opacity; the ones before and after it drop to 0.38.
    QList<double> opacities;
    for (LegendEntry* entry : idle->legend())
        opacities.append(entry->targetOpacity());
    EXPECT_EQ(opacities, (QList<double>{0.38, 1.0, 0.38}));

    // Leaving has to clear the hovered segment altogether, not keep the last one, and bring every
    // entry back to full opacity.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(purgeable, &leave);
    EXPECT_EQ(p.hoveredSegment(), std::nullopt);
    for (LegendEntry* entry : idle->legend())
        EXPECT_EQ(entry->targetOpacity(), 1.0) << entry->id().toStdString();
}

TEST_F(DashboardTest, TheEightToolCardsNavigateInTheirOrder)
{
    openPage();
    auto* idle = shown<IdleContent>();
    ASSERT_NE(idle, nullptr);
    const QList<ToolCard*> cards = idle->toolCards();
    ASSERT_EQ(cards.size(), 8);
    // The navigation callback only records the section, so the page stays on its idle content and
    // the same card pointers serve for all eight clicks.
    for (ToolCard* card : cards)
        click(card);
    using K = AppSection::Kind;
    // Comparing the whole list checks the order and also that each click navigated exactly once.
    EXPECT_EQ(navigated, (QList<AppSection>{K::spaceExplorer, K::duplicates, K::similarPhotos, K::appleFeatures,
                                            K::apps, K::appUpdates, K::protection, K::performance}));
}

// The first screen in the desktop layout names nothing of the other system:
// neither its texts nor its buttons nor the tool cards' names.
TEST_F(DashboardTest, OnTheDesktopTheFirstScreenNamesNothingOfTheOtherSystem)
{
    // Set before the page is built, so that its texts are made under the desktop layout, and alive
    // until the test ends.
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    DashboardView& p = openPage();
    // The program's own "Duplicate Finder" is no file manager's name.
    static const QRegularExpression otherSystem(
        QStringLiteral("\\b(Mac|macOS|(?<!Duplicate )Finder|Siri|Full Disk Access|menu bar)\\b"));
    QStringList texts;
    for (const QLabel* label : p.findChildren<QLabel*>())
        if (label->isVisibleTo(&p))
            texts.append(label->text());
    // A button contributes its text and its accessible name, joined by a space, so a name that is
    // never drawn on screen is checked too.
    for (const QAbstractButton* button : p.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&p))
            texts.append(button->text() + QLatin1Char(' ') + button->accessibleName());
    // Proves that texts were collected at all; with an empty list the loop below would pass
    // without checking anything.
    EXPECT_TRUE(texts.contains(QStringLiteral("Disk storage")));
    for (const QString& text : texts)
        EXPECT_FALSE(otherSystem.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(find<QPushButton>(QStringLiteral("dashboard.scan"))->text(), QStringLiteral("Scan this computer"));
}

// ---- scanning ----

TEST_F(DashboardTest, ScanButtonStartsTheScanAndTheTickerFollowsThePath)
{
    DashboardView& p = openPage();
    auto* scan = find<QPushButton>(QStringLiteral("dashboard.scan"));
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->text(), QStringLiteral("Scan this Mac"));
    click(scan);
    ASSERT_TRUE(state().scanState().isScanning());
    EXPECT_EQ(p.shownPhase(), Kind::scanning);
    EXPECT_EQ(p.subtitleLabel()->text(), QStringLiteral("Checking your Mac. Nothing is removed during a scan."));
    auto* scanning = shown<ScanningContent>();
    ASSERT_NE(scanning, nullptr);
    EXPECT_EQ(scanning->percentLabel()->text(), QStringLiteral("0%"));
    EXPECT_EQ(scanning->categoryLabel()->text(), QStringLiteral("System Junk"));
    // Before any category has answered, the block is absent rather than empty.
    EXPECT_EQ(scanning->foundSoFar(), nullptr);

    ScanPathTicker* ticker = scanning->ticker();
    EXPECT_EQ(ticker->text(), QStringLiteral("Preparing the next area…"));
    // The 400-character folder name makes the path too long for the ticker. The checks below
    // expect the cut in the middle: the start of the path and the file name stay, with an ellipsis
    // (U+2026) between them.
    const QString path = home() + QStringLiteral("/Library/Caches/") + QString(400, QLatin1Char('x')) +
                         QStringLiteral("/the-end.db");
    state().scanTicker().setPath(path);
    EXPECT_EQ(ticker->text(), path);
    const QString shownText = ticker->shownText();
    EXPECT_LT(shownText.size(), path.size());
    EXPECT_TRUE(shownText.startsWith(home().left(8))) << shownText.toStdString();
    EXPECT_TRUE(shownText.endsWith(QStringLiteral("the-end.db"))) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains(QChar(0x2026)));
    // There must be no flushEvents() between setPath() and this check: it would let a scheduled
    // page redraw run, and the redraw would no longer show as pending.
    EXPECT_FALSE(p.findChild<StateWatch*>()->isPending()) << "a new path redraws the ticker alone";

    // One of ten categories is now measured, which gives 1/10 = 10%, and the label moves on to the
    // category being measured next.
    bundle->scanner->answer(0, {makeItem(home() + "/a", 5000, CleaningCategory::systemJunk)});
    flushEvents();
    EXPECT_EQ(scanning->percentLabel()->text(), QStringLiteral("10%"));
    EXPECT_EQ(scanning->categoryLabel()->text(), QStringLiteral("User Cache"));
}

// Answers the scan one category at a time, to look at it with nine of ten measured and again when
// it is complete. After nine, seven categories hold something, and Large & Old Files with 100
// bytes is the smallest, so it falls outside the six rows. Once the scan is complete the limit no
// longer applies and the eight categories with a size are listed.
TEST_F(DashboardTest, FoundSoFarShowsTheSixLargestAndTheResultsAllOfThem)
{
    DashboardView& p = openPage();
    state().startSmartScan();
    flushEvents();
    // In scan order; AI Apps and Node Cache find nothing.
    const qint64 sizes[] = {300, 800, 0, 500, 800, 100, 400, 900, 0, 700};
    const QList<CleaningCategory> scannable = CleaningCategories::scannable();
    const auto answer = [&](int i) {
        // Categories are measured one after another: the request for category i comes only after
        // the answer to the one before, so exactly i + 1 requests exist here.
        ASSERT_EQ(bundle->scanner->calls.size(), size_t(i + 1));
        const CleaningCategory category = scannable.at(i);
        QList<CleanableItem> items;
        // The second item has no size but still counts as an item, which keeps the item count
        // apart from the ranking by size: seven categories with two items each give the 14 items
        // expected below.
        if (sizes[i] > 0)
            items = {makeItem(home() + "/f" + QString::number(i), sizes[i], category),
                     makeItem(home() + "/g" + QString::number(i), 0, category)};
        bundle->scanner->answer(size_t(i), items);
        flushEvents();
    };
    for (int i = 0; i < 9; ++i)
        answer(i);
    ASSERT_TRUE(state().scanState().isScanning());
    auto* scanning = shown<ScanningContent>();
    ASSERT_NE(scanning, nullptr);
    ASSERT_NE(scanning->foundSoFar(), nullptr);
    auto* heading = scanning->foundSoFar()->findChild<SectionHeading*>();
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->titleLabel()->text(), QStringLiteral("Found so far"));
    EXPECT_EQ(heading->detailLabel()->text(), QStringLiteral("14 items"));
    // Equal sizes keep the scan order: User Cache before Trash Bins.
    EXPECT_EQ(rowNames(), (QStringList{"Brew Cache", "User Cache", "Trash Bins", "Mail Files", "Xcode Junk",
                                       "System Junk"}));
    for (CategoryResultRow* row : rows())
        EXPECT_FALSE(row->checkbox()->isEnabled()) << "no selection changes while scanning";

    answer(9);
    ASSERT_EQ(state().scanState(), ScanState::completed());
    EXPECT_EQ(p.shownPhase(), Kind::completed);
    auto* results = shown<ResultsContent>();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->titleLabel()->text(), QStringLiteral("Scan complete"));
    // The sizes add up to 4,500 bytes, shown rounded as 5 KB, and the two categories without items
    // are left out of the count: 10 - 2 = 8.
    EXPECT_EQ(results->summaryLabel()->text(), QStringLiteral("5 KB found across 8 categories."));
    // Docker Cache was measured last, but its 700 bytes place it between Trash Bins with 800 and
    // Mail Files with 500: size decides the position, not the time of arrival.
    EXPECT_EQ(rowNames(), (QStringList{"Brew Cache", "User Cache", "Trash Bins", "Docker Cache", "Mail Files",
                                       "Xcode Junk", "System Junk", "Large & Old Files"}));
    auto* plan = results->listBlock()->findChild<SectionHeading*>();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->titleLabel()->text(), QStringLiteral("Cleanup plan"));
    EXPECT_EQ(plan->detailLabel()->text(), QStringLiteral("Open a category to review individual items"));
    EXPECT_EQ(p.statusChip()->label(), QStringLiteral("Review ready"));
}

// Stops a scan after different answers. Measured categories lead to the results page even when
// they hold nothing, and what was found decides between a partial list and an empty card. With
// nothing measured there is no result to show, and the page returns to idle.
TEST_F(DashboardTest, StopScanKeepsWhatWasFoundOrGoesBackToIdle)
{
    const struct {
        const char* name;
        QList<qint64> answered;  // sizes of the categories measured before the stop
        Kind phase;
        const char* title;        // of the results
        const char* listHeading;  // or the empty card's title
        const char* summary;
    } cases[] = {
        {"some found", {5000, 0}, Kind::completed, "Scan stopped", "Partial results",
         "5 KB found before the scan stopped. Results may be incomplete."},
        {"measured but nothing found", {0, 0}, Kind::completed, "Scan stopped", "No results yet",
         "No reclaimable items were found before the scan stopped."},
        {"nothing measured", {}, Kind::idle, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's page has to go before the bundle it was built on is replaced. Each
        // case also gets a state directory of its own, named after it, so nothing stored by one
        // case reaches the next.
        page.reset();
        bundle = std::make_unique<StateBundle>(scratch() + QStringLiteral("/") + QLatin1String(c.name));
        DashboardView& p = openPage();
        click(find<QPushButton>(QStringLiteral("dashboard.scan")));
        const QList<CleaningCategory> scannable = CleaningCategories::scannable();
        for (int i = 0; i < c.answered.size(); ++i) {
            const CleaningCategory category = scannable.at(i);
            // A size of 0 is answered with an empty list, which makes the category measured but
            // without finds. That differs from giving no answer, as in the last case.
            bundle->scanner->answer(size_t(i), c.answered[i] ? QList<CleanableItem>{makeItem(
                                                                   home() + "/s", c.answered[i], category)}
                                                             : QList<CleanableItem>{});
            flushEvents();
        }
        auto* stop = find<QPushButton>(QStringLiteral("dashboard.stopScan"));
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->text(), QStringLiteral("Stop scan"));
        click(stop);
        EXPECT_EQ(p.shownPhase(), c.phase);
        // There is no results page in this case, so its empty table strings are never compared.
        if (c.phase == Kind::idle) {
            EXPECT_NE(shown<IdleContent>(), nullptr);
            EXPECT_EQ(p.statusChip()->label(), QStringLiteral("Ready")) << "a stop means nothing while idle";
            continue;
        }
        auto* results = shown<ResultsContent>();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(results->titleLabel()->text(), QLatin1String(c.title));
        EXPECT_EQ(results->summaryLabel()->text(), QLatin1String(c.summary));
        EXPECT_EQ(p.statusChip()->label(), QStringLiteral("Stopped"));
        EXPECT_EQ(p.subtitleLabel()->text(), QStringLiteral("The scan stopped. Available results are ready to review."));
        // The expected text is a list heading in one case and the empty card's title in the other,
        // so all labels of the block are searched instead of a single named one.
        QStringList texts;
        for (QLabel* label : results->listBlock()->findChildren<QLabel*>())
            texts.append(label->text());
        EXPECT_TRUE(texts.contains(QLatin1String(c.listHeading))) << texts.join(" | ").toStdString();
    }
}

// ---- results ----

TEST_F(DashboardTest, CleanButtonOnlyWithAtLeastOneByteSelected)
{
    // The last argument keeps the items from being selected by the scan, so the selection consists
    // only of what the test toggles.
    const CleanableItem oneByte = makeItem(home() + "/one", 1, CleaningCategory::userCache, false);
    const CleanableItem empty = makeItem(home() + "/empty", 0, CleaningCategory::userCache, false);
    const CleanableItem big = makeItem(home() + "/big", 5000, CleaningCategory::userCache, false);
    DashboardView& p = openPage();
    bundle->scanWith({{CleaningCategory::userCache, {oneByte, empty, big}}});
    auto* results = shown<ResultsContent>();
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->cleanButton()->isVisibleTo(&p)) << "nothing is preselected";
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("dashboard.scanAgain"))->isVisibleTo(&p));

    // One item is selected now, but the button depends on the selected size and not on the number
    // of items.
    state().toggleItem(empty);
    flushEvents();
    EXPECT_FALSE(results->cleanButton()->isVisibleTo(&p)) << "zero bytes selected";

    state().toggleItem(oneByte);
    flushEvents();
    EXPECT_TRUE(results->cleanButton()->isVisibleTo(&p));
    // The empty item is still selected as well, so the sum is 0 + 1 = 1 byte, which also exercises
    // the singular wording.
    EXPECT_EQ(results->cleanButton()->text(), QStringLiteral("Clean 1 byte"));
    EXPECT_EQ(results->selectedBytes()->bytes(), 1);

    // Takes the one byte away again while the empty item stays selected: the sum returns to 0 and
    // the button disappears.
    state().toggleItem(oneByte);
    flushEvents();
    EXPECT_FALSE(results->cleanButton()->isVisibleTo(&p));
    // The checks above kept using the pointer fetched at the start, which works only if the
    // content object is updated and not rebuilt.
    EXPECT_EQ(shown<ResultsContent>(), results) << "a selection change updates the results in place";
}

// Takes the User Cache checkbox through full, none, partial, none and full again. A partly
// selected category counts as on, so a click on it clears the selection instead of completing it,
// and only the next click selects both items.
TEST_F(DashboardTest, CategoryCheckboxSelectsTheWholeCategoryAndTheRowOpensItsReview)
{
    openPage();
    const QHash<CleaningCategory, QList<CleanableItem>> junk = fixtureJunk(home());
    bundle->scanWith(junk);
    // Looks the row up afresh for each use, so no check holds a pointer to a row that a redraw has
    // replaced. It returns null if the category is not listed.
    const auto userCacheRow = [this]() -> CategoryResultRow* {
        for (CategoryResultRow* row : rows())
            if (row->nameText() == QStringLiteral("User Cache"))
                return row;
        return nullptr;
    };
    ASSERT_NE(userCacheRow(), nullptr);
    EXPECT_EQ(userCacheRow()->countText(), QStringLiteral("2 of 2 selected"));
    // The two items of 1,320,000,000 and 210,000,000 bytes add up to 1.53 GB.
    EXPECT_EQ(userCacheRow()->sizeText(), QStringLiteral("1.53 GB"));
    EXPECT_TRUE(userCacheRow()->checkbox()->isChecked());

    click(userCacheRow()->checkbox());
    EXPECT_EQ(state().selectedCountInCategory(CleaningCategory::userCache), 0);
    EXPECT_EQ(userCacheRow()->countText(), QStringLiteral("0 of 2 selected"));
    EXPECT_FALSE(userCacheRow()->checkbox()->isChecked());

    // Partly selected shows on.
    state().toggleItem(junk.value(CleaningCategory::userCache).first());
    flushEvents();
    EXPECT_EQ(userCacheRow()->countText(), QStringLiteral("1 of 2 selected"));
    EXPECT_TRUE(userCacheRow()->checkbox()->isChecked());

    click(userCacheRow()->checkbox());
    EXPECT_EQ(state().selectedCountInCategory(CleaningCategory::userCache), 0);
    click(userCacheRow()->checkbox());
    EXPECT_EQ(state().selectedCountInCategory(CleaningCategory::userCache), 2);
    // Has to be checked before the opener is clicked, since that click does navigate.
    EXPECT_TRUE(navigated.isEmpty()) << "the checkbox only selects";

    click(userCacheRow()->opener());
    EXPECT_EQ(navigated, QList<AppSection>{AppSection::cleaning(CleaningCategory::userCache)});
}

// Declining must leave things as they were before the question: the cleaner is not called, the
// scan stays completed, and the selection is kept, including the item that was deselected
// beforehand. Only the pending items and the shown confirmation are cleared.
TEST_F(DashboardTest, CleanAsksFirstAndCancelRemovesNothing)
{
    DashboardView& p = openPage();
    const QHash<CleaningCategory, QList<CleanableItem>> junk = fixtureJunk(home());
    bundle->scanWith(junk);
    const CleanableItem derivedData = junk.value(CleaningCategory::xcodeJunk).first();
    // Deselecting one of the four items shows that the question covers the selection and not the
    // whole scan. The remaining three add up to 1,578,200,000 bytes, shown as 1.58 GB.
    state().toggleItem(derivedData);
    flushEvents();

    click(find<QPushButton>(QStringLiteral("dashboard.clean")));
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].title, QStringLiteral("Permanently delete 1.58 GB?"));
    EXPECT_EQ(confirmations[0].message,
              QStringLiteral("3 selected items will be permanently deleted. Review the list before continuing."));
    EXPECT_TRUE(p.isConfirmationShown());
    EXPECT_EQ(p.pendingCleanItems().size(), 3);

    confirmations[0].answer(false);
    flushEvents();
    EXPECT_TRUE(bundle->cleaner->cleanCalls.empty());
    EXPECT_TRUE(p.pendingCleanItems().isEmpty());
    EXPECT_FALSE(p.isConfirmationShown());
    EXPECT_EQ(state().scanState(), ScanState::completed());
    EXPECT_FALSE(state().isItemSelected(derivedData));
    EXPECT_EQ(state().totalSelectedSize(), 1'320'000'000 + 210'000'000 + 48'200'000);
}

// Follows one cleanup from the question to the Done button. The ids pending while the question is
// open are compared with those handed to the cleaner, so exactly the items that were asked about
// are cleaned.
TEST_F(DashboardTest, ConfirmedCleanPassesThePendingIdsAndEndsOnTheCleanedCard)
{
    DashboardView& p = openPage();
    const QHash<CleaningCategory, QList<CleanableItem>> junk = fixtureJunk(home());
    bundle->scanWith(junk);
    click(find<QPushButton>(QStringLiteral("dashboard.clean")));
    ASSERT_EQ(confirmations.size(), 1u);
    // Collected before the answer is given, while the items are still pending. As sets, the two
    // sides are compared without regard to order.
    QSet<QUuid> pending;
    for (const CleanableItem& item : p.pendingCleanItems())
        pending.insert(item.id);
    EXPECT_EQ(pending.size(), 4);

    confirmations[0].answer(true);
    flushEvents();
    ASSERT_EQ(bundle->cleaner->cleanCalls.size(), 1u);
    QSet<QUuid> handed;
    for (const CleanableItem& item : bundle->cleaner->cleanCalls[0].items)
        handed.insert(item.id);
    EXPECT_EQ(handed, pending);

    // Cleaning: the percentage and no way to stop.
    EXPECT_EQ(p.shownPhase(), Kind::cleaning);
    EXPECT_EQ(p.statusChip()->label(), QStringLiteral("Cleaning"));
    auto* cleaning = shown<CleaningContent>();
    ASSERT_NE(cleaning, nullptr);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("dashboard.stopScan")), nullptr);
    // Two of the four items done: the share of their scanned bytes.
    bundle->cleaner->cleanCalls[0].progress(0.5);
    flushEvents();
    const QList<CleanableItem>& items = bundle->cleaner->cleanCalls[0].items;
    // A progress of 0.5 over four items means the first two are done, but the page weighs them by
    // bytes: the sizes of those two divided by the sum of all four. That equals one half only if
    // both pairs are equally large.
    const double done = double(items[0].size + items[1].size);
    const double share = done / (done + double(items[2].size + items[3].size));
    EXPECT_EQ(cleaning->percentLabel()->text(), PercentFormatter::string(share));
    EXPECT_DOUBLE_EQ(cleaning->bar()->value(), share);

    // The cleaning screen stays until the promise is completed here. Reporting all four items as
    // removed makes the card show the full 4.98 GB.
    FakeCleaningService::complete(bundle->cleaner->cleanCalls[0].promise,
                                  removed(bundle->cleaner->cleanCalls[0].items));
    flushEvents();
    ASSERT_EQ(state().scanState(), ScanState::cleaned());
    EXPECT_EQ(p.shownPhase(), Kind::cleaned);
    EXPECT_EQ(labelText(&p, "dashboard.cleaned.title"), QStringLiteral("Cleanup complete"));
    EXPECT_EQ(labelText(&p, "dashboard.cleaned.removed"), QStringLiteral("4.98 GB removed"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dashboard.cleaned.error")), nullptr);
    EXPECT_EQ(p.statusChip()->label(), QStringLiteral("Complete"));

    click(find<QPushButton>(QStringLiteral("dashboard.done")));
    EXPECT_EQ(state().scanState(), ScanState::idle());
    EXPECT_NE(shown<IdleContent>(), nullptr);
}

// Lets a cleanup fail in part, then changes the error text on the card that is already shown:
// first to a long one, then to none, which has to remove the label and not just empty it.
TEST_F(DashboardTest, CleanedCardShowsTheFailureTextInAtMostThreeLines)
{
    DashboardView& p = openPage();
    // The first item goes, the others stay with an error each.
    bundle->cleaner->autoClean = [](const QList<CleanableItem>& items) {
        // The first item alone has 48.2 MB, the amount the card reports as removed; the other
        // three add one error each.
        CleaningService::CleaningResult result = removed(items.mid(0, 1));
        // The error contains markup on purpose. The label must use the plain text format, checked
        // below, so that a name with tags is shown literally and not rendered.
        for (const CleanableItem& item : items.mid(1))
            result.errors.append(QStringLiteral("Couldn't delete <b>%1</b>").arg(item.name));
        return result;
    };
    bundle->scanWith(fixtureJunk(home()));
    // Opens the question through the page's own method instead of a click on the Clean button.
    p.prepareCleanupConfirmation();
    ASSERT_EQ(confirmations.size(), 1u);
    confirmations[0].answer(true);
    // The failure wording waits for the state object's access probe.
    ASSERT_TRUE(QTest::qWaitFor([this] { return state().scanState() == ScanState::cleaned(); }, 10000));
    flushEvents();
    ASSERT_TRUE(state().lastCleanupHadFailures());
    ASSERT_TRUE(state().cleanError().has_value());

    EXPECT_EQ(labelText(&p, "dashboard.cleaned.title"), QStringLiteral("Some items need attention"));
    EXPECT_EQ(labelText(&p, "dashboard.cleaned.removed"), QStringLiteral("48.2 MB removed"));
    auto* error = find<QLabel>(QStringLiteral("dashboard.cleaned.error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), *state().cleanError());
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    // The limit is measured with the label's own font, so the check does not depend on which font
    // the platform supplies.
    EXPECT_LE(error->height(), 3 * QFontMetrics(error->font()).lineSpacing());
    EXPECT_EQ(p.statusChip()->label(), QStringLiteral("Needs attention"));

    // A long text is cut after the third line.
    state().setCleanError(QStringLiteral("The item could not be removed. ").repeated(40));
    flushEvents();
    // Looked up again, since the new text may have rebuilt the card and its label.
    error = find<QLabel>(QStringLiteral("dashboard.cleaned.error"));
    ASSERT_NE(error, nullptr);
    // This is the height the whole text would need at the label's width. It has to exceed three
    // lines, or the limit checked next would prove nothing about cutting.
    EXPECT_GT(error->heightForWidth(error->width()), 3 * QFontMetrics(error->font()).lineSpacing());
    EXPECT_LE(error->height(), 3 * QFontMetrics(error->font()).lineSpacing());

    // The main window takes the failure over and clears it.
    state().setCleanError(std::nullopt);
    flushEvents();
    EXPECT_EQ(find<QLabel>(QStringLiteral("dashboard.cleaned.error")), nullptr);
}

// Builds the page without options(), so its own confirmation runs in place of the one that only
// records the question. The scan is run before the page exists, so the page has to pick up the
// completed state by itself and offer the Clean button.
TEST_F(DashboardTest, TheRealConfirmationIsAnAlertWhoseButtonsAnswer)
{
    bundle->scanWith(fixtureJunk(home()));
    page = std::make_unique<DashboardView>(*bundle->state, DetailPages::Navigate());
    page->show();
    flushEvents();
    // Clicks Clean and then searches for the alert by its object name; null means that no alert
    // was opened.
    const auto openAlert = [this]() -> Design::Alert* {
        click(find<QPushButton>(QStringLiteral("dashboard.clean")));
        return page->findChild<Design::Alert*>(QStringLiteral("dashboard.confirmation"));
    };

    Design::Alert* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Permanently delete 4.98 GB?"));
    EXPECT_EQ(alert->messageLabel()->text(),
              QStringLiteral("4 selected items will be permanently deleted. Review the list before continuing."));
    ASSERT_EQ(alert->buttons().size(), 2);
    // The clicks below choose a button by position, 0 to clean and 1 to cancel, so the order is
    // pinned down here first.
    EXPECT_EQ(alert->buttons()[0]->text(), QStringLiteral("Clean selected items"));
    EXPECT_EQ(alert->buttons()[1]->text(), QStringLiteral("Cancel"));
    alert->buttons()[1]->click();
    flushEvents();
    EXPECT_TRUE(bundle->cleaner->cleanCalls.empty());
    EXPECT_FALSE(page->isConfirmationShown());

    // Cancelling kept the selection, so asking a second time covers the same four items, and
    // confirming hands them to the cleaner.
    alert = openAlert();
    ASSERT_NE(alert, nullptr);
    alert->buttons()[0]->click();
    flushEvents();
    ASSERT_EQ(bundle->cleaner->cleanCalls.size(), 1u);
    EXPECT_EQ(bundle->cleaner->cleanCalls[0].items.size(), 4);
}
