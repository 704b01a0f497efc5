/*
 * Counts, splits, cuts and pads text by walking Qt's grapheme boundaries, so a cut does not land
 * inside a cluster; fitting is cutting followed by padding.
 */
#include "platform/TextMetrics.h"

#include <QTextBoundaryFinder>

namespace TextMetrics {

int graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0, so the first step already ends a cluster: "e" plus a combining
    // accent gives 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QStringList graphemes(const QString& text)
{
    QStringList pieces;
    if (text.isEmpty())
        return pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        pieces.append(text.mid(start, end - start));
        start = end;
    }
    return pieces;
}

QString leftGraphemes(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        position = finder.toNextBoundary();
        // The text ran out before `count` clusters, so it is returned whole.
        if (position == -1)
            return text;
        ++seen;
    }
    return text.left(position);
}

QString paddedRight(const QString& text, int width)
{
    const int length = graphemeCount(text);
    if (length >= width)
        return text;
    // Blanks make up the difference in clusters: "abc" at width 5 gets 2.
    return text + QString(width - length, QLatin1Char(' '));
}

QString fitted(const QString& text, int width)
{
    return paddedRight(leftGraphemes(text, width), width);
}

}  // namespace TextMetrics
