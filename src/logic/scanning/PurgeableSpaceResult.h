#pragma once

#include "logic/scanning/LocalSnapshot.h"
#include "models/CategoryResult.h"

#include <QList>

// What the Purgeable Space scan answers.
namespace PurgeableSpaceResult {

// The purgeable item (preselected, empty path) when `purgeableBytes` is at
// least 1, then one unselected item per snapshot of a size above 0, its path
// the snapshot's name. The total is the purgeable amount alone: snapshots are
// listed, never counted.
CategoryResult make(qint64 purgeableBytes, const QList<LocalSnapshot>& snapshots);

}  // namespace PurgeableSpaceResult
