/*
 * Turns the block counts of a statvfs or fstatvfs call into byte figures, and works out used bytes
 * and percentages from such figures. Each public reading fills a local statvfs through one of the
 * `read` overloads, which sets the error text on failure; on success the converters build the
 * value, so both halves of a Space come from the same call. A count too large for qint64 becomes
 * an absent figure, not a failed reading.
 */
#include "platform/VolumeSpace.h"

#include "platform/FileError.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include <sys/statvfs.h>

namespace VolumeSpace {

namespace {

std::optional<qint64> bytes(unsigned long long blocks, unsigned long blockSize)
{
    // Divides the limit because the product could wrap before it was compared: with 4096-byte
    // blocks, 2^51 - 1 is the largest count that passes. A block size of 0 skips the division and
    // yields 0 bytes.
    if (blockSize != 0 && blocks > (unsigned long long)(std::numeric_limits<qint64>::max()) / blockSize)
        return std::nullopt;
    return qint64(blocks * blockSize);
}

bool read(const QString& path, struct statvfs& info, QString& error)
{
    if (::statvfs(Paths::encode(path).constData(), &info) == 0)
        return true;
    error = FileError::fromErrno(errno, FileError::Operation::read, path).description;
    return false;
}

bool read(int folder, const QString& path, struct statvfs& info, QString& error)
{
    if (::fstatvfs(folder, &info) == 0)
        return true;
    error = FileError::fromErrno(errno, FileError::Operation::read, path).description;
    return false;
}

FileSystemSize fileSystemSizeOf(const struct statvfs& info)
{
    // The counts are unsigned, so more free blocks than total would wrap to a huge number; that
    // case gives 0.
    const unsigned long long used = info.f_blocks >= info.f_bfree ? info.f_blocks - info.f_bfree : 0;
    // With 100 blocks, 20 free and 15 of them available to ordinary users, used is 80 and free 15;
    // the other 5 appear in neither.
    return FileSystemSize{bytes(info.f_blocks, info.f_frsize), bytes(info.f_bavail, info.f_frsize),
                          bytes(used, info.f_frsize)};
}

}  // namespace

Reading<FileSystemSize> fileSystemSize(const QString& path)
{
    Reading<FileSystemSize> reading;
    struct statvfs info;
    if (!read(path, info, reading.error))
        return reading;
    reading.value = fileSystemSizeOf(info);
    return reading;
}

namespace {

Capacities capacitiesOf(const QString& path, const struct statvfs& info)
{
    const std::optional<qint64> available = bytes(info.f_bavail, info.f_frsize);
    std::optional<qint64> important;
    // When the available figure is absent, both capacities stay absent.
    if (available)
        important = *available + purgeableBytes(path);
    return Capacities{important, available};
}

}  // namespace

Reading<Capacities> capacities(const QString& path)
{
    Reading<Capacities> reading;
    struct statvfs info;
    if (!read(path, info, reading.error))
        return reading;
    reading.value = capacitiesOf(path, info);
    return reading;
}

namespace {

Space spaceOf(const QString& path, const struct statvfs& info)
{
    return Space{fileSystemSizeOf(info), capacitiesOf(path, info)};
}

}  // namespace

Reading<Space> space(const QString& path)
{
    Reading<Space> reading;
    struct statvfs info;
    if (read(path, info, reading.error))
        reading.value = spaceOf(path, info);
    return reading;
}

Reading<Space> space(int folder, const QString& path)
{
    Reading<Space> reading;
    struct statvfs info;
    if (read(folder, path, info, reading.error))
        reading.value = spaceOf(path, info);
    return reading;
}

std::optional<qint64> usedBytes(const FileSystemSize& size)
{
    if (PlatformLayout::isDesktop())
        return size.usedSize;
    if (!size.size || !size.freeSize)
        return std::nullopt;
    return std::max<qint64>(*size.size - *size.freeSize, 0);
}

int usedPercent(qint64 used, qint64 available, qint64 total)
{
    used = std::max<qint64>(used, 0);
    if (PlatformLayout::isDesktop()) {
        // Whole kibibytes, so that the hundredfold fits.
        const qint64 usedKiB = used / 1024;
        // `total` plays no part in this branch. Adding `whole - 1` rounds up: 1 KiB used and 2 KiB
        // available give (100 + 2) / 3 = 34.
        const qint64 whole = usedKiB + std::max<qint64>(available, 0) / 1024;
        return whole == 0 ? 0 : int((usedKiB * 100 + whole - 1) / whole);
    }
    // Keeps the division below from a zero total; `available` is not used from here on.
    if (total <= 0)
        return 0;
    // Multiplied first, so that an exact half (85 of 200) stays exact.
    return int(std::round(double(used) * 100 / double(total)));
}

qint64 purgeableBytes(const QString&)
{
    return 0;
}

}  // namespace VolumeSpace
