#pragma once

#include "models/LeftoverAlert.h"

#include <QList>
#include <QSet>
#include <QString>

// The Leftovers page's ticked files (of all cards together) and the texts
// that follow from them.
namespace LeftoversSelection {

// Every item of every alert.
QSet<QString> allPaths(const QList<LeftoverAlert>& alerts);

// The items the program ticks itself, by the uninstaller's rule
// (`AppState::preselectedAppFiles`): what lies in the Library folders of
// `homeDirectory` and of the system, without another application's bundle.
// The user's documents, other applications and tools elsewhere are listed
// but left unticked. What the page ticks when it is shown.
QSet<QString> preselectedPaths(const QList<LeftoverAlert>& alerts, const QString& homeDirectory);

// The selection after the alert list changed from `before` to `after`: the
// preselected files of a new alert (by id) are ticked, files that no alert
// lists any more leave, and every other choice stays, so a file the user
// unticked is not ticked again because another alert arrived.
QSet<QString> afterAlertsChanged(const QSet<QString>& selection, const QList<LeftoverAlert>& before,
                                 const QList<LeftoverAlert>& after, const QString& homeDirectory);

// Only the alert's own items count; the page's selection may hold others.
qsizetype selectedCount(const LeftoverAlert& alert, const QSet<QString>& selection);
qint64 selectedSize(const LeftoverAlert& alert, const QSet<QString>& selection);
qint64 totalSize(const LeftoverAlert& alert);

// "%lld of %lld selected".
QString footerText(qsizetype selected, qsizetype total);
// "Clean Selected" below one byte, else "Clean Selected (<size>)".
QString cleanLabel(qint64 selectedBytes);

}  // namespace LeftoversSelection
