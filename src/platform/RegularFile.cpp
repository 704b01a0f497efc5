#include "platform/RegularFile.h"

#include "platform/Paths.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace RegularFile {

Contents read(const QString& path, qsizetype cap, Cap meaning, const Requirements& requirements)
{
    const auto failed = [](Failure failure) { return Contents{std::nullopt, failure}; };
    if (path.isEmpty())
        return failed(Failure::cannotOpen);
    const QByteArray encoded = Paths::encode(path);
    // Looked at before it is opened, so that a pipe is never opened at all;
    // looked at again after, for a file swapped in between.
    struct stat st;
    const bool follow = requirements.followLinks;
    if ((follow ? ::stat(encoded.constData(), &st) : ::lstat(encoded.constData(), &st)) != 0)
        return failed(Failure::cannotOpen);
    if (!S_ISREG(st.st_mode))
        return failed(Failure::notRegular);
    const UniqueFd fd(
        ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW)));
    if (!fd.isOpen())
        return failed(errno == ELOOP ? Failure::notRegular : Failure::cannotOpen);
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return failed(Failure::notRegular);
    if (requirements.owner && st.st_uid != *requirements.owner)
        return failed(Failure::notOwned);
    const bool wholeFile = meaning == Cap::wholeFile;
    if (wholeFile && st.st_size > cap)
        return failed(Failure::tooLarge);

    // A whole file is read to its end, one byte past the cap at most, so
    // that a file that grew since it was looked at is noticed.
    const qsizetype wanted = wholeFile ? cap + 1 : cap;
    QByteArray data;
    data.reserve(std::min<qsizetype>(wanted, qsizetype(st.st_size) + 1));
    char chunk[64 * 1024];
    while (data.size() < wanted) {
        const ssize_t n = ::read(fd.get(), chunk, size_t(std::min<qsizetype>(sizeof chunk, wanted - data.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(Failure::readFailed);
        if (n == 0)
            break;
        data.append(chunk, qsizetype(n));
    }
    if (wholeFile && data.size() > cap)
        return failed(Failure::tooLarge);
    return Contents{std::move(data), Failure::cannotOpen};
}

}  // namespace RegularFile
