/*
 * Answers the folder and link questions from a single `lstat` each and hands the package question
 * to Packages.
 */
#include "logic/utilities/FileKindTests.h"

#include "logic/utilities/Packages.h"

#include <QFile>

#include <sys/stat.h>

namespace {

bool hasFileType(const QString& path, mode_t type)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // Type values share bits: a block device (0060000) contains the folder bit (0040000), so only
    // equality tells them apart.
    return (status.st_mode & S_IFMT) == type;
}

}  // namespace

namespace FileKindTests {

bool isDirectory(const QString& path)
{
    return hasFileType(path, S_IFDIR);
}

bool isSymbolicLink(const QString& path)
{
    return hasFileType(path, S_IFLNK);
}

bool isPackage(const QString& path)
{
    return Packages::isPackage(path);
}

}  // namespace FileKindTests
