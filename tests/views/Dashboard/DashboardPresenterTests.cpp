/*
 * Checks the pure functions that turn scan state, disk figures and results into the texts,
 * symbols, colours and numbers of the Overview. No page is built: the tests call each function
 * with plain values, mostly from tables of cases, and compare what comes back. Dates are passed in
 * and not read from a clock, so the relative times are exact. The disk percentage follows the
 * platform layout, which is why its last test overrides that for its own scope.
 */
#include "views/Dashboard/DashboardPresenter.h"

#include "support/LayoutOverride.h"
#include "viewmodels/AppStateTestSupport.h"

#include <gtest/gtest.h>

using namespace Dashboard;
using Kind = ScanState::Kind;

namespace {

// Gives a state of the wanted kind, so that the tables below need to name only the kind. The
// progress values and the category name are fillers, as no test here checks them. The switch has
// no default, which lets a compiler warn when a kind is added; the return after it covers values
// outside the enum.
ScanState stateOf(Kind kind)
{
    switch (kind) {
    case Kind::scanning:
        return ScanState::scanning(0.3, QStringLiteral("User Cache"));
    case Kind::cleaning:
        return ScanState::cleaning(0.5);
    case Kind::idle:
        return ScanState::idle();
    case Kind::completed:
        return ScanState::completed();
    case Kind::cleaned:
        return ScanState::cleaned();
    }
    return {};
}

// Both variants have to match, so a tint that is right in light mode but wrong in dark mode still
// fails.
bool sameColour(const Design::AdaptiveColor& a, const Design::AdaptiveColor& b)
{
    return a.light == b.light && a.dark == b.dark;
}

}  // namespace

// The stop flag is set both ways for idle and for completed. Idle gives the same sentence twice,
// while completed changes from reviewing the results to saying that the scan stopped.
TEST(DashboardHeaderTest, SubtitleFollowsThePhaseAndOnlyCompletedReadsTheStop)
{
    const struct {
        Kind kind;
        bool cancelled;
        const char* subtitle;
    } cases[] = {
        {Kind::scanning, false, "Checking your Mac. Nothing is removed during a scan."},
        {Kind::cleaning, false, "Removing the items you selected."},
        {Kind::idle, false, "Storage, cleanup, and system tools."},
        {Kind::idle, true, "Storage, cleanup, and system tools."},
        {Kind::completed, true, "The scan stopped. Available results are ready to review."},
        {Kind::completed, false, "Review the results and choose exactly what to remove."},
        {Kind::cleaned, false, "Cleanup finished and disk information is refreshing."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(headerSubtitle(stateOf(c.kind), c.cancelled), QLatin1String(c.subtitle)) << c.subtitle;
}

// Shows which input decides in which phase. Missing access turns idle into Limited access, but a
// completed scan without access still says Review ready. A stop counts for completed and not for
// idle, and failures turn Complete into Needs attention once cleaned.
TEST(DashboardHeaderTest, StatusChipTable)
{
    using namespace Design;
    const struct {
        Kind kind;
        bool cancelled;
        bool access;
        bool failures;
        const char* label;
        const char* symbol;
        AdaptiveColor tint;
    } cases[] = {
        {Kind::scanning, false, true, false, "Scanning", "magnifyingglass", Tint::accent},
        {Kind::cleaning, false, true, false, "Cleaning", "trash.fill", Tint::orange},
        {Kind::idle, false, true, false, "Ready", "checkmark.circle.fill", Tint::green},
        {Kind::idle, false, false, false, "Limited access", "lock.fill", Tint::orange},
        // A stop only matters once there are results.
        {Kind::idle, true, true, false, "Ready", "checkmark.circle.fill", Tint::green},
        {Kind::completed, true, true, false, "Stopped", "stop.circle.fill", Tint::orange},
        {Kind::completed, false, false, false, "Review ready", "checklist", Tint::accent},
        {Kind::cleaned, false, true, true, "Needs attention", "exclamationmark.circle.fill", Tint::orange},
        {Kind::cleaned, false, true, false, "Complete", "checkmark.circle.fill", Tint::green},
    };
    for (const auto& c : cases) {
        const HeaderStatus status = headerStatus(stateOf(c.kind), c.cancelled, c.access, c.failures);
        EXPECT_EQ(status.label, QLatin1String(c.label));
        EXPECT_EQ(status.symbol, QLatin1String(c.symbol)) << c.label;
        EXPECT_TRUE(sameColour(status.tint, c.tint)) << c.label;
    }
}

// The clean date wins by being present, not by being later: cleaned three days ago and scanned one
// minute ago still reads 3 days ago. The scan date is used only when there is no clean date.
TEST(DashboardHeaderTest, LastCareTextPrefersTheCleanDate)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    const QDateTime twoHoursAgo = now.addSecs(-2 * 3600);
    const QDateTime oneMinuteAgo = now.addSecs(-60);
    const QDateTime threeDaysAgo = now.addDays(-3);
    const struct {
        const char* name;
        std::optional<QDateTime> cleaned;
        std::optional<QDateTime> scanned;
        const char* text;
    } cases[] = {
        {"neither", std::nullopt, std::nullopt, "No scan run yet"},
        {"scan only", std::nullopt, twoHoursAgo, "Last activity: 2 hours ago"},
        {"one unit is singular", std::nullopt, oneMinuteAgo, "Last activity: 1 minute ago"},
        {"clean only", threeDaysAgo, std::nullopt, "Last activity: 3 days ago"},
        {"an older clean still wins over a later scan", threeDaysAgo, oneMinuteAgo, "Last activity: 3 days ago"},
        {"just now", std::nullopt, now, "Last activity: 0 seconds ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lastCareText(c.cleaned, c.scanned, now), QLatin1String(c.text)) << c.name;
}

// The argument true takes the movement away: the second number drops from 5 to 0, while the first
// is 0 either way.
TEST(DashboardHeaderTest, PhaseEntranceMovesOnlyWithMotion)
{
    EXPECT_EQ(phaseEntrance(false), (Design::RevealLook{0, 5}));
    EXPECT_EQ(phaseEntrance(true), (Design::RevealLook{0, 0}));
}

// The percentage is total less free, divided by total: 500 GB with 120 GB free gives 380 / 500, or
// 76. With 115 GB of 200 GB free it is exactly 42.5, which must become 43; rounding halves to even
// would give 42. Purgeable space of 30 GB changes nothing. A total of zero or less gives 0 without
// dividing, and more free space than total is held at 0.
TEST(DashboardDiskTest, UsedPercentRoundsHalvesAwayFromZeroAndCountsPurgeableAsUsed)
{
    const struct {
        qint64 total;
        qint64 free;
        qint64 purgeable;
        int percent;
    } cases[] = {
        {500'000'000'000, 120'000'000'000, 0, 76},
        {200'000'000'000, 115'000'000'000, 0, 43},  // exactly 42.5
        {200'000'000'000, 115'000'000'000, 30'000'000'000, 43},
        {0, 0, 0, 0},                                 // not measured yet
        {-5, 10, 0, 0},
        {100, 200, 0, 0},                             // more free than total: not negative
        {100, 0, 0, 100},
    };
    for (const auto& c : cases) {
        // The third field, used, is derived here so that each row stays consistent with its total
        // and free space.
        const DiskInfo disk{c.total, c.free, c.total - c.free, c.purgeable};
        EXPECT_EQ(usedPercent(disk), c.percent) << c.total << " / " << c.free;
    }
    EXPECT_EQ(usedPercentText(DiskInfo{500'000'000'000, 120'000'000'000, 380'000'000'000, 0}),
              QStringLiteral("76% used"));
}

// Used is shown without the purgeable part: 380 GB less 30 GB leaves 350 GB, and 350, 30 and 120
// add up to the total of 500 again. When purgeable exceeds used, as with 25 GB against 10 GB, Used
// stops at 0 and does not go negative. Without purgeable space the middle segment is left out, not
// drawn with a width of zero.
TEST(DashboardDiskTest, SegmentsLeavePurgeableOutOfUsedAndDropItWhenThereIsNone)
{
    // The value drives the drawing and the display is the text beside it; they are checked apart
    // because they can differ.
    struct Expected {
        const char* id;
        double value;
        const char* label;
        const char* display;
    };
    const struct {
        const char* name;
        DiskInfo disk;
        std::vector<Expected> segments;
    } cases[] = {
        {"no purgeable space",
         {500'000'000'000, 120'000'000'000, 380'000'000'000, 0},
         {{"used", 380e9, "Used", "380 GB"}, {"free", 120e9, "Available", "120 GB"}}},
        {"purgeable space between used and available",
         {500'000'000'000, 120'000'000'000, 380'000'000'000, 30'000'000'000},
         {{"used", 350e9, "Used", "350 GB"}, {"purgeable", 30e9, "Purgeable", "30 GB"},
          {"free", 120e9, "Available", "120 GB"}}},
        {"purgeable above used gives Used 0",
         {100'000'000'000, 90'000'000'000, 10'000'000'000, 25'000'000'000},
         {{"used", 0, "Used", "Zero KB"}, {"purgeable", 25e9, "Purgeable", "25 GB"},
          {"free", 90e9, "Available", "90 GB"}}},
        {"not measured yet",
         {0, 0, 0, 0},
         {{"used", 0, "Used", "Zero KB"}, {"free", 0, "Available", "Zero KB"}}},
    };
    for (const auto& c : cases) {
        const std::vector<Design::ChartSegment> segments = diskSegments(c.disk);
        // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(segments.size(), c.segments.size()) << c.name;
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].id, QLatin1String(c.segments[i].id)) << c.name;
            // Exact comparison of doubles is fine here, because whole byte counts of this size are
            // represented without rounding.
            EXPECT_EQ(segments[i].value, c.segments[i].value) << c.name << " " << c.segments[i].id;
            EXPECT_EQ(segments[i].label, QLatin1String(c.segments[i].label)) << c.name;
            EXPECT_EQ(segments[i].display, QLatin1String(c.segments[i].display)) << c.name;
        }
    }
}

TEST(DashboardDiskTest, NegativeFreeSpaceIsClampedOnTheMeterButShownAsMeasured)
{
    // Used is 100 less -2000, so 2100. The free segment is held at 0 for drawing, while its text
    // keeps the measured -2000 bytes as -2 KB.
    const std::vector<Design::ChartSegment> segments = diskSegments(DiskInfo{100, -2000, 2100, 0});
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].value, 0);
    EXPECT_EQ(segments[1].display, QStringLiteral("-2 KB"));
}

TEST(DashboardToolsTest, TwoColumnsInTheTabledOrder)
{
    using K = AppSection::Kind;
    const QList<ToolColumn>& columns = toolColumns();
    ASSERT_EQ(columns.size(), 2);
    EXPECT_STREQ(columns[0].title, "Storage");
    EXPECT_STREQ(columns[1].title, "Applications & system");
    // Both columns are flattened into two parallel lists, so a title that leads to the wrong
    // section shows up as a difference at the same position.
    QList<AppSection> sections;
    QStringList titles;
    for (const ToolColumn& column : columns) {
        for (const ToolShortcut& tool : column.tools) {
            sections.append(tool.section);
            titles.append(QLatin1String(tool.title));
        }
    }
    EXPECT_EQ(titles, (QStringList{"Space Explorer", "Duplicate Finder", "Similar Photos", "Apple Features",
                                   "Uninstaller", "App Updates", "Protection", "Performance"}));
    EXPECT_EQ(sections, (QList<AppSection>{K::spaceExplorer, K::duplicates, K::similarPhotos, K::appleFeatures,
                                           K::apps, K::appUpdates, K::protection, K::performance}));
    // The count of categories is written out in the expected sentence, so a change to it has to be
    // made here as well.
    EXPECT_EQ(scanIntroduction(), QStringLiteral("Check 10 categories for caches, logs, and other removable files. "
                                                 "Review the results before deleting anything."));
}

// The sort has to be stable, or equal sizes could swap places between runs. User cache and trash
// bins both have 500 and keep their scan order, as do AI apps and large files with 20; 900 goes
// first and 10 last.
TEST(DashboardResultsTest, OrderIsLargestFirstAndStableForTies)
{
    // The result's size is summed from its items, so one item of the wanted size is enough.
    const auto result = [](CleaningCategory category, qint64 size) {
        return CategoryResult::summing(category, {makeItem(QStringLiteral("/x"), size, category)});
    };
    // Given in scan order, as allResults() gives them.
    const QList<CategoryResult> results = {
        result(CleaningCategory::systemJunk, 10), result(CleaningCategory::userCache, 500),
        result(CleaningCategory::aiApps, 20),     result(CleaningCategory::trashBins, 500),
        result(CleaningCategory::largeFiles, 20), result(CleaningCategory::nodeCache, 900),
    };
    QList<CleaningCategory> order;
    for (const CategoryResult& r : orderedResults(results))
        order.append(r.category);
    EXPECT_EQ(order, (QList<CleaningCategory>{CleaningCategory::nodeCache, CleaningCategory::userCache,
                                              CleaningCategory::trashBins, CleaningCategory::aiApps,
                                              CleaningCategory::largeFiles, CleaningCategory::systemJunk}));
}

// The total is passed in beside the results and matches them here: 1,000,000 and 500,000 bytes
// make 1.5 MB. The empty rows get the same total, yet their texts name no amount, so the sentence
// is chosen by whether there are results and not by the size.
TEST(DashboardResultsTest, SummaryAndCleanButtonTexts)
{
    const QList<CategoryResult> two = {
        CategoryResult::summing(CleaningCategory::userCache, {makeItem("/a", 1'000'000)}),
        CategoryResult::summing(CleaningCategory::trashBins, {makeItem("/b", 500'000, CleaningCategory::trashBins)}),
    };
    const struct {
        QList<CategoryResult> results;
        bool cancelled;
        const char* text;
    } cases[] = {
        {two, true, "1.5 MB found before the scan stopped. Results may be incomplete."},
        {two, false, "1.5 MB found across 2 categories."},
        {{}, true, "No reclaimable items were found before the scan stopped."},
        {{}, false, "No reclaimable items were found in the areas checked."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultSummary(c.results, c.cancelled, 1'500'000), QLatin1String(c.text));

    EXPECT_EQ(cleanSelectedLabel(1), QStringLiteral("Clean 1 byte"));
    EXPECT_EQ(cleanSelectedLabel(2'340'000'000), QStringLiteral("Clean 2.34 GB"));
    // The button needs something to clean: it is hidden at zero and below and appears from the
    // first byte.
    EXPECT_FALSE(showsCleanButton(0));
    EXPECT_FALSE(showsCleanButton(-1));
    EXPECT_TRUE(showsCleanButton(1));
    EXPECT_EQ(selectedCountText(3, 12), QStringLiteral("3 of 12 selected"));
}

// Title and message are both worked out from the item list itself: 1.5 MB and 2 MB make 3.5 MB,
// and two entries make 2 items. The second message check covers the singular, where both noun and
// count change.
TEST(DashboardResultsTest, ConfirmationCarriesTheSizeAndCountOfThePendingItems)
{
    const QList<CleanableItem> items = {makeItem("/a", 1'500'000), makeItem("/b", 2'000'000)};
    EXPECT_EQ(cleanConfirmationTitle(items), QStringLiteral("Permanently delete 3.5 MB?"));
    EXPECT_EQ(cleanConfirmationMessage(items),
              QStringLiteral("2 selected items will be permanently deleted. Review the list before continuing."));
    EXPECT_EQ(cleanConfirmationMessage({items.first()}),
              QStringLiteral("1 selected item will be permanently deleted. Review the list before continuing."));
}

// The failure flag alone picks title, symbol and tint. The removed line goes by the bytes freed,
// so it is missing at 0 and still present beside failures when something was deleted. The error
// text is passed on unchanged.
TEST(DashboardCleanedTest, LinesOfTheOutcome)
{
    const struct {
        const char* name;
        bool failures;
        qint64 freed;
        std::optional<QString> error;
        const char* title;
        const char* symbol;
        std::optional<QString> removed;
    } cases[] = {
        {"clean success", false, 1'200'000, std::nullopt, "Cleanup complete", "checkmark.circle",
         QStringLiteral("1.2 MB removed")},
        {"nothing freed has no removed line", false, 0, std::nullopt, "Cleanup complete", "checkmark.circle",
         std::nullopt},
        {"failures with their text", true, 5000, QStringLiteral("Couldn't delete x"), "Some items need attention",
         "exclamationmark.circle", QStringLiteral("5 KB removed")},
    };
    for (const auto& c : cases) {
        const CleanedLines lines = cleanedLines(c.failures, c.freed, c.error);
        EXPECT_EQ(lines.title, QLatin1String(c.title)) << c.name;
        EXPECT_EQ(lines.symbol, QLatin1String(c.symbol)) << c.name;
        EXPECT_TRUE(sameColour(lines.tint, c.failures ? Design::Tint::orange : Design::Tint::accent)) << c.name;
        EXPECT_EQ(lines.removed, c.removed) << c.name;
        EXPECT_EQ(lines.error, c.error) << c.name;
    }
}

TEST(DashboardDiskTest, OnTheDesktopThePercentIsDfsUsedOfUsedAndAvailableRoundedUp)
{
    // A 1000 GB volume with 50 GB kept for the administrator: df reports
    // 550 GB used, 400 GB available, 58% (not the 60% of the whole).
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    // The share is rounded up, not to the nearest: 18.6 GB of 3018.6 GB is about 0.6 percent and
    // becomes 1. An exact result is left alone, so equal halves give 50 and not 51. With nothing
    // used and nothing available the answer is 0 and no division takes place.
    const struct {
        qint64 used;
        qint64 available;
        int percent;
    } cases[] = {
        {550'000'000'000, 400'000'000'000, 58},
        {18'600'000'000, 3'000'000'000'000, 1},
        {512 * 1024, 512 * 1024, 50},  // exactly half stays half
        {0, 0, 0},
        {100'000'000, 0, 100},
    };
    for (const auto& c : cases) {
        // The total stays at 1000 GB in every row, because on the desktop it plays no part: the
        // first row is 550 / 950, about 57.9, and so 58.
        const DiskInfo disk{1'000'000'000'000, c.available, c.used, 0};
        EXPECT_EQ(usedPercent(disk), c.percent) << c.used << " / " << c.available;
    }
}
