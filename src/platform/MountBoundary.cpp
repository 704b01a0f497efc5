/*
 * Compares mounts using what statx reports about an entry and about the folder that holds it. The
 * path form opens the parent folder and passes the last component to the descriptor form, which
 * examines both through mountAt. Failures come back as an absent value, not as false.
 */
#include "platform/MountBoundary.h"

#include "platform/Paths.h"
#include "platform/UniqueFd.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace MountBoundary {

bool Mount::sameAs(const Mount& other) const
{
    if (device != other.device)
        return false;
    // With either ID unknown, the equal devices decide alone.
    return !id || !other.id || *id == *other.id;
}

std::optional<Mount> mountAt(int folder, const char* name)
{
    const bool itself = name[0] == '\0';
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (itself ? AT_EMPTY_PATH : 0);
    struct statx st;
    if (::statx(folder, name, flags, STATX_TYPE | STATX_INO | STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    Mount mount;
    mount.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
    // The mask says whether the kernel filled in the ID; otherwise it stays absent rather than 0.
    if (st.stx_mask & STATX_MNT_ID)
        mount.id = quint64(st.stx_mnt_id);
    mount.isMountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    mount.isFolder = S_ISDIR(st.stx_mode);
    return mount;
}

std::optional<bool> isMountPointAt(int folder, const char* name)
{
    const std::optional<Mount> entry = mountAt(folder, name);
    if (!entry)
        return std::nullopt;
    const std::optional<Mount> holder = mountAt(folder);
    if (!holder)
        return std::nullopt;
    if (entry->isMountRoot)
        return true;
    // Differing IDs settle it. With equal IDs a file is no mount point, while a folder still has
    // its device compared, so a btrfs subvolume counts as one.
    if (entry->id && holder->id) {
        if (*entry->id != *holder->id)
            return true;
        if (!entry->isFolder)
            return false;
    }
    return entry->device != holder->device;
}

std::optional<bool> isMountPoint(const QString& path)
{
    const std::optional<QString> entry = Paths::entryPath(path);
    if (!entry) {
        errno = EINVAL;
        return std::nullopt;
    }
    // O_PATH needs no read permission on the folder itself.
    const UniqueFd folder(
        ::open(Paths::encode(Paths::deletingLastComponent(*entry)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return std::nullopt;
    return isMountPointAt(folder.get(), Paths::encode(Paths::lastComponent(*entry)).constData());
}

}  // namespace MountBoundary
