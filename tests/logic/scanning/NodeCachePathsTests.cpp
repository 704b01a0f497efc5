/*
 * Checks which cache folders of the Node package managers are accepted, and how a list of them is
 * reduced. approvedRoots() derives a manager's folders from the home path, and validated() accepts
 * a candidate when its standardized, link-resolved form lies in one of that manager's roots. It
 * returns the resolved path, so callers go on with the real location and not with the text they
 * passed in. pruned() then drops folders that lie inside others.
 */
#include "logic/scanning/NodeCachePaths.h"

#include "support/Fixture.h"

#include <gtest/gtest.h>

namespace {

using NodeCachePathsTest = FixtureTest;

}  // namespace

TEST(NodeCachePaths, ApprovedRootsFollowTheStandardizedHome)
{
    using M = NodeCacheManager;
    // The three home spellings "/Users/ann/./", "/Users/ann" and "/Users//ann" must lead to roots
    // under the same "/Users/ann".
    EXPECT_EQ(NodeCachePaths::approvedRoots(M::npm, "/Users/ann/./"),
              (QStringList{"/Users/ann/.npm", "/Users/ann/Library/Caches/npm"}));
    EXPECT_EQ(NodeCachePaths::approvedRoots(M::yarn, "/Users/ann"),
              (QStringList{"/Users/ann/Library/Caches/Yarn", "/Users/ann/.cache/yarn"}));
    EXPECT_EQ(NodeCachePaths::approvedRoots(M::pnpm, "/Users//ann"),
              (QStringList{"/Users/ann/Library/pnpm/store", "/Users/ann/.local/share/pnpm/store",
                           "/Users/ann/.pnpm-store", "/Users/ann/.cache/pnpm"}));
    EXPECT_EQ(NodeCacheManagers::rawValue(M::npm), QStringLiteral("npm"));
    EXPECT_EQ(NodeCacheManagers::rawValue(M::yarn), QStringLiteral("yarn"));
    EXPECT_EQ(NodeCacheManagers::rawValue(M::pnpm), QStringLiteral("pnpm"));
}

TEST_F(NodeCachePathsTest, AreCheckedAfterResolvingLinks)
{
    using M = NodeCacheManager;
    const QString h = home();
    // The yarn root and a link inside an npm root both lead out to "elsewhere", while ".npm" leads
    // into the other npm root. That separates links that stay within the approved roots from links
    // that leave them.
    Fixture::makeDir(scratch() + "/elsewhere");
    Fixture::makeDir(h + "/Library/Caches/npm/real");
    Fixture::makeLink(scratch() + "/elsewhere", h + "/.cache/yarn");
    Fixture::makeLink(h + "/Library/Caches/npm/real", h + "/.npm");
    Fixture::makeLink(scratch() + "/elsewhere", h + "/Library/Caches/npm/escape");
    // Outer white space is trimmed before control characters are checked, so a final line break
    // passes but one inside is refused. Dots are removed before links are followed: ".npm/../.ssh"
    // means ".ssh" in the home. Following the ".npm" link first would end in
    // "Library/Caches/npm/.ssh", inside a root. A root need not exist to be accepted.
    const struct {
        const char* name;
        QString candidate;
        M manager;
        std::optional<QString> accepted;
    } cases[] = {
        {"a root that does not exist", h + "/.pnpm-store", M::pnpm, h + "/.pnpm-store"},
        {"inside a root, padded", "  " + h + "/.pnpm-store/v3\n", M::pnpm, h + "/.pnpm-store/v3"},
        {"dots standardized", h + "/.pnpm-store/./v3/../v3/", M::pnpm, h + "/.pnpm-store/v3"},
        {"a linked root within another root", h + "/.npm", M::npm, h + "/Library/Caches/npm/real"},
        {"below a linked root", h + "/.npm/_cacache", M::npm, h + "/Library/Caches/npm/real/_cacache"},
        {"a linked root leading out", h + "/.cache/yarn", M::yarn, std::nullopt},
        {"a link inside a root leading out", h + "/Library/Caches/npm/escape", M::npm, std::nullopt},
        {"another manager's root", h + "/Library/Caches/npm", M::yarn, std::nullopt},
        {"a root's sibling", h + "/.npmrc", M::npm, std::nullopt},
        {"climbing out", h + "/.npm/../.ssh", M::npm, std::nullopt},
        {"the home itself", h, M::npm, std::nullopt},
        {"tilde", "~/.npm", M::npm, std::nullopt},
        {"relative", ".npm", M::npm, std::nullopt},
        {"empty", "", M::npm, std::nullopt},
        {"blank", " \n", M::npm, std::nullopt},
        {"a bell", h + "/.pnpm-store/\u0007", M::pnpm, std::nullopt},
        {"a line break inside", h + "/.pnpm-store\n/etc", M::pnpm, std::nullopt},
        {"a NUL inside", h + "/.pnpm-store" + QChar(0) + "x", M::pnpm, std::nullopt},
        {"a zero-width space", h + QStringLiteral("/.pnpm-store/\u200bx"), M::pnpm, std::nullopt},
        {"a direction override", h + QStringLiteral("/.pnpm-store/\u202ex"), M::pnpm, std::nullopt},
        {"a tag character", h + "/.pnpm-store/" + QString::fromUcs4(U"\U000E0041"), M::pnpm, std::nullopt},
        {"other letters are fine", h + QStringLiteral("/.pnpm-store/caf\u00e9"), M::pnpm,
         h + QStringLiteral("/.pnpm-store/caf\u00e9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NodeCachePaths::validated(c.candidate, c.manager, h), c.accepted);
    }
}

TEST(NodeCachePaths, PruningKeepsOnlyTheOutermostFolders)
{
    // Results run from short to long. Containment goes by whole components, so "/a/bc" is not
    // inside "/a/b", and repeated paths are kept once. In the last row both paths have three
    // UTF-16 units, but the accented one counts as two characters and so comes first.
    const struct {
        QStringList paths;
        QStringList pruned;
    } cases[] = {
        {{"/a/b/c", "/a/bc", "/a/b"}, {"/a/b", "/a/bc"}},
        {{"/x/y", "/x/y", "/x/y/z"}, {"/x/y"}},
        {{}, {}},
        // equal lengths in name order: case-insensitive, numbers by value
        {{"/a/c2", "/a/B3", "/a/b1"}, {"/a/b1", "/a/B3", "/a/c2"}},
        // lengths in user-perceived characters: "e" + accent is one
        {{"/ab", QStringLiteral("/e\u0301")}, {QStringLiteral("/e\u0301"), "/ab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths.join(' ').toStdString());
        EXPECT_EQ(NodeCachePaths::pruned(c.paths), c.pruned);
    }
}
