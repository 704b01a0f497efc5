/*
 * Computes SHA-256 digests of open files with OpenSSL's EVP interface, chunk by chunk.
 * `openForReading` supplies the descriptor, `digestOf` reads and hashes from its current position,
 * and `hex` turns the digest into text. The algorithm object is shared by the process, while
 * context and buffer belong to the calling thread, so threads can hash in parallel without a lock.
 */
#include "services/DuplicateFinder/DuplicateHashing.h"

#include "platform/Paths.h"
#include "services/DuplicateFinder/DuplicateFinder.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace DuplicateHashing {

namespace {

// SHA-256 is looked up once; each thread resets its own context per file.
const EVP_MD* sha256()
{
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct ThreadState {
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context{EVP_MD_CTX_new()};
    // Left uninitialized: every byte used is read into it first.
    std::unique_ptr<unsigned char[]> buffer{new unsigned char[size_t(DuplicateFinder::hashChunkSize)]};
};

}  // namespace

UniqueFd openForReading(const QString& path)
{
    const QByteArray encoded = Paths::encode(path);
    // O_NOFOLLOW refuses a link only in the last path component; links in parent folders are still
    // followed. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    return UniqueFd(::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
}

QString hex(const Digest& digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    QString text(qsizetype(digest.size()) * 2, Qt::Uninitialized);
    QChar* out = text.data();
    // The high half of each byte comes first: 0x3f becomes "3" and then "f".
    for (const unsigned char byte : digest) {
        *out++ = QLatin1Char(digits[byte >> 4]);
        *out++ = QLatin1Char(digits[byte & 0xf]);
    }
    return text;
}

Reading digestOf(int fd, qint64 limit, const CancelToken& cancel)
{
    thread_local ThreadState state;
    Reading reading;
    EVP_MD_CTX* context = state.context.get();
    // Initialising again also discards what a cancelled or failed reading left in the thread's
    // context.
    if (!context || EVP_DigestInit_ex(context, sha256(), nullptr) != 1) {
        reading.error = ENOMEM;
        return reading;
    }
    for (;;) {
        if (cancel.isCancelled()) {
            reading.cancelled = true;
            return reading;
        }
        size_t wanted = size_t(DuplicateFinder::hashChunkSize);
        if (limit >= 0) {
            if (reading.bytes >= limit)
                break;
            // With a limit of 10 and 4 bytes read, at most 6 more are requested. A limit of 0
            // reads nothing and yields the digest of empty input.
            wanted = size_t(std::min<qint64>(limit - reading.bytes, DuplicateFinder::hashChunkSize));
        }
        ssize_t read = 0;
        do {
            read = ::read(fd, state.buffer.get(), wanted);
        } while (read < 0 && errno == EINTR);
        if (read < 0) {
            reading.error = errno;
            return reading;
        }
        // End of file before the limit is not an error; `bytes` tells the caller how much was
        // really hashed.
        if (read == 0)
            break;
        EVP_DigestUpdate(context, state.buffer.get(), size_t(read));
        reading.bytes += read;
    }
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, reading.digest.data(), &length);
    return reading;
}

}  // namespace DuplicateHashing
