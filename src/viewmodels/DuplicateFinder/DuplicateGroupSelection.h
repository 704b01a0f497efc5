#pragma once

#include "models/DuplicateScan.h"

#include <QList>
#include <QSet>
#include <QString>

// The one selection button of a duplicate group card: it marks every
// removable copy of the group at once, or clears them. The files are the
// group's own, oldest first; the first is the kept copy and takes no part.
// The selection holds file paths (`DuplicateFile::url`).
namespace DuplicateSelection {

// True when every file after the first is selected; a group of fewer than
// two files has no copies and gives true.
bool groupCandidatesSelected(const QList<DuplicateFile>& files, const QSet<QString>& selectedIDs);

// The selection after one press of the button: without the group's copies
// when all of them are selected (so always for fewer than two files), else
// with all of them added. Paths of other groups, and the kept copy's should
// it be there, stay as they are.
QSet<QString> toggleGroupSelection(const QList<DuplicateFile>& files, const QSet<QString>& selectedIDs);

}  // namespace DuplicateSelection
