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
    if (!(attributes.stx_mask & (STATX_BLOCKS | STATX_SIZE)))
        return std::nullopt;
    return DirectoryWalker::fileBytes(attributes, DirectoryWalker::SizeRule::allocated);
}

}  // namespace

std::optional<qint64> size(const QString& path, const CancelToken& cancel)
{
    if (path.isEmpty())
        return std::nullopt;
    struct statx attributes;
    if (::statx(AT_FDCWD, Paths::encode(path).constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_SIZE | STATX_BLOCKS, &attributes) != 0)
        return std::nullopt;
    if (!S_ISDIR(attributes.stx_mode))
        return fileSize(attributes);

    DirectoryWalker::Options options;
    options.skipHidden = true;
    options.enterPackages = true;
    options.sizeRule = DirectoryWalker::SizeRule::allocated;
    options.cancel = cancel;
    return DirectoryWalker::measure(path, options).bytes;
}

}  // namespace FileSizeCalculator
