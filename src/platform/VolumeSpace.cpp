#include "platform/VolumeSpace.h"

#include "platform/FileError.h"
#include "platform/Paths.h"

#include <cerrno>
#include <limits>

#include <sys/statvfs.h>

namespace VolumeSpace {

namespace {

std::optional<qint64> bytes(unsigned long long blocks, unsigned long blockSize)
{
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
    const unsigned long long used = info.f_blocks >= info.f_bfree ? info.f_blocks - info.f_bfree : 0;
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

qint64 purgeableBytes(const QString&)
{
    return 0;
}

}  // namespace VolumeSpace
