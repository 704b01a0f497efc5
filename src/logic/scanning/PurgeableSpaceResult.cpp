/*
 * Builds the result in one pass: the purgeable item first, then the snapshots in the order given.
 * The total is handed over separately because it can differ from the sum of the item sizes.
 */
#include "logic/scanning/PurgeableSpaceResult.h"

namespace PurgeableSpaceResult {

CategoryResult make(qint64 purgeableBytes, const QList<LocalSnapshot>& snapshots)
{
    QList<CleanableItem> items;
    qint64 total = 0;
    if (purgeableBytes >= 1) {
        items.append(CleanableItem::make(QStringLiteral("APFS Purgeable Space"), QString(), purgeableBytes,
                                         CleaningCategory::purgeableSpace, true));
        total = purgeableBytes;
    }
    for (const LocalSnapshot& snapshot : snapshots) {
        if (snapshot.size <= 0)
            continue;
        items.append(CleanableItem::make(QStringLiteral("TM Snapshot: ") + snapshot.name, snapshot.name, snapshot.size,
                                         CleaningCategory::purgeableSpace, false, snapshot.date));
    }
    // With 500 purgeable bytes and snapshots of 200 and 0 bytes, the result gets two items and a
    // total of 500.
    return CategoryResult::make(CleaningCategory::purgeableSpace, std::move(items), total);
}

}  // namespace PurgeableSpaceResult
