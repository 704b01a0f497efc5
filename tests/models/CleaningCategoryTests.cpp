/*
 * Fixes the texts and rules that cleaning categories, cleanable items and category results share.
 * Category raw values double as identifiers, so they must be unique and convert back exactly. An
 * item's path carries extra meaning for some categories: a runtime identifier behind a prefix, or
 * a snapshot name. Items are compared by id, which sets and searches over them depend on.
 */
#include "models/CategoryResult.h"
#include "models/CleanableItem.h"
#include "models/CleaningCategory.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(CleaningCategory, RawValuesMatchExactlyAndRoundTrip)
{
    EXPECT_EQ(CleaningCategories::fromRawValue(QStringLiteral("System Junk")), CleaningCategory::systemJunk);
    EXPECT_EQ(CleaningCategories::fromRawValue(QStringLiteral("system junk")), std::nullopt);
    EXPECT_EQ(CleaningCategories::fromRawValue(QStringLiteral("System Junk ")), std::nullopt);
    EXPECT_EQ(CleaningCategories::fromRawValue(QStringLiteral("Large & Old Files")), CleaningCategory::largeFiles);
    EXPECT_EQ(CleaningCategories::fromRawValue(QStringLiteral("Mail Files")), CleaningCategory::mailAttachments);

    // ASSERT stops here on a wrong count, so adding a category means updating this number and the
    // one after the loop.
    ASSERT_EQ(CleaningCategories::allCases().size(), 14);
    QSet<QString> seen;
    for (CleaningCategory category : CleaningCategories::allCases()) {
        const QString raw = CleaningCategories::rawValue(category);
        EXPECT_EQ(CleaningCategories::fromRawValue(raw), category) << raw.toStdString();
        EXPECT_EQ(CleaningCategories::id(category), raw);
        EXPECT_FALSE(CleaningCategories::icon(category).isEmpty());
        EXPECT_FALSE(CleaningCategories::description(category).isEmpty());
        seen.insert(raw);
    }
    // The set drops repeats, so 14 entries for 14 categories means no two share a raw value.
    EXPECT_EQ(seen.size(), 14);
}

TEST(CleaningCategory, ScannableIsTheTenCategoriesInOrder)
{
    const QList<CleaningCategory> expected{
        CleaningCategory::systemJunk,  CleaningCategory::userCache, CleaningCategory::aiApps,
        CleaningCategory::mailAttachments, CleaningCategory::trashBins, CleaningCategory::largeFiles,
        CleaningCategory::xcodeJunk,   CleaningCategory::brewCache, CleaningCategory::nodeCache,
        CleaningCategory::dockerCache,
    };
    // QList equality is sensitive to order, so moving a category fails here just as removing one
    // does.
    EXPECT_EQ(CleaningCategories::scannable(), expected);
    EXPECT_EQ(CleaningCategories::scannable(), CleaningCategories::scannable());
}

TEST(CleanableItem, SimulatorRuntimeIdentifier)
{
    // The prefix must stand at the very start, in this exact case, with something after it.
    // "simctl-runtime:X" gives "X", the bare prefix gives nullopt rather than an empty string, and
    // "/tmp/simctl-runtime:X" is an ordinary path.
    const struct {
        const char* path;
        std::optional<QString> expected;
    } cases[] = {
        {"simctl-runtime:X", QStringLiteral("X")},
        {"simctl-runtime:com.apple.CoreSimulator.SimRuntime.iOS-17-2",
         QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-2")},
        {"simctl-runtime:", std::nullopt},
        {"/tmp/simctl-runtime:X", std::nullopt},
        {"Simctl-runtime:X", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        CleanableItem item = CleanableItem::make(QStringLiteral("n"), QString::fromUtf8(c.path), 0,
                                                 CleaningCategory::xcodeJunk, false);
        EXPECT_EQ(item.simctlRuntimeIdentifier(), c.expected) << c.path;
    }
}

TEST(CleanableItem, LocalSnapshotNameOnlyForPurgeableItemsWithAPath)
{
    // Both conditions are needed: the same snapshot name under userCache gives nothing, and so
    // does a purgeable item whose path is empty.
    const struct {
        CleaningCategory category;
        const char* path;
        std::optional<QString> expected;
    } cases[] = {
        {CleaningCategory::purgeableSpace, "com.apple.TimeMachine.2024-01-15-123456.local",
         QStringLiteral("com.apple.TimeMachine.2024-01-15-123456.local")},
        {CleaningCategory::purgeableSpace, "", std::nullopt},  // the purge itself
        {CleaningCategory::userCache, "com.apple.TimeMachine.2024-01-15-123456.local", std::nullopt},
        {CleaningCategory::xcodeJunk, "simctl-runtime:X", std::nullopt},
    };
    for (const auto& c : cases) {
        CleanableItem item = CleanableItem::make(QStringLiteral("n"), QString::fromUtf8(c.path), 1, c.category, false);
        EXPECT_EQ(item.localSnapshotName(), c.expected) << c.path;
    }
}

TEST(CleanableItem, EqualityAndHashUseTheIdAlone)
{
    const QUuid id = QUuid::createUuid();
    // Everything but the id differs between a and b, so a comparison that looked at any other
    // field would fail below.
    CleanableItem a(id, QStringLiteral("a"), QStringLiteral("/a"), 1, CleaningCategory::userCache, true,
                    std::nullopt);
    CleanableItem b(id, QStringLiteral("b"), QStringLiteral("/b"), 2, CleaningCategory::trashBins, false,
                    QDateTime::currentDateTimeUtc());
    EXPECT_EQ(a, b);
    // Equal items must hash equally, or QSet could hold both a and b.
    EXPECT_EQ(qHash(a), qHash(b));

    CleanableItem c = a;
    c.id = QUuid::createUuid();
    EXPECT_NE(a, c);
    // a and b collapse into one entry and c, with its new id, adds the second.
    QSet<CleanableItem> set{a, b, c};
    EXPECT_EQ(set.size(), 2);
}

TEST(CategoryResult, SummingTotalsTheItems)
{
    const auto result = CategoryResult::summing(
        CleaningCategory::trashBins,
        {CleanableItem::make(QStringLiteral("a"), QStringLiteral("/a"), 5, CleaningCategory::trashBins, true),
         CleanableItem::make(QStringLiteral("b"), QStringLiteral("/b"), 7, CleaningCategory::trashBins, true)});
    // 5 + 7 = 12: the total is derived from the items, not passed in by the caller.
    EXPECT_EQ(result.totalSize, 12);
    EXPECT_FALSE(result.id.isNull());
}
