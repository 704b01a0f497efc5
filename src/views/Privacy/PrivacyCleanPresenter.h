#pragma once

#include "models/PrivacyItem.h"
#include "views/design/Tokens.h"

#include <QList>
#include <QString>

// What the Browser Privacy page shows, as functions of the listed items:
// free of widgets, so tests table them.
namespace PrivacyCleanPresenter {

// The browsers that have items, in order of first appearance.
QList<PrivacyItem::Browser> groupedBrowsers(const QList<PrivacyItem>& items);
QList<PrivacyItem> itemsForBrowser(const QList<PrivacyItem>& items, PrivacyItem::Browser browser);

QString confirmationMessage(const QList<PrivacyItem>& selectedItems);
// The row's warning for the kinds that sign out or close tabs; empty otherwise.
QString warningText(PrivacyItem::Kind kind);

Design::AdaptiveColor tint(PrivacyItem::Browser browser);
QString sectionIcon(PrivacyItem::Browser browser);
QString rowIcon(PrivacyItem::Kind kind);

}  // namespace PrivacyCleanPresenter
