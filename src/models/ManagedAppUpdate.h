#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>

// One outdated Homebrew cask. Identified by `token`; equality takes every
// field.
struct ManagedAppUpdate {
    QString token;                // obeys the cask-token rule
    QStringList installedVersions;  // never empty, in Homebrew's order
    QString currentVersion;       // never empty
    bool isPinned = false;        // listed, never selected or upgraded

    friend bool operator==(const ManagedAppUpdate&, const ManagedAppUpdate&) = default;
};

inline size_t qHash(const ManagedAppUpdate& update, size_t seed = 0)
{
    return qHashMulti(seed, update.token, update.installedVersions, update.currentVersion, update.isPinned);
}

// What a listed cask shows: its name, its application bundle and the icon
// file found in that bundle. The picture itself is made where it is drawn.
struct InstalledCaskPresentation {
    QString displayName;
    // The bundle chosen; absent when Homebrew names no acceptable one.
    std::optional<QString> bundlePath;
    // The bundle's icon file, as the installed-apps reader finds it; only
    // when the bundle exists and names one.
    std::optional<QString> iconFile;
    // Homebrew names acceptable bundles, but none of them exists.
    bool isBundleMissing = false;

    friend bool operator==(const InstalledCaskPresentation&, const InstalledCaskPresentation&) = default;
};
