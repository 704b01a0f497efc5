/*
 * Fills a temporary desktop with applications of several kinds: an AppImage, a user's own script
 * entry, user and system Flatpaks, a Snap and a system package, along with hidden entries and
 * leftover data. The constructor writes it all, placing the user's files under the folders of
 * desktop_ and the system's files under the resolved system root. The accessors return the same
 * paths afterwards, so tests can check what was found or removed. A fake flatpak command logs its
 * arguments and deletes from the user installation.
 */
#include "support/DesktopAppsFixture.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"

namespace {

// `extra` is appended after the Icon line and so belongs to the same group. It has to bring its
// own line endings.
QByteArray entry(const QByteArray& name, const QByteArray& exec, const QByteArray& icon, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\nIcon=" + icon + "\n" + extra;
}

// Maps an absolute system path into the system root in use, so the fixture's system files are
// addressed by their usual names.
QString sys(const char* path)
{
    return SystemRoot::resolve(QString::fromUtf8(path));
}

}  // namespace

DesktopAppsFixture::DesktopAppsFixture(const QString& home)
    : desktop_(home),
      dataDirs_("XDG_DATA_DIRS", (home + "/.xdg/data/flatpak/exports/share:/var/lib/flatpak/exports/share:"
                                         "/var/lib/snapd/desktop:/usr/share")
                                     .toUtf8())
{
    const QString data = desktop_.data();
    // The AppImage and its entry, as an integration tool writes them.
    Fixture::writeFile(appImage(), QByteArray(40'000, 'A'));
    // The quotes keep a path with spaces together as one argument in the Exec line. The icon is
    // given by name without folder or extension, and matches both files of appImageIcons: the PNG
    // and the SVG.
    Fixture::writeFile(appImageEntry(),
                       entry("Photo Tool", "\"" + appImage().toUtf8() + "\" %U", "appimagekit_phototool",
                             "Name[de]=Fotowerkzeug\n"));
    for (const QString& icon : appImageIcons())
        Fixture::writeFile(icon, QByteArray("icon"));
    Fixture::writeFile(appImageConfig() + "/settings.ini", QByteArray("a=1"));
    // The same path is spelled out in userEntry, so the two must change together. No program is
    // created at the path in Exec.
    Fixture::writeFile(data + "/applications/notes-script.desktop",
                       entry("Notes Script", home.toUtf8() + "/bin/notes", "accessories-text-editor"));

    // A Flatpak for the user: the installation, its export and its data.
    const QString userInstall = data + "/flatpak";
    // userFlatpakFolder is the "app/org.example.SkyMap" folder inside userInstall, which is what
    // the fake flatpak command at the end deletes when given that identifier.
    Fixture::writeFile(userFlatpakFolder() + "/current/active/files/bin/skymap", QByteArray(9000, 'x'));
    Fixture::writeFile(userInstall + "/exports/share/applications/org.example.SkyMap.desktop",
                       entry("Sky Map", "/usr/bin/flatpak run --branch=stable org.example.SkyMap", "org.example.SkyMap",
                             "X-Flatpak=org.example.SkyMap\n"));
    Fixture::writeFile(userInstall + "/exports/share/icons/hicolor/128x128/apps/org.example.SkyMap.png",
                       QByteArray("png"));
    Fixture::writeFile(userFlatpakData() + "/config/skymap.conf", QByteArray("b=2"));

    // A Flatpak of the system.
    Fixture::writeFile(sys("/var/lib/flatpak/app/org.example.TypeWriter/current/active/files/bin/tw"),
                       QByteArray(5000, 'y'));
    Fixture::writeFile(sys("/var/lib/flatpak/exports/share/applications/org.example.TypeWriter.desktop"),
                       entry("Type Writer", "/usr/bin/flatpak run org.example.TypeWriter", "org.example.TypeWriter",
                             "X-Flatpak=org.example.TypeWriter\n"));
    // The application is installed for the system, but its data lies in the user's home, just like
    // that of the user's own Flatpak.
    Fixture::writeFile(systemFlatpakData() + "/data/page.txt", QByteArray("c"));

    // A Snap and a system package.
    Fixture::writeFile(sys("/var/lib/snapd/desktop/applications/starchart_starchart.desktop"),
                       entry("Star Chart", "/snap/bin/starchart", "/snap/starchart/1/icon.png",
                             "X-SnapInstanceName=starchart\n"));
    Fixture::writeFile(sys("/usr/share/applications/org.example.Editor.desktop"),
                       entry("Text Editor", "/usr/bin/editor %F", "org.example.Editor"));
    Fixture::writeFile(sys("/usr/share/icons/hicolor/scalable/apps/org.example.Editor.svg"), QByteArray("<svg/>"));
    // The cache folder is named after the desktop entry, org.example.Editor, which ties it to the
    // package.
    Fixture::writeFile(systemPackageCache() + "/index", QByteArray("d"));
    // Not shown in the menu: hidden by the user, or never shown.
    Fixture::writeFile(sys("/usr/share/applications/org.example.Hidden.desktop"),
                       entry("Hidden One", "/usr/bin/hidden", "x"));
    // Has the same file name as the system entry above. Desktop entries are identified by that
    // name and the user's folder takes precedence, so Hidden=true here hides the system's entry.
    Fixture::writeFile(data + "/applications/org.example.Hidden.desktop",
                       QByteArray("[Desktop Entry]\nType=Application\nName=Hidden One\nHidden=true\n"));
    // Unlike the previous pair, this entry excludes itself through its own NoDisplay key.
    Fixture::writeFile(sys("/usr/share/applications/org.example.Helper.desktop"),
                       entry("Helper", "/usr/bin/helper", "x", "NoDisplay=true\n"));

    // No installation or desktop entry is written for these identifiers, so their data has no
    // application it belongs to.
    for (const QString& folder : goneFlatpakData())
        Fixture::writeFile(folder + "/cache/blob", QByteArray(3000, 'z'));

    const QString log = flatpakLog();
    // Appends each argument to the log on a line of its own, then treats the last one as the
    // application identifier. Called with "uninstall --user org.example.SkyMap", it logs three
    // lines and removes userFlatpakFolder. The exported entry, the icon and the data under .var
    // stay in place. It reports success even if there was nothing to remove, as with the system
    // Flatpak.
    Fixture::writeExecutable(sys("/usr/bin/flatpak"),
                             "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.toUtf8() +
                                 "'; done\n"
                                 "for a in \"$@\"; do last=\"$a\"; done\n"
                                 "rm -rf '" + userInstall.toUtf8() + "/app/'\"$last\"\n"
                                 "exit 0\n");
}

QString DesktopAppsFixture::appImage() const { return desktop_.home() + "/Applications/PhotoTool-2.1-x86_64.AppImage"; }
QString DesktopAppsFixture::appImageEntry() const
{
    return desktop_.data() + "/applications/appimagekit-phototool.desktop";
}
// The base names must equal the Icon value in the AppImage's entry, which is written with an
// underscore, whereas the entry's file name has a hyphen.
QStringList DesktopAppsFixture::appImageIcons() const
{
    return {desktop_.data() + "/icons/hicolor/256x256/apps/appimagekit_phototool.png",
            desktop_.data() + "/icons/hicolor/scalable/apps/appimagekit_phototool.svg"};
}
QString DesktopAppsFixture::appImageConfig() const { return desktop_.config() + "/PhotoTool"; }
QString DesktopAppsFixture::userEntry() const { return desktop_.data() + "/applications/notes-script.desktop"; }
QString DesktopAppsFixture::userFlatpakFolder() const { return desktop_.data() + "/flatpak/app/org.example.SkyMap"; }
QString DesktopAppsFixture::userFlatpakData() const { return desktop_.home() + "/.var/app/org.example.SkyMap"; }
QString DesktopAppsFixture::systemFlatpakData() const { return desktop_.home() + "/.var/app/org.example.TypeWriter"; }
QString DesktopAppsFixture::systemPackageCache() const { return desktop_.cache() + "/org.example.Editor"; }
QStringList DesktopAppsFixture::goneFlatpakData() const
{
    return {desktop_.home() + "/.var/app/org.example.GoneApp", desktop_.home() + "/.var/app/org.example.OldGame"};
}
// Lies beside the home folder rather than in it, so the log does not show up among the home's
// files.
QString DesktopAppsFixture::flatpakLog() const { return desktop_.home() + "/../flatpak-calls.log"; }
