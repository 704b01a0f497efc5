#pragma once

#include "models/AIAdvice.h"
#include "models/PrivacyItem.h"
#include "views/design/Tokens.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

// What the Browser Privacy page shows, as functions of the listed items, the
// page's selection and the advice: free of widgets, so tests table them.
namespace PrivacyCleanPresenter {

// The browsers that have items, in order of first appearance.
QList<PrivacyItem::Browser> groupedBrowsers(const QList<PrivacyItem>& items);
QList<PrivacyItem> itemsForBrowser(const QList<PrivacyItem>& items, PrivacyItem::Browser browser);
qint64 totalSize(const QList<PrivacyItem>& items);
// "%@ clearable" with the bytes.
QString reclaimableText(qint64 bytes);

// The listed items whose id is selected, in list order. Selected ids of
// items no longer listed count nowhere.
QList<PrivacyItem> selectedItems(const QList<PrivacyItem>& items, const QSet<QUuid>& selected);
// The selected ids of listed items that the advisor marked keep.
QSet<QUuid> keepAdvisedSelection(const QList<PrivacyItem>& items, const QSet<QUuid>& selected,
                                 const QHash<QUuid, AIAdvice>& advice);

QString clearSelectedLabel(qsizetype count);
QString confirmationTitle(qsizetype count);
QString confirmationMessage(const QList<PrivacyItem>& selectedItems);
// The row's warning for the kinds that sign out or close tabs; empty otherwise.
QString warningText(PrivacyItem::Kind kind);

Design::AdaptiveColor tint(PrivacyItem::Browser browser);
QString sectionIcon(PrivacyItem::Browser browser);
QString rowIcon(PrivacyItem::Kind kind);

}  // namespace PrivacyCleanPresenter
