/*
 * Checks how installed applications are gathered from desktop entries, which entry wins when two
 * claim the same ID, and which program a command line starts. The first two tests fill the home
 * and system folders with entries, then list the applications, once through AppInfoFetcher and
 * once through DesktopApplications directly. The files must be in place before the listing call.
 * The last test is a plain table for launchedProgram and needs no files.
 */
#include "logic/scanning/AppInfoFetcher.h"
#include "logic/scanning/DesktopApplications.h"
#include "logic/scanning/Locations.h"
#include "platform/SystemRoot.h"
#include "support/DesktopAppsFixture.h"
#include "support/Fixture.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to FixtureTest but a suite name of its own. The plain TEST below uses the suite
// DesktopApplications, and GoogleTest does not let TEST and TEST_F share one suite.
class DesktopApplicationsTest : public FixtureTest {};

// Returns the first application of that name, or null when there is none. The pointer leads into
// the caller's list, so the list must stay alive and unchanged while the pointer is used.
const InstalledApp* named(const QList<InstalledApp>& apps, const QString& name)
{
    for (const InstalledApp& app : apps) {
        if (app.appName == name)
            return &app;
    }
    return nullptr;
}

TEST_F(DesktopApplicationsTest, ListsTheMenusApplicationsWithTheirKinds)
{
    const DesktopAppsFixture fixture(Locations::home());
    const QList<InstalledApp> apps = AppInfoFetcher::shared().fetchInstalledApps();

    // What path holds depends on the kind: for a snap or a system package it is the .desktop file,
    // for a system flatpak the application's folder under /var/lib/flatpak/app.
    struct Case {
        const char* name;
        const char* identifier;
        AppKind kind;
        QString path;
    };
    const Case cases[] = {
        {"Notes Script", "notes-script", AppKind::userEntry, fixture.userEntry()},
        {"Photo Tool", "appimagekit-phototool", AppKind::appImage, fixture.appImage()},
        {"Sky Map", "org.example.SkyMap", AppKind::flatpakUser, fixture.userFlatpakFolder()},
        {"Star Chart", "starchart_starchart", AppKind::snap,
         SystemRoot::resolve("/var/lib/snapd/desktop/applications/starchart_starchart.desktop")},
        {"Text Editor", "org.example.Editor", AppKind::systemPackage,
         SystemRoot::resolve("/usr/share/applications/org.example.Editor.desktop")},
        {"Type Writer", "org.example.TypeWriter", AppKind::flatpakSystem,
         SystemRoot::resolve("/var/lib/flatpak/app/org.example.TypeWriter")},
    };
    // The whole list is compared in order before the lookups, so an extra, doubled or misplaced
    // application fails here, which a lookup by name would not notice.
    QStringList names;
    for (const InstalledApp& app : apps)
        names.append(app.appName);
    // Hidden by the user's entry, or never shown: not listed; sorted by name.
    EXPECT_EQ(names, (QStringList{"Notes Script", "Photo Tool", "Sky Map", "Star Chart", "Text Editor", "Type Writer"}));
    for (const Case& c : cases) {
        const InstalledApp* app = named(apps, c.name);
        // Leaves the test when a name is missing, so null is not dereferenced below. The unchecked
        // lookups after the loop rely on this too: their names are all in the table.
        ASSERT_NE(app, nullptr) << c.name;
        EXPECT_EQ(app->bundleIdentifier, c.identifier) << c.name;
        EXPECT_EQ(app->kind, c.kind) << c.name;
        EXPECT_EQ(app->path, c.path) << c.name;
    }
    const InstalledApp* appImage = named(apps, "Photo Tool");
    EXPECT_GE(appImage->size, 40'000);
    EXPECT_EQ(appImage->icon, fixture.appImageIcons().constLast());  // scalable before a size
    // Both sides are sorted, so the order in which the files were collected does not matter. An
    // AppImage owns its menu entry and its icons, while the system package checked at the end owns
    // nothing.
    QStringList own = appImage->ownFiles;
    own.sort();
    QStringList expectedOwn = QStringList{fixture.appImageEntry()} + fixture.appImageIcons();
    expectedOwn.sort();
    EXPECT_EQ(own, expectedOwn);
    // A user's flatpak gets its icon from the exports tree in the user's data folder, not from the
    // icons under /usr/share.
    EXPECT_EQ(named(apps, "Sky Map")->icon,
              fixture.desktop().data() +
                  "/flatpak/exports/share/icons/hicolor/128x128/apps/org.example.SkyMap.png");
    EXPECT_EQ(named(apps, "Text Editor")->icon,
              SystemRoot::resolve("/usr/share/icons/hicolor/scalable/apps/org.example.Editor.svg"));
    EXPECT_TRUE(named(apps, "Text Editor")->ownFiles.isEmpty());
}

TEST_F(DesktopApplicationsTest, TheUsersEntryHidesTheSystemsAndNamesFollowTheLocale)
{
    const DesktopHome desktop(Locations::home());
    // Limits the system data folders to /usr/share, so the machine's own XDG_DATA_DIRS cannot
    // change the result.
    const ScopedEnvironmentVariable dirs("XDG_DATA_DIRS", "/usr/share");
    // Makes Name[de] win over Name, which is why "Meins A" is expected below and not "Mine A".
    const ScopedEnvironmentVariable language("LANGUAGE", "de");
    const QString system = SystemRoot::resolve("/usr/share/applications");
    const QString user = desktop.data() + "/applications";
    // Both folders hold a file of this name, so both entries claim the ID org.example.A. The
    // user's one wins, and "System A" must not appear.
    Fixture::writeFile(system + "/org.example.A.desktop",
                       "[Desktop Entry]\nType=Application\nName=System A\nExec=/usr/bin/a\n");
    Fixture::writeFile(user + "/org.example.A.desktop",
                       "[Desktop Entry]\nType=Application\nName=Mine A\nName[de]=Meins A\nExec=/usr/bin/a\n");
    // A vendor folder gives its name to the ID; a link is no part of it.
    Fixture::writeFile(system + "/vendor/tool.desktop",
                       "[Desktop Entry]\nType=Application\nName=Vendor Tool\nExec=/usr/bin/t\n");
    // Refused by the key-file rules: claims nothing, the system's entry shows.
    Fixture::writeFile(system + "/org.example.B.desktop",
                       "[Desktop Entry]\nType=Application\nName=System B\nExec=/usr/bin/b\n");
    // The second line is neither a group, a comment nor a key with a value, and that one line
    // costs the file its claim to the ID.
    Fixture::writeFile(user + "/org.example.B.desktop", "[Desktop Entry]\nnot a key line\n");
    // No application, or no name: not listed.
    Fixture::writeFile(system + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://x\n");
    Fixture::writeFile(system + "/noname.desktop", "[Desktop Entry]\nType=Application\nExec=/usr/bin/n\n");

    const QList<InstalledApp> apps = DesktopApplications::installed(Locations::home());
    QStringList seen;
    for (const InstalledApp& app : apps)
        seen.append(app.bundleIdentifier + "=" + app.appName);
    // ID and name are joined, so a right name under a wrong ID fails as well. The order is not
    // tested here, hence the sorting.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"org.example.A=Meins A", "org.example.B=System B", "vendor-tool=Vendor Tool"}));
    // The user's entry of another program's ID is the user's own entry.
    EXPECT_EQ(named(apps, "Meins A")->kind, AppKind::userEntry);
}

TEST(DesktopApplications, TheProgramALineStartsIsEnvsProgramAndNoShellsOrLaunchers)
{
    // An empty program means that none can be named for the line. The words after env are skipped
    // while they are options or assignments: in the third row DISPLAY belongs to -u and LANG=C is
    // an assignment, which leaves "tool". What env starts is judged again, so "env X=1 flatpak
    // run" gives nothing either. Shells and launchers are recognized by bare name and by full
    // path.
    const struct {
        QStringList line;
        QString program;
    } cases[] = {
        {{"/opt/clock/clock", "--tray"}, "/opt/clock/clock"},
        {{"env", "GDK_BACKEND=x11", "/snap/bin/tool", "%U"}, "/snap/bin/tool"},
        {{"/usr/bin/env", "-u", "DISPLAY", "LANG=C", "tool"}, "tool"},
        {{"env", "LANG=C"}, ""},
        {{"sh", "-c", "tool --start"}, ""},
        {{"/bin/bash", "tool.sh"}, ""},
        {{"/usr/bin/flatpak", "run", "org.example.App"}, ""},
        {{"env", "X=1", "flatpak", "run", "org.example.App"}, ""},
        {{"gtk-launch", "org.example.App"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(DesktopApplications::launchedProgram(c.line), c.program);
    }
}

}  // namespace
