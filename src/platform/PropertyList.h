#pragma once

#include <QByteArray>
#include <QVariant>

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
// when the bytes are not a property list, or nest deeper than `maxDepth`.
std::optional<QVariant> parse(const QByteArray& bytes);

inline constexpr int maxDepth = 256;

}  // namespace PropertyList
