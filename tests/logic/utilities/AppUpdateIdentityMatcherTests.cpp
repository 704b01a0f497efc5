/*
 * Checks text functions that relate a token such as owner/tap/photo-tool@beta to the display names
 * of apps. The token is cut down to its bare name, names are compared through a key that ignores
 * case and punctuation, and a name is built from the token when one is needed. Each test is a
 * table of inputs and expected results, with the input printed on failure.
 */
#include "logic/utilities/AppUpdateIdentityMatcher.h"

#include <gtest/gtest.h>

namespace {

namespace M = AppUpdateIdentityMatcher;

TEST(AppUpdateIdentityMatcherTest, TheBaseTokenIsTheLastPieceBeforeItsFirstAt)
{
    // A closing slash is ignored, but "///" has no piece at all and comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"owner/tap/photo-tool", "photo-tool"}, {"photo-tool@beta", "photo-tool"},
        {"owner/tap/photo-tool@beta", "photo-tool"}, {"photo-tool/", "photo-tool"},
        {"@beta", ""}, {"", ""}, {"///", "///"}, {"a@b@c", "a"},
    };
    for (const auto& [token, base] : cases)
        EXPECT_EQ(M::baseToken(QString::fromUtf8(token)), QString::fromUtf8(base)) << token;
}

TEST(AppUpdateIdentityMatcherTest, TheKeyKeepsLowerCaseLettersMarksAndNumbers)
{
    // The ½ counts as a number and stays, while the plus sign, spaces and hyphens go.
    const std::pair<const char*, const char*> cases[] = {
        {"Photo Tool 2", "phototool2"}, {"Photo-Tool.app", "phototoolapp"}, {"--", ""},
        {"Café ½ +x", "café½x"}, {"ΑΒΓ", "αβγ"},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(M::normalizedKey(QString::fromUtf8(text)), QString::fromUtf8(key)) << text;
}

TEST(AppUpdateIdentityMatcherTest, OnlyOneExactKeyMatchCounts)
{
    struct Case {
        const char* token;
        QStringList names;
        std::optional<qsizetype> index;
    };
    const QString decomposed = QStringLiteral("Cafe\u0301");
    // Two names with the key "phototool" are ambiguous, so neither wins. "@beta" has an empty base
    // and must not match the empty name.
    const Case cases[] = {
        {"photo-tool", {"Notes", "Photo Tool"}, 1},
        {"owner/tap/photo-tool", {"Photo Tool"}, 0},
        {"PHOTO_TOOL", {"photo tool"}, 0},
        {"photo-tool2", {"Photo Tool"}, std::nullopt},
        {"photo-tool", {"Photo Tool", "Photo-Tool"}, std::nullopt},
        {"@beta", {"Beta", ""}, std::nullopt},
        {"photo-tool", {}, std::nullopt},
        {"photo-tool@beta", {"Photo Tool Beta"}, std::nullopt},
        {"café", {"Notes", decomposed}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::matchingIndex(QString::fromUtf8(c.token), c.names), c.index) << c.token;
}

TEST(AppUpdateIdentityMatcherTest, TheFallbackNameCapitalisesTheWordsOfTheBareName)
{
    // Without any word the whole token is returned. Upper-casing ß gives two letters, so the name
    // can grow.
    const std::pair<const char*, const char*> cases[] = {
        {"photo-tool", "Photo Tool"}, {"owner/tap/photo_tool@beta", "Photo Tool"}, {"a__b", "A B"},
        {"2fa-keeper", "2fa Keeper"}, {"--", "--"}, {"owner/tap/@x", "owner/tap/@x"},
        {"ßtraße", "SStraße"}, {"e\u0301clair-x", "E\u0301clair X"},
    };
    for (const auto& [token, name] : cases)
        EXPECT_EQ(M::fallbackDisplayName(QString::fromUtf8(token)), QString::fromUtf8(name)) << token;
}

}  // namespace
