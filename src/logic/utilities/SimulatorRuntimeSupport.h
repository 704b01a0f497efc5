#pragma once

#include "models/CleanableItem.h"
#include "platform/CancelToken.h"
#include "platform/TerminationGrace.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// Simulator runtimes (the downloadable iOS, watchOS, tvOS and visionOS
// simulator images) are managed by the developer tools' simulator tool,
// `xcrun simctl`. They are not folders the program may delete: they appear as
// Xcode Junk items with the pseudo-path "simctl-runtime:<identifier>" and are
// removed through the tool itself.
//
// This namespace runs the developer tools, reads the tool's runtime list,
// names runtimes and makes their items. It keeps no state; the operations
// that run a tool block the calling thread until the tool has ended or its
// time-out has passed, so callers run them on their own executor.
namespace SimulatorRuntimeSupport {

// The answer when the developer tools are missing; the dash is U+2014.
QString developerToolsMissingMessage();

// One runtime as the simulator tool lists it.
struct RuntimeInfo {
    QString identifier;
    QString displayName;
    qint64 sizeBytes = 0;     // 0 when the tool does not say
    bool deletable = true;    // carried along; it filters nothing
    std::optional<QDateTime> lastUsedAt;

    friend bool operator==(const RuntimeInfo&, const RuntimeInfo&) = default;
};

// Default bounds: a status query (`xcode-select -p`), and an xcrun query (the
// simulator service may have to start first). Deleting a runtime unmounts
// and removes a disk image and can take longer: `simctl runtime delete` is
// run with `runtimeDeleteTimeout`.
inline constexpr std::chrono::milliseconds statusTimeout{60'000};
inline constexpr std::chrono::milliseconds xcrunTimeout{180'000};
inline constexpr std::chrono::milliseconds runtimeDeleteTimeout{900'000};
// The most bytes kept of each of xcrun's output streams; more ends the run.
inline constexpr qsizetype xcrunOutputLimit = 16 * 1024 * 1024;

// How a tool run is bounded. Every run has a time-out: a tool that hangs ends
// in the caller's failure path instead of holding its executor for good.
struct RunLimits {
    std::chrono::milliseconds timeout = xcrunTimeout;
    // Cancelling stops the tool; the run then answers as after a time-out.
    CancelToken cancel = {};
    ChildProcess::TerminationGrace grace = {};
};

// What an xcrun run answered.
struct XcrunResult {
    // The tool's exit status (the signal number when a signal ended it), or
    // -1 when it did not run to its end: the developer tools are missing, it
    // could not be started, it timed out, was cancelled or printed more than
    // `xcrunOutputLimit`. `standardError` then says which.
    qint32 status = -1;
    QString standardOutput;  // UTF-8; output that is not valid UTF-8 is empty
    QString standardError;   // UTF-8; output that is not valid UTF-8 is empty

    friend bool operator==(const XcrunResult&, const XcrunResult&) = default;
};

using AvailabilityCheck = std::function<bool()>;

// Runs the tool at the system path `executable` (for example
// "/usr/bin/xcode-select"; it is placed under the system root here) with
// `arguments`, its output discarded, its standard input and working folder
// the program's own. Answers its exit status (the signal number when a
// signal ended it), or -1 when it cannot be started. A run that passes its
// time-out or is cancelled is stopped and answers -1, with a warning logged.
qint32 runStatus(const QString& executable, const QStringList& arguments,
                 const RunLimits& limits = {statusTimeout});

// True exactly when `xcode-select -p` ends with status 0: the developer tools
// are installed.
bool developerToolsAvailable();

// Runs "/usr/bin/xcrun" (under the system root) with `arguments`, once
// `availabilityCheck` has said yes; both output streams are read to the end.
// - The check says no: no run; a warning "No active developer directory
//   reported by xcode-select", status -1 and developerToolsMissingMessage().
// - xcrun cannot be started: a warning, status -1 and the start error's
//   description.
// - Time-out, cancellation or too much output: the tool is stopped; a
//   warning, status -1 and a text that names the cause.
// - Otherwise the tool's own status and texts, for the caller to judge.
XcrunResult runXcrun(const QStringList& arguments, const AvailabilityCheck& availabilityCheck = developerToolsAvailable,
                     const RunLimits& limits = {xcrunTimeout});

// Reads the standard output of `xcrun simctl runtime list -j`: one JSON
// object whose every member value is an object. Absent when the text is not
// such an object (white space only, other JSON, one member that is not an
// object); members with missing or mistyped values take their defaults. The
// list is ordered by size, largest first; equal sizes by display name in
// file-manager name order ("iOS 17.2" before "iOS 17.10").
std::optional<QList<RuntimeInfo>> parseRuntimeListJSON(const QString& text);

// "iOS", "watchOS", "tvOS" or "visionOS" for a simulator platform identifier;
// absent for anything else.
std::optional<QString> platformName(const std::optional<QString>& platformIdentifier);

// An internet date-time without fractional seconds ("2024-05-01T10:20:30Z",
// "2024-05-01T10:20:30+02:00"), in UTC; absent for any other text.
std::optional<QDateTime> parseInternetDateTime(const QString& text);

// One unselected Xcode Junk item per runtime of positive size, in the given
// order: name = display name, path = "simctl-runtime:" + identifier, date =
// last use. Runtimes without an identifier are left out: their item could
// not be traced back to a runtime.
QList<CleanableItem> makeCleanableItems(const QList<RuntimeInfo>& runtimes);

}  // namespace SimulatorRuntimeSupport
