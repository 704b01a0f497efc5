/*
 * Checks which names look like packages and which paths really are packages. The first test passes
 * bare names and needs no disk; the second builds entries in the fixture's scratch folder, where
 * the kind of entry decides as well as its name.
 */
#include "logic/utilities/Packages.h"
#include "support/Fixture.h"

#include <gtest/gtest.h>

TEST(Packages, ExtensionsAreMatchedWholeAndWithoutCase)
{
    const struct {
        const char* name;
        bool package;
    } cases[] = {
        {"Safari.app", true},      {"Tool.APP", true},        {"Kit.framework", true}, {"Helper.xpc", true},
        {"Share.appex", true},     {"Driver.kext", true},     {"Thing.bundle", true},  {"Filter.plugin", true},
        {".app", false},           {"Safari.app.zip", false}, {"app", false},          {"Name.", false},
        {"Safari.application", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Packages::hasPackageExtension(QString::fromUtf8(c.name)), c.package) << c.name;
    EXPECT_TRUE(Packages::extensions().contains(QStringLiteral("framework")));
}

class PackagesTest : public FixtureTest {};

TEST_F(PackagesTest, OnlyRealFoldersArePackages)
{
    Fixture::makeDir(scratch() + "/Real.app");
    Fixture::writeFile(scratch() + "/File.app", 10);
    // The target does pass as a package, so refusing the link shows that the entry itself is
    // judged, not what it points to.
    Fixture::makeLink(scratch() + "/Real.app", scratch() + "/Link.app");
    EXPECT_TRUE(Packages::isPackage(scratch() + "/Real.app"));
    EXPECT_FALSE(Packages::isPackage(scratch() + "/File.app"));
    EXPECT_FALSE(Packages::isPackage(scratch() + "/Link.app"));
    EXPECT_FALSE(Packages::isPackage(scratch() + "/Missing.app"));
}
