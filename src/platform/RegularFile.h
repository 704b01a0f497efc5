#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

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
    notOwned,     // not owned by the account the caller asked for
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

// What else the file must be.
struct Requirements {
    // A link in place of the file itself is refused (as not regular).
    bool followLinks = true;
    // The account that must own it; any when absent.
    std::optional<uid_t> owner;
};

// The bytes of the regular file at `path`, at most `cap` of them.
Contents read(const QString& path, qsizetype cap, Cap meaning, const Requirements& requirements = {});

}  // namespace RegularFile
