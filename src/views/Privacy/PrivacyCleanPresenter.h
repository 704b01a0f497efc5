#pragma once

#include "models/AIAdvice.h"
#include "models/PrivacyItem.h"
#include "views/design/Tokens.h"
#include "views/Privacy/PrivacyPageParts.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

// What the Browser Privacy page shows, as functions of the listed items, the
// page's selection and the advice: free of widgets, so tests table them.
namespace PrivacyCleanPresenter {

using PrivacyPageParts::clearSelectedLabel;
using PrivacyPageParts::confirmationTitle;
using PrivacyPageParts::keepAdvisedSelection;
using PrivacyPageParts::reclaimableText;
using PrivacyPageParts::selectedItems;
using PrivacyPageParts::totalSize;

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
