/*
 * Checks the text rules that bring application names and bundle identifiers into comparable forms.
 * normalized() and lettersOnly() reduce free text, the identifier functions take out a company, a
 * base identifier or the last two components, and strippingTrailingVersion() removes a version
 * number at the end. They are free functions without shared state, so the tables can be read row
 * by row. Where nothing can be derived, the result is an empty string, no value or the trimmed
 * text, depending on the function.
 */
#include "logic/scanning/NameNormalization.h"

#include <gtest/gtest.h>

#include <optional>

using namespace NameNormalization;

TEST(NameNormalization, NormalizedFormComposesLowersAndDropsSeparators)
{
    // Spaces, hyphens, underscores and dots are dropped, so text made of nothing else becomes
    // empty. Callers that look for one text inside another must allow for that, since an empty
    // string is contained in any text.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("Sample Editor"), QStringLiteral("sampleeditor")},
        {QStringLiteral("com.example.Sample-App_2"), QStringLiteral("comexamplesampleapp2")},
        {QStringLiteral(" - _ . "), QString()},
        // A decomposed accent composes, so both spellings meet.
        {QStringLiteral("Cafe\u0301 Tools"), QStringLiteral("caf\u00e9tools")},
        {QStringLiteral("CAF\u00c9"), QStringLiteral("caf\u00e9")},
        // Tabs and other white space are no separators.
        {QStringLiteral("a\tb"), QStringLiteral("a\tb")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalized(c.text), c.expected) << c.text.toStdString();
}

TEST(NameNormalization, LettersOnlyKeepsLetterClustersWithTheirMarks)
{
    EXPECT_EQ(lettersOnly(QStringLiteral("Editor 2 Pro")), QStringLiteral("editorpro"));
    EXPECT_EQ(lettersOnly(QStringLiteral("Cafe\u0301-2")), QStringLiteral("caf\u00e9"));
    // A mark with no precomposed form stays with its letter.
    EXPECT_EQ(lettersOnly(QStringLiteral("Q\u0303 9")), QStringLiteral("q\u0303"));
    // Digits, spaces and symbols such as the star are not letters, so nothing remains.
    EXPECT_EQ(lettersOnly(QStringLiteral("2024 \u2606")), QString());
    // Letters beyond the basic plane (mathematical bold A, B).
    EXPECT_EQ(lettersOnly(QStringLiteral("\U0001D400\U0001D401 1")), QStringLiteral("\U0001D400\U0001D401"));
}

TEST(NameNormalization, IdentifierParts)
{
    EXPECT_EQ(bundleLastTwoComponents(QStringLiteral("com.example.SampleApp")), QStringLiteral("examplesampleapp"));
    // The final "-" is not counted as a component, which leaves "example" and "App" as the last
    // two.
    EXPECT_EQ(bundleLastTwoComponents(QStringLiteral("com.example.App.-")), QStringLiteral("exampleapp"));
    EXPECT_EQ(bundleLastTwoComponents(QStringLiteral("Solo")), QStringLiteral("solo"));
    // Lower-cased, but the separators inside a component stay.
    EXPECT_EQ(bundleLastTwoComponents(QStringLiteral("com.Sample-Co.My_App")), QStringLiteral("sample-comy_app"));

    // A company is given for three components with a non-empty middle one, and it is normalized:
    // "Sample-Co" becomes "sampleco". A base needs more than three components and a known last one
    // such as "agent" or "XPC"; it keeps its upper and lower case. So "com.example.agent" has a
    // company but no base, and "LoginHelper" or "Widget" is not cut off.
    const struct {
        QString identifier;
        std::optional<QString> company;
        std::optional<QString> base;
    } cases[] = {
        {QStringLiteral("com.example.App"), QStringLiteral("example"), std::nullopt},
        {QStringLiteral("com.Sample-Co.App"), QStringLiteral("sampleco"), std::nullopt},
        {QStringLiteral("com..App"), std::nullopt, std::nullopt},
        {QStringLiteral("com.example.app.agent"), std::nullopt, QStringLiteral("com.example.app")},
        {QStringLiteral("com.example.App.Agent"), std::nullopt, QStringLiteral("com.example.App")},
        {QStringLiteral("com.example.App.LoginHelper"), std::nullopt, std::nullopt},
        {QStringLiteral("com.example.agent"), QStringLiteral("example"), std::nullopt},
        {QStringLiteral("com.example.App.Widget"), std::nullopt, std::nullopt},
        {QStringLiteral("a.b.c.d.XPC"), std::nullopt, QStringLiteral("a.b.c.d")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundleCompanyName(c.identifier), c.company) << c.identifier.toStdString();
        EXPECT_EQ(baseBundleIdentifier(c.identifier), c.base) << c.identifier.toStdString();
    }
}

TEST(NameNormalization, TrailingVersionInAnyScript)
{
    // The number must stand at the end, follow white space and have text before it. "Sample2" and
    // "2024" therefore stay whole, and "10.6." is kept because it ends in a dot; there just the
    // outer spaces go.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("Sample Editor 2024"), QStringLiteral("Sample Editor")},
        {QStringLiteral("Sample Tool 10.6.2"), QStringLiteral("Sample Tool")},
        {QStringLiteral("Sample2"), QStringLiteral("Sample2")},
        {QStringLiteral("Sample Tool 10.6. "), QStringLiteral("Sample Tool 10.6.")},
        {QStringLiteral("  Editor 2 Pro  "), QStringLiteral("Editor 2 Pro")},
        {QStringLiteral("2024"), QStringLiteral("2024")},
        // Digits and spaces of other scripts count too.
        {QStringLiteral("Editor \u0663.\u0664"), QStringLiteral("Editor")},
        {QStringLiteral("Editor\u00a07 "), QStringLiteral("Editor")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strippingTrailingVersion(c.text), c.expected) << c.text.toStdString();
}
