#pragma once

#include <QString>
#include <QUuid>

// One installed application as read from its bundle. Equality and hashing use
// the id alone: two reads of the same bundle are different values.
struct InstalledApp {
    QUuid id;
    QString appName;
    QString bundleIdentifier;
    // The bundle's location exactly as it was found or given (links not resolved).
    QString path;
    // The bundle's icon file; empty when the bundle names none that can be
    // read, and the application is drawn with the generic icon (32 × 32).
    QString icon;
    // Bytes allocated to the bundle; 0 when it could not be measured.
    qint64 size = 0;

    InstalledApp() = default;
    InstalledApp(QUuid id, QString appName, QString bundleIdentifier, QString path, QString icon, qint64 size)
        : id(id), appName(std::move(appName)), bundleIdentifier(std::move(bundleIdentifier)), path(std::move(path)),
          icon(std::move(icon)), size(size)
    {
    }

    friend bool operator==(const InstalledApp& a, const InstalledApp& b) { return a.id == b.id; }
};

inline size_t qHash(const InstalledApp& app, size_t seed = 0) noexcept
{
    return qHash(app.id, seed);
}
