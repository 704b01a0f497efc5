/*
 * Compares names through a reduced key, so that case, blanks and punctuation do not keep a cask
 * token and an application's name apart. A token first goes through baseToken, on which both
 * matchingIndex and fallbackDisplayName rely; the former then turns it and the application names
 * into keys, the latter cuts it into words. Text is split by grapheme, not by code unit, so a
 * piece never begins in the middle of a character.
 */
#include "logic/utilities/AppUpdateIdentityMatcher.h"

#include "platform/TextMetrics.h"

namespace AppUpdateIdentityMatcher {

namespace {

// Splits at every grapheme equal to `separator`, keeping empty pieces.
QStringList splitGraphemes(const QString& text, const QString& separator)
{
    // Starting with one empty piece keeps first() and last() valid: empty text gives one empty
    // piece, not an empty list.
    QStringList pieces{QString()};
    for (const QString& grapheme : TextMetrics::graphemes(text)) {
        if (grapheme == separator)
            pieces.append(QString());
        else
            pieces.last() += grapheme;
    }
    return pieces;
}

bool isKept(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

}  // namespace

QString baseToken(const QString& token)
{
    QStringList pieces = splitGraphemes(token, QStringLiteral("/"));
    // Without the empty pieces "owner/tap/photo-tool/" still ends in "photo-tool"; for "/" nothing
    // is left and the token itself is used.
    pieces.removeAll(QString());
    const QString name = pieces.isEmpty() ? token : pieces.last();
    return splitGraphemes(name, QStringLiteral("@")).first();
}

QString normalizedKey(const QString& text)
{
    // QString::toLower is the Unicode default mapping, free of the locale.
    const QString lower = text.toLower();
    QString key;
    for (char32_t scalar : lower.toUcs4()) {
        if (isKept(scalar))
            key += QString::fromUcs4(&scalar, 1);
    }
    return key;
}

std::optional<qsizetype> matchingIndex(const QString& token, const QStringList& appNames)
{
    // The token "photo-tool@beta" and the name "Photo Tool" both come down to "phototool". The
    // bare name of "@beta" is empty, and an empty key must not match a name made of punctuation
    // alone.
    const QString tokenKey = normalizedKey(baseToken(token)).normalized(QString::NormalizationForm_C);
    if (tokenKey.isEmpty())
        return std::nullopt;
    std::optional<qsizetype> found;
    for (qsizetype i = 0; i < appNames.size(); ++i) {
        if (normalizedKey(appNames[i]).normalized(QString::NormalizationForm_C) != tokenKey)
            continue;
        // An ambiguous name counts as none.
        if (found)
            return std::nullopt;
        found = i;
    }
    return found;
}

QString fallbackDisplayName(const QString& token)
{
    QStringList words;
    for (const QString& piece : splitGraphemes(baseToken(token), QStringLiteral("-"))) {
        for (const QString& word : splitGraphemes(piece, QStringLiteral("_"))) {
            if (!word.isEmpty())
                words.append(word);
        }
    }
    if (words.isEmpty())
        return token;
    for (QString& word : words) {
        // Kept in its original form because the upper-case form can be longer, and the rest of the
        // word is cut by the original length.
        const QString first = TextMetrics::leftGraphemes(word, 1);
        // The full upper-case mapping: "ß" gives "SS".
        word = first.toUpper() + word.mid(first.size());
    }
    return words.join(QLatin1Char(' '));
}

}  // namespace AppUpdateIdentityMatcher
