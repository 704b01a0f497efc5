#pragma once

#include "platform/FileError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The current user's own temporary folder: one that only the user can enter,
// so that no other account can read, replace or swap what the program puts
// there (the shared "/tmp" never qualifies).
//
// - $XDG_RUNTIME_DIR, when it names (absolute, not through a final link) a
//   folder owned by the user with mode 0700;
// - else "<home>/.cache/sorvane/tmp": the missing folders are created with
//   mode 0700, entered one by one without following a link, and the last one
//   must be owned by the user; it is brought back to mode 0700 when it is
//   not.
namespace UserTemporaryFolder {

struct Location {
    QString path;  // empty on failure
    std::optional<FileError> error;
};

Location locate();

}  // namespace UserTemporaryFolder
