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

// The bytes in use that a reading of the volume stands for, as this
// system's own tools count them: on the desktop what `df` says (the blocks
// handed out; the administrator's reserve is neither used nor available),
// in the macOS layout the size less the available space. Absent when the
// reading lacks a figure it needs.
std::optional<qint64> usedBytes(const FileSystemSize& size);
// The share of the volume in use in whole percents: on the desktop as `df`
// has it, `used` of what the user can have (`used` + `available`) rounded
// up; in the macOS layout `used` of `total`, halves away from zero.
int usedPercent(qint64 used, qint64 available, qint64 total);

// Space the system keeps that it would free on demand. This system keeps no
// such space, so the answer is 0.
qint64 purgeableBytes(const QString& path);

}  // namespace VolumeSpace
