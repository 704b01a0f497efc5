#pragma once

#include "models/CleanableItem.h"

#include <QDateTime>
#include <QString>

// Keeps a clean that nobody confirmed (the scheduled clean) away from build
// data that the outside XcodeBuildMCP build tool may still be using. A clean
// the user confirmed does not ask.
namespace ScheduledCleanGuard {

// Managed build data must be older than this before a scheduled clean takes it.
inline constexpr qint64 minimumAgeSeconds = 7 * 24 * 3600;
// A lock folder without a usable owner record counts as held for this long
// after its last change.
inline constexpr qint64 ownerlessLockSeconds = 600;

// Whether the scheduled clean may take `item`. Anything that is not managed
// build data below `homeDirectory` may go. Managed build data may go when it
// was modified at least a week before `now` and its workspace's lifecycle
// lock is free: no lock folder; an owner record whose lock has expired and
// whose process no longer exists (or is process 1); or, without a usable
// owner record, a lock folder unchanged for more than ten minutes. Anything
// that cannot be read counts as in use.
bool admits(const CleanableItem& item, const QString& homeDirectory, const QDateTime& now);

}  // namespace ScheduledCleanGuard
