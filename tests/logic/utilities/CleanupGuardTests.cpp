/*
 * Checks the decision whether a path may be cleaned up, and the rules for folders that belong to a
 * cloud provider. ProviderPaths works from the home folder and the path itself. CleanupGuard puts
 * that check first, then asks whether the path is synced, whether it is managed build data and
 * whether the user excluded it, and returns the first reason that holds or none. allows() applies
 * this to a list of locations and passes only if all of them do. The cloud question is a function
 * that can be handed in or, by default, goes to the platform.
 */
#include "logic/utilities/CleanupGuard.h"
#include "logic/utilities/ProviderPaths.h"
#include "platform/CloudDrive.h"
#include "support/Fixture.h"

#include <gtest/gtest.h>

using CleanupGuard::Refusal;

namespace CleanupGuard {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Refusal. Without it a failed comparison would not print the name of the reason.
void PrintTo(Refusal refusal, std::ostream* os)
{
    *os << Refusals::name(refusal).toStdString();
}
}  // namespace CleanupGuard

namespace {

// Makes the cloud drive report the given paths as ubiquitous while it lives.
class CloudDriveOverride {
public:
    // Installs the new test and keeps the one it replaces in a single step. The function owns its
    // list of paths, so it does not depend on the caller's.
    explicit CloudDriveOverride(QStringList ubiquitous)
        : previous_(CloudDrive::setUbiquityTest(
              [paths = std::move(ubiquitous)](const QString& path) { return paths.contains(path); }))
    {
    }
    // Puts the earlier test back even if the test body leaves early through an ASSERT.
    ~CloudDriveOverride() { CloudDrive::setUbiquityTest(previous_); }

private:
    CloudDrive::UbiquityTest previous_;
};

}  // namespace

class ProviderPathsTest : public FixtureTest {};

// The list holds ten folders for each form of the home folder, the given one and the resolved one.
// They are listed once if both forms are equal.
TEST_F(ProviderPathsTest, DeniedRootsPerFormOfTheHomeFolder)
{
    const QStringList roots = ProviderPaths::deniedRoots(home());
    ASSERT_EQ(roots.size(), 10);
    EXPECT_EQ(roots.first(), home() + QStringLiteral("/Library/Mobile Documents"));
    EXPECT_EQ(roots.last(), home() + QStringLiteral("/Library/Caches/com.apple.FileProvider"));
    // The home folder is cleaned first; "/./" must not count as a second form.
    EXPECT_EQ(ProviderPaths::deniedRoots(home() + QStringLiteral("/./")), roots);

    // Given through a link: the link's form first, then the real one.
    const QString link = scratch() + QStringLiteral("/home-link");
    Fixture::makeLink(home(), link);
    const QStringList linked = ProviderPaths::deniedRoots(link);
    ASSERT_EQ(linked.size(), 20);
    EXPECT_EQ(linked.first(), link + QStringLiteral("/Library/Mobile Documents"));
    // Entries 10 to 19 are the real form, in the same order as when the home folder is given
    // directly.
    EXPECT_EQ(linked.mid(10), roots);

    // The root folder as home does not double the slash.
    EXPECT_EQ(ProviderPaths::deniedRoots(QStringLiteral("/")).first(), QStringLiteral("/Library/Mobile Documents"));
}

// A path is owned if it is one of the denied folders or lies below one, or if any component starts
// with "com~apple~", wherever it is and even in a relative path. The parents of a denied folder
// are not owned themselves.
TEST_F(ProviderPathsTest, OwnershipTable)
{
    const QString library = home() + QStringLiteral("/Library");
    Fixture::makeDir(library + QStringLiteral("/CloudStorage/Drive"));
    Fixture::makeLink(library + QStringLiteral("/CloudStorage/Drive"), scratch() + QStringLiteral("/drive-link"));
    // The dots in CloudKit/../Other are resolved first, which leads out of the denied folder.
    // Names are compared with their letter case, so com.apple.Bird is not com.apple.bird. Here "~"
    // does stand for the home folder.
    const struct {
        QString path;
        bool owned;
    } cases[] = {
        {library + QStringLiteral("/Mobile Documents"), true},
        {library + QStringLiteral("/Mobile Documents/com~apple~Notes/x"), true},
        {library + QStringLiteral("/Mobile Documents/"), true},
        {library + QStringLiteral("/Caches/com.apple.bird/db"), true},
        {library + QStringLiteral("/Application Support/FileProvider"), true},
        {library + QStringLiteral("/Caches/CloudKit/../Other"), false},
        {library + QStringLiteral("/Caches/com.apple.Bird"), false},
        {library + QStringLiteral("/Mobile DocumentsOld"), false},
        {library, false},
        {library + QStringLiteral("/Caches"), false},
        {QStringLiteral("~/Library/CloudStorage/x"), true},
        {QStringLiteral("/Volumes/Other/com~apple~CloudDocs/file"), true},
        {QStringLiteral("relative/com~apple~x"), true},
        {QStringLiteral("/Volumes/Other/com.apple.CloudDocs"), false},
        // Reached through a link from outside.
        {scratch() + QStringLiteral("/drive-link/file"), true},
        {scratch() + QStringLiteral("/drive-link"), true},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProviderPaths::isProviderOwned(c.path, home()), c.owned) << c.path.toStdString();
}

class CleanupGuardTest : public FixtureTest {
protected:
    // The folder whose contents the guard refuses as managed build data.
    QString managed() const { return home() + QStringLiteral("/Library/Developer/XcodeBuildMCP"); }
};

TEST_F(CleanupGuardTest, RefusalOrderTable)
{
    const QString mobile = home() + QStringLiteral("/Library/Mobile Documents/doc");
    const QString synced = home() + QStringLiteral("/Desktop/synced");
    const QString build = managed() + QStringLiteral("/workspaces/K/DerivedData");
    const QString mine = home() + QStringLiteral("/Projects/mine");
    const QString free = home() + QStringLiteral("/Downloads/old.zip");
    // The user excluded all four; the cloud tests claim some of them. The
    // first check that holds decides.
    const QStringList exclusions{mobile, synced, build, mine};
    // Makes a cloud test that says yes to exactly the given paths. The list is moved into the
    // function, which can therefore outlive this call.
    const auto cloud = [](QStringList paths) {
        return [paths = std::move(paths)](const QString& path) { return paths.contains(path); };
    };
    // With this one the later reasons are hidden behind cloudSynced; with the next one build and
    // mine get past the cloud check and show what comes after it.
    const CleanupGuard::CloudSyncTest everywhere = cloud({mobile, synced, build, mine});
    const CleanupGuard::CloudSyncTest some = cloud({mobile, synced});
    // The expected order is cloudProvider, cloudSynced, managedDerivedData, userExcluded. For
    // example, build is synced, managed and excluded: it gives cloudSynced with the first test and
    // managedDerivedData with the second. An empty function as cloud test is accepted as well and
    // refuses nothing.
    const struct {
        QString path;
        CleanupGuard::CloudSyncTest test;
        std::optional<Refusal> expected;
    } cases[] = {
        {mobile, everywhere, Refusal::cloudProvider},
        {synced, everywhere, Refusal::cloudSynced},
        {build, everywhere, Refusal::cloudSynced},
        {build, some, Refusal::managedDerivedData},
        {managed(), some, Refusal::managedDerivedData},
        {mine, everywhere, Refusal::cloudSynced},
        {mine, some, Refusal::userExcluded},
        {home() + QStringLiteral("/Projects"), some, Refusal::userExcluded},  // contains an exclusion
        {free, some, std::nullopt},
        {free, CleanupGuard::CloudSyncTest(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanupGuard::refusal(c.path, exclusions, home(), c.test), c.expected) << c.path.toStdString();
}

TEST_F(CleanupGuardTest, ManagedBuildDataIsFoundThroughLinks)
{
    Fixture::makeDir(managed() + QStringLiteral("/DerivedData"));
    Fixture::makeLink(managed() + QStringLiteral("/DerivedData"), scratch() + QStringLiteral("/dd-link"));
    EXPECT_EQ(CleanupGuard::refusal(scratch() + QStringLiteral("/dd-link/Build"), {}, home()),
              Refusal::managedDerivedData);
    // The name only starts like the link's name, so it must not be taken for a path below it.
    EXPECT_EQ(CleanupGuard::refusal(scratch() + QStringLiteral("/dd-linked"), {}, home()), std::nullopt);
}

// Leaves out the cloud test, so the answer comes from CloudDrive. The same path is asked before
// and after the override to show that nothing else caused the refusal.
TEST_F(CleanupGuardTest, DefaultCloudTestAsksThePlatform)
{
    const QString path = home() + QStringLiteral("/Documents/report.pdf");
    EXPECT_FALSE(CleanupGuard::isUbiquitous(path));
    EXPECT_EQ(CleanupGuard::refusal(path, {}, home()), std::nullopt);
    EXPECT_TRUE(CleanupGuard::allows({path}, {}, home()));

    // Lives until the end of the test, so the three checks below all run under it.
    CloudDriveOverride drive({path});
    EXPECT_TRUE(CleanupGuard::isUbiquitous(path));
    EXPECT_EQ(CleanupGuard::refusal(path, {}, home()), Refusal::cloudSynced);
    EXPECT_FALSE(CleanupGuard::allows({path}, {}, home()));
}

TEST_F(CleanupGuardTest, AllowsOnlyWhenEveryLocationPasses)
{
    const QString a = home() + QStringLiteral("/Downloads/a");
    const QString b = home() + QStringLiteral("/Downloads/b");
    const QString kept = home() + QStringLiteral("/Downloads/kept");
    const QStringList exclusions{kept};
    // With no location there is nothing to refuse, so an empty list passes. A caller for whom
    // "nothing" is a special case has to test for it.
    EXPECT_TRUE(CleanupGuard::allows({}, exclusions, home()));
    EXPECT_TRUE(CleanupGuard::allows({a, b}, exclusions, home()));
    // The refused path stands between two good ones, so neither the first nor the last location
    // alone can decide.
    EXPECT_FALSE(CleanupGuard::allows({a, kept, b}, exclusions, home()));
    EXPECT_FALSE(CleanupGuard::allows({a, managed()}, exclusions, home()));
    EXPECT_FALSE(CleanupGuard::allows({home() + QStringLiteral("/Library/CloudStorage")}, exclusions, home()));
    // A location is absolute.
    EXPECT_FALSE(CleanupGuard::allows({a, QStringLiteral("Downloads/a")}, exclusions, home()));
    // An empty path is not absolute, so it fails although no reason to refuse it is looked for
    // here.
    EXPECT_FALSE(CleanupGuard::allows({QString()}, exclusions, home()));
}

// Fixes the text for each reason to the spelling of its enumerator.
TEST(CleanupGuard, RefusalNames)
{
    EXPECT_EQ(CleanupGuard::Refusals::name(Refusal::cloudProvider), QStringLiteral("cloudProvider"));
    EXPECT_EQ(CleanupGuard::Refusals::name(Refusal::cloudSynced), QStringLiteral("cloudSynced"));
    EXPECT_EQ(CleanupGuard::Refusals::name(Refusal::managedDerivedData), QStringLiteral("managedDerivedData"));
    EXPECT_EQ(CleanupGuard::Refusals::name(Refusal::userExcluded), QStringLiteral("userExcluded"));
}
