#include "logic/scanning/AppInfoFetcher.h"
#include "logic/scanning/Locations.h"
#include "logic/scanning/OrphanSearch.h"
#include "logic/scanning/UninstallPaths.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/SystemRoot.h"
#include "services/AppFileTrasher/AppFileTrasher.h"
#include "support/DesktopAppsFixture.h"
#include "support/Fixture.h"
#include "viewmodels/Uninstaller/UninstallerState.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The uninstaller's pieces as the state object joins them, on a desktop home
// with an application of every kind: the listing, the search with its
// preselection, the path policy and the trasher.
class DesktopUninstallTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        fixture = std::make_unique<DesktopAppsFixture>(Locations::home());
        preferences = std::make_unique<Preferences>(scratch() + "/preferences.json");
        apps = AppInfoFetcher::shared().fetchInstalledApps();
    }

    InstalledApp app(const QString& name) const
    {
        for (const InstalledApp& each : apps) {
            if (each.appName == name)
                return each;
        }
        ADD_FAILURE() << name.toStdString();
        return {};
    }

    // The search's answer for `app`, as the uninstaller lists it.
    QStringList search(const InstalledApp& app) const
    {
        std::optional<QSet<QString>> found;
        UninstallerState::defaultAppFileScanner(app, Locations(), [&](const QSet<QString>& paths) { found = paths; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 10000));
        QStringList sorted(found.value_or(QSet<QString>()).begin(), found.value_or(QSet<QString>()).end());
        sorted.sort();
        return sorted;
    }

    AppFileTrasher::Outcome trash(const QStringList& paths) const
    {
        AppFileTrasher trasher(Locations::home(),
                               {.preferences = preferences.get(), .hasFullDiskAccess = [] { return true; }});
        return trasher.trash(paths).result();
    }

    std::unique_ptr<DesktopAppsFixture> fixture;
    std::unique_ptr<Preferences> preferences;
    QList<InstalledApp> apps;
};

TEST_F(DesktopUninstallTest, AnAppImageGoesToTheTrashWithItsEntryIconsAndFiles)
{
    const InstalledApp photo = app("Photo Tool");
    // An autostart entry that starts the AppImage, whatever its name.
    const QString autostart = fixture->desktop().config() + "/autostart/launcher-42.desktop";
    Fixture::writeFile(autostart, "[Desktop Entry]\nType=Application\nName=X\nExec=" + photo.path.toUtf8() + "\n");
    // Another program's autostart entry and the Trash stay out.
    Fixture::writeFile(fixture->desktop().config() + "/autostart/other.desktop",
                       QByteArray("[Desktop Entry]\nType=Application\nName=Y\nExec=/usr/bin/other\n"));
    Fixture::writeFile(fixture->desktop().trash() + "/files/PhotoTool-notes/old.txt", QByteArray("x"));

    const QStringList found = search(photo);
    const QStringList expected = sorted(QStringList{fixture->appImage(), fixture->appImageEntry(),
                                                    fixture->appImageConfig(), autostart} +
                                        fixture->appImageIcons());
    EXPECT_EQ(found, expected);
    // Every one is the application's, so every one is ticked and allowed.
    EXPECT_EQ(UninstallerState::preselectedAppFiles(found, photo.path, Locations::home()),
              QSet<QString>(found.begin(), found.end()));
    for (const QString& path : found)
        EXPECT_TRUE(UninstallPaths::isAllowed(path, &photo, Locations::home())) << path.toStdString();

    const AppFileTrasher::Outcome outcome = trash(found);
    EXPECT_EQ(sorted(outcome.trashed), expected);
    EXPECT_TRUE(outcome.failed.isEmpty());
    // In the desktop's Trash, each with its record, as the file manager lists them.
    const QString trash = fixture->desktop().trash();
    for (const QString& name : {QStringLiteral("PhotoTool-2.1-x86_64.AppImage"),
                                QStringLiteral("appimagekit-phototool.desktop"), QStringLiteral("PhotoTool")}) {
        EXPECT_TRUE(Fixture::exists(trash + "/files/" + name)) << name.toStdString();
        EXPECT_TRUE(Fixture::exists(trash + "/info/" + name + ".trashinfo")) << name.toStdString();
    }
    EXPECT_FALSE(Fixture::exists(fixture->appImage()));
    // Gone from the menu.
    const QList<InstalledApp> after = AppInfoFetcher::shared().fetchInstalledApps();
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const InstalledApp& a) { return a.appName == "Photo Tool"; }));
}

TEST_F(DesktopUninstallTest, AUserFlatpakIsRemovedByFlatpakAndItsDataGoesToTheTrash)
{
    const InstalledApp sky = app("Sky Map");
    const QStringList found = search(sky);
    EXPECT_EQ(found, sorted({fixture->userFlatpakFolder(), fixture->userFlatpakData()}));
    EXPECT_EQ(UninstallerState::preselectedAppFiles(found, sky.path, Locations::home()),
              QSet<QString>(found.begin(), found.end()));

    const AppFileTrasher::Outcome outcome = trash(found);
    EXPECT_EQ(outcome.trashed, found);
    EXPECT_EQ(Fixture::readFile(fixture->flatpakLog()), QByteArray("uninstall\n--user\n--noninteractive\norg.example.SkyMap\n"));
    // The installation was Flatpak's to change: nothing of it is in the Trash.
    EXPECT_TRUE(Fixture::exists(fixture->desktop().trash() + "/files/org.example.SkyMap"));  // the data folder
    EXPECT_FALSE(Fixture::exists(fixture->desktop().trash() + "/files/org.example.SkyMap 2"));
    EXPECT_FALSE(Fixture::exists(fixture->userFlatpakFolder()));
}

TEST_F(DesktopUninstallTest, AFailingFlatpakLeavesTheApplicationFailed)
{
    Fixture::writeExecutable(SystemRoot::resolve("/usr/bin/flatpak"), "#!/bin/sh\necho 'not installed' >&2\nexit 1\n");
    const AppFileTrasher::Outcome outcome = trash({fixture->userFlatpakFolder()});
    EXPECT_EQ(outcome.failed, QStringList{fixture->userFlatpakFolder()});
    EXPECT_TRUE(Fixture::exists(fixture->userFlatpakFolder()));
}

TEST_F(DesktopUninstallTest, WhatTheSystemInstalledOffersOnlyItsHomeFiles)
{
    const InstalledApp editor = app("Text Editor");
    EXPECT_EQ(AppKinds::removalNote(editor.kind), "Installed by the system's package manager");
    EXPECT_EQ(search(editor), QStringList{fixture->systemPackageCache()});
    const InstalledApp writer = app("Type Writer");
    EXPECT_EQ(search(writer), QStringList{fixture->systemFlatpakData()});
    // Its entry and installation are no file the uninstaller takes.
    for (const InstalledApp& system : {editor, writer})
        EXPECT_FALSE(UninstallPaths::isAllowed(system.path, &system, Locations::home())) << system.path.toStdString();
}

TEST_F(DesktopUninstallTest, ThePathPolicyAllowsOnlyInsideTheRoots)
{
    const QString h = Locations::home();
    const DesktopHome& d = fixture->desktop();
    struct Case {
        QString path;
        bool allowed;
    };
    const Case cases[] = {
        {d.config() + "/PhotoTool", true},
        {d.cache() + "/x", true},
        {d.data() + "/x", true},
        {h + "/.local/state/x", true},
        {h + "/.var/app/org.example.GoneApp", true},
        {d.config(), false},                       // a root itself
        {h + "/.var", false},                      // above a root
        {h, false},
        {h + "/Documents/notes.txt", false},       // outside every root
        {d.trash() + "/files/x", false},           // the Trash
        {d.data() + "/flatpak/app/org.example.SkyMap", false},  // Flatpak's, without the application
        {"/etc/passwd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UninstallPaths::isAllowed(c.path, nullptr, h), c.allowed) << c.path.toStdString();
    // A link inside a root that leads out of it is judged where it leads.
    Fixture::makeDir(h + "/Documents");
    Fixture::makeLink(h + "/Documents", d.cache() + "/docs");
    EXPECT_FALSE(UninstallPaths::isAllowed(d.cache() + "/docs/notes.txt", nullptr, h));
}

TEST_F(DesktopUninstallTest, OrphansAreTheDataOfFlatpaksInstalledNowhere)
{
    const QStringList orphans = OrphanSearch::run(apps, {}, Locations::home(), FileOperations::standard());
    EXPECT_EQ(orphans, fixture->goneFlatpakData());
    // An installed Flatpak the menu does not show is still installed.
    Fixture::makeDir(fixture->desktop().data() + "/flatpak/app/org.example.OldGame");
    EXPECT_EQ(OrphanSearch::run(apps, {}, Locations::home(), FileOperations::standard()),
              QStringList{fixture->goneFlatpakData().constFirst()});
}

}  // namespace
