/*
 * Recognises items whose path field holds a simulator runtime identifier or a snapshot name
 * instead of a file path, and extracts that text.
 */
#include "models/CleanableItem.h"

std::optional<QString> CleanableItem::simctlRuntimeIdentifier() const
{
    const QLatin1String prefix(simctlRuntimePrefix);
    if (!path.startsWith(prefix))
        return std::nullopt;
    // "simctl-runtime:ABC" gives "ABC"; the bare prefix leaves nothing and counts as no
    // identifier.
    QString rest = path.mid(prefix.size());
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

std::optional<QString> CleanableItem::localSnapshotName() const
{
    if (category != CleaningCategory::purgeableSpace || path.isEmpty())
        return std::nullopt;
    return path;
}
