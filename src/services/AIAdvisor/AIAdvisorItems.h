#pragma once

#include "models/AIAdvice.h"
#include "models/CleanableItem.h"
#include "models/DevCleanupItem.h"
#include "models/MalwareFinding.h"
#include "models/PrivacyItem.h"
#include "models/SystemPrivacyItem.h"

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

// A developer-junk find: its detail as the note, its first path (none for a
// simulator without a folder) and its group's raw value; no date.
AIAdvisorItem fromDevCleanupItem(const DevCleanupItem& item);
// A malware finding: the explanation as the note, the first path (none
// without one), no date, and "<kind>, <severity>" by raw values as the
// group ("launchAgent, likelyMalicious").
AIAdvisorItem fromMalwareFinding(const MalwareFinding& finding);
// A browser privacy row: the kind's name, no note, no path, no date; the
// browser's display name as the group.
AIAdvisorItem fromPrivacyItem(const PrivacyItem& item);

// A system privacy row: the trace's name and explanation as the note, no
// path, no date; the kind's stored name as the group.
AIAdvisorItem fromSystemPrivacyItem(const SystemPrivacyItem& item);

}  // namespace AIAdvisorItems
