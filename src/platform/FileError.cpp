/*
 * Turns an errno into an error value with a domain, a code and a readable text, and sorts such
 * values by cause. One builder maps the errno to a Cocoa code and composes a sentence; the other
 * keeps the errno as the code. The predicates read only domain and code, so they answer for either
 * form.
 */
#include "platform/FileError.h"

#include "models/Localizable.h"
#include "platform/Paths.h"


#include <cerrno>
#include <cstring>

namespace {

QString verb(FileError::Operation operation)
{
    switch (operation) {
    case FileError::Operation::read:
        return Localizable::tr("opened");
    case FileError::Operation::remove:
        return Localizable::tr("removed");
    case FileError::Operation::move:
        return Localizable::tr("moved");
    case FileError::Operation::create:
        return Localizable::tr("created");
    }
    return {};
}

// Begins with its own space or colon and ends with the full stop, since the caller joins it
// straight to the verb.
QString reason(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return Localizable::tr(" because you don’t have permission to access it.");
    case ENOENT:
        return Localizable::tr(" because it doesn’t exist.");
    default:
        return QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)) + QLatin1Char('.');
    }
}

}  // namespace

FileError FileError::fromErrno(int err, Operation operation, const QString& path)
{
    FileError error;
    error.domain = QLatin1String(cocoaDomain);
    error.posixErrno = err;
    error.path = path;
    const bool reading = operation == Operation::read;
    switch (err) {
    case EACCES:
    case EPERM:
        error.code = reading ? readNoPermission : writeNoPermission;
        break;
    case ENOENT:
        error.code = reading ? readNoSuchFile : noSuchFile;
        break;
    case EEXIST:
        // Reading has no code of its own for this errno, so it falls to 256, while the other
        // operations give 516.
        error.code = reading ? readUnknown : writeFileExists;
        break;
    case ENOSPC:
        error.code = reading ? readUnknown : writeOutOfSpace;
        break;
    case EROFS:
        error.code = reading ? readUnknown : writeVolumeReadOnly;
        break;
    default:
        error.code = reading ? readUnknown : writeUnknown;
    }
    // The three texts go in at once, so a file name holding "%2" is not itself filled in.
    error.description = QStringLiteral("“%1” couldn’t be %2%3")
                            .arg(Paths::lastComponent(path), verb(operation), reason(err));
    return error;
}

FileError FileError::posix(int err, const QString& path)
{
    FileError error;
    error.domain = QLatin1String(posixDomain);
    error.code = err;
    error.posixErrno = err;
    error.path = path;
    error.description = QString::fromLocal8Bit(std::strerror(err));
    return error;
}

bool FileError::isPermissionFailure() const
{
    if (domain == QLatin1String(cocoaDomain))
        return code == readNoPermission || code == writeNoPermission;
    if (domain == QLatin1String(posixDomain))
        return code == EPERM || code == EACCES;
    return false;
}

bool FileError::isNoSuchFile() const
{
    // The domain decides first, because the numbers overlap: 4 is a missing file in Cocoa but
    // EINTR in POSIX.
    if (domain == QLatin1String(cocoaDomain))
        return code == noSuchFile || code == readNoSuchFile;
    return domain == QLatin1String(posixDomain) && code == ENOENT;
}
