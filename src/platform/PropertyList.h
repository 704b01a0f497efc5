#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Property lists (XML or binary, read with libplist) as Qt values:
// dictionary → QVariantMap, array → QVariantList, string → QString,
// integer → qint64, real → double, boolean → bool, date → QDateTime (UTC),
// data → QByteArray (a keyed-archive UID reads as qint64).
//
// Input is outside data: a malformed list, one nested deeper than
// `maxDepth`, or a binary list whose shared references would expand to more
// than `maxNodes` values reads as absent, never as a crash or a runaway.
namespace PropertyList {

inline constexpr int maxDepth = 512;
inline constexpr qint64 maxNodes = 1 << 20;
// Files larger than this are not read.
inline constexpr qint64 maxFileSize = 16 * 1024 * 1024;

std::optional<QVariant> fromData(const QByteArray& data);

// The list in the file at `path` (links followed). Absent when it is not a
// regular file (a pipe or device is never opened for reading in a way that
// could block), cannot be read, is larger than `maxFileSize` or is malformed.
std::optional<QVariant> readFile(const QString& path);

// A strings table: a property list whose root is a dictionary, or the text
// form `"key" = "value";` (UTF-8, or UTF-16 with a byte-order mark; comments
// allowed). Absent when the file is unreadable or neither form.
std::optional<QVariantMap> readStringsFile(const QString& path);
std::optional<QVariantMap> stringsFromData(const QByteArray& data);

}  // namespace PropertyList
