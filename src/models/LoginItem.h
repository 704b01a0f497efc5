#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <optional>

// One item that starts when the user logs in: the program's own login item
// (no path) or a launchd job whose property list lies in one of the three
// launchd folders.
struct LoginItem {
    // Where the item comes from. The raw value is also the badge text.
    enum class Kind { loginItem, launchAgent, launchDaemon };

    QUuid id;                                 // fresh for every listing
    QString name;                             // display name
    std::optional<QString> path;              // the job's property list; none for the own item
    std::optional<QString> bundleIdentifier;  // the label when it holds a "."
    QString label;
    Kind kind = Kind::launchAgent;
    bool isEnabled = false;                   // the only field that changes after listing
    bool isProtected = false;                 // read-only for the user

    // Identity and the two flags a row shows; the other fields take no part.
    friend bool operator==(const LoginItem& a, const LoginItem& b)
    {
        return a.id == b.id && a.isEnabled == b.isEnabled && a.isProtected == b.isProtected;
    }

    static QString rawValue(Kind kind);
    // The kind whose raw value is exactly `raw`, or none.
    static std::optional<Kind> kindFromRawValue(const QString& raw);
};

inline size_t qHash(const LoginItem& item, size_t seed = 0)
{
    return qHashMulti(seed, item.id, item.isEnabled, item.isProtected);
}
