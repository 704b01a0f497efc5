#pragma once

#include "platform/FileOperations.h"

#include <QString>

#include <optional>

// The user's Trash: the folder "<home>/.Trash".
class Trash {
public:
    struct MoveResult {
        QString trashedPath;             // where the item now is; empty on failure
        std::optional<FileError> error;  // why it could not be moved
        bool ok() const { return !error.has_value(); }
    };

    explicit Trash(QString homeDirectory, FileOperations& files = FileOperations::standard());

    QString folder() const { return folder_; }

    // Renames the item at `path` into the Trash, under its own name or, when
    // that is taken, "name 2.ext", "name 3.ext", ...; creates the Trash with
    // mode 0700 when it is missing. Never replaces anything and never copies:
    // an item on another file system fails with EXDEV.
    MoveResult moveToTrash(const QString& path) const;

    // The same for the entry `name` of the open folder `folder`, moved
    // relative to that descriptor: the entry is the one inside the folder
    // that was opened and checked, even when another folder has since taken
    // the folder's place on its path. Same naming, never replaces, never
    // copies (EXDEV fails). `path` is how the entry is known, for errors.
    MoveResult moveToTrash(int folder, const QString& name, const QString& path) const;

    // "name N.ext" for the n-th candidate (n >= 2).
    static QString numberedName(const QString& name, int n);

private:
    std::optional<FileError> ensureFolder() const;
    template <typename Move>
    MoveResult moveUnderFreeName(const QString& name, const QString& path, const Move& move) const;

    QString folder_;
    FileOperations& files_;
};
