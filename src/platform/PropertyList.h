#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Reads property lists, the XML or binary files and tool outputs that carry
// structured values ("-plist" answers of the system tools, bundle information
// lists, other programs' preference files).
//
// Property lists often come from other programs, so nothing in them is
// trusted: nesting deeper than `maxDepth`, binary lists whose references
// loop, point outside the data or unfold into more than `maxNodes` values or
// more than `maxBytes` of strings and data, and binary dictionary keys
// holding a NUL character are refused before the parser sees them (the
// parser follows references recursively, copies shared values and aborts on
// such a key). A refused list reads as absent.
namespace PropertyList {

inline constexpr int maxDepth = 256;
inline constexpr qint64 maxNodes = 1'000'000;
// The largest file `readFile` reads.
inline constexpr qint64 maxFileSize = 8 * 1024 * 1024;
// The string and data bytes of a binary list as unfolded, every use of a
// shared value counted: eight times the largest file, room for any list
// whose keys and values repeat, far below what exhausts the memory.
inline constexpr qint64 maxBytes = 8 * maxFileSize;

// The value that `bytes` hold, XML or binary ("bplist00") form. Each value
// keeps its kind: a dictionary is a QVariantMap, an array a QVariantList, a
// string a QString (invalid UTF-8 replaced), an integer a qint64 (an
// unsigned value above the signed range reads as negative), a real a double,
// a boolean a bool, a date a QDateTime in UTC, data a QByteArray. Keys and
// other kinds are an invalid QVariant. Absent when the bytes are not a
// property list or break a limit above.
std::optional<QVariant> parse(const QByteArray& bytes);

// The property list in the file at `path` (links followed). Absent when the
// file is missing, unreadable, not a regular file (a named pipe is never
// opened), larger than `maxFileSize`, or not a property list.
std::optional<QVariant> readFile(const QString& path);

// `readFile` when the top value is a dictionary; absent otherwise.
std::optional<QVariantMap> readDictionary(const QString& path);

// A strings table (a bundle's localized "InfoPlist.strings"): a property
// list whose top value is a dictionary, or the text form `"key" = "value";`
// (UTF-8, or UTF-16 with a byte-order mark; comments and unquoted words
// allowed; `"key";` maps a key to itself). Absent when the file cannot be
// read as by `readFile`, or the bytes are neither form.
std::optional<QVariantMap> readStringsFile(const QString& path);
std::optional<QVariantMap> parseStrings(const QByteArray& bytes);

}  // namespace PropertyList
