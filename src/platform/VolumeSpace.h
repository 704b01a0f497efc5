#pragma once

#include <QString>

#include <optional>

// Space figures of the volume that holds a path.
namespace VolumeSpace {

// The file-system size and free-size attributes, in bytes. Free space is what
// an ordinary user may still write.
struct FileSystemSize {
    std::optional<qint64> size;
    std::optional<qint64> freeSize;
    // What the file system has handed out, as `df` counts it used: the size
    // less every free block, the blocks kept for the administrator
    // included among the free ones (so used and free need not add up to the
    // size).
    std::optional<qint64> usedSize{};
};

// The volume's available capacity, and the capacity available for important
// use (which adds space the system would free on demand: purgeable data).
struct Capacities {
    std::optional<qint64> importantUsage;
    std::optional<qint64> available;
};

// A reading, or the description of why it failed.
template <typename T>
struct Reading {
    std::optional<T> value;
    QString error;
};

Reading<FileSystemSize> fileSystemSize(const QString& path);
// Both, from one look at the volume.
struct Space {
    FileSystemSize fileSystem;
    Capacities capacities;
};
Reading<Space> space(const QString& path);
// The same for a folder already open (an O_PATH descriptor will do); `path`
// names it in an error.
Reading<Space> space(int folder, const QString& path);
Reading<Capacities> capacities(const QString& path);

// Space the system keeps that it would free on demand. This system keeps no
// such space, so the answer is 0.
qint64 purgeableBytes(const QString& path);

}  // namespace VolumeSpace
