/*
 * Maps browsers and kinds of browser data to their stored words and shown names, and back from the
 * stored words. For both enums, `fromRawValue` hands `all()` and `rawValue` to
 * `CaseTable::withRawValue`, so reading relies on the same words that are written. A new
 * enumerator therefore belongs in `all()` as well as in the switches. Browser names are shown as
 * they are, kind names are English keys.
 */
#include "models/PrivacyItem.h"

#include "models/CaseTable.h"
#include "models/Localizable.h"

#include <QtGlobal>

namespace PrivacyBrowsers {

using Browser = PrivacyItem::Browser;

QList<Browser> all()
{
    // Nothing ties this list to the enum at compile time: an enumerator left out here still
    // builds, but `fromRawValue` would not be offered it.
    return {Browser::safari, Browser::chrome, Browser::chromium, Browser::edge,
            Browser::brave,  Browser::arc,    Browser::firefox};
}

QString rawValue(Browser browser)
{
    switch (browser) {
    case Browser::safari:
        return QStringLiteral("safari");
    case Browser::chrome:
        return QStringLiteral("chrome");
    case Browser::chromium:
        return QStringLiteral("chromium");
    case Browser::edge:
        return QStringLiteral("edge");
    case Browser::brave:
        return QStringLiteral("brave");
    case Browser::arc:
        return QStringLiteral("arc");
    case Browser::firefox:
        return QStringLiteral("firefox");
    }
    return {};
}

QString displayName(Browser browser)
{
    switch (browser) {
    case Browser::safari:
        return QStringLiteral("Safari");
    case Browser::chrome:
        return QStringLiteral("Google Chrome");
    case Browser::chromium:
        return QStringLiteral("Chromium");
    case Browser::edge:
        return QStringLiteral("Microsoft Edge");
    case Browser::brave:
        return QStringLiteral("Brave");
    case Browser::arc:
        return QStringLiteral("Arc");
    case Browser::firefox:
        return QStringLiteral("Firefox");
    }
    return {};
}

std::optional<Browser> fromRawValue(const QString& raw)
{
    return CaseTable::withRawValue(all(), rawValue, raw);
}

QString quitToCleanText(Browser browser)
{
    // The name goes in after translation, so one translated sentence serves all browsers: chrome
    // gives "Quit Google Chrome to clean its data" in English.
    return Localizable::filled(Localizable::tr("Quit %@ to clean its data"), {displayName(browser)});
}

}  // namespace PrivacyBrowsers

namespace PrivacyKinds {

using Kind = PrivacyItem::Kind;

QList<Kind> all()
{
    return {Kind::caches, Kind::history, Kind::cookies, Kind::downloads, Kind::sessions};
}

QString rawValue(Kind kind)
{
    switch (kind) {
    case Kind::caches:
        return QStringLiteral("caches");
    case Kind::history:
        return QStringLiteral("history");
    case Kind::cookies:
        return QStringLiteral("cookies");
    case Kind::downloads:
        return QStringLiteral("downloads");
    case Kind::sessions:
        return QStringLiteral("sessions");
    }
    return {};
}

QString displayName(Kind kind)
{
    // English: the page looks the name up when it shows it.
    switch (kind) {
    case Kind::caches:
        // QT_TRANSLATE_NOOP expands to the bare literal, so QStringLiteral accepts it while the
        // extraction tool still finds the text. Rewording it changes the key under which
        // translations are found.
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Caches"));
    case Kind::history:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Browsing History"));
    case Kind::cookies:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Cookies"));
    case Kind::downloads:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Download History"));
    case Kind::sessions:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Open Tabs & Session"));
    }
    return {};
}

std::optional<Kind> fromRawValue(const QString& raw)
{
    return CaseTable::withRawValue(all(), rawValue, raw);
}

bool logsOut(Kind kind)
{
    // A kind not named here counts as harmless to sign-ins and tabs, so a new kind that ends them
    // has to be added.
    return kind == Kind::cookies || kind == Kind::sessions;
}

}  // namespace PrivacyKinds
