#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Reads property lists, the XML or binary files and tool outputs that carry
// structured values ("-plist" answers of the system tools, bundle information
// lists).
namespace PropertyList {

// The value that `bytes` hold, XML or binary form. Each value keeps its kind:
// a dictionary is a QVariantMap, an array a QVariantList, a string a QString,
// an integer a qint64 (an unsigned value above the signed range reads as
// negative), a real a double, a boolean a bool, a date a QDateTime in UTC,
// data a QByteArray. Keys and other kinds are an invalid QVariant. Absent
// when the bytes are not a property list, nest deeper than `maxDepth`, or
// (binary form) share objects so that they would expand to more than
// `maxNodes` values: such input is refused before libplist, whose parsers
// recurse once per level and copy a shared object once per reference, ever
// sees it.
std::optional<QVariant> parse(const QByteArray& bytes);

inline constexpr int maxDepth = 256;
inline constexpr qint64 maxNodes = 1 << 20;
// Files larger than this are not read.
inline constexpr qint64 maxFileSize = 16 * 1024 * 1024;

// The list in the file at `path` (links followed). Absent when it is not a
// regular file (a pipe or device is never waited on), cannot be read, is
// larger than `maxFileSize` or is no property list.
std::optional<QVariant> readFile(const QString& path);

// A strings table: a property list whose root is a dictionary, or the text
// form `"key" = "value";` (UTF-8, or UTF-16 with a byte-order mark; comments
// and unquoted words allowed). Absent when unreadable or neither form.
std::optional<QVariantMap> readStringsFile(const QString& path);
std::optional<QVariantMap> parseStrings(const QByteArray& bytes);

}  // namespace PropertyList
