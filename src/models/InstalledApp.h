#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

// Where an installed application comes from, and so whether the program may
// remove it. A bundle is the macOS layout's application; the others are the
// desktop's, each described by a desktop entry.
enum class AppKind {
    bundle,         // an application bundle
    appImage,       // an AppImage file the user's own desktop entry starts
    userEntry,      // the user's own desktop entry of another program
    flatpakUser,    // a Flatpak installed for the user
    flatpakSystem,  // a Flatpak installed for the whole system
    snap,           // a Snap
    systemPackage,  // a package of the system's package manager
};

namespace AppKinds {
// Whether the program removes the application itself (never what the
// system's package manager, a system-wide Flatpak or Snap installed).
inline bool isRemovable(AppKind kind)
{
    return kind == AppKind::bundle || kind == AppKind::appImage || kind == AppKind::userEntry ||
           kind == AppKind::flatpakUser;
}
// The text shown for a kind: "AppImage", "Flatpak (user)", …; empty for a
// bundle.
QString label(AppKind kind);
// "Installed by the system's package manager" for what the program never
// removes; empty otherwise.
QString removalNote(AppKind kind);
}  // namespace AppKinds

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
    AppKind kind = AppKind::bundle;
    // Desktop: the desktop entry the menu shows it by (`path` is the
    // AppImage file or the Flatpak's installed folder where there is one).
    QString desktopEntry;
    // Desktop: the program its entry starts (Exec's first argument).
    QString program;
    // Desktop: files that are the application's own whoever named them: its
    // desktop entry and its icons in the user's icon folder (AppImage, the
    // user's own entry).
    QStringList ownFiles;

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
