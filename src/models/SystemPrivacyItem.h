#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>

#include <optional>

// One trace that the operating system or the shell keeps for the current
// user, as the system privacy scan found it.
struct SystemPrivacyItem {
    // In the order of the scan.
    enum class Kind { recentItems, quickLookCache, savedAppState, shellHistory, quarantineHistory, clipboard };

    QUuid id;  // new for every item of every scan
    Kind kind = Kind::recentItems;
    QString displayName;  // the kind's display name, looked up
    QString detail;       // one sentence that explains the trace, looked up
    // The candidates that existed at scan time, in candidate order; empty for
    // the clipboard, and for the thumbnail cache when its folder was not found.
    QStringList paths;
    qint64 size = 0;  // bytes on disk over `paths`
    bool logsOutOrDisrupts = false;
    bool isSelected = false;

    friend bool operator==(const SystemPrivacyItem& a, const SystemPrivacyItem& b) { return a.id == b.id; }

};

// The kinds of traces: raw values and texts.
namespace SystemPrivacyKinds {
QList<SystemPrivacyItem::Kind> all();
QString rawValue(SystemPrivacyItem::Kind kind);
std::optional<SystemPrivacyItem::Kind> fromRawValue(const QString& raw);
// The English texts of a kind (localization keys); the warning is empty for
// the kinds that have none.
const char* displayNameKey(SystemPrivacyItem::Kind kind);
const char* detailKey(SystemPrivacyItem::Kind kind);
const char* warningKey(SystemPrivacyItem::Kind kind);
// The same, looked up for the current language.
QString displayName(SystemPrivacyItem::Kind kind);
QString detail(SystemPrivacyItem::Kind kind);
QString warning(SystemPrivacyItem::Kind kind);
// Saved window state, shell history and the quarantine history.
bool logsOutOrDisrupts(SystemPrivacyItem::Kind kind);
}  // namespace SystemPrivacyKinds

inline size_t qHash(const SystemPrivacyItem& item, size_t seed = 0)
{
    return qHash(item.id, seed);
}

// What a system privacy clear did with each given item: every id lands in
// exactly one list, in the order of the given items.
struct SystemPrivacyClearOutcome {
    QList<QUuid> clearedIDs;
    QList<QUuid> failedIDs;     // wholly or in part
    QList<QUuid> protectedIDs;  // refused by the guard, left untouched
    // Sizes of the paths moved to the Trash, plus the scanned size of a reset
    // thumbnail cache.
    qint64 freedBytes = 0;

    friend bool operator==(const SystemPrivacyClearOutcome&, const SystemPrivacyClearOutcome&) = default;
};
