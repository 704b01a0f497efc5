#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where the places that the program's rules name are on this system.
//
// The rules name their places as the layout they were written for has them:
// "~/Library/Caches", "~/.Trash", "~/Downloads", "/Library/LaunchAgents",
// "/private/var/tmp" ("~" stands for the home folder). `locate` answers where
// such a place is here (see PlatformLayout):
//
// - macOS layout: exactly as named: "~/…" below the home folder, an absolute
//   place under the system root.
// - desktop layout: the place of this desktop with the same meaning: the XDG
//   base folders, the XDG user folders, the Trash, the XDG autostart folders,
//   "/tmp" and "/var/tmp" (absolute places stay under the system root); or
//   none where this desktop has no place of the same meaning and the same
//   safety (system caches and logs, Mail, Xcode, sandbox containers,
//   application bundles, launch daemons, …). The table is in Places.cpp.
//
// A place below a located one keeps its remaining components:
// "~/Library/Caches/x/y" is the cache folder followed by "/x/y", unless the
// table names the deeper place itself ("~/Library/Caches/Yarn" is Yarn's own
// cache folder). A place is matched by whole components and as written (not
// standardised); "~" alone is the home folder.
//
// Every answer is computed afresh from the environment ($XDG_*_HOME, the
// user-dirs.dirs file), so tests can point them at fixtures.
namespace Places {

std::optional<QString> locate(const QString& place, const QString& home);
// Below Home::path().
std::optional<QString> locate(const QString& place);

// Each place located, in order; those without a place here are left out.
QStringList locateAll(const QStringList& places, const QString& home);

// The XDG base folders of `home`: $XDG_CACHE_HOME, $XDG_CONFIG_HOME,
// $XDG_DATA_HOME ($XDG_STATE_HOME), standardised, else "~/.cache",
// "~/.config", "~/.local/share" ("~/.local/state"). A value is ignored when it is empty or relative, when it
// names the home folder, "/" or a folder above the home (as written or with
// links resolved), and, outside the home, when a folder is there that is not
// the home owner's (a folder of the system such as "/etc" or "/usr").
QString cacheHome(const QString& home);
QString configHome(const QString& home);
QString dataHome(const QString& home);
QString stateHome(const QString& home);

// An XDG user folder: the value of `key` ("XDG_DOWNLOAD_DIR", …) in
// "<configHome>/user-dirs.dirs", else `fallbackName` below the home. The file
// is read as plain text: only `KEY="$HOME/…"`, `KEY="$HOME"` and `KEY="/…"`
// are taken (a backslash takes the next character as it is); any other value,
// and one holding a NUL, is ignored, never expanded. None when the value
// names the home folder itself or a folder above it, as written or with
// links resolved (such a folder is switched off).
std::optional<QString> userFolder(const QString& key, const QString& fallbackName, const QString& home);

// The folders the program keeps for itself below the cache folders: never
// offered for removal.
QStringList ownCacheFolders(const QString& home);

// The desktop layout's XDG autostart folders, in the order the session
// reads them: "<configHome>/autostart", then "autostart" in each absolute
// folder of $XDG_CONFIG_DIRS (relative ones ignored; "/etc/xdg" under the
// system root when none is given). An entry hides the entries of the same
// file name in the folders after its own. Empty in the macOS layout.
QStringList autostartFolders(const QString& home);
// The desktop's thumbnail caches: "<cacheHome>/thumbnails", then the old
// "~/.thumbnails" that older programs still fill.
QStringList thumbnailCacheFolders(const QString& home);
// The command histories of the user's shells and tools, in the order the
// system privacy cleaner lists them.
QStringList historyFiles(const QString& home);

}  // namespace Places
