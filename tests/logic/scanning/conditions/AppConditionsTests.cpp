/*
 * Checks the built-in table of per-application search conditions, the constructor that prepares a
 * row, and the lists of things a search must skip. Identifiers and terms are stored normalised, in
 * lower case and without separators, so callers have to normalise an identifier before asking a
 * row whether it applies. Forced paths are filtered against the disk when a row is built, which is
 * why that part runs on a row made in a scratch folder and not on the shared table.
 */
#include "logic/scanning/Locations.h"
#include "logic/scanning/conditions/AppConditions.h"
#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Returns the first row in table order that accepts the identifier, or null when none does. The
// pointer leads into the shared table, so it must not be deleted.
const AppCondition* rowFor(const QString& normalizedIdentifier)
{
    const QList<AppCondition>& rows = appConditions();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const AppCondition& row) { return row.appliesTo(normalizedIdentifier); });
    return found == rows.end() ? nullptr : &*found;
}

}  // namespace

TEST(AppConditions, RowsAreStoredNormalisedInTableOrder)
{
    const QList<AppCondition>& rows = appConditions();
    // The checks below address rows by index, so adding or moving a row means updating this count
    // and those positions.
    ASSERT_EQ(rows.size(), 26);
    EXPECT_EQ(rows[0].bundleID, QStringLiteral("comappledtxcode"));
    EXPECT_EQ(rows[0].excludeTerms.last(), QStringLiteral("cleanerforxcode"));
    EXPECT_EQ(rows[4].bundleID, QStringLiteral("uszoomxos"));
    EXPECT_EQ(rows[4].includeTerms, QStringList{QStringLiteral("zoom")});
    EXPECT_EQ(rows[14].bundleID, QStringLiteral("commicrosoftvscodeinsiders"));
    EXPECT_EQ(rows[16].bundleID, QStringLiteral("jetbrains"));
    EXPECT_EQ(rows[23].includeTerms, QStringList{QStringLiteral("bstboostinterprocess")});
    EXPECT_EQ(rows[25].includeTerms, QStringList{QStringLiteral("archonloginhelper")});
    for (const AppCondition& row : rows)
        EXPECT_FALSE(row.forceExcludePaths.has_value()) << row.bundleID.toStdString();

    // The rows for identifiers that cannot be read here apply to nobody, an
    // application without an identifier included.
    EXPECT_TRUE(rows[20].bundleID.isEmpty());
    EXPECT_TRUE(rows[21].bundleID.isEmpty());
    EXPECT_FALSE(rows[20].appliesTo(QString()));
    // An empty identifier must not match the rows whose own identifier is empty, or their
    // conditions would reach applications that have none.
    EXPECT_EQ(rowFor(QString()), nullptr);

    // Only the rows with forced folders carry a list (possibly emptied).
    for (int index : {0, 12, 13, 14, 16})
        EXPECT_TRUE(rows[index].forceIncludePaths.has_value()) << index;
    // Only the presence of the list is tested, because its contents depend on which folders exist
    // on the machine.
    EXPECT_FALSE(rows[1].forceIncludePaths.has_value());
    ASSERT_NE(rowFor(QStringLiteral("comgooglechrome")), nullptr);
    EXPECT_EQ(rowFor(QStringLiteral("comgooglechrome"))->excludeTerms,
              (QStringList{"iterm", "chromefeaturestate", "monochrome"}));
}

class AppConditionRow : public FixtureTest {};

TEST_F(AppConditionRow, ForcedPathsAreKeptOnlyWhenTheyExistAtConstruction)
{
    const QString scratch = FixtureTest::scratch();
    // Both paths must exist before the row is built; "Later" is never created.
    Fixture::makeDir(scratch + "/Present");
    Fixture::writeFile(scratch + "/present.plist", 1);

    const AppCondition row(QStringLiteral("Com.Example-App_X"), {QStringLiteral("Sample Term")}, {},
                           QStringList{scratch + "/Present/", scratch + "/present.plist", scratch + "/Later/"});
    // Capitals are lowered and the dot, hyphen and underscore are dropped; in the term below the
    // space goes too.
    EXPECT_EQ(row.bundleID, QStringLiteral("comexampleappx"));
    EXPECT_EQ(row.includeTerms, QStringList{QStringLiteral("sampleterm")});
    // Files and folders both pass, and a kept path is stored as given, with its trailing slash.
    EXPECT_EQ(row.forceIncludePaths, (QStringList{scratch + "/Present/", scratch + "/present.plist"}));
    EXPECT_FALSE(row.forceExcludePaths.has_value());

    const AppCondition none(QStringLiteral("a"), {}, {}, QStringList{scratch + "/Missing"});
    // When no path survives the result is an empty list, not an absent one, so "had forced paths"
    // stays distinct from "never had any".
    EXPECT_EQ(none.forceIncludePaths, QStringList());
}

TEST(AppConditions, SkipRowAndDeepSkips)
{
    ASSERT_EQ(skipConditions().size(), 1);
    const SkipCondition& skip = skipConditions().first();
    EXPECT_EQ(skip.skipPrefixes, (QStringList{"mobiledocuments", "reminders", "dsstore", "comapplepasswordmanager"}));
    EXPECT_EQ(skip.allowPrefixes.size(), 7);
    // Five fixed paths come first and the home dot paths follow in their own order, which the
    // comparison from index 5 on relies on.
    ASSERT_EQ(skip.skipPaths.size(), 5 + highRiskHomeDotPaths().size());
    EXPECT_EQ(skip.skipPaths[0], Locations::home() + "/.Trash");
    EXPECT_EQ(skip.skipPaths[1], SystemRoot::resolve("/Library/SystemExtensions"));
    EXPECT_TRUE(skip.skipPaths[2].startsWith(SystemRoot::resolve("/System/Volumes/Preboot/")));
    EXPECT_EQ(skip.skipPaths.mid(5), highRiskHomeDotPaths());

    const QSet<QString>& deep = skipDeepSearch();
    EXPECT_EQ(deep.size(), 147);
    for (const char* name : {"Mail", "Autosave Information", "com.apple.WebInspector", "homeenergyd", "Keychains"})
        EXPECT_TRUE(deep.contains(QString::fromUtf8(name))) << name;
    // Compared exactly.
    EXPECT_FALSE(deep.contains(QStringLiteral("mail")));
}
