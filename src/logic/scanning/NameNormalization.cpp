/*
 * Reduces names and identifiers to forms that can be compared with plain string operations. The
 * functions keep no state between calls apart from constant tables, and only bundleCompanyName
 * builds on another of them, normalized(). Absent results mean that the identifier lacks the
 * needed shape, not that an error occurred.
 */
#include "logic/scanning/NameNormalization.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace NameNormalization {

QString normalized(const QString& text)
{
    // Plain ASCII is its own canonical composition and lower-cases letter by
    // letter: one pass.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        // The result is never longer than the text, so the buffer is written unfilled and cut to
        // the written length afterwards.
        QString result(text.size(), Qt::Uninitialized);
        QChar* out = result.data();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == ' ' || u == '-' || u == '_' || u == '.')
                continue;
            *out++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
        }
        result.truncate(out - result.constData());
        return result;
    }
    // Composing first lets a letter typed as base plus accent equal its single-character form.
    // This path must drop the same four characters as the ASCII one, or equal names would differ.
    QString result = text.normalized(QString::NormalizationForm_C).toLower();
    result.removeIf([](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
    });
    return result;
}

QString lettersOnly(const QString& text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString letters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, composed);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        // A letter outside the 16-bit range is stored as two units; they are joined first, because
        // half a pair is not a letter.
        const char32_t first = composed.at(start).isHighSurrogate() && start + 1 < end
                                   ? QChar::surrogateToUcs4(composed.at(start), composed.at(start + 1))
                                   : char32_t(composed.at(start).unicode());
        // The whole cluster is kept or dropped by its first code point, so an accent stays with
        // its letter.
        if (QChar::isLetter(first))
            letters.append(QStringView(composed).mid(start, end - start));
        start = end;
    }
    return letters.toLower();
}

QString bundleLastTwoComponents(const QString& identifier)
{
    QStringList components;
    for (const QString& component : identifier.split(QLatin1Char('.'))) {
        // "com.example.-.App" therefore gives "exampleapp", not "-app".
        if (component != QLatin1String("-"))
            components.append(component.toLower());
    }
    // The lower bound of 0 covers a single component: "App" gives "app".
    return components.mid(qMax<qsizetype>(0, components.size() - 2)).join(QString());
}

std::optional<QString> bundleCompanyName(const QString& identifier)
{
    const QStringList components = identifier.split(QLatin1Char('.'));
    // Empty components count, so "com..App" has three and is refused for its empty middle.
    if (components.size() != 3 || components.at(1).isEmpty())
        return std::nullopt;
    return normalized(components.at(1));
}

std::optional<QString> baseBundleIdentifier(const QString& identifier)
{
    static const QStringList roles{
        QStringLiteral("helper"),    QStringLiteral("agent"),     QStringLiteral("daemon"),
        QStringLiteral("service"),   QStringLiteral("xpc"),       QStringLiteral("launcher"),
        QStringLiteral("updater"),   QStringLiteral("installer"), QStringLiteral("uninstaller"),
        QStringLiteral("login"),     QStringLiteral("extension"), QStringLiteral("plugin"),
    };
    QStringList components = identifier.split(QLatin1Char('.'));
    // With only three components, as in "com.example.Agent", cutting the last would leave just the
    // company part.
    if (components.size() < 4 || !roles.contains(components.constLast().toLower()))
        return std::nullopt;
    components.removeLast();
    return components.join(QLatin1Char('.'));
}

QString strippingTrailingVersion(const QString& text)
{
    static const QRegularExpression version(QStringLiteral("\\s+\\d+(\\.\\d+)*\\s*$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    QString result = text;
    // Only the last number goes: "Editor 2 3" gives "Editor 2".
    result.remove(version);
    return result.trimmed();
}

}  // namespace NameNormalization
