#pragma once

#include <QString>

// The folder, link and package tests that the photo and duplicate finders
// apply to the folder a user picks. Links are never followed: a link to a
// folder is a link, not a folder.
namespace FileKindTests {

// True when `lstat` succeeds and reports a folder.
bool isDirectory(const QString& path);
// True when `lstat` succeeds and reports a symbolic link.
bool isSymbolicLink(const QString& path);
// True for a real folder with a package extension (Packages::isPackage).
bool isPackage(const QString& path);

}  // namespace FileKindTests
