#pragma once

#include "models/AppleStorage.h"
#include "platform/CancelToken.h"

#include <QList>
#include <QString>

#include <optional>

// Measures, read-only, the allocation of Apple-managed folders: a namespace
// of operations without state. Each location is walked once with
// DirectoryWalker::visit (hidden entries included), every file and folder
// counted once by device and inode. Nothing but cancellation fails a
// measurement; every other problem is the item's status and counts.
namespace AppleStorageService {

inline constexpr int maximumEntries = 100000;

// The places of the five locations (four of the system, the backups folder
// of `homeDirectory`); those this system does not have are left out.
QList<AppleStorageLocation> standardLocations(const QString& homeDirectory);

// One item per location, in order, measured one after another with at most
// `maxEntriesPerLocation` entries each (clamped to 1…100000). None when
// `cancel` reported true before, during or after any location: a stopped
// scan returns no partial list.
std::optional<QList<AppleStorageItem>> scan(const QList<AppleStorageLocation>& locations, int maxEntriesPerLocation,
                                            const CancelToken& cancel = {});

// One location; none when cancelled.
std::optional<AppleStorageItem> measure(const AppleStorageLocation& location, int limit,
                                        const CancelToken& cancel = {});

}  // namespace AppleStorageService
