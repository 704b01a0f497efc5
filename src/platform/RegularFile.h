#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading files that outside programs or users may have put in place: only a
// regular file (links followed) is ever opened, and it is opened without
// blocking, so a named pipe or a device put where a file was expected can
// neither stall the reader nor answer it.
namespace RegularFile {

enum class Failure {
    cannotOpen,   // missing, not accessible, or it could not be opened
    notRegular,   // a folder, pipe, device or socket
    tooLarge,     // longer than the cap (only for `Cap::wholeFile`)
    readFailed,   // a read error along the way
};

// What the cap means.
enum class Cap {
    wholeFile,   // a file longer than the cap is not read at all
    firstBytes,  // the first bytes up to the cap
};

struct Contents {
    std::optional<QByteArray> bytes;  // absent when it failed
    Failure failure = Failure::cannotOpen;  // why, when `bytes` is absent
};

// The bytes of the regular file at `path`, at most `cap` of them.
Contents read(const QString& path, qsizetype cap, Cap meaning);

}  // namespace RegularFile
