#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>

#include <optional>

// One clearable group of one browser's data: a kind of data (caches,
// history, …) summed over all profiles of the browser, as the browser
// privacy scan found it.
struct PrivacyItem {
    // In their list order, which is also the order of the scan.
    enum class Browser { safari, chrome, chromium, edge, brave, arc, firefox };
    // In the order each browser's items are listed.
    enum class Kind { caches, history, cookies, downloads, sessions };

    QUuid id;  // new for every item of every scan
    Browser browser = Browser::safari;
    Kind kind = Kind::caches;
    QString displayName;  // the kind's display name, in English
    QStringList paths;    // the candidates that existed at scan time, in candidate order
    qint64 size = 0;      // bytes on disk over `paths`
    bool logsOut = false;  // clearing signs out of websites or closes open tabs
    // The browser ran on its data when they were found: they cannot be
    // cleared until it quits.
    bool browserRunning = false;
    bool isSelected = false;

    // Identity is the id alone.
    friend bool operator==(const PrivacyItem& a, const PrivacyItem& b) { return a.id == b.id; }

};

// The browsers: raw values (how they are stored) and display names.
namespace PrivacyBrowsers {
QList<PrivacyItem::Browser> all();
QString rawValue(PrivacyItem::Browser browser);
QString displayName(PrivacyItem::Browser browser);
// The browser whose raw value is exactly `raw`, or none.
std::optional<PrivacyItem::Browser> fromRawValue(const QString& raw);
// "Quit <browser> to clean its data", translated.
QString quitToCleanText(PrivacyItem::Browser browser);
}  // namespace PrivacyBrowsers

// The kinds of browser data.
namespace PrivacyKinds {
QList<PrivacyItem::Kind> all();
QString rawValue(PrivacyItem::Kind kind);
// English: a localization key, looked up where it is shown.
QString displayName(PrivacyItem::Kind kind);
std::optional<PrivacyItem::Kind> fromRawValue(const QString& raw);
// Cookies and sessions: clearing them signs the user out or closes tabs.
bool logsOut(PrivacyItem::Kind kind);
}  // namespace PrivacyKinds

inline size_t qHash(const PrivacyItem& item, size_t seed = 0)
{
    return qHash(item.id, seed);
}

// What a browser privacy clear did with each path of the given items: every
// path lands in exactly one list, in processing order (items in the given
// order, each item's paths in order).
struct PrivacyClearOutcome {
    QStringList clearedURLs;    // moved to the Trash, or already gone
    QStringList failedURLs;     // could not be moved
    QStringList protectedURLs;  // refused by the refusal chain, left in place
    qint64 freedBytes = 0;      // sizes, measured just before the move, of the paths moved
    QStringList inUseURLs{};    // their browser was running, left in place

    friend bool operator==(const PrivacyClearOutcome&, const PrivacyClearOutcome&) = default;
};
