/*
 * Turns five kinds of review row into the one item shape that the advisor sends. Each adapter
 * copies the row's id, name and size and picks a text for the group. Path, detail and date stay
 * unset where an adapter has none to give, and AIAdvisorService::itemList then leaves those keys
 * out of the JSON.
 */
#include "services/AIAdvisor/AIAdvisorItems.h"

namespace AIAdvisorItems {

AIAdvisorItem fromCleanableItem(const CleanableItem& item)
{
    AIAdvisorItem advisorItem;
    advisorItem.id = item.id;
    advisorItem.name = item.name;
    // A path with this prefix marks a simulator runtime and is no place on disk, so it is not
    // passed on as one.
    if (!item.path.isEmpty() && !item.path.startsWith(QLatin1String(CleanableItem::simctlRuntimePrefix)))
        advisorItem.path = item.path;
    advisorItem.size = item.size;
    advisorItem.group = CleaningCategories::rawValue(item.category);
    advisorItem.modified = item.lastModified;
    return advisorItem;
}

AIAdvisorItem fromMalwareFinding(const MalwareFinding& finding)
{
    AIAdvisorItem advisorItem;
    advisorItem.id = finding.id;
    advisorItem.name = finding.name;
    advisorItem.detail = finding.explanation;
    // first() needs a non-empty list, hence the check.
    if (!finding.paths.isEmpty())
        advisorItem.path = finding.paths.first();
    advisorItem.size = finding.size;
    advisorItem.group = MalwareKinds::rawValue(finding.kind) + QStringLiteral(", ") +
                        MalwareSeverities::rawValue(finding.severity);
    return advisorItem;
}

AIAdvisorItem fromPrivacyItem(const PrivacyItem& item)
{
    AIAdvisorItem advisorItem;
    advisorItem.id = item.id;
    advisorItem.name = item.displayName;
    advisorItem.size = item.size;
    // The browser goes in the group because the name holds only the kind of data, and two browsers
    // can have rows of the same kind.
    advisorItem.group = PrivacyBrowsers::displayName(item.browser);
    return advisorItem;
}

AIAdvisorItem fromSystemPrivacyItem(const SystemPrivacyItem& item)
{
    AIAdvisorItem advisorItem;
    advisorItem.id = item.id;
    advisorItem.name = item.displayName;
    advisorItem.detail = item.detail;
    advisorItem.size = item.size;
    advisorItem.group = SystemPrivacyKinds::rawValue(item.kind);
    return advisorItem;
}

}  // namespace AIAdvisorItems

AIAdvisorItem AIAdvisorItems::fromDevCleanupItem(const DevCleanupItem& item)
{
    AIAdvisorItem result;
    result.id = item.id;
    result.name = item.name;
    result.detail = item.detail;
    if (!item.paths.isEmpty())
        result.path = item.paths.first();
    result.size = item.size;
    result.group = DevCleanupGroups::rawValue(item.group);
    return result;
}
