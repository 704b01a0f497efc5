#pragma once

#include "support/DesktopHome.h"
#include "support/ScopedEnvironmentVariable.h"

#include <QString>
#include <QStringList>

// A desktop-layout home with an application of every kind, laid out as the
// desktop and Flatpak lay them out:
// - "Photo Tool": an AppImage in ~/Applications started by the user's entry
//   "appimagekit-phototool.desktop", its icons in the user's icon folder,
//   its settings in the config folder;
// - "Notes Script": the user's own entry "notes-script.desktop";
// - "Sky Map" (org.example.SkyMap): a Flatpak installed for the user, its
//   exported entry in the user installation, its data in ~/.var/app;
// - "Type Writer" (org.example.TypeWriter): a Flatpak of the system's
//   installation ("/var/lib/flatpak" under the system root), data in ~/.var/app;
// - "Star Chart": a Snap entry; "Text Editor" (org.example.Editor): a system
//   package's entry, with a cache folder in the home;
// - ~/.var/app/org.example.GoneApp and org.example.OldGame: data of Flatpaks
//   that are installed no more;
// - a fake "flatpak" at "/usr/bin/flatpak" of the system root that appends its
//   arguments, one per line, to `flatpakLog()` and removes the user
//   installation's folder of the application it uninstalls.
// $XDG_DATA_DIRS names the exports and "/usr/share" for the scope.
class DesktopAppsFixture {
public:
    explicit DesktopAppsFixture(const QString& home);

    const DesktopHome& desktop() const { return desktop_; }
    QString appImage() const;
    QString appImageEntry() const;
    QStringList appImageIcons() const;
    QString appImageConfig() const;
    QString userEntry() const;
    QString userFlatpakFolder() const;   // the installation's app folder
    QString userFlatpakData() const;     // ~/.var/app/<id>
    QString systemFlatpakData() const;
    QString systemPackageCache() const;
    QStringList goneFlatpakData() const;
    QString flatpakLog() const;

private:
    DesktopHome desktop_;
    ScopedEnvironmentVariable dataDirs_;
};
