#pragma once

#include "platform/FileError.h"

#include <QString>

#include <optional>

class FileOperations;

// One move to the user's Trash as the tool pages count it: moved, already
// gone (the move failed and `lstat` finds nothing at the path, so a dangling
// link or a file that is still there never counts as gone), or failed with
// the file manager's error. A symbolic link is moved as itself.
namespace TrashMove {

enum class Result { moved, alreadyGone, failed };

struct Outcome {
    Result result = Result::failed;
    std::optional<FileError> error;  // set when failed
};

Outcome moveToTrash(const QString& path, const QString& homeDirectory, FileOperations& files);

}  // namespace TrashMove
