/*
 * Works out the grouping, wording, colours and symbols for a list of browser data from its
 * arguments alone, so nothing is remembered between calls. The list is split in two steps:
 * groupedBrowsers() names the sections, then itemsForBrowser() picks the items of one section, and
 * both need the same list for the sections to cover every item. The remaining functions map a
 * browser, a kind or the chosen items to what is shown.
 */
#include "views/Privacy/PrivacyCleanPresenter.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"

#include <algorithm>

namespace PrivacyCleanPresenter {

// Items of Chrome, Safari, Chrome give two entries, Chrome then Safari. An empty list gives no
// sections.
QList<PrivacyItem::Browser> groupedBrowsers(const QList<PrivacyItem>& items)
{
    QList<PrivacyItem::Browser> browsers;
    for (const PrivacyItem& item : items) {
        if (!browsers.contains(item.browser))
            browsers.append(item.browser);
    }
    return browsers;
}

// Keeps the items in the order of the input, so sorting is up to the caller. A browser without
// items gives an empty list.
QList<PrivacyItem> itemsForBrowser(const QList<PrivacyItem>& items, PrivacyItem::Browser browser)
{
    QList<PrivacyItem> out;
    for (const PrivacyItem& item : items) {
        if (item.browser == browser)
            out.append(item);
    }
    return out;
}

QString confirmationMessage(const QList<PrivacyItem>& selectedItems)
{
    // One item with logsOut is enough for the longer text; the kinds are not looked at. An empty
    // selection gets the short text.
    const bool logsOut =
        std::any_of(selectedItems.cbegin(), selectedItems.cend(), [](const PrivacyItem& item) { return item.logsOut; });
    return logsOut ? Localizable::tr(QT_TRANSLATE_NOOP("Localizable",
                                                       "Selected data will be moved to the Trash. Some choices will "
                                                       "sign you out of websites or close your open tabs."))
                   : Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Selected data will be moved to the Trash."));
}

QString warningText(PrivacyItem::Kind kind)
{
    // There is no default label, so a compiler that checks switches can point out a newly added
    // kind. The return after the switch covers values outside the enumeration.
    switch (kind) {
    case PrivacyItem::Kind::cookies:
        return Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Signs you out of websites"));
    case PrivacyItem::Kind::sessions:
        return Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Closes your open tabs"));
    case PrivacyItem::Kind::caches:
    case PrivacyItem::Kind::history:
    case PrivacyItem::Kind::downloads:
        return {};
    }
    return {};
}

Design::AdaptiveColor tint(PrivacyItem::Browser browser)
{
    using Browser = PrivacyItem::Browser;
    switch (browser) {
    case Browser::safari:
    case Browser::edge:
        return Design::Tint::blue;
    case Browser::chrome:
        return Design::Tint::green;
    case Browser::chromium:
        return Design::Tint::cyan;
    case Browser::brave:
    case Browser::firefox:
        return Design::Tint::orange;
    case Browser::arc:
        return Design::Tint::purple;
    }
    return Design::Tint::blue;
}

QString sectionIcon(PrivacyItem::Browser browser)
{
    return browser == PrivacyItem::Browser::safari ? QStringLiteral("safari.fill") : QStringLiteral("globe");
}

QString rowIcon(PrivacyItem::Kind kind)
{
    switch (kind) {
    case PrivacyItem::Kind::caches:
        return QStringLiteral("internaldrive.fill");
    case PrivacyItem::Kind::history:
        return QStringLiteral("clock.arrow.circlepath");
    case PrivacyItem::Kind::cookies:
        return QStringLiteral("circle.grid.cross.fill");
    case PrivacyItem::Kind::downloads:
        return QStringLiteral("arrow.down.circle.fill");
    case PrivacyItem::Kind::sessions:
        return QStringLiteral("macwindow.on.rectangle");
    }
    return {};
}

}  // namespace PrivacyCleanPresenter
