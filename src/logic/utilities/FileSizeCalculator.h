#pragma once

#include "platform/CancelToken.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How much disk space an item takes: a file (or a symbolic link, measured as
// the link itself) by its allocated size; a real folder by the allocated size
// of the regular files below it, hidden entries left out, packages entered.
namespace FileSizeCalculator {

// The size of the item at `path` in bytes; absent when nothing can be read
// there (a missing path is absent, not 0). A folder walk that sees `cancel`
// set ends with the sum counted so far.
std::optional<qint64> size(const QString& path, const CancelToken& cancel = {});

// `size` of each path, the folders measured side by side over the walk
// threads; results in the order of `paths`.
QList<std::optional<qint64>> sizes(const QStringList& paths, const CancelToken& cancel = {});

}  // namespace FileSizeCalculator
