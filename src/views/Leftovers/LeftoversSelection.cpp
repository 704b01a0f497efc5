/*
 * Computes the page's ticked paths, and the counts, sizes and texts that follow from them, as
 * plain functions that keep no state. A tick is nothing but a path in one set shared by all
 * alerts, so the per-alert functions walk that alert's items and test each path against the set.
 * The page starts from preselectedPaths and then passes its set through afterAlertsChanged when
 * the alert list changes.
 */
#include "views/Leftovers/LeftoversSelection.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "viewmodels/AppState.h"

#include <QCoreApplication>

#include <algorithm>

namespace LeftoversSelection {

QSet<QString> allPaths(const QList<LeftoverAlert>& alerts)
{
    QSet<QString> paths;
    for (const LeftoverAlert& alert : alerts) {
        for (const LeftoverItem& item : alert.items)
            paths.insert(item.path);
    }
    return paths;
}

QSet<QString> preselectedPaths(const QList<LeftoverAlert>& alerts, const QString& homeDirectory)
{
    QSet<QString> paths;
    for (const LeftoverAlert& alert : alerts) {
        QStringList items;
        for (const LeftoverItem& item : alert.items)
            items.append(item.path);
        // The alert's own bundle is in the Trash and never among its items.
        paths.unite(AppState::preselectedAppFiles(items, QString(), homeDirectory));
    }
    return paths;
}

QSet<QString> afterAlertsChanged(const QSet<QString>& selection, const QList<LeftoverAlert>& before,
                                 const QList<LeftoverAlert>& after, const QString& homeDirectory)
{
    // Alerts are told apart by id, not by content: one whose items changed after a partial clean
    // is not new, so nothing in it is ticked again. With before = {A} and after = {A, B}, where
    // A's only file was unticked, the result holds just B's preselected files.
    QSet<QUuid> known;
    for (const LeftoverAlert& alert : before)
        known.insert(alert.id);
    const QSet<QString> listed = allPaths(after);
    QSet<QString> next;
    for (const QString& path : selection) {
        if (listed.contains(path))
            next.insert(path);
    }
    QList<LeftoverAlert> arrived;
    for (const LeftoverAlert& alert : after) {
        if (!known.contains(alert.id))
            arrived.append(alert);
    }
    next.unite(preselectedPaths(arrived, homeDirectory));
    return next;
}

qsizetype selectedCount(const LeftoverAlert& alert, const QSet<QString>& selection)
{
    return std::count_if(alert.items.begin(), alert.items.end(),
                         [&](const LeftoverItem& item) { return selection.contains(item.path); });
}

qint64 selectedSize(const LeftoverAlert& alert, const QSet<QString>& selection)
{
    qint64 total = 0;
    for (const LeftoverItem& item : alert.items) {
        if (selection.contains(item.path))
            total += item.size;
    }
    return total;
}

qint64 totalSize(const LeftoverAlert& alert)
{
    qint64 total = 0;
    for (const LeftoverItem& item : alert.items)
        total += item.size;
    return total;
}

QString footerText(qsizetype selected, qsizetype total)
{
    // The two placeholders are filled in order.
    QString text = Localizable::tr("%lld of %lld selected");
    const QLatin1String placeholder("%lld");
    // Each pass replaces the first placeholder still left. The digits put in contain none
    // themselves, so the second pass finds the next one: 2 and 5 give "2 of 5 selected" from the
    // English text.
    for (const qsizetype value : {selected, total}) {
        const qsizetype at = text.indexOf(placeholder);
        if (at >= 0)
            text.replace(at, placeholder.size(), QString::number(qint64(value)));
    }
    return text;
}

QString cleanLabel(qint64 selectedBytes)
{
    if (selectedBytes < 1)
        return Localizable::tr("Clean Selected");
    return Localizable::tr("Clean Selected (") + ByteCountFormatter::string(selectedBytes) + QLatin1Char(')');
}

}  // namespace LeftoversSelection
