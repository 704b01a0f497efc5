/*
 * Finds the running program's folder, recognises a build tree by its marker file, and judges
 * whether a path may be run as root. The three functions share no state and read the file system
 * on every call, so an answer describes only that moment. An empty string means failure from
 * runningProgramFolder but approval from refusal.
 */
#include "platform/PrivilegedProgram.h"

#include "platform/Paths.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace PrivilegedProgram {

QString runningProgramFolder()
{
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), size_t(target.size()));
    // readlink cuts a long target without an error, so a result that fills all 4096 bytes counts
    // as a failure.
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    return Paths::deletingLastComponent(QString::fromUtf8(target));
}

bool isBuildTree(const QString& folder)
{
    struct stat st;
    // The order matters: st is read only after lstat has filled it.
    return !folder.isEmpty() &&
           ::lstat(Paths::encode(Paths::appendingComponent(folder, QString::fromLatin1(buildTreeMarker))).constData(),
                   &st) == 0 &&
           S_ISREG(st.st_mode);
}

QString refusal(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || Paths::standardize(path, [](const QString&) { return false; }) != path)
        return path + QStringLiteral(" is not an absolute path in standard form");
    // From the file up: each entry, and the folder that holds it, must be
    // beyond the reach of everyone but root.
    QString entry = path;
    // For "/opt/a/tool" this checks the file, then "/opt/a", "/opt" and "/"; only the first pass
    // expects a regular file.
    for (bool file = true;; file = false) {
        struct stat st;
        if (::lstat(Paths::encode(entry).constData(), &st) != 0)
            return entry + QStringLiteral(" cannot be examined: ") + QString::fromUtf8(std::strerror(errno));
        if (S_ISLNK(st.st_mode))
            return entry + QStringLiteral(" is a symbolic link");
        if (file ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode))
            return entry + (file ? QStringLiteral(" is not a regular file") : QStringLiteral(" is not a folder"));
        if (st.st_uid != 0)
            return entry + QStringLiteral(" is not owned by root");
        // Mode 0755 passes; 0775 is refused, even when the group is root's.
        if (st.st_mode & (S_IWGRP | S_IWOTH))
            return entry + QStringLiteral(" is writable by others than root");
        if (entry == QLatin1String("/"))
            return {};
        entry = Paths::deletingLastComponent(entry);
    }
}

}  // namespace PrivilegedProgram
