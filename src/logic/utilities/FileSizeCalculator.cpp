/*
 * Sizes items by looking at each one first without following links, then choosing a route by type.
 * Anything but a folder is sized from the attributes just read; a folder goes to DirectoryWalker
 * under the fixed options built here. The list version gathers its folders so that one
 * `measureEach` call handles them together, then puts the sums back in their places.
 */
#include "logic/utilities/FileSizeCalculator.h"

#include "logic/utilities/DirectoryWalker.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace FileSizeCalculator {

namespace {

// The item itself: allocated size, else the logical size.
std::optional<qint64> fileSize(const struct statx& attributes)
{
    // A successful `statx` may still leave fields unfilled. Either field is enough, since
    // `fileBytes` falls back to the length when there is no block count.
    if (!(attributes.stx_mask & (STATX_BLOCKS | STATX_SIZE)))
        return std::nullopt;
    return DirectoryWalker::fileBytes(attributes, DirectoryWalker::SizeRule::allocated);
}

// The item itself, read without following a final link; absent when unreadable.
std::optional<struct statx> attributesOf(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct statx attributes;
    if (::statx(AT_FDCWD, Paths::encode(path).constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_SIZE | STATX_BLOCKS, &attributes) != 0)
        return std::nullopt;
    return attributes;
}

DirectoryWalker::Options folderOptions(const CancelToken& cancel)
{
    DirectoryWalker::Options options;
    options.skipHidden = true;
    options.enterPackages = true;
    options.sizeRule = DirectoryWalker::SizeRule::allocated;
    options.cancel = cancel;
    return options;
}

}  // namespace

std::optional<qint64> size(const QString& path, const CancelToken& cancel)
{
    const auto attributes = attributesOf(path);
    if (!attributes)
        return std::nullopt;
    // A link to a folder leaves here with the link's own size. This matters because the walker
    // would follow a link given as its root.
    if (!S_ISDIR(attributes->stx_mode))
        return fileSize(*attributes);
    return DirectoryWalker::measure(path, folderOptions(cancel)).bytes;
}

QList<std::optional<qint64>> sizes(const QStringList& paths, const CancelToken& cancel)
{
    // Every result starts absent, so an unreadable path needs no further handling.
    QList<std::optional<qint64>> results(paths.size());
    QStringList folders;
    QList<qsizetype> folderIndexes;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const auto attributes = attributesOf(paths[i]);
        if (!attributes)
            continue;
        if (!S_ISDIR(attributes->stx_mode)) {
            results[i] = fileSize(*attributes);
            continue;
        }
        folders.append(paths[i]);
        // For a file, a folder, a missing path and another folder, this holds 1 and 3, so the
        // second measured sum lands in result 3.
        folderIndexes.append(i);
    }
    if (folders.isEmpty())
        return results;
    const QList<DirectoryWalker::Measurement> measured = DirectoryWalker::measureEach(folders, folderOptions(cancel));
    for (qsizetype j = 0; j < folderIndexes.size() && j < measured.size(); ++j)
        results[folderIndexes[j]] = measured[j].bytes;
    return results;
}

}  // namespace FileSizeCalculator
