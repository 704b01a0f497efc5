#pragma once

#include "platform/Preferences.h"

#include <QString>
#include <QStringList>

// The user's list of paths that no cleaner may remove, kept under the
// preference "settings.cleaning.excludedPaths" (a list of texts).
//
// An entry covers itself, everything inside it and every folder that contains
// it (removing such a folder would remove the entry too); an entry "/" covers
// every path. Entries and candidates are compared as written and with their
// links resolved, so a link leading into or out of an excluded folder does not
// get round the list. Entries that are not absolute are ignored.
namespace CleanupExclusions {

inline constexpr char preferenceKey[] = "settings.cleaning.excludedPaths";

// The stored list; missing, or of another type, reads as empty.
QStringList storedPaths(const Preferences& preferences = Preferences::standard());

// Adds the standardized path to the stored list, which is written back free of
// duplicates and sorted. A path that is not absolute or holds a NUL character
// is ignored.
void add(const QString& path, Preferences& preferences = Preferences::standard());

// True when the list covers `path`. A path that is not absolute is never
// excluded. Reads the file system (link resolution) but changes nothing.
bool excludes(const QString& path, const QStringList& paths);

}  // namespace CleanupExclusions
