#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Reading and changing desktop entries ("*.desktop" files, such as the XDG
// autostart entries) that other programs or the user wrote. They are outside
// text: values are taken as plain text and never run or expanded.
namespace DesktopEntryFile {

// The keys of the "[Desktop Entry]" group and their values, string escapes
// ("\s", "\n", "\t", "\r", "\\") undone. A key given twice keeps its first
// value; localised keys keep their "[…]" in the key. Absent when the text has
// no such group.
std::optional<QHash<QString, QString>> parse(const QByteArray& text);

// `parse` of a regular file (links followed, at most 1 MiB); absent when it
// cannot be read.
std::optional<QHash<QString, QString>> read(const QString& path);

// `text` written as a string value: backslash, line feed, tab and carriage
// return escaped.
QString stringValue(const QString& text);

// The arguments of an "Exec" value (escapes already undone): split at
// unquoted spaces; inside double quotes a backslash takes the next character
// as it is; "%%" is a "%". Field codes ("%f", "%u", …) stay as written.
QStringList execArguments(const QString& exec);

// The text with `key` of the "[Desktop Entry]" group set to `value` (written
// as a string value), the line replaced where the key is, else added after the
// group's header; everything else is kept byte for byte. Absent when the text
// has no such group.
std::optional<QByteArray> withValue(const QByteArray& text, const QString& key, const QString& value);

// `withValue` written over the regular file at `path` (never through a link),
// atomically, keeping its permissions. Answers what went wrong, or none.
std::optional<QString> setValue(const QString& path, const QString& key, const QString& value);

}  // namespace DesktopEntryFile
