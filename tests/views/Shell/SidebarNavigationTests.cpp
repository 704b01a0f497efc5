/*
 * Checks the sidebar's keyboard order, arrow-key moves, rows, badges and row colours through plain
 * function calls, without building a sidebar. The order with closed groups is written out once,
 * and the order with both groups open is derived from it, so a new section has to be added there
 * and in the expected counts. The arrow-key cases walk the lists that visibleSections() returns,
 * so they rest on the order the first test pins down. Sections are compared as text there, which
 * keeps a failing row readable.
 */
#include "views/Shell/SidebarNavRow.h"
#include "views/Shell/SidebarNavigation.h"

#include <gtest/gtest.h>

using namespace SidebarNavigation;
using Kind = AppSection::Kind;

namespace {

AppSection cat(CleaningCategory category)
{
    return AppSection::cleaning(category);
}

// The position of each entry matters: the first ten end with Similar Photos, and the rows of an
// open group are expected right after them, before Login Items at index 10.
const QList<AppSection> closedOrder{
    AppSection::overview(), Kind::protection,   Kind::performance,   Kind::appleFeatures, Kind::apps,
    Kind::appUpdates,       Kind::orphans,      Kind::spaceExplorer, Kind::duplicates,    Kind::similarPhotos,
    Kind::loginItems,       Kind::privacy,      Kind::systemPrivacy, Kind::malwareScan,   Kind::devCleanup,
    Kind::maintenance,      Kind::hardware,     Kind::leftoversWatcher, Kind::settings,
};

// The category is asked before the kind, so two cleaning sections differ by their category's raw
// value and not just by a kind number. An absent section becomes "none" and can be compared like
// the others.
QString name(const std::optional<AppSection>& section)
{
    if (!section)
        return QStringLiteral("none");
    if (section->category())
        return CleaningCategories::rawValue(*section->category());
    return QString::number(int(section->kind()));
}

}  // namespace

TEST(SidebarNavigation, KeyboardOrderWithBothGroupsClosedAndOpen)
{
    EXPECT_EQ(visibleSections(false, false), closedOrder);
    EXPECT_EQ(visibleSections(false, false).size(), 19);

    // Ten sections, then five Cleanup and five Developer Cleanup rows, then the remaining nine: 10
    // + 10 + 9 = 29. The rows are listed in the order the keys must visit them.
    QList<AppSection> open = closedOrder.mid(0, 10);
    for (CleaningCategory c : {CleaningCategory::systemJunk, CleaningCategory::userCache,
                               CleaningCategory::mailAttachments, CleaningCategory::trashBins,
                               CleaningCategory::largeFiles, CleaningCategory::aiApps, CleaningCategory::xcodeJunk,
                               CleaningCategory::brewCache, CleaningCategory::nodeCache, CleaningCategory::dockerCache})
        open << cat(c);
    open << closedOrder.mid(10);
    EXPECT_EQ(visibleSections(true, true), open);
    EXPECT_EQ(visibleSections(true, true).size(), 29);

    // One group open: only its rows join.
    const QList<AppSection> developerOnly = visibleSections(false, true);
    // 19 sections plus the five developer rows. With Cleanup closed, its rows leave no gap, so the
    // developer rows start at index 10.
    EXPECT_EQ(developerOnly.size(), 24);
    EXPECT_EQ(developerOnly.at(10), cat(CleaningCategory::aiApps));
    EXPECT_FALSE(developerOnly.contains(cat(CleaningCategory::systemJunk)));
}

TEST(SidebarNavigation, ArrowKeysStopAtBothEndsAndStartFromTheRightPlace)
{
    const QList<AppSection> closed = visibleSections(false, false);
    const QList<AppSection> cleanupOpen = visibleSections(true, false);
    // This category is not in the closed list, as when its group was closed while it had the
    // focus. Up then lands on the last section and Down on the first, just as with nothing focused
    // or selected.
    const AppSection closedCategory = cat(CleaningCategory::systemJunk);
    const struct {
        const char* what;
        Move move;
        // Points at one of the two lists above, which outlive the table, so a row can pick its
        // list without a copy.
        const QList<AppSection>* list;
        std::optional<AppSection> focused;
        std::optional<AppSection> selected;
        std::optional<AppSection> expected;
    } cases[] = {
        {"down from Leftovers Watcher", Move::down, &closed, Kind::leftoversWatcher, {}, Kind::settings},
        {"down on Settings stays", Move::down, &closed, Kind::settings, {}, Kind::settings},
        {"up on Overview stays", Move::up, &closed, AppSection::overview(), {}, AppSection::overview()},
        {"down from Similar Photos, groups closed", Move::down, &closed, Kind::similarPhotos, {}, Kind::loginItems},
        {"down from Similar Photos, Cleanup open", Move::down, &cleanupOpen, Kind::similarPhotos, {},
         cat(CleaningCategory::systemJunk)},
        {"up from a category of a closed group", Move::up, &closed, closedCategory, {}, Kind::settings},
        {"down from a category of a closed group", Move::down, &closed, closedCategory, {}, AppSection::overview()},
        {"nothing focused: from the selection", Move::down, &closed, {}, Kind::protection, Kind::performance},
        {"nothing at all: up to the last", Move::up, &closed, {}, {}, Kind::settings},
        {"nothing at all: down to the first", Move::down, &closed, {}, {}, AppSection::overview()},
        {"focus wins over selection", Move::up, &closed, Kind::apps, Kind::settings, Kind::appleFeatures},
        {"left moves nowhere", Move::left, &closed, Kind::apps, {}, std::nullopt},
        {"right moves nowhere", Move::right, &closed, Kind::apps, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name(moveSelection(c.move, *c.list, c.focused, c.selected)), name(c.expected)) << c.what;
    // An empty list has nowhere to go, so even a focused section gives no move.
    EXPECT_EQ(moveSelection(Move::down, {}, Kind::apps, {}), std::nullopt);
}

TEST(SidebarNavigation, CategoryRowsAndTheirGroups)
{
    const Row row = categoryRow(CleaningCategory::systemJunk);
    EXPECT_EQ(row.identifier, QStringLiteral("sidebar.cleaning.System Junk"));
    EXPECT_EQ(row.label, QStringLiteral("System Junk"));
    EXPECT_EQ(row.icon, QStringLiteral("gearshape.fill"));
    EXPECT_FALSE(row.emphasized);
    EXPECT_EQ(row.badge, BadgeSource::categorySize);

    EXPECT_EQ(groupHolding(cat(CleaningCategory::largeFiles)), Group::cleanup);
    EXPECT_EQ(groupHolding(cat(CleaningCategory::dockerCache)), Group::developerCleanup);
    EXPECT_EQ(groupHolding(AppSection::overview()), std::nullopt);
    // A category need not have a row in either group: purgeable space is a cleaning section, yet
    // no group holds it.
    EXPECT_EQ(groupHolding(cat(CleaningCategory::purgeableSpace)), std::nullopt);
    EXPECT_EQ(groupHolding(Kind::apps), std::nullopt);

    // The Overview is the only emphasized row, and its identifier names
    // Smart Scan.
    int emphasized = 0;
    for (const Section& section : sections())
        for (const Row& r : section.rows)
            emphasized += r.emphasized ? 1 : 0;
    EXPECT_EQ(emphasized, 1);
    EXPECT_EQ(sections().first().rows.first().identifier, QStringLiteral("sidebar.cleaning.Smart Scan"));
    EXPECT_EQ(sections().at(2).title, QStringLiteral("Tools"));
    EXPECT_EQ(settingsRow().identifier, QStringLiteral("sidebar.settings"));
}

TEST(SidebarNavigation, BadgesShowOnlyPositiveSizesAndCounts)
{
    QHash<CleaningCategory, CategoryResult> results;
    // A result without items sums to 0 bytes. It stands for a category that was scanned and found
    // empty, unlike trash bins below, which has no result at all; neither gets a badge.
    results.insert(CleaningCategory::systemJunk, CategoryResult::summing(CleaningCategory::systemJunk, {}));
    CategoryResult caches = CategoryResult::summing(CleaningCategory::userCache, {});
    // Set directly while the item list stays empty, so the badge can only come from the stored
    // total.
    caches.totalSize = 1'500'000;
    results.insert(CleaningCategory::userCache, caches);

    EXPECT_EQ(sizeBadge(0), std::nullopt);
    // Sizes use decimal units: 2,340,000,000 / 1,000,000,000 gives 2.34 GB.
    EXPECT_EQ(sizeBadge(2'340'000'000), QStringLiteral("2.34 GB"));
    EXPECT_EQ(categorySizeBadge(results, CleaningCategory::systemJunk), std::nullopt);  // 0 bytes
    EXPECT_EQ(categorySizeBadge(results, CleaningCategory::userCache), QStringLiteral("1.5 MB"));
    EXPECT_EQ(categorySizeBadge(results, CleaningCategory::trashBins), std::nullopt);  // no result
    EXPECT_EQ(countBadge(0), std::nullopt);  // empty list
    EXPECT_EQ(countBadge(42), QStringLiteral("42"));
}

TEST(SidebarNavRowFill, SelectionWinsOverHoverInBothAppearances)
{
    using Design::Appearance;
    const struct {
        bool selected;
        bool hovering;
        Appearance appearance;
        QColor expected;
    } cases[] = {
        {true, false, Appearance::light, Design::withAlpha(Design::Tint::accent.resolve(Appearance::light), 0.10)},
        {true, true, Appearance::light, Design::withAlpha(Design::Tint::accent.resolve(Appearance::light), 0.10)},
        {true, false, Appearance::dark, Design::withAlpha(Design::Tint::accent.resolve(Appearance::dark), 0.16)},
        {false, true, Appearance::light, Design::withAlpha(Design::primaryText(Appearance::light), 0.035)},
        {false, true, Appearance::dark, Design::withAlpha(Design::primaryText(Appearance::dark), 0.035)},
        {false, false, Appearance::light, QColor(Qt::transparent)},
        {false, false, Appearance::dark, QColor(Qt::transparent)},
    };
    for (const auto& c : cases) {
        const QColor fill = SidebarNavRow::rowFill(c.selected, c.hovering, c.appearance);
        // rgba() compares the 8-bit channels that reach the screen. Comparing the QColor objects
        // would also compare their colour model and finer channel values.
        EXPECT_EQ(fill.rgba(), c.expected.rgba()) << c.selected << c.hovering << int(c.appearance);
    }
}
