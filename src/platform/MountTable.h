#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The mount table of this process ("/proc/self/mountinfo" under the system
// root), read as plain text.
namespace MountTable {

struct Entry {
    QString mountPoint;    // octal escapes ("\040") undone; a line whose
                           // point decodes to no path (a NUL, a broken
                           // escape, not UTF-8) is left out
    quint32 major = 0;     // the device of the mounted file system; 0 for
    quint32 minor = 0;     // a file system without a block device of its own
    QByteArray fileSystemType;
    QString source;        // "/dev/mapper/root", "tmpfs", …; escapes undone
};

// Every well-formed line, in the table's order; empty when the table cannot
// be read.
QList<Entry> read();

// The entries of `table` text (the format of "/proc/<pid>/mountinfo").
QList<Entry> parse(const QByteArray& table);

// The mount that holds `path` (absolute, links already resolved): the entry
// whose mount point is the longest one at or above it, the last listed when
// several share that point (a later mount hides an earlier one).
std::optional<Entry> containing(const QString& path, const QList<Entry>& entries);

}  // namespace MountTable
