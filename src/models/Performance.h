#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The values of the Performance page's inspection: launchd jobs read from
// their property lists, the local snapshots that `tmutil` lists, and what
// could not be read.

// Where a launchd job description lives.
enum class PerformanceStartupDomain { userAgent, systemAgent, systemDaemon };

namespace PerformanceStartupDomains {

inline constexpr std::array<PerformanceStartupDomain, 3> all{
    PerformanceStartupDomain::userAgent, PerformanceStartupDomain::systemAgent, PerformanceStartupDomain::systemDaemon};

// "userAgent", "systemAgent", "systemDaemon".
QString rawValue(PerformanceStartupDomain domain);
// "User agent", "System-wide agent", "System daemon": the translation key,
// and the text translated.
const char* titleKey(PerformanceStartupDomain domain);
QString title(PerformanceStartupDomain domain);

}  // namespace PerformanceStartupDomains

// One launchd job as its property list describes it.
struct PerformanceStartupItem {
    // The "Label", or the file name without its extension when the label is
    // missing or blank.
    QString label;
    std::optional<QString> program;
    // Without the program when it is repeated as the first argument.
    QStringList arguments;
    // The property list that was read, where it really is on this system.
    QString sourcePath;
    PerformanceStartupDomain domain = PerformanceStartupDomain::userAgent;
    bool isDisabled = false;
    // When launchd starts the job ("At login", "Keep alive", …), translated.
    QStringList triggers;

    const QString& id() const { return sourcePath; }

    friend bool operator==(const PerformanceStartupItem&, const PerformanceStartupItem&) = default;
};

// One local snapshot of the start-up volume.
struct PerformanceSnapshot {
    enum class Kind { timeMachine, systemUpdate, local };

    // The name as the listing prints it, trimmed.
    QString identifier;
    Kind kind = Kind::local;
    // The moment a Time Machine name encodes, in local time; only when the
    // name's timestamp passes the check.
    std::optional<QDateTime> date;

    const QString& id() const { return identifier; }

    friend bool operator==(const PerformanceSnapshot&, const PerformanceSnapshot&) = default;
};

namespace PerformanceSnapshotKinds {

// "timeMachine", "systemUpdate", "local".
QString rawValue(PerformanceSnapshot::Kind kind);
// "Time Machine", "System update", "Local snapshot", translated.
QString title(PerformanceSnapshot::Kind kind);

}  // namespace PerformanceSnapshotKinds

// Something an inspection could not read.
struct PerformanceInspectionIssue {
    QString title;
    QString detail;

    QString id() const { return title + QChar(u'\0') + detail; }

    friend bool operator==(const PerformanceInspectionIssue&, const PerformanceInspectionIssue&) = default;
};

// One inspection: the jobs in domain and name order, the snapshots newest
// first, and the issues of the job scan followed by those of the listing.
struct PerformanceInspection {
    QList<PerformanceStartupItem> startupItems;
    QList<PerformanceSnapshot> snapshots;
    QList<PerformanceInspectionIssue> issues;

    friend bool operator==(const PerformanceInspection&, const PerformanceInspection&) = default;
};

// The failures of the inspector's own making.
class PerformanceInspectorError {
public:
    enum class Kind { timedOut, commandFailed, invalidPropertyList, invalidSnapshotIdentifier };

    // `tool` is the executable's file name ("tmutil").
    static PerformanceInspectorError timedOut(QString tool) { return {Kind::timedOut, std::move(tool), 0, {}}; }
    // `command` as shown to the user ("tmutil deletelocalsnapshots").
    static PerformanceInspectorError commandFailed(QString command, qint32 status, QString detail)
    {
        return {Kind::commandFailed, std::move(command), status, std::move(detail)};
    }
    static PerformanceInspectorError invalidPropertyList() { return {Kind::invalidPropertyList, {}, 0, {}}; }
    static PerformanceInspectorError invalidSnapshotIdentifier()
    {
        return {Kind::invalidSnapshotIdentifier, {}, 0, {}};
    }

    Kind kind() const { return kind_; }
    // The tool's name (timedOut) or the command (commandFailed).
    const QString& subject() const { return subject_; }
    qint32 status() const { return status_; }
    const QString& detail() const { return detail_; }

    // "tmutil did not finish within the allowed time.", "tmutil
    // deletelocalsnapshots exited with status 1: <detail>", … translated.
    QString description() const;

    friend bool operator==(const PerformanceInspectorError&, const PerformanceInspectorError&) = default;

private:
    PerformanceInspectorError(Kind kind, QString subject, qint32 status, QString detail)
        : kind_(kind), subject_(std::move(subject)), status_(status), detail_(std::move(detail))
    {
    }

    Kind kind_;
    QString subject_;
    qint32 status_;
    QString detail_;
};

// --- The per-app process list. ---

enum class ProcessResourceSort { cpu, memory };

namespace ProcessResourceSorts {

inline constexpr std::array<ProcessResourceSort, 2> all{ProcessResourceSort::cpu, ProcessResourceSort::memory};
// "cpu", "memory".
QString rawValue(ProcessResourceSort sort);
// Exactly the two raw values.
std::optional<ProcessResourceSort> fromRawValue(const QString& raw);

}  // namespace ProcessResourceSorts

// One process at one moment.
struct ProcessResourceReading {
    qint32 pid = 0;
    quint64 startSeconds = 0;
    quint64 startMicroseconds = 0;
    // Empty when it cannot be read.
    QString executablePath;
    QString name;
    // User plus system time in ticks (see the sampler's tick length); wraps.
    quint64 cpuTicks = 0;
    quint64 residentBytes = 0;
    // The monotonic clock in nanoseconds, right after the process was read.
    quint64 sampledAt = 0;

    // "<pid>:<startSeconds>:<startMicroseconds>".
    QString identity() const;

    friend bool operator==(const ProcessResourceReading&, const ProcessResourceReading&) = default;
};

// One row of the process list: an application bundle, an executable, or a
// process whose executable cannot be read.
struct ProcessResourceConsumer {
    // "app:<bundle>", "exe:<executable>" or "pid:<identity>".
    QString id;
    QString name;
    std::optional<QString> applicationPath;
    // Share of the whole machine's CPU, 0…1; absent when no member had a reading.
    std::optional<double> cpuFraction;
    // Summed, saturating.
    quint64 residentBytes = 0;
    int processCount = 1;
    // Some member had no CPU reading.
    bool cpuIsPartial = false;

    friend bool operator==(const ProcessResourceConsumer&, const ProcessResourceConsumer&) = default;
};
