#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Reads property lists, XML or binary ("bplist00"), into Qt values:
//
// | property list | QVariant                                       |
// |---------------|------------------------------------------------|
// | dict          | QVariantMap                                    |
// | array         | QVariantList                                   |
// | string        | QString (invalid UTF-8 replaced)               |
// | integer       | qint64                                         |
// | real          | double                                         |
// | true / false  | bool                                           |
// | date          | QDateTime (UTC)                                |
// | data          | QByteArray                                     |
// | uid           | quint64                                        |
//
// Property lists come from other programs' bundles and preference files, so
// nothing in them is trusted: files larger than `maxFileSize`, nesting deeper
// than `maxDepth`, and binary lists whose references loop, point outside the
// file or unfold into more than `maxNodes` values are refused before the
// parser sees them. A refused or malformed list reads as absent.
namespace PropertyList {

inline constexpr qint64 maxFileSize = 8 * 1024 * 1024;
inline constexpr int maxDepth = 256;
inline constexpr qint64 maxNodes = 1'000'000;

// The value of a property list held in memory; absent when it is neither a
// well-formed XML nor binary property list, or breaks a limit above.
std::optional<QVariant> parse(QByteArrayView data);

// The property list in the file at `path` (links followed). Absent when the
// file is missing, unreadable, not a regular file, larger than
// `maxFileSize`, or not a property list.
std::optional<QVariant> readFile(const QString& path);

// `readFile` when the top value is a dictionary; absent otherwise.
std::optional<QVariantMap> readDictionary(const QString& path);

}  // namespace PropertyList
