#pragma once

#include "models/AIAdvice.h"
#include "models/SystemPrivacyItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

// What the System Privacy page shows, as functions of the listed traces, the
// page's selection and the advice.
namespace SystemPrivacyPresenter {

qint64 totalSize(const QList<SystemPrivacyItem>& items);
// The total alone, "Zero KB" included.
QString totalSizeText(qint64 bytes);
// "%@ clearable" with the bytes.
QString reclaimableText(qint64 bytes);

// The listed traces whose id is selected, in list order; selected ids of
// traces no longer listed count nowhere.
QList<SystemPrivacyItem> selectedItems(const QList<SystemPrivacyItem>& items, const QSet<QUuid>& selected);
// The selected ids of listed traces that the advisor marked keep.
QSet<QUuid> keepAdvisedSelection(const QList<SystemPrivacyItem>& items, const QSet<QUuid>& selected,
                                 const QHash<QUuid, AIAdvice>& advice);

QString clearSelectedLabel(qsizetype count);
QString confirmationTitle(qsizetype count);
// "Clear" when only the clipboard is selected; "Move to Trash" otherwise.
QString clearActionLabel(const QList<SystemPrivacyItem>& selectedItems);
QString confirmationMessage(const QList<SystemPrivacyItem>& selectedItems);

QString rowIcon(SystemPrivacyItem::Kind kind);

}  // namespace SystemPrivacyPresenter
