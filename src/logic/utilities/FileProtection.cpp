/*
 * Looks for two marks in turn on the item itself, links not followed: first the immutable
 * attribute, then a protection name among the extended attributes. The path is encoded once and
 * shared by both lookups. A failed read at either step counts as no mark found.
 */
#include "logic/utilities/FileProtection.h"

#include "platform/Paths.h"

#include <QList>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace FileProtection {

namespace {

constexpr const char* kProtectionName = "com.apple.rootless";
constexpr const char* kNamespacedProtectionName = "user.com.apple.rootless";

bool hasImmutableAttribute(const QByteArray& path)
{
    struct statx info;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS,
                &info) != 0)
        return false;
    // The mask tells whether the file system reports this attribute at all; the value bit means
    // something only when the mask bit is set.
    return (info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (info.stx_attributes & STATX_ATTR_IMMUTABLE);
}

}  // namespace

bool namesIncludeProtection(const QByteArray& nameList)
{
    // Each name ends with a NUL, so "a\0b\0" splits into "a", "b" and an empty last piece, skipped
    // below.
    for (const QByteArray& piece : nameList.split('\0')) {
        if (piece.isEmpty())
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = decoder.decode(piece);
        if (decoder.hasError())
            continue;
        if (name == QLatin1String(kProtectionName) || name == QLatin1String(kNamespacedProtectionName))
            return true;
    }
    return false;
}

bool isProtectedFromDeletion(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray encoded = Paths::encode(path);
    if (hasImmutableAttribute(encoded))
        return true;

    // A null buffer of size 0 asks only for the length needed.
    const ssize_t size = ::llistxattr(encoded.constData(), nullptr, 0);
    if (size <= 0)
        return false;
    QByteArray names(size, '\0');
    const ssize_t read = ::llistxattr(encoded.constData(), names.data(), size_t(names.size()));
    if (read <= 0)
        return false;
    names.truncate(read);
    return namesIncludeProtection(names);
}

}  // namespace FileProtection
