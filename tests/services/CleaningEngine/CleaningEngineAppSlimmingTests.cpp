/*
 * Runs the cleaning engine on items that slim apps down, unneeded CPU slices and localization
 * folders, inside a made-up system root and home folder. The test fixture pins the CPU and the
 * preferred languages, builds app bundles on disk and wraps paths into cleanable items. Each
 * cleaning test hands those items to the engine in one call, then compares errors, log, counters
 * and cleaned paths with exact expectations. Where nothing may change, a listing of the tree taken
 * before the call is compared with one taken after. The last test skips cleaning and asks the
 * engine's path rule directly.
 */
#include "CleaningEngineTestSupport.h"

#include "platform/HostArchitecture.h"
#include "platform/Paths.h"
#include "platform/PreferredLanguages.h"
#include "support/BundleFixture.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using Fixture::exists;

namespace {

// Every entry below `root` with its size, to see that nothing changed.
QStringList snapshot(const QString& root)
{
    // Lists names and sizes but not contents, so two listings are equal as long as no entry
    // appears, vanishes or changes its length.
    QStringList entries;
    // Hidden and System are asked for explicitly, because QDir otherwise leaves out dot files and,
    // on Unix, broken links and special files; a change to one of those would then go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries.append(it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size()));
    }
    // A directory iterator promises no order, so the entries are sorted to make two listings of
    // the same tree compare equal.
    entries.sort();
    return entries;
}

// The machine is Intel and the user reads German, for the whole test.
class Machine {
public:
    Machine()
    {
        // setTest installs the new answer and hands back the one it replaced, which is kept for
        // the destructor. Returning false makes the host count as not ARM, so the ARM slice is the
        // one to spare.
        host_ = HostArchitecture::setTest([] { return false; });
        languages_ = PreferredLanguages::setTest([] { return QStringList{QStringLiteral("de-DE")}; });
    }
    ~Machine()
    {
        // These hooks outlive the object, so the former answers are put back; otherwise later
        // tests in the same process would still see an Intel machine with a German user.
        HostArchitecture::setTest(host_);
        PreferredLanguages::setTest(languages_);
    }

private:
    HostArchitecture::Test host_;
    PreferredLanguages::Test languages_;
};

}  // namespace

// Its helpers lay out bundles below the fixture's roots and describe them as items. Tests create
// the files first and clean afterwards, since the engine looks at what is on disk at that moment.
class CleaningEngineAppSlimmingTest : public CleaningEngineTest {
protected:
    QString applications() const { return sys("/Applications"); }

    // An app whose main executable holds an ARM and an Intel slice, or none.
    QString makeApp(const QString& path, bool fat, QMap<QString, QVariant> info = {})
    {
        // Drops the four characters of ".app", so "Tool.app" gives the executable name "Tool". The
        // path must therefore end in that suffix.
        const QString executable = Paths::lastComponent(path).chopped(4);
        // The property list and the file name below must agree, since CFBundleExecutable is how a
        // bundle names its main binary. A value passed in by the caller under this key is
        // replaced.
        info.insert(QStringLiteral("CFBundleExecutable"), executable);
        BundleFixture::writeInfoPlist(path, info);
        const QString binary = path + QStringLiteral("/Contents/MacOS/") + executable;
        // The slices differ in size, 40000 for ARM and 30000 for Intel, so the two cannot be
        // confused in a size. The other branch writes 100 bytes without any slices to remove.
        if (fat)
            BundleFixture::writeFatFile(binary, BundleFixture::laidOut({{BundleFixture::cpuArm64, 40000},
                                                                        {BundleFixture::cpuX86_64, 30000}}));
        else
            Fixture::writeFile(binary, 100);
        return path;
    }

    // The default size equals the ARM slice written by makeApp, which is what thinning would spare
    // on this machine. Tests pass another size where they want to show that it is not counted as
    // freed.
    static CleanableItem slimming(const QString& path, CleaningCategory category, const QString& name,
                                  qint64 size = 40000)
    {
        return CleanableItem::make(name, path, size, category, true);
    }

    // As a member it is set up before the test body runs and undone after it ends, so every engine
    // made in a test sees the pinned answers.
    Machine machine;
};

TEST_F(CleaningEngineAppSlimmingTest, UniversalBinariesAreRefusedByTheThinnerAndNothingChanges)
{
    const QString app = makeApp(applications() + QStringLiteral("/Tool.app"), true);
    const QString mine = makeApp(h("/Applications/Mine.app"), true);
    // One app lies below the system root and the other below the home folder, so both trees are
    // recorded.
    const QString before = snapshot(systemRoot()).join(QLatin1Char('\n')) + snapshot(home()).join(QLatin1Char('\n'));

    const auto result = clean({slimming(app, CleaningCategory::universalBinaries, QStringLiteral("Tool")),
                               slimming(mine, CleaningCategory::universalBinaries, QStringLiteral("Mine"))});
    const QString refusal = QStringLiteral(": it is signed and notarized, and stripping a slice would break its signature");
    // The engine's own prefix comes first and the thinner's reason follows, which is why the app's
    // name occurs twice in each text.
    const QStringList expected{QStringLiteral("Couldn't thin Tool: Cannot thin Tool") + refusal,
                               QStringLiteral("Couldn't thin Mine: Cannot thin Mine") + refusal};
    EXPECT_EQ(result.errors, expected);
    EXPECT_EQ(systemLog.messages(LogLevel::error), expected);
    // Each item claims 40000 bytes, yet a refused item adds nothing to the freed space or the
    // count.
    EXPECT_EQ(result.freedSpace, 0);
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    EXPECT_EQ(snapshot(systemRoot()).join(QLatin1Char('\n')) + snapshot(home()).join(QLatin1Char('\n')), before);
}

TEST_F(CleaningEngineAppSlimmingTest, ThinningOnlyInsideTheApplicationsFoldersAndHandledWhenNothingIsLeft)
{
    // A real universal app, but outside both Applications folders, so its place is the reason for
    // refusing it.
    const QString elsewhere = makeApp(scratch() + QStringLiteral("/Other/Foo.app"), true);
    // The link sits in an allowed folder and leads to the app outside. It must be refused by where
    // it leads, not accepted by where it lies.
    Fixture::makeLink(elsewhere, h("/Applications/Foo.app"));
    // A subfolder of Applications is still allowed. The plain binary has no slice to give up, so
    // this item reaches the "nothing left" outcome.
    const QString thin = makeApp(applications() + QStringLiteral("/Utilities/Thin.app"), false);
    const auto result = clean({
        slimming(elsewhere, CleaningCategory::universalBinaries, QStringLiteral("Foo")),
        slimming(h("/Applications/Foo.app"), CleaningCategory::universalBinaries, QStringLiteral("Foo")),
        slimming(QStringLiteral("Applications/Foo.app"), CleaningCategory::universalBinaries, QStringLiteral("Foo")),
        slimming(thin, CleaningCategory::universalBinaries, QStringLiteral("Thin"), 999),
    });
    const QString skip = QStringLiteral("Skipped unsafe path for thinning: ");
    // The text after the arrow is the resolved target. For the relative path both sides are the
    // same, which shows that it was not completed against the current folder.
    const QStringList expected{
        skip + elsewhere + QStringLiteral(" -> ") + elsewhere,
        skip + h("/Applications/Foo.app") + QStringLiteral(" -> ") + elsewhere,
        skip + QStringLiteral("Applications/Foo.app -> Applications/Foo.app"),
    };
    EXPECT_EQ(result.errors, expected);
    EXPECT_EQ(systemLog.messages(LogLevel::warning), expected);
    EXPECT_EQ(systemLog.messages(LogLevel::info),
              QStringList{QStringLiteral("No removable slices left in ") + thin + QStringLiteral("; marking handled")});
    // The thin app counts as one cleaned item although its 999 scanned bytes are not counted as
    // freed: nothing was removed, but the item is done with.
    EXPECT_EQ(result.itemsCleaned, 1);
    EXPECT_EQ(result.freedSpace, 0);
    EXPECT_EQ(result.cleanedPaths, QSet<QString>{thin});
}

TEST_F(CleaningEngineAppSlimmingTest, LocalizationsAreRefusedByTheThinnerKeptLanguagesAreSkipped)
{
    // English is the development region and German the preferred language, so of the four folders
    // written below French alone may be offered to the thinner.
    const QString app = makeApp(applications() + QStringLiteral("/Tool.app"), false,
                                {{QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")}});
    const QString resources = app + QStringLiteral("/Contents/Resources/");
    for (const char* language : {"fr", "en", "Base", "de"})
        Fixture::writeFile(resources + QString::fromUtf8(language) + QStringLiteral(".lproj/Localizable.strings"), 10);
    const QString before = snapshot(systemRoot()).join(QLatin1Char('\n'));

    const auto result = clean({
        slimming(resources + QStringLiteral("fr.lproj"), CleaningCategory::languageFiles, QStringLiteral("Tool - French"), 500),
        slimming(resources + QStringLiteral("en.lproj"), CleaningCategory::languageFiles, QStringLiteral("Tool - English")),
        slimming(resources + QStringLiteral("Base.lproj"), CleaningCategory::languageFiles, QStringLiteral("Tool - Base")),
        slimming(resources + QStringLiteral("de.lproj"), CleaningCategory::languageFiles, QStringLiteral("Tool - German")),
        // Gone since the scan: handled, nothing to say.
        slimming(resources + QStringLiteral("it.lproj"), CleaningCategory::languageFiles, QStringLiteral("Tool - Italian"), 700),
    });
    const QString skip = QStringLiteral("Skipped symlink or unsafe path: ");
    // French passes the language rule and fails in the thinner, with a text about the whole app.
    // The three kept languages are stopped earlier, by the path rule, and get the general unsafe
    // path text.
    EXPECT_EQ(result.errors,
              (QStringList{QStringLiteral("Couldn't remove localization Tool - French: Cannot thin Tool: it is signed and "
                                          "notarized, and stripping a slice would break its signature"),
                           skip + resources + QStringLiteral("en.lproj -> ") + resources + QStringLiteral("en.lproj"),
                           skip + resources + QStringLiteral("Base.lproj -> ") + resources + QStringLiteral("Base.lproj"),
                           skip + resources + QStringLiteral("de.lproj -> ") + resources + QStringLiteral("de.lproj")}));
    // The missing Italian folder counts as cleaned, but its 700 scanned bytes do not count as
    // freed.
    EXPECT_EQ(result.cleanedPaths, QSet<QString>{resources + QStringLiteral("it.lproj")});
    EXPECT_EQ(result.itemsCleaned, 1);
    EXPECT_EQ(result.freedSpace, 0);
    EXPECT_EQ(snapshot(systemRoot()).join(QLatin1Char('\n')), before);
}

TEST_F(CleaningEngineAppSlimmingTest, LocalizationRule)
{
    // The rule is asked without cleaning anything. Most of the localization folders named below do
    // not exist, so the answers rest on the path text, the bundle's property list and the pinned
    // languages.
    auto engine = makeEngine();
    const QString a = applications() + QStringLiteral("/A.app");
    BundleFixture::writeInfoPlist(a, {{QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")}});
    const QString gb = applications() + QStringLiteral("/GB.app");
    BundleFixture::writeInfoPlist(gb, {{QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en_GB")}});
    // A development region with a country protects its base language as well: "fr_CA" keeps
    // "fr.lproj", while "it.lproj" stays removable.
    const QString ca = applications() + QStringLiteral("/CA.app");
    BundleFixture::writeInfoPlist(ca, {{QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("fr_CA")}});
    // This bundle has no property list, so there is no development region to protect.
    const QString bare = applications() + QStringLiteral("/Bare.app");
    Fixture::makeDir(bare + QStringLiteral("/Contents/Resources"));

    // The rows fall into three groups: which languages are kept, the exact shape of the path
    // inside the bundle, and where the bundle lies. The suffix matches in any letter case, but the
    // folder "Resources" does not.
    const struct {
        QString path;
        bool removable;
    } cases[] = {
        {a + QStringLiteral("/Contents/Resources/fr.lproj"), true},
        {a + QStringLiteral("/Contents/Resources/FR.LPROJ"), true},
        {a + QStringLiteral("/Contents/Resources/de.lproj"), false},     // preferred language
        {a + QStringLiteral("/Contents/Resources/de_AT.lproj"), true},   // only de-de and de are kept
        {a + QStringLiteral("/Contents/Resources/Base.lproj"), false},
        {a + QStringLiteral("/Contents/Resources/English.lproj"), false},
        {a + QStringLiteral("/Contents/Resources/en.lproj"), false},
        {gb + QStringLiteral("/Contents/Resources/en_GB.lproj"), false},
        {gb + QStringLiteral("/Contents/Resources/fr.lproj"), true},
        {ca + QStringLiteral("/Contents/Resources/fr.lproj"), false},     // the region's base
        {ca + QStringLiteral("/Contents/Resources/it.lproj"), true},
        {bare + QStringLiteral("/Contents/Resources/fr.lproj"), true},    // no information list
        {a + QStringLiteral("/Contents/resources/fr.lproj"), false},
        {a + QStringLiteral("/Contents/Resources/sub/fr.lproj"), false},
        {a + QStringLiteral("/Contents/Resources/fr.strings"), false},
        {h("/Applications/A.app/Contents/Resources/fr.lproj"), true},
        {scratch() + QStringLiteral("/A.app/Contents/Resources/fr.lproj"), false},
        {applications() + QStringLiteral("/A/Contents/Resources/fr.lproj"), false},
    };
    // The path is printed with a failure because the rows have no names of their own.
    for (const auto& c : cases)
        EXPECT_EQ(engine->isRemovableLprojPath(c.path), c.removable) << c.path.toStdString();
}
