#pragma once

#include <QByteArray>
#include <QString>

// Whether the operating system itself protects an item from deletion, so
// that no amount of rights removes it. Decides only; changes nothing.
//
// The marks tested here: the immutable attribute (the counterpart of the
// user- and system-immutable flags), and the protection extended attribute,
// named "com.apple.rootless" where the file system allows plain names and
// "user.com.apple.rootless" where names need a namespace.
namespace FileProtection {

// True when the item at `path` itself (a final link is not followed) carries
// a protection mark. A missing or unreadable item is not protected.
bool isProtectedFromDeletion(const QString& path);

// True when a NUL-separated list of attribute names holds a protection name,
// compared whole and case-sensitively; pieces that are not UTF-8 are skipped.
bool namesIncludeProtection(const QByteArray& nameList);

}  // namespace FileProtection
