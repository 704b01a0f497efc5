#pragma once

#include "models/CleanableItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What one cleaning pass did.
struct CleaningResult {
    // Scanned sizes of what was removed or trashed, less what a removal left
    // allocated (files still linked elsewhere or held open by a process),
    // plus what the operations reported.
    qint64 freedSpace = 0;
    int itemsCleaned = 0;
    // One readable line per refused or failed item, in order.
    QStringList errors;
    // The given path of every item that is gone or was handled (removed,
    // trashed, already missing, or handled by an operation).
    QSet<QString> cleanedPaths;
    // Where trashed items now are.
    QSet<QString> trashedPaths;
    // Items whose removal failed for lack of permission, to retry with
    // administrator rights.
    QList<CleanableItem> requiresAdmin;
    // The paths of items that failed for lack of permission because the
    // system itself protects them; skipped, not errors.
    QSet<QString> protectedPaths;
};
