#pragma once

#include <QStringList>

// Where each path of one batch of the uninstaller's move to the Trash ended
// up (`AppFileTrasher::Outcome` names the same type).
struct AppFileTrashOutcome {
    // Moved to the Trash, or already gone.
    QStringList trashed;
    // A path was refused for lack of permission while the program had no
    // Full Disk Access, outside the administrator locations.
    bool needsFullDiskAccess = false;
    // Refused for lack of permission; to be retried with administrator rights.
    QStringList administrator;
    QStringList failed;
};
