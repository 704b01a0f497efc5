#pragma once

#include <QByteArray>
#include <QMap>
#include <QStringList>

// What one command-line run printed and ended with.
struct CliRun {
    QByteArray out;
    QByteArray err;
    int errWrites = 0;  // separate writes to standard error (in-process runs only)
    int status = -1;
    bool crashed = false;  // ended by a signal
};

// Runs the command line in this process, capturing each write.
CliRun runCli(const QStringList& arguments);

// Runs the built program without a display, with HOME, SORVANE_SYSTEM_ROOT and
// XDG_CONFIG_HOME pointed at the fixture environment.
CliRun runProgram(const QStringList& arguments);

// Runs `executable` as runProgram runs the built program, with `environment`
// added to its environment, and without core files.
CliRun runExecutable(const QString& executable, const QStringList& arguments,
                     const QMap<QString, QString>& environment = {});
