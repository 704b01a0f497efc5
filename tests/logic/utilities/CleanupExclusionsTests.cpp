/*
 * Checks the list of paths that the user keeps out of cleaning: how a candidate is compared with
 * the entries, and how the list is stored in the preferences. A candidate is excluded if it is an
 * entry, lies below one or contains one, since removing a parent would take the entry with it.
 * Paths are compared as cleaned text and also with links resolved. Adding goes through the same
 * cleaning and leaves a sorted list without duplicates, which storedPaths reads back for the
 * comparison.
 */
#include "logic/utilities/CleanupExclusions.h"
#include "support/Fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The preference key under which the list is stored. The tests write raw values to it to set up
// lists that add() would not produce.
const QString kKey = QStringLiteral("settings.cleaning.excludedPaths");

}  // namespace

// Gives each test paths below its scratch folder, so that links and folders can really be made
// there.
class CleanupExclusionsTest : public FixtureTest {
protected:
    // A store of its own, which can be opened a second time to see what reached the disk.
    QString prefsFile() const { return scratch() + QStringLiteral("/config/preferences.json"); }
    QString at(const char* relative) const { return scratch() + QString::fromUtf8(relative); }
};

TEST_F(CleanupExclusionsTest, CoverageTable)
{
    const QString projects = at("/Users/a/Projects");
    // The entries come first, then the candidate. Dots are resolved before comparing, so
    // Projects/../Other is outside Projects. Whole path components count, so ProjectsOld is not
    // below Projects. Relative entries, relative candidates and empty ones never match, even
    // against "/", and "~" is not expanded. One unusable entry does not stop the later ones from
    // being tried.
    const struct {
        QStringList entries;
        QString candidate;
        bool excluded;
    } cases[] = {
        {{projects}, projects, true},
        {{projects}, projects + QStringLiteral("/x/y"), true},
        {{projects}, projects + QStringLiteral("/./x/"), true},
        {{projects}, at("/Users/a"), true},  // contains the entry
        {{projects}, QStringLiteral("/"), true},
        {{projects}, at("/Users/a/ProjectsOld"), false},
        {{projects}, at("/Users/a/Projects/../Other"), false},
        {{projects}, at("/Users/b"), false},
        {{projects + QStringLiteral("/")}, projects + QStringLiteral("/x"), true},
        {{at("/Users/a/x/../Projects")}, projects + QStringLiteral("/x"), true},
        {{QStringLiteral("/")}, at("/anything/at/all"), true},
        {{QStringLiteral("//")}, QStringLiteral("/etc"), true},
        {{QStringLiteral("Projects")}, projects, false},
        {{QStringLiteral("Users/a/Projects")}, projects, false},
        {{QStringLiteral("~/Projects")}, home() + QStringLiteral("/Projects"), false},
        {{QString()}, projects, false},
        {{}, projects, false},
        {{projects}, QStringLiteral("Users/a/Projects"), false},
        {{QStringLiteral("/")}, QStringLiteral("relative/path"), false},
        {{QStringLiteral("/")}, QString(), false},
        {{QStringLiteral("Projects"), at("/other"), projects}, projects + QStringLiteral("/x"), true},
        // Canonically equivalent spellings are one path (é precomposed, then e + combining acute).
        {{at("/Caf\u00e9")}, at("/Cafe\u0301/menu"), true},
        {{at("/Cafe\u0301")}, at("/Caf\u00e9"), true},
        {{at("/Caf\u00e9")}, at("/CAF\u00c9"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanupExclusions::excludes(c.candidate, c.entries), c.excluded)
            << c.candidate.toStdString() << " against " << c.entries.join(QLatin1Char('|')).toStdString();
}

TEST_F(CleanupExclusionsTest, LinksAreComparedResolvedBothWays)
{
    // <scratch>/Users/a/Work is a link to <scratch>/Volumes/Data/Work.
    Fixture::makeDir(at("/Volumes/Data/Work/keep"));
    Fixture::makeDir(at("/Users/a"));
    Fixture::makeLink(at("/Volumes/Data/Work"), at("/Users/a/Work"));
    // The target does not exist, so this link cannot be resolved.
    Fixture::makeLink(at("/nowhere"), at("/Users/a/Dangling"));
    // Each pair is spelled through the link on one side and through the real folder on the other,
    // and the two sides are swapped between rows. Workshop begins with the letters of the link's
    // name but is a different folder.
    const struct {
        const char* entry;
        const char* candidate;
        bool excluded;
    } cases[] = {
        {"/Volumes/Data/Work/keep", "/Users/a/Work/keep/file", true},
        {"/Users/a/Work/keep", "/Volumes/Data/Work/keep/file", true},
        // Not there yet below the link: the walk stops at the link and resolves it.
        {"/Volumes/Data/Work/new", "/Users/a/Work/new/deeper/file", true},
        {"/Users/a/Work/new/deeper", "/Volumes/Data/Work/new", true},
        // The link itself leads to a folder that contains the entry.
        {"/Volumes/Data/Work/keep", "/Users/a/Work", true},
        {"/Volumes/Data/Work/keep", "/Users/a/Workshop", false},
        {"/Volumes/Data/Other", "/Users/a/Work/keep", false},
        // A dangling link is missing: the walk goes past it, it is not resolved.
        {"/nowhere/x", "/Users/a/Dangling/x", false},
        {"/Users/a/Dangling/x", "/Users/a/Dangling/x/y", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanupExclusions::excludes(at(c.candidate), {at(c.entry)}), c.excluded)
            << c.candidate << " against " << c.entry;
}

// The comparison has to finish and still work by plain text where resolving a link gives no usable
// path.
TEST_F(CleanupExclusionsTest, NamesThatAreNotUtf8AndLinkLoopsGiveAnAnswer)
{
    // A folder whose name is not UTF-8, reached through a link.
    const QByteArray bad = at("/bad").toUtf8() + "\xff\xfe";
    // Made with the system call on raw bytes, because a QString cannot carry this name through to
    // the disk unchanged.
    ASSERT_EQ(::mkdir(bad.constData(), 0755), 0);
    ASSERT_EQ(::symlink(bad.constData(), at("/to-bad").toUtf8().constData()), 0);
    // Two links that lead to each other.
    Fixture::makeLink(at("/loop-b"), at("/loop-a"));
    Fixture::makeLink(at("/loop-a"), at("/loop-b"));

    // Matches by its text alone: the candidate lies below the entry as written, whatever the link
    // resolves to.
    EXPECT_TRUE(CleanupExclusions::excludes(at("/to-bad/x"), {at("/to-bad")}));
    EXPECT_FALSE(CleanupExclusions::excludes(at("/to-bad/x"), {at("/elsewhere")}));
    EXPECT_TRUE(CleanupExclusions::excludes(at("/loop-a/x"), {at("/loop-a")}));
    EXPECT_FALSE(CleanupExclusions::excludes(at("/loop-a/x"), {at("/elsewhere")}));
}

TEST_F(CleanupExclusionsTest, AddStoresOneSortedStandardList)
{
    Preferences prefs(prefsFile());
    // Unsorted, with a duplicate and a relative entry, as a list written by something other than
    // add() could be.
    const QStringList stored{QStringLiteral("/z"), QStringLiteral("Projects"), QStringLiteral("/a"),
                             QStringLiteral("/z"), QStringLiteral("/Caf\u00e9")};
    prefs.setStringList(kKey, stored);

    // Unusable input leaves even a messy list exactly as it was.
    for (const QString& unusable : {QStringLiteral("relative/path"), QStringLiteral("~/x"), QString(),
                                    QStringLiteral("/a") + QChar(u'\0') + QStringLiteral("b")}) {
        CleanupExclusions::add(unusable, prefs);
        EXPECT_EQ(CleanupExclusions::storedPaths(prefs), stored);
    }

    // Stored without the dot and the closing slash, as "/m/n".
    CleanupExclusions::add(QStringLiteral("/m/./n/"), prefs);
    CleanupExclusions::add(QStringLiteral("/Cafe\u0301"), prefs);  // already there in another spelling
    // One successful add tidies the whole list: the second "/z" is gone and the rest is in code
    // order, where upper case comes before lower case. The relative entry is kept, although it
    // never excludes anything. The first spelling of Café stays and the second adds no entry.
    EXPECT_EQ(CleanupExclusions::storedPaths(prefs),
              (QStringList{QStringLiteral("/Caf\u00e9"), QStringLiteral("/a"), QStringLiteral("/m/n"),
                           QStringLiteral("/z"), QStringLiteral("Projects")}));

    // Adding an entry that is there changes nothing; the list survives a restart.
    const QStringList tidy = CleanupExclusions::storedPaths(prefs);
    CleanupExclusions::add(QStringLiteral("/a"), prefs);
    EXPECT_EQ(CleanupExclusions::storedPaths(prefs), tidy);
    // A second object on the same file, so the list must have been written and not just held in
    // memory.
    Preferences reloaded(prefsFile());
    EXPECT_EQ(CleanupExclusions::storedPaths(reloaded), tidy);
}

TEST_F(CleanupExclusionsTest, AValueOfAnotherTypeReadsAsEmpty)
{
    Preferences prefs(prefsFile());
    EXPECT_TRUE(CleanupExclusions::storedPaths(prefs).isEmpty());
    prefs.setString(kKey, QStringLiteral("/not/a/list"));
    EXPECT_TRUE(CleanupExclusions::storedPaths(prefs).isEmpty());
    // Adding over a value of the wrong type starts a new list instead of failing, and the old
    // string is dropped.
    CleanupExclusions::add(QStringLiteral("/x"), prefs);
    EXPECT_EQ(prefs.stringListValue(kKey), QStringList{QStringLiteral("/x")});

    prefs.setInteger(kKey, 3);
    EXPECT_TRUE(CleanupExclusions::storedPaths(prefs).isEmpty());
}

// Uses the overloads without a store, which must read and write the same place as
// Preferences::standard().
TEST_F(CleanupExclusionsTest, StandardStoreIsTheDefault)
{
    CleanupExclusions::add(home() + QStringLiteral("/Keep"));
    EXPECT_TRUE(CleanupExclusions::storedPaths().contains(home() + QStringLiteral("/Keep")));
    EXPECT_TRUE(CleanupExclusions::excludes(home() + QStringLiteral("/Keep/x"), CleanupExclusions::storedPaths()));
    // The standard store is not tied to this test's own file, so the entry is taken out again.
    Preferences::standard().remove(kKey);
}
