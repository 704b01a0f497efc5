#pragma once

#include "models/InstalledApp.h"

#include <QList>
#include <QString>

#include <optional>

// Tells the rest of the program which applications are installed: walks the
// application folders, reads each bundle's information list, picks its icon
// and measures it. Keeps nothing between calls and may be used from any
// thread; every call blocks for the whole walk.
class AppInfoFetcher {
public:
    static AppInfoFetcher& shared();

    // The applications in "/Applications" (8 levels deep), the home folder's
    // "Applications" (8) and "/Users/Shared" (6), hidden entries and the
    // inside of packages left out: one per bundle identifier (the first found
    // wins), Apple's own protected applications dropped, sorted by name
    // (localized, without regard to case; equal names keep the order found).
    // Unreadable folders and bundles contribute nothing; never fails.
    // Desktop layout: the menu's applications (DesktopApplications), sorted
    // the same way.
    QList<InstalledApp> fetchInstalledApps() const;

    // The application at `path`; absent when its extension is not exactly
    // "app", it lies under "/System", it cannot be opened as a bundle or its
    // identifier is protected. Anywhere else, links not resolved.
    std::optional<InstalledApp> fetchApp(const QString& path) const;

    // The icon file that the bundle at `path` names, when it is a plain file
    // in its resources; empty otherwise (also when there is no bundle).
    static QString iconFile(const QString& path);

    // Whether `bundleIdentifier` is one of the applications never offered
    // (exact, case-sensitive).
    static bool isProtected(const QString& bundleIdentifier);

    AppInfoFetcher(const AppInfoFetcher&) = delete;
    AppInfoFetcher& operator=(const AppInfoFetcher&) = delete;

private:
    AppInfoFetcher() = default;

    // The bundle's name, identifier and icon (size 0, a fresh id); absent
    // only when `path` cannot be opened as a bundle. No filter of its own.
    static std::optional<InstalledApp> readBundle(const QString& path);
    // `readBundle` with the bundle measured.
    static std::optional<InstalledApp> loadAppInfo(const QString& path);
};
