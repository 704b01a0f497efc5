#pragma once

#include "models/SystemPrivacyItem.h"

#include <QList>
#include <QString>

// What the System Privacy page shows, as functions of the listed traces.
namespace SystemPrivacyPresenter {

// The total alone, "Zero KB" included.
QString totalSizeText(qint64 bytes);

// "Clear" when only the clipboard is selected; "Move to Trash" otherwise.
QString clearActionLabel(const QList<SystemPrivacyItem>& selectedItems);
QString confirmationMessage(const QList<SystemPrivacyItem>& selectedItems);

QString rowIcon(SystemPrivacyItem::Kind kind);

}  // namespace SystemPrivacyPresenter
