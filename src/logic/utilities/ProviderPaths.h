#pragma once

#include <QString>
#include <QStringList>

// The stores of the cloud drive and of file providers: no cleaner touches a
// path inside them. Stateless; safe on any thread.
namespace ProviderPaths {

// The places of the ten provider folders ("~/Library/Mobile Documents",
// "~/Library/CloudStorage", ...) below each distinct form of the home folder
// (its standardized path, its link-resolved path, the standardized resolved
// path), in their order: 10, 20 or 30 entries in the macOS layout, none on a
// desktop that has no such stores. Computed on every call.
QStringList deniedRoots(const QString& homeDirectory);

// True when the path, as a standardized string ("~" expanded) or with its
// links resolved, contains "com~apple~" or equals or lies inside a denied
// root. Canonically equivalent spellings count as equal.
bool isProviderOwned(const QString& path, const QString& homeDirectory);

}  // namespace ProviderPaths
