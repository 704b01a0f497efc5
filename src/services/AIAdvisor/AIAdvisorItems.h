#pragma once

#include "models/AIAdvice.h"
#include "models/CleanableItem.h"
#include "models/MalwareFinding.h"

// How the rows of each review page become the items sent to the AI tool.
// One adapter per kind of row: a page that shows another kind (developer
// data, browser data, malware findings, …) adds its adapter here, beside
// this one, and keeps the row's id as the item's id so that the advice comes
// back under it.
namespace AIAdvisorItems {

// A scanned item of the category review page: no note; no path for a
// cleanup action (an empty path or a simulator runtime); the category's
// stored name as the group.
AIAdvisorItem fromCleanableItem(const CleanableItem& item);

// A malware finding: the explanation as the note, the first path (none
// without one), no date, and "<kind>, <severity>" by raw values as the
// group ("launchAgent, likelyMalicious").
AIAdvisorItem fromMalwareFinding(const MalwareFinding& finding);

}  // namespace AIAdvisorItems
