#pragma once

#include <QString>
#include <QStringList>

// Whether a path may be offered and removed as an orphan: only entries below
// the caches, logs, saved state, web storage and crash report folders of the
// home's Library and the system's Library caches and logs, never a credential
// folder of the home, a preferences, containers, launch job or account
// folder, a path with a control or shell character, or an Apple file. Reads
// the file system only to resolve links; thread-safe.
namespace OrphanSafetyPolicy {

// The eight allowed roots: the home's "Library/Caches", "Library/Logs",
// "Library/Saved Application State", "Library/HTTPStorages",
// "Library/WebKit" and "Library/Application Support/CrashReporter", then the
// system's "/Library/Caches" and "/Library/Logs" (the places of these that
// this system has); in the desktop layout also "~/.var/app".
QStringList allowedRoots(const QString& homeDirectory);

// The test on the path standardised with its links resolved (`Paths::
// resolvingSymlinks`; the standardised path when that gives nothing): no
// control character or shell character; not at or inside a credential path
// (exact case); inside an allowed root (any case, the root itself refused);
// no blocked fragment such as "/Library/Preferences" (any case); and the
// name as given not beginning with "com.apple." nor equal to
// ".globalpreferences.plist" (any case).
bool isSafeCandidate(const QString& path, const QString& homeDirectory);

// The same test when the caller already holds the path standardised with its
// links resolved (a listing resolves its folder once).
bool isSafeResolvedCandidate(const QString& path, const QString& resolvedPath, const QString& homeDirectory);

// The same tests made ready once for one home folder, for a caller that
// asks about many paths (the orphan search).
class Rules {
public:
    explicit Rules(const QString& homeDirectory);
    bool isSafeCandidate(const QString& path) const;
    bool isSafeResolvedCandidate(const QString& path, const QString& resolvedPath) const;
    // Whether an entry of the folder `resolvedFolder` (standardised, links
    // resolved) can pass the allowed-root test at all: a name adds no "/",
    // so an entry lies inside an allowed root only when its folder is at or
    // inside one.
    bool holdsAllowedEntries(const QString& resolvedFolder) const;

private:
    QStringList roots_;           // standardised, lower-cased, each with a final "/"
    QStringList highRisk_;        // the credential paths
    QString highRiskCommon_;      // the beginning they all share
};

}  // namespace OrphanSafetyPolicy
