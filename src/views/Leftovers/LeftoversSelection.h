#pragma once

#include "models/LeftoverAlert.h"

#include <QList>
#include <QSet>
#include <QString>

// The Leftovers page's ticked files (of all cards together) and the texts
// that follow from them.
namespace LeftoversSelection {

// Every item of every alert: what the page ticks when it is shown.
QSet<QString> allPaths(const QList<LeftoverAlert>& alerts);

// The selection after the alert list changed from `before` to `after`: the
// files of a new alert (by id) are ticked, files that no alert lists any
// more leave, and every other choice stays, so a file the user unticked is
// not ticked again because another alert arrived.
QSet<QString> afterAlertsChanged(const QSet<QString>& selection, const QList<LeftoverAlert>& before,
                                 const QList<LeftoverAlert>& after);

// Only the alert's own items count; the page's selection may hold others.
qsizetype selectedCount(const LeftoverAlert& alert, const QSet<QString>& selection);
qint64 selectedSize(const LeftoverAlert& alert, const QSet<QString>& selection);
qint64 totalSize(const LeftoverAlert& alert);

// "%lld of %lld selected".
QString footerText(qsizetype selected, qsizetype total);
// "Clean Selected" below one byte, else "Clean Selected (<size>)".
QString cleanLabel(qint64 selectedBytes);

}  // namespace LeftoversSelection
