#pragma once

#include "models/DiskInfo.h"
#include "models/InstalledApp.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

// The command-line mode: scans, reports disk usage, lists installed
// applications and prints its usage and version without a window. Its words
// and fixed texts come from CommandLineText, which the launcher shares.
namespace CLI {

// Where the mode writes; each call is one write.
struct Output {
    std::function<void(const QByteArray&)> out;
    std::function<void(const QByteArray&)> err;

    // The process's standard output and standard error.
    static Output standard();
};

// The first arguments that select the command-line mode (exact, case-sensitive).
const QSet<QString>& knownCommands();

// True when `arguments` (without the program path) select the command-line mode.
bool selectsCommandLine(const QStringList& arguments);

// The lines that "disk-info" prints for `info`: a heading, then total, used
// and free space, and purgeable space only when there is some.
QStringList diskInfoLines(const DiskInfo& info);

// The lines that "list" prints for `apps`: a heading with their number, then
// one line per application (name cut or padded to 35 characters, size to 12,
// identifier). Control characters in names are shown as "?", so that a
// bundle's name can neither break a line nor steer the terminal.
QStringList installedAppLines(const QList<InstalledApp>& apps);

// One line of a scan report: a category's display name, the number of its
// items and their total size in bytes.
struct ScanRow {
    QString category;
    qint64 items = 0;
    qint64 bytes = 0;

    friend bool operator==(const ScanRow&, const ScanRow&) = default;
};

// The scan report as a table: header, separator, one line per row,
// separator, total.
QStringList scanTableLines(const QList<ScanRow>& rows);

// The scan report as a JSON array, one row object per line (no final line feed).
QString scanJson(const QList<ScanRow>& rows);

// Runs one command from `arguments` (without the program path) and returns
// the exit status: 0 after a completed command, 1 after an unknown command
// or category.
int run(const QStringList& arguments, const Output& output = Output::standard());

}  // namespace CLI
