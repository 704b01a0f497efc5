#pragma once

#include "models/InstalledApp.h"

#include <QString>
#include <QStringList>

// Where the uninstaller of the desktop layout may take files from: inside
// the XDG config, cache, data and state folders and "~/.var/app" (never one
// of them itself, nor a folder above one), and the application's own files
// wherever they are (its AppImage, its entry, its icons). Inside the data
// folder the Trash and Flatpak's installation are no file of an application
// (a user Flatpak's installed folder goes to Flatpak itself).
namespace UninstallPaths {

QStringList roots(const QString& home);

// Whether the uninstaller may remove `path` of `app` (none: a leftover whose
// application is gone). Judged with links resolved. Always true in the
// macOS layout, whose rules are the trasher's and the engine's.
bool isAllowed(const QString& path, const InstalledApp* app, const QString& home);

}  // namespace UninstallPaths
