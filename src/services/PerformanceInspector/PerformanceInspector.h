#pragma once

#include "models/Performance.h"
#include "platform/CancelToken.h"
#include "platform/CancellationError.h"
#include "platform/ChildProcess.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <stop_token>
#include <variant>

class FileOperations;

// The Performance page's read-only inspection: the launchd jobs of the three
// agent and daemon folders and the local snapshots that `tmutil` lists, and
// the removal of one Time Machine snapshot. It keeps no state between calls,
// so one inspector serves overlapping calls; the work runs on a process-wide
// pool that is never waited for, so a removal goes on after the page that
// asked for it is gone.
//
// macOS layout: the folders are "~/Library/LaunchAgents",
// "/Library/LaunchAgents" and "/Library/LaunchDaemons" under the system root;
// only launchd property lists are read from them.
// Desktop layout: the jobs are the XDG autostart entries the session reads
// (LaunchJobFile::autostartFiles: the user's are user agents, the others
// system-wide agents), each started "At login". This desktop keeps no local
// snapshots of the startup disk, so none are listed: no tool runs and no
// issue is reported (the page says they are not on this system).
class PerformanceInspector {
public:
    struct Options {
        // The user's home; Home::path() when empty.
        QString homeDirectory{};
        // FileOperations::standard() when null; not owned.
        FileOperations* files = nullptr;
        std::chrono::nanoseconds listingTimeout = std::chrono::seconds(10);
        std::chrono::nanoseconds deletionTimeout = std::chrono::seconds(30);
        // SIGKILL one second after SIGTERM; reading given up half a second later.
        ChildProcess::TerminationGrace grace{std::chrono::milliseconds(1000), std::chrono::milliseconds(1500)};
    };

    // What one run of a tool printed and how it ended: the exit code, or the
    // signal number when a signal ended it. Both texts are decoded as UTF-8
    // with bad bytes replaced, and not trimmed.
    struct CommandResult {
        qint32 status = 0;
        QString standardOutput;
        QString standardError;

        friend bool operator==(const CommandResult&, const CommandResult&) = default;
    };
    using CommandOutcome = std::variant<CommandResult, PerformanceInspectorError, CancellationError, ProcessLaunchError>;

    // Why a launch item could not be read: the bytes are no property list
    // (our own fixed text), or its top value is no dictionary.
    struct LaunchItemFailure {
        QString description;
        friend bool operator==(const LaunchItemFailure&, const LaunchItemFailure&) = default;
    };
    using LaunchItemOutcome = std::variant<PerformanceStartupItem, LaunchItemFailure>;

    // How a removal ended: nothing on success.
    using DeletionOutcome = std::optional<std::variant<PerformanceInspectorError, CancellationError, ProcessLaunchError>>;

    PerformanceInspector();
    explicit PerformanceInspector(Options options);

    // Both scans side by side. Never fails but by a stop: the future is then
    // cancelled once the job scan has run to its end (the listing's `tmutil`
    // is stopped at once). Cancelling the future stops it the same way.
    QFuture<PerformanceInspection> inspect(std::stop_token stop = {}) const;

    // Removes the snapshot through `tmutil deletelocalsnapshots <timestamp>`;
    // refused before any process starts when it has no verified timestamp.
    // Not stopped by the page: it runs to its end.
    QFuture<DeletionOutcome> deleteSnapshot(const PerformanceSnapshot& snapshot) const;

    // The parts, run on the caller's thread.
    QList<PerformanceStartupItem> scanStartupItems(QList<PerformanceInspectionIssue>& issues) const;
    QList<PerformanceSnapshot> scanSnapshots(const CancelToken& cancel, QList<PerformanceInspectionIssue>& issues,
                                             bool& cancelled) const;
    DeletionOutcome deleteSnapshotNow(const PerformanceSnapshot& snapshot, const CancelToken& cancel = {}) const;

    // The launchd folders scanned in the macOS layout, in domain order.
    QList<std::pair<QString, PerformanceStartupDomain>> startupDirectories() const;
    // "/usr/bin/tmutil" under the system root.
    static QString tmutilPath();

    static LaunchItemOutcome parseLaunchItem(const QByteArray& data, const QString& sourcePath,
                                             PerformanceStartupDomain domain);
    // The listing's snapshots (header and blank lines dropped), dated ones
    // newest first, then the others by identifier.
    static QList<PerformanceSnapshot> parseTimeMachineSnapshots(const QString& output);
    // "yyyy-MM-dd-HHmmss" in local time, only when formatting the moment back
    // gives exactly the same text (no 30 February, no single digits, no time
    // that a daylight-saving change skips).
    static std::optional<QDateTime> parseSnapshotTimestamp(const QString& text);
    // The timestamp `tmutil` is given to remove the snapshot; absent when it
    // may not be removed.
    static std::optional<QString> deletionTimestamp(const PerformanceSnapshot& snapshot);

    // Runs `executable` with `arguments` (the program's environment and
    // standard input, output uncapped) under `timeout` (at least 0.1 s):
    // SIGTERM to its group at the limit or a cancellation, SIGKILL `grace`
    // later, and reading given up when a process outside the group still
    // holds a pipe. A cancellation wins over the time-out.
    static CommandOutcome runCommand(const QString& executable, const QStringList& arguments,
                                     std::chrono::nanoseconds timeout, const CancelToken& cancel,
                                     ChildProcess::TerminationGrace grace);

    // The desktop layout's item of one autostart entry (see LaunchJobFile):
    // its "Name" or file ID as label, the program and arguments its "Exec"
    // runs, off as the session has it, started "At login".
    static PerformanceStartupItem autostartItem(const QString& path, const QString& fileName,
                                                PerformanceStartupDomain domain);

private:
    FileOperations& files() const;
    QList<PerformanceStartupItem> scanLaunchJobs(QList<PerformanceInspectionIssue>& issues) const;
    QList<PerformanceStartupItem> scanAutostartEntries(QList<PerformanceInspectionIssue>& issues) const;

    Options options_;
};
