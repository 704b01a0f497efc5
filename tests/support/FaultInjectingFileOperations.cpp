/*
 * Puts chosen errno failures and test hooks in front of the real file operations. A test registers
 * a fault for an operation and a path with failOn; an override looks its path up in the shared
 * table and either returns a FileError built from that errno, without reaching the real operation,
 * or passes the call on to FileOperations unchanged. Faults stay until cleared, so a repeated call
 * fails again. openParentFolder is the exception: it has a hook but no faults.
 */
#include "support/FaultInjectingFileOperations.h"

std::optional<int> FaultInjectingFileOperations::fault(Op op, const QString& path) const
{
    // The key joins the operation's number and the path, so failOn(Op::read, "/a", EACCES) is
    // stored under "4:/a" and leaves listing or removing "/a" alone. Paths are compared as text:
    // another spelling of the same file does not match.
    const auto it = faults_.constFind(key(op, path));
    if (it == faults_.cend())
        return std::nullopt;
    return *it;
}

std::optional<FileError> FaultInjectingFileOperations::removeItem(const QString& path)
{
    // Recorded before the fault is looked up, so a removal made to fail is listed as well.
    removed_.append(path);
    if (auto err = fault(Op::remove, path))
        return FileError::fromErrno(*err, FileError::Operation::remove, path);
    return FileOperations::removeItem(path);
}

std::optional<FileError> FaultInjectingFileOperations::removeItemWithoutFollowingLinks(
    const QString& path, const QStringList& permittedLinks, RemovalTally* tally)
{
    removed_.append(path);
    if (auto err = fault(Op::remove, path))
        return FileError::fromErrno(*err, FileError::Operation::remove, path);
    return FileOperations::removeItemWithoutFollowingLinks(path, permittedLinks, tally);
}

std::optional<FileError> FaultInjectingFileOperations::removeFileWithoutFollowingLinks(
    const QString& path, const QStringList& permittedLinks, RemovalTally* tally)
{
    removed_.append(path);
    // Shares Op::remove with the other two removals: one fault on a path stops all three.
    if (auto err = fault(Op::remove, path))
        return FileError::fromErrno(*err, FileError::Operation::remove, path);
    return FileOperations::removeFileWithoutFollowingLinks(path, permittedLinks, tally);
}

std::optional<FileError> FaultInjectingFileOperations::openParentFolder(const QString& path,
                                                                        const QStringList& permittedLinks,
                                                                        FileError::Operation operation,
                                                                        UniqueFd& folder)
{
    if (beforeOpeningParent)
        beforeOpeningParent(path);
    return FileOperations::openParentFolder(path, permittedLinks, operation, folder);
}

std::optional<FileError> FaultInjectingFileOperations::moveItemAt(int folder, const QString& name, int toFolder,
                                                                  const QString& toName, const QString& path)
{
    // The hook comes before the fault check, so it runs even for a move that then fails.
    if (beforeMove)
        beforeMove(path);
    if (auto err = fault(Op::move, path))
        return FileError::fromErrno(*err, FileError::Operation::move, path);
    return FileOperations::moveItemAt(folder, name, toFolder, toName, path);
}

std::optional<FileError> FaultInjectingFileOperations::contentsOfDirectory(const QString& path,
                                                                           QStringList& names)
{
    if (auto err = fault(Op::list, path)) {
        // An injected failure leaves no entries from an earlier call in the caller's list.
        names.clear();
        return FileError::fromErrno(*err, FileError::Operation::read, path);
    }
    return FileOperations::contentsOfDirectory(path, names);
}

std::optional<FileError> FaultInjectingFileOperations::createDirectory(const QString& path, mode_t mode)
{
    if (auto err = fault(Op::create, path))
        return FileError::fromErrno(*err, FileError::Operation::create, path);
    return FileOperations::createDirectory(path, mode);
}

std::optional<FileError> FaultInjectingFileOperations::readFirstBytes(const QString& path, qsizetype maxBytes,
                                                                      QByteArray& data)
{
    if (auto err = fault(Op::read, path)) {
        data.clear();
        return FileError::fromErrno(*err, FileError::Operation::read, path);
    }
    return FileOperations::readFirstBytes(path, maxBytes, data);
}

std::optional<FileError> FaultInjectingFileOperations::destinationOfSymbolicLink(const QString& path,
                                                                                 QByteArray& destination)
{
    if (auto err = fault(Op::readLink, path)) {
        destination.clear();
        return FileError::fromErrno(*err, FileError::Operation::read, path);
    }
    return FileOperations::destinationOfSymbolicLink(path, destination);
}
