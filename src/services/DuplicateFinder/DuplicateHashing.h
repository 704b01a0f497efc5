#pragma once

#include "platform/CancelToken.h"
#include "platform/UniqueFd.h"

#include <QString>
#include <QtGlobal>

#include <array>

// SHA-256 over an open file, shared by the finder's whole-file hash and its
// scan. Each thread keeps one digest context and one read buffer of
// `DuplicateFinder::hashChunkSize` bytes for all the files it reads, so that
// hashing tens of thousands of small files allocates nothing per file.
namespace DuplicateHashing {

using Digest = std::array<unsigned char, 32>;

// Opens a file for hashing: never follows a link, never waits on a named
// pipe put in the file's place. Closed (with errno set) when it fails.
UniqueFd openForReading(const QString& path);

// 64 lowercase hexadecimal digits.
QString hex(const Digest& digest);

struct Reading {
    Digest digest{};
    qint64 bytes = 0;       // read and hashed
    int error = 0;          // errno of a failed read; 0 when none failed
    bool cancelled = false;
};

// Reads the file open at `fd` in chunks of `DuplicateFinder::hashChunkSize`
// up to its end, or up to `limit` bytes when `limit` is not negative (no
// read past them), and hashes what it read. `cancel` is asked before every
// read; the digest is set only when neither an error nor a cancellation
// ended the reading.
Reading digestOf(int fd, qint64 limit, const CancelToken& cancel);

}  // namespace DuplicateHashing
