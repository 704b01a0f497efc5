#pragma once

#include "models/AIAdvice.h"
#include "models/SystemPrivacyItem.h"
#include "views/Privacy/PrivacyPageParts.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

// What the System Privacy page shows, as functions of the listed traces, the
// page's selection and the advice.
namespace SystemPrivacyPresenter {

using PrivacyPageParts::clearSelectedLabel;
using PrivacyPageParts::confirmationTitle;
using PrivacyPageParts::keepAdvisedSelection;
using PrivacyPageParts::reclaimableText;
using PrivacyPageParts::selectedItems;
using PrivacyPageParts::totalSize;

// The total alone, "Zero KB" included.
QString totalSizeText(qint64 bytes);

// "Clear" when only the clipboard is selected; "Move to Trash" otherwise.
QString clearActionLabel(const QList<SystemPrivacyItem>& selectedItems);
QString confirmationMessage(const QList<SystemPrivacyItem>& selectedItems);

QString rowIcon(SystemPrivacyItem::Kind kind);

}  // namespace SystemPrivacyPresenter
