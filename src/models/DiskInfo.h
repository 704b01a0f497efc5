#pragma once

#include <QtGlobal>

// Usage of the start-up volume in bytes.
struct DiskInfo {
    qint64 totalSpace = 0;
    qint64 freeSpace = 0;
    qint64 usedSpace = 0;
    // 0 unless the purgeable amount exceeds 10 MiB.
    qint64 purgeableSpace = 0;
};
