/*
 * Checks the texts that name the macOS system against their desktop wordings. One test asks for
 * single texts in both layouts; the other walks the whole table and holds each entry to the same
 * placeholders, with no product name of the other system left in it.
 */
#include "platform/SystemWords.h"

#include "support/LayoutOverride.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The placeholders of a text, each as often as it occurs.
QStringList placeholders(const QString& text)
{
    // One digit at most belongs to a match, so "%12" counts as "%1".
    static const QRegularExpression pattern(QStringLiteral("%(\\d|@|lld|n)"));
    QStringList found;
    for (auto match = pattern.globalMatch(text); match.hasNext();)
        found.append(match.next().captured());
    // Sorted, because a wording may put its placeholders in another order: "%1 of %2" and "%2: %1"
    // both give "%1", "%2".
    found.sort();
    return found;
}

}  // namespace

TEST(SystemWords, TheDesktopLayoutSaysWhatHappensHereAndTheMacOSLayoutKeepsTheText)
{
    struct Case {
        const char* text;
        const char* desktop;
    };
    const Case cases[] = {
        {"Show in Finder", "Show in File Manager"},
        {"Reveal %1 in Finder", "Show %1 in File Manager"},
        {"This item is managed by macOS and cannot be changed.",
         "This item is managed by the system and cannot be changed."},
        {"Checking your Mac. Nothing is removed during a scan.",
         "Checking your computer. Nothing is removed during a scan."},
        {"Move to Trash", "Move to Trash"},  // names nothing of the other system
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemWords::tr(c.text), QString::fromUtf8(c.text)) << c.text;
        // The override ends with the loop's body, so the next case reads its first text in the
        // macOS layout again.
        const LayoutOverride desktop(PlatformLayout::Kind::desktop);
        EXPECT_EQ(SystemWords::tr(c.text), QString::fromUtf8(c.desktop)) << c.text;
    }
}

TEST(SystemWords, EachDesktopWordingKeepsItsTextsPlaceholdersAndNamesNoneOfTheOtherSystem)
{
    QSet<QString> seen;
    for (const SystemWords::Wording& wording : SystemWords::wordings()) {
        const QString text = QString::fromUtf8(wording.macOS);
        const QString desktop = QString::fromUtf8(wording.desktop);
        EXPECT_FALSE(seen.contains(text)) << wording.macOS;
        seen.insert(text);
        ASSERT_NE(wording.desktop, nullptr) << wording.macOS;
        EXPECT_FALSE(desktop.trimmed().isEmpty()) << wording.macOS;
        EXPECT_EQ(placeholders(desktop), placeholders(text)) << wording.macOS;
        // Whole words in either case: "Mac" and "macs" match, "machine" does not.
        static const QRegularExpression otherSystem(
            QStringLiteral("\\b(Finder|macOS|Macs?|System Settings|Apple|Full Disk Access|menu bar|launch agents?|"
                           "launchd|Activity Monitor|Time Machine|Siri|SMC)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        EXPECT_FALSE(otherSystem.match(desktop).hasMatch()) << wording.desktop;
    }
}
