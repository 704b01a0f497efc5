#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Where one mount ends and the next begins. An item to clean never is the
// top of another mount, nor lies on one other than the folder that holds it:
// what a mount point shows belongs to another file system (a network or
// user-space mount, a disk) or, for a bind mount, to another place of the
// same one, and removing or measuring it would reach far beyond the item.
// The scanners, the cleaning engine and the removal helper ask here.
namespace MountBoundary {

// The mount an entry lies on: its device and, where the kernel reports it,
// its mount ID. Two mounts of one file system (a bind mount, also of a single
// folder or file) share the device; only the mount ID tells them apart.
struct Mount {
    quint64 device = 0;
    std::optional<quint64> id;
    // The entry is the top of a mount, where the kernel says so.
    bool isMountRoot = false;
    bool isFolder = false;

    // Both on one mount: the same device and, where both IDs are known, the
    // same mount ID. (A file system that gives parts of itself devices of
    // their own, such as btrfs subvolumes, counts as several here.)
    bool sameAs(const Mount& other) const;
};

// The mount of the entry `name` in the folder open at `folder` (any
// descriptor, O_PATH included); with an empty name, of the folder itself. A
// final link is not followed and an automount point is not triggered.
// Absent when it cannot be examined, with errno telling why.
std::optional<Mount> mountAt(int folder, const char* name = "");

// True when the entry `name` of the folder open at `folder` lies on another
// mount than the folder (it is a mount point: the top of another file
// system, or a bind mount): the kernel marks it as a mount's top, or its
// mount ID differs, or, for a folder, its device. (A file's device alone says
// nothing where the mount IDs are known: a layered file system such as
// overlayfs gives a file the device of the layer it comes from.) Absent when
// either cannot be examined, with errno telling why.
std::optional<bool> isMountPointAt(int folder, const char* name);

// The same for the entry that the absolute `path` names, judged against the
// folder that holds it (the folders on the way followed as the system follows
// them). Absent for "/" and for what cannot be examined.
std::optional<bool> isMountPoint(const QString& path);

}  // namespace MountBoundary
