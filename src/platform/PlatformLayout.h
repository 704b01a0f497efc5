#pragma once

#include <QByteArray>

#include <optional>

// Which layout of places the program works with.
//
// - desktop: this Linux desktop's own places (the XDG base and user folders,
//   the freedesktop Trash, XDG autostart entries). The default.
// - macOS: the layout the program's rules were written for ("~/Library/…",
//   "~/.Trash", "/Library/…", launch agents), every absolute location under
//   the system root. Chosen when SORVANE_SYSTEM_ROOT is set, so that a
//   fixture tree keeps the layout its paths name.
//
// SORVANE_LAYOUT ("desktop" or "macos") overrides that choice, so that a
// desktop-layout home can be tried with the system's own locations kept under
// a fixture root. Both variables are read once per process.
namespace PlatformLayout {

enum class Kind { desktop, macOS };

Kind current();
inline bool isDesktop() { return current() == Kind::desktop; }
inline bool isMacOS() { return current() == Kind::macOS; }

// Replaces the answer process-wide (tests of the desktop layout on a fixture
// home); std::nullopt restores the one the environment chose. Returns the
// replacement it took out.
std::optional<Kind> setOverride(std::optional<Kind> kind);

// The layout the environment names, without any override.
Kind fromEnvironment(const QByteArray& systemRoot, const QByteArray& layout);

}  // namespace PlatformLayout
