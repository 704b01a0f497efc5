/*
 * Runs the universal-binary and language-file scans of ScanEngine on fake app bundles and checks
 * the items that come back. The fixture first replaces the host and language checks with fixed
 * answers, so the results do not depend on the machine that runs the tests. Each test then writes
 * bundles under both the system Applications folder and the one in the home, starts a scan and
 * waits on its future. Both tests begin with a scan before any bundle exists, which must give no
 * items.
 */
#include "services/ScanEngine/ScanEngine.h"

#include "platform/HostArchitecture.h"
#include "platform/PreferredLanguages.h"
#include "platform/SystemRoot.h"
#include "support/BundleFixture.h"
#include "support/Fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using BundleFixture::cpuArm64;
using BundleFixture::cpuI386;
using BundleFixture::cpuX86_64;

namespace {

class ApplicationScanners : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        // setTest hands back the function it replaces. Both old functions are kept for TearDown,
        // or later tests in the same process would still see this fixture's host and languages.
        previousHost_ = HostArchitecture::setTest([] { return true; });
        previousLanguages_ = PreferredLanguages::setTest([] { return QStringList{"en-US"}; });
        BundleFixture::writeCodesign("Signature=adhoc");
    }
    void TearDown() override
    {
        HostArchitecture::setTest(previousHost_);
        PreferredLanguages::setTest(previousLanguages_);
    }

    QString systemApplications() const { return SystemRoot::resolve(QStringLiteral("/Applications")); }

    void makeFatApp(const QString& bundle, const QList<QPair<quint32, quint64>>& slices)
    {
        // The plist ties the bundle to its binary, so CFBundleExecutable has to name the file
        // written next, Contents/MacOS/Main.
        BundleFixture::writeInfoPlist(bundle, {{"CFBundleExecutable", "Main"}});
        BundleFixture::writeFatFile(bundle + "/Contents/MacOS/Main", BundleFixture::laidOut(slices));
    }

    HostArchitecture::Test previousHost_;
    PreferredLanguages::Test previousLanguages_;
};

}  // namespace

TEST_F(ApplicationScanners, UniversalBinaryItems)
{
    ScanEngine engine(home());
    EXPECT_TRUE(engine.scanCategory(CleaningCategory::universalBinaries).result().items.isEmpty());

    // The arm64 slice is the one kept, so an item's size is the sum of the others: 1000 + 2000 =
    // 3000 for Example and 5000 for Mine, 8000 in total.
    makeFatApp(systemApplications() + "/Example.app", {{cpuArm64, 9000}, {cpuI386, 1000}, {cpuX86_64, 2000}});
    makeFatApp(home() + "/Applications/Mine.app", {{cpuArm64, 9000}, {cpuX86_64, 5000}});
    QStringList reported;
    const CategoryResult result =
        engine.scanCategory(CleaningCategory::universalBinaries, [&](const QString& path) { reported.append(path); })
            .result();

    EXPECT_EQ(result.category, CleaningCategory::universalBinaries);
    ASSERT_EQ(result.items.size(), 2);
    const CleanableItem& first = result.items[0];
    EXPECT_EQ(first.name, "Mine (x86_64)");
    EXPECT_EQ(first.path, home() + "/Applications/Mine.app");
    EXPECT_EQ(first.size, 5000);
    EXPECT_EQ(first.category, CleaningCategory::universalBinaries);
    EXPECT_FALSE(first.isSelected);
    ASSERT_TRUE(first.lastModified);
    EXPECT_EQ(*first.lastModified, QFileInfo(first.path).lastModified().toUTC());
    EXPECT_EQ(result.items[1].name, "Example (i386, x86_64)");
    EXPECT_EQ(result.items[1].size, 3000);
    EXPECT_EQ(result.totalSize, 8000);
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.first(), first.path);
}

TEST_F(ApplicationScanners, LanguageFileItems)
{
    ScanEngine engine(home());
    const CategoryResult empty = engine.scanCategory(CleaningCategory::languageFiles).result();
    EXPECT_TRUE(empty.items.isEmpty());
    EXPECT_EQ(empty.totalSize, 0);

    // English matches the preferred en-US and must not be offered, which leaves 700 for German and
    // 300 for French. Base is likewise left out of Bar, so the total is 2000 + 700 + 300 = 3000.
    for (const QString& lproj : QStringList{"en", "de", "fr"})
        Fixture::writeFile(systemApplications() + "/Foo.app/Contents/Resources/" + lproj + ".lproj/a.strings",
                           lproj == "de" ? 700 : 300);
    for (const QString& lproj : QStringList{"Base", "ja"})
        Fixture::writeFile(home() + "/Applications/Bar.app/Contents/Resources/" + lproj + ".lproj/a.strings", 2000);
    const CategoryResult result = engine.scanCategory(CleaningCategory::languageFiles).result();

    EXPECT_EQ(result.category, CleaningCategory::languageFiles);
    ASSERT_EQ(result.items.size(), 3);
    EXPECT_EQ(result.items[0].name, "Bar - Japanese");
    EXPECT_EQ(result.items[0].path, engine.home() + "/Applications/Bar.app/Contents/Resources/ja.lproj");
    EXPECT_EQ(result.items[0].size, 2000);
    EXPECT_FALSE(result.items[0].isSelected);
    EXPECT_FALSE(result.items[0].lastModified);
    // The names are sorted before the comparison, so the test does not fix the order of Foo's two
    // items.
    QStringList rest{result.items[1].name, result.items[2].name};
    rest.sort();
    EXPECT_EQ(rest, (QStringList{"Foo - French", "Foo - German"}));
    EXPECT_EQ(result.totalSize, 3000);
}
