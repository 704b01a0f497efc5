/*
 * Checks how purgeable space and local snapshots become one category result. make() puts an item
 * for the purgeable space first, if there is any, then one item per snapshot of non-zero size.
 * Just the purgeable amount enters the total, and snapshots start unselected.
 */
#include "logic/scanning/PurgeableSpaceResult.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 GiB = 1024LL * 1024 * 1024;

const QString kFirst = QStringLiteral("com.apple.TimeMachine.2024-01-15-123456.local");
const QString kSecond = QStringLiteral("com.apple.TimeMachine.2024-02-01-000000.local");

}  // namespace

TEST(PurgeableSpaceResult, SnapshotsAreListedButNeverCounted)
{
    const QDateTime date(QDate(2024, 1, 15), QTime(12, 34, 56));
    const QList<LocalSnapshot> snapshots{{kFirst, GiB, date}, {kSecond, 0, std::nullopt}};

    const CategoryResult withPurgeable = PurgeableSpaceResult::make(2 * GiB, snapshots);
    EXPECT_EQ(withPurgeable.category, CleaningCategory::purgeableSpace);
    EXPECT_EQ(withPurgeable.totalSize, 2 * GiB);
    ASSERT_EQ(withPurgeable.items.size(), 2);  // the snapshot of size 0 is left out

    const CleanableItem& purgeable = withPurgeable.items[0];
    EXPECT_EQ(purgeable.name, QStringLiteral("APFS Purgeable Space"));
    // Purgeable space has no file behind it, so its path is empty and it yields no snapshot name.
    EXPECT_EQ(purgeable.path, QString());
    EXPECT_EQ(purgeable.size, 2 * GiB);
    EXPECT_TRUE(purgeable.isSelected);
    EXPECT_FALSE(purgeable.lastModified.has_value());
    EXPECT_FALSE(purgeable.localSnapshotName().has_value());

    const CleanableItem& item = withPurgeable.items[1];
    EXPECT_EQ(item.name, QStringLiteral("TM Snapshot: ") + kFirst);
    // For a snapshot the path field carries the snapshot's name, not a location on disk.
    EXPECT_EQ(item.path, kFirst);
    EXPECT_EQ(item.localSnapshotName(), kFirst);
    EXPECT_EQ(item.category, CleaningCategory::purgeableSpace);
    EXPECT_EQ(item.size, GiB);
    EXPECT_FALSE(item.isSelected);
    EXPECT_EQ(item.lastModified, date);

    const CategoryResult withoutPurgeable =
        PurgeableSpaceResult::make(0, {{kFirst, GiB, date}, {kSecond, 3 * GiB, std::nullopt}});
    // With 0 purgeable bytes that item is left out, and the total stays 0 although the two
    // snapshots add up to 4 GiB.
    EXPECT_EQ(withoutPurgeable.totalSize, 0);
    ASSERT_EQ(withoutPurgeable.items.size(), 2);
    for (const CleanableItem& snapshotItem : withoutPurgeable.items) {
        EXPECT_FALSE(snapshotItem.isSelected);
        EXPECT_TRUE(snapshotItem.localSnapshotName().has_value());
    }
}
