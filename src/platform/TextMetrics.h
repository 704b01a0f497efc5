#pragma once

#include <QString>
#include <QStringList>

// Lengths counted in user-perceived characters (grapheme clusters): "é" written
// as "e" plus a combining accent is one character.
namespace TextMetrics {

int graphemeCount(const QString& text);
// The user-perceived characters of `text`, in order.
QStringList graphemes(const QString& text);
// The first `count` characters.
QString leftGraphemes(const QString& text, int count);
// `text` cut to `width` characters, or padded with blanks on the right to it.
QString fitted(const QString& text, int width);
// `text` padded with blanks on the right to at least `width` characters.
QString paddedRight(const QString& text, int width);

}  // namespace TextMetrics
