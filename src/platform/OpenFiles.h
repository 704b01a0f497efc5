#pragma once

#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// What running processes hold on to, read once from the process table: the
// entries that their open descriptors name ("<proc>/<pid>/fd/<n>") and their
// working folders ("<proc>/<pid>/cwd"). Only processes this one may examine
// are seen: every process as root, the user's own otherwise. A snapshot: a
// file opened after it was read is not in it.
//
// A file held open stays allocated when its last name goes, and a program may
// still be working in a folder that holds it: a cleaner leaves both alone,
// and counts nothing as freed for what it unlinked while held.
class OpenFiles {
public:
    // Nothing held.
    OpenFiles() = default;

    // The process table of the folder `proc` (the system's "/proc", or a
    // stand-in laid out the same way). Processes that end meanwhile, or may
    // not be examined, are passed over.
    static OpenFiles read(const QString& proc);

    // Some process holds the file of this device and inode.
    bool holds(quint64 device, quint64 inode) const;
    // Some process holds `path` or an entry inside it, by the name the system
    // knows it under: `path` is compared in link-resolved form.
    bool holdsAtOrInside(const QString& resolvedPath) const;

private:
    QSet<QPair<quint64, quint64>> files_;
    // Absolute paths, sorted.
    QStringList paths_;
};
