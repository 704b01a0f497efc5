#include "services/AIAdvisor/AIAdvisorItems.h"

namespace AIAdvisorItems {

AIAdvisorItem fromCleanableItem(const CleanableItem& item)
{
    AIAdvisorItem advisorItem;
    advisorItem.id = item.id;
    advisorItem.name = item.name;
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
    if (!finding.paths.isEmpty())
        advisorItem.path = finding.paths.first();
    advisorItem.size = finding.size;
    advisorItem.group = MalwareKinds::rawValue(finding.kind) + QStringLiteral(", ") +
                        MalwareSeverities::rawValue(finding.severity);
    return advisorItem;
}

}  // namespace AIAdvisorItems
