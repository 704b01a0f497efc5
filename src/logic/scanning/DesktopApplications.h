#pragma once

#include "models/InstalledApp.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DesktopEntryFile;

// The applications this desktop's menu shows, read from their desktop
// entries: "<data home>/applications" first, then the "applications" folder
// of each folder of $XDG_DATA_DIRS ("/usr/local/share:/usr/share" when unset
// or empty; Flatpak's and Snap's exported entries are seen where their
// folders are on that list). One application per desktop-file ID (the path
// below the applications folder with "/" turned into "-"): the first folder
// that has the ID decides, so the user's entry hides a system entry of the
// same ID, also when it hides the application (`Hidden`, `NoDisplay` or
// another `Type`). An entry the key-file rules refuse claims nothing.
//
// Folders of $XDG_DATA_DIRS outside the home lie under the system root;
// those inside the home are taken as they are.
namespace DesktopApplications {

// The data folders searched after the data home, in order.
QStringList dataDirectories(const QString& home);

// Flatpak's installations: "<data home>/flatpak" and "/var/lib/flatpak"
// (under the system root).
QString userFlatpakInstallation(const QString& home);
QString systemFlatpakInstallation();
// Whether "<installation>/app/<id>" is there, for the user or the system.
bool isFlatpakInstalled(const QString& applicationId, const QString& home);

// The file of the icon named `icon` as the icon theme finds it: an absolute
// name as it is (when a file), else "<name>.png", ".svg" or ".xpm" in the
// "hicolor" theme of the data home and data folders (largest size first),
// then in their "pixmaps". Empty when there is none.
QString iconFile(const QString& icon, const QString& home);

// The program an application's entry starts (its Exec's first argument, as
// the related-file search compares it with an autostart entry's); empty for
// a Flatpak's entry (`X-Flatpak`), whose Exec starts Flatpak itself, and for
// an entry whose Exec cannot be split.
QString entryProgram(const DesktopEntryFile& file, const QString& entryPath);

// The one program a split command line starts, for matching an application
// with the autostart entries that start it: `env`'s options and variable
// settings are passed over to the program it runs; empty for an empty line
// and for a shell or a launcher that starts whatever its arguments say
// (`sh`, `bash`, `flatpak`, `snap`, `gtk-launch`, ...), which would
// otherwise tie every entry started the same way to one application.
QString launchedProgram(const QStringList& commandLine);

// The application of one desktop entry, or none when the menu does not show
// it. `desktopFileId` ends in ".desktop"; `usersOwn` says that the entry lies
// in the data home's "applications" folder. Not measured.
std::optional<InstalledApp> readEntry(const QString& entryPath, const QString& desktopFileId, bool usersOwn,
                                      const QString& home);

// Every application of the menu, measured, in the order found.
QList<InstalledApp> installed(const QString& home);

}  // namespace DesktopApplications
