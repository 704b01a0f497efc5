#pragma once

#include "models/InstalledApp.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class FileOperations;

// The search for entries left behind by applications that are gone: the
// entries directly inside the catalog's reverse-search folders whose
// normalised name begins with no system prefix (`skipPrefixes`) and contains
// no installed application's normalised identifier or name (an empty one
// takes no part), that are not on the ignore list (exact paths) and that
// `OrphanSafetyPolicy` accepts. A folder that cannot be listed adds
// nothing. Pure apart from the listing and the policy's link resolution;
// any thread. Desktop layout: instead of the name tests, an entry is left
// behind when no Flatpak installation (the user's or the system's) has an
// application of its name (the catalog lists only "~/.var/app").
namespace OrphanSearch {

// The normalised name prefixes of the system's own entries (147).
const QStringList& skipPrefixes();

// The found paths, in code-point order of their names (NFC-equal names
// equal); equal names keep the folders' order, then the listing order.
QStringList run(const QStringList& folders, const QList<InstalledApp>& installed, const QSet<QString>& ignored,
                const QString& homeDirectory, FileOperations& files);

// `run` over `Locations().reverseSearch.paths`.
QStringList run(const QList<InstalledApp>& installed, const QSet<QString>& ignored, const QString& homeDirectory,
                FileOperations& files);

}  // namespace OrphanSearch
