#include "views/gallery/Gallery.h"

#include <QRegularExpression>

#include <vector>

namespace Gallery {

namespace {

// "Mac" as a word (also "Macs", "Mac's"), never inside "Machine" or
// "machine"; "Finder" as a word.
const QRegularExpression& namesPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\bMacs?\\b|\\bFinder\\b|\\b(?i:macOS)\\b|(?i:\\bfull disk access\\b)|(?i:\\bmenu[ -]bar\\b)"));
    return pattern;
}

// The program's own page names that hold the word "Finder" and name no
// file manager.
const char* const kOwnNames[] = {"Duplicate Finder", "Orphan Finder"};

// Items this desktop does not have that a page still names, because the page
// says of that very item that it is not here. Each is named in the README's
// list of what the program does not do here (a test keeps the two the same).
const std::vector<Allowance> kAllowed = {
    // The maintenance task that has no counterpart here, shown disabled.
    {"Restart Finder", "Restarting Finder"},
    {"There is no Finder on this system.", "Restarting Finder"},
};

}  // namespace

std::span<const Allowance> allowedMacOSNames()
{
    return kAllowed;
}

QStringList macOSNames(const QString& text)
{
    QString rest = text;
    for (const char* own : kOwnNames)
        rest.replace(QString::fromUtf8(own), QStringLiteral(" "));
    for (const Allowance& allowed : kAllowed)
        rest.replace(QString::fromUtf8(allowed.phrase), QStringLiteral(" "));
    QStringList names;
    for (auto match = namesPattern().globalMatch(rest); match.hasNext();)
        names << match.next().captured();
    return names;
}

QStringList macOSWordings(const QWidget& window)
{
    QStringList found;
    for (const QString& text : visibleTexts(window)) {
        const QStringList names = macOSNames(text);
        if (!names.isEmpty())
            found << names.join(QStringLiteral(", ")) + QStringLiteral(" in \"") + text + QLatin1Char('"');
    }
    return found;
}

}  // namespace Gallery
