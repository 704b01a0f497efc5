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
// this system has).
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

}  // namespace OrphanSafetyPolicy
