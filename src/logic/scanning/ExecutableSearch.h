#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class FileOperations;

// Finding an outside tool in a fixed list of folders (never PATH).
namespace ExecutableSearch {

// The first executable file called `name` in `folders`, in order (links
// followed). A folder ending in "/.nvm/versions/node" is also searched one
// version deep, <folder>/<version>/bin/<name>, in the order `files` lists the
// versions; a folder it cannot list contributes nothing.
std::optional<QString> locate(const QString& name, const QStringList& folders, FileOperations& files);

}  // namespace ExecutableSearch
