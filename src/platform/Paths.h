#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Path strings as the rest of the program handles them: absolute, "/"-separated,
// UTF-8 on disk.
namespace Paths {

using ExistsCheck = std::function<bool(const QString&)>;

// True when something exists at the path, following links.
bool exists(const QString& path);
// True when an entry exists at the path itself, a dangling link included.
bool entryExists(const QString& path);
bool isDirectory(const QString& path);  // follows links
bool isSymlink(const QString& path);    // the entry itself
// A regular file (links followed) that this process may execute.
bool isExecutableFile(const QString& path);

// The standard form of a path: a leading "~" expanded, "." components and
// redundant or trailing "/" removed, ".." resolved lexically, and a leading
// "/private" dropped when the shorter path names an existing item. Symbolic
// links are not resolved. `exists` replaces the existence test.
QString standardize(const QString& path, const ExistsCheck& exists = {});

// The standardized path with every symbolic link along it resolved, as far as
// the path exists; the part that does not exist is appended unchanged.
QString resolvingSymlinks(const QString& path);

// True when `path` begins with `folder` followed by "/".
bool isInside(const QString& path, const QString& folder);
// True when `path` equals `folder` or lies inside it.
bool isAtOrInside(const QString& path, const QString& folder);

// `path` with the home folder written as "~" when it is the home or lies
// inside it ("/home/al/x" -> "~/x"); any other path, "/home/alice/x" for the
// home "/home/al" among them, stays as written. `home` is Home::path() when
// empty; a home of "/" abbreviates nothing.
QString abbreviatingHome(const QString& path, const QString& home = {});

// Names compared after canonical (NFC) normalisation.
bool equivalentNames(const QString& a, const QString& b);

// The extension of the last component without its dot; empty when there is
// none (".DS_Store" has none, "archive.tar.gz" has "gz").
QString extension(const QString& path);
// A file name without its extension and the dot before it ("Safari.app"
// gives "Safari", ".DS_Store" stays as it is).
QString withoutExtension(const QString& name);
QString lastComponent(const QString& path);
QString deletingLastComponent(const QString& path);
QString appendingComponent(const QString& folder, const QString& name);
// `path` without trailing "/" when it names one entry below "/"; absent when
// it is relative, "/" itself, ends in "." or "..", or holds a NUL.
std::optional<QString> entryPath(const QString& path);

// True when the text holds a NUL character. No file name can: every system
// call would end the path there, so a text read from outside (a file, a
// tool's answer) that holds one names no path and is refused, never cut.
bool holdsNul(QStringView text);

// File-system bytes of a path. A path holding a NUL has none: it encodes as
// an empty byte string, which every system call refuses (ENOENT), so such a
// text never reaches the system cut short at its NUL.
QByteArray encode(const QString& path);
// A file name read from disk; absent when the bytes are not valid UTF-8 and
// so cannot name the file again once turned into text.
std::optional<QString> decodeFileName(const char* name, size_t length);

}  // namespace Paths
