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
    return !id || !other.id || *id == *other.id;
}

std::optional<Mount> mountAt(int folder, const char* name)
{
    const bool itself = name[0] == '\0';
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (itself ? AT_EMPTY_PATH : 0);
    struct statx st;
    if (::statx(folder, name, flags, STATX_INO | STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    Mount mount;
    mount.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
    if (st.stx_mask & STATX_MNT_ID)
        mount.id = quint64(st.stx_mnt_id);
    mount.isMountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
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
    return entry->isMountRoot || !entry->sameAs(*holder);
}

std::optional<bool> isMountPoint(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QString name = Paths::lastComponent(trimmed);
    if (!trimmed.startsWith(QLatin1Char('/')) || trimmed == QLatin1String("/") || name == QLatin1String(".") ||
        name == QLatin1String("..") || trimmed.contains(QChar(u'\0'))) {
        errno = EINVAL;
        return std::nullopt;
    }
    const UniqueFd folder(
        ::open(Paths::encode(Paths::deletingLastComponent(trimmed)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return std::nullopt;
    return isMountPointAt(folder.get(), Paths::encode(name).constData());
}

}  // namespace MountBoundary
