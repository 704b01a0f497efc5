/*
 * Checks the search for leftover folders that belong to no installed application.
 * OrphanSearch::run() lists the given folders, drops names that match a skip prefix, the ignore
 * list or a key of an installed app, and sorts what is left by name. Names and keys are compared
 * in normalized form, while the ignore list holds exact paths. The fixture fixes the folder list,
 * and its order decides between equal names.
 */
#include "logic/scanning/OrphanSearch.h"

#include "platform/FileOperations.h"
#include "platform/SystemRoot.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"

#include <QUuid>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

InstalledApp app(const QString& name, const QString& identifier)
{
    return InstalledApp(QUuid::createUuid(), name, identifier, QStringLiteral("/Applications/") + name + ".app", {}, 0);
}

class OrphanSearchTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        caches = home() + QStringLiteral("/Library/Caches");
        logs = home() + QStringLiteral("/Library/Logs");
        support = home() + QStringLiteral("/Library/Application Support");
        // The order matters: entries with the same name are expected in the order of these
        // folders.
        folders = {caches, support, logs, SystemRoot::resolve(QStringLiteral("/Library/Caches"))};
    }

    QStringList names(const QStringList& paths) const
    {
        QStringList out;
        for (const QString& path : paths)
            out.append(path.section(QLatin1Char('/'), -1));
        return out;
    }

    // Uses the real file operations; a test that needs a listing to fail calls run() itself.
    QStringList search(const QList<InstalledApp>& installed, const QSet<QString>& ignored = {})
    {
        return OrphanSearch::run(folders, installed, ignored, home(), FileOperations::standard());
    }

    QString caches, logs, support;
    QStringList folders;
};

TEST_F(OrphanSearchTest, SkippingAndContainment)
{
    for (const char* name : {"MyNotesCache", "com.example.App.agent", "Com-Example_App", "com.gone.tool", ".DS_Store",
                             "com.apple.something", "Apple Stuff", "Google", "zeta.leftover", "sorvane"})
        Fixture::makeDir(caches + QLatin1Char('/') + QString::fromUtf8(name));
    // Application Support is among the folders searched, yet the expected lists have
    // "com.gone.tool" once, for the copy in Caches. This is not a removal of duplicate names:
    // "beta" in several folders is reported for each of them in a later test.
    Fixture::makeDir(support + QStringLiteral("/com.gone.tool"));

    struct Case {
        const char* what;
        QList<InstalledApp> installed;
        QStringList found;
    };
    // "Notes" becomes "notes" and hides "mynotescache"; "com.example.App" becomes "comexampleapp"
    // and hides both spellings of that name. In the last row the keys normalize to nothing. An
    // empty key is contained in any name and would hide all leftovers, so such keys must be left
    // out.
    const Case cases[] = {
        {"nothing installed yet", {}, {"Com-Example_App", "MyNotesCache", "com.example.App.agent", "com.gone.tool", "zeta.leftover"}},
        {"a name and an identifier",
         {app(QStringLiteral("Notes"), QStringLiteral("com.example.notes")),
          app(QStringLiteral("Example"), QStringLiteral("com.example.App"))},
         {"com.gone.tool", "zeta.leftover"}},
        {"empty keys take no part",
         {app(QString(), QString()), app(QStringLiteral(" - "), QStringLiteral("._"))},
         {"Com-Example_App", "MyNotesCache", "com.example.App.agent", "com.gone.tool", "zeta.leftover"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(search(c.installed)), c.found) << c.what;
}

// An installed key hides a name wherever it stands in it, also when a longer
// key begins the same way and breaks off, or the key starts one character
// after a false start.
TEST_F(OrphanSearchTest, AnInstalledKeyIsFoundAnywhereInAName)
{
    for (const char* name : {"xaaab", "abce", "acbd", "cdab"})
        Fixture::makeDir(caches + QLatin1Char('/') + QString::fromUtf8(name));
    // The keys are "aab", "abcd", "bc" and "xyz". In "xaaab" the match for "aab" starts at the
    // second a. In "abce" the key "abcd" fails at the last letter, but "bc" still matches inside
    // it. "acbd" and "cdab" contain no key.
    const QList<InstalledApp> installed{app(QStringLiteral("AAB"), QStringLiteral("abcd")),
                                        app(QStringLiteral("Bc"), QStringLiteral("x.y.z"))};
    EXPECT_EQ(names(search(installed)), (QStringList{"acbd", "cdab"}));
}

TEST_F(OrphanSearchTest, TheIgnoreListIsExactAndTheSortKeepsFolderOrder)
{
    Fixture::makeDir(caches + QStringLiteral("/beta"));
    Fixture::makeDir(caches + QStringLiteral("/Zulu"));
    Fixture::makeDir(logs + QStringLiteral("/beta"));
    Fixture::makeDir(logs + QStringLiteral("/alpha"));
    Fixture::makeDir(SystemRoot::resolve(QStringLiteral("/Library/Caches/beta")));

    const QStringList found = search({});
    // The sort is case-sensitive and looks at the last component: "Zulu" precedes "alpha", and the
    // three "beta" folders keep the order Caches, Logs, system Caches.
    EXPECT_EQ(found, (QStringList{caches + "/Zulu", logs + "/alpha", caches + "/beta", logs + "/beta",
                                  SystemRoot::resolve(QStringLiteral("/Library/Caches/beta"))}));

    // Ignoring one "beta" leaves the others, and "/ALPHA" does not match "/alpha".
    const QStringList ignoring = search({}, {caches + "/beta", logs + "/ALPHA"});
    EXPECT_EQ(ignoring, (QStringList{caches + "/Zulu", logs + "/alpha", logs + "/beta",
                                     SystemRoot::resolve(QStringLiteral("/Library/Caches/beta"))}));
}

TEST_F(OrphanSearchTest, AFolderThatCannotBeListedAddsNothing)
{
    Fixture::makeDir(caches + QStringLiteral("/gone.one"));
    Fixture::makeDir(logs + QStringLiteral("/gone.two"));
    FaultInjectingFileOperations files;
    // The listing error costs the results of this folder alone; the search goes on and still
    // reports the one in Logs.
    files.failOn(FaultInjectingFileOperations::Op::list, caches, EACCES);
    EXPECT_EQ(OrphanSearch::run(folders, {}, {}, home(), files), QStringList{logs + "/gone.two"});
}

TEST(OrphanSearchPrefixes, AreNormalised)
{
    EXPECT_EQ(OrphanSearch::skipPrefixes().size(), 147);
    // ".DS_Store" is stored without its dot and underscore, because prefixes are compared with
    // normalized names.
    EXPECT_TRUE(OrphanSearch::skipPrefixes().contains(QStringLiteral("dsstore")));
}

}  // namespace
