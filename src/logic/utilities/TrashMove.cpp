/*
 * Moves one path to the Trash and sorts the outcome into three cases.
 */
#include "logic/utilities/TrashMove.h"

#include "platform/Paths.h"
#include "platform/Trash.h"

#include <cerrno>
#include <sys/stat.h>

namespace TrashMove {

Outcome moveToTrash(const QString& path, const QString& homeDirectory, FileOperations& files)
{
    const Trash::MoveResult moved = Trash(homeDirectory, files).moveToTrash(path);
    if (moved.ok())
        return {Result::moved, std::nullopt};
    // Other lstat errors, such as a denied parent folder, do not prove absence and stay failures.
    struct stat st;
    if (::lstat(Paths::encode(path).constData(), &st) != 0 && errno == ENOENT)
        return {Result::alreadyGone, std::nullopt};
    return {Result::failed, moved.error};
}

}  // namespace TrashMove
