/*
 * Lists the local snapshots through tmutil, removes one of them, and holds the name and timestamp
 * parsing that both rest on. A scan turns the tool's output into sorted snapshots; a failure
 * becomes an issue beside an empty list, and a cancellation sets a flag instead. A removal derives
 * the timestamp again from the identifier, and only text that passes the strict checks reaches the
 * command line. Both block the calling thread while the tool runs.
 */
#include "services/PerformanceInspector/PerformanceInspector.h"

#include "models/Localizable.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemWords.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString timeMachinePrefix = QStringLiteral("com.apple.TimeMachine.");
const QString systemUpdatePrefix = QStringLiteral("com.apple.os.update-");
const QString localSuffix = QStringLiteral(".local");
const QString timestampFormat = QStringLiteral("yyyy-MM-dd-HHmmss");
// These two names serve error texts only; the process is started from tmutilPath() with a separate
// argument list.
const QString listingCommand = QStringLiteral("tmutil listlocalsnapshots");
const QString deletionCommand = QStringLiteral("tmutil deletelocalsnapshots");

// The text between the Time Machine prefix and ".local", when the name has
// both without their overlapping.
std::optional<QString> timeMachineTimestamp(const QString& identifier)
{
    // The size test matters because the prefix ends with the dot that the suffix begins with.
    // "com.apple.TimeMachine.local" has 27 characters and passes both text tests, but prefix and
    // suffix need 22 + 6 = 28. Without the test, mid() would get a length of -1, which means "to
    // the end", and return "local".
    if (!identifier.startsWith(timeMachinePrefix) || !identifier.endsWith(localSuffix)
        || identifier.size() < timeMachinePrefix.size() + localSuffix.size())
        return std::nullopt;
    return identifier.mid(timeMachinePrefix.size(),
                          identifier.size() - timeMachinePrefix.size() - localSuffix.size());
}

// Goes by the prefix alone, so a Time Machine name without ".local" still gets that kind, though
// it has no date and cannot be removed.
PerformanceSnapshot::Kind kindOf(const QString& identifier)
{
    if (identifier.startsWith(timeMachinePrefix))
        return PerformanceSnapshot::Kind::timeMachine;
    if (identifier.startsWith(systemUpdatePrefix))
        return PerformanceSnapshot::Kind::systemUpdate;
    return PerformanceSnapshot::Kind::local;
}

}  // namespace

std::optional<QDateTime> PerformanceInspector::parseSnapshotTimestamp(const QString& text)
{
    // Read by hand, then written back: only the canonical form of a moment
    // that exists in the local time zone survives.
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})-(\\d{2})(\\d{2})(\\d{2})$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The pattern above lets single digits through, and this comparison refuses them:
    // "2024-2-3-101500" is a valid date but is written back as "2024-02-03-101500".
    const QDateTime moment(date, time, Qt::LocalTime);
    if (!moment.isValid() || moment.toString(timestampFormat) != text)
        return std::nullopt;
    return moment;
}

QList<PerformanceSnapshot> PerformanceInspector::parseTimeMachineSnapshots(const QString& output)
{
    // A CR LF pair matches twice and leaves an empty piece between, which SkipEmptyParts drops.
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    QList<PerformanceSnapshot> snapshots;
    for (const QString& piece : output.split(lineBreak, Qt::SkipEmptyParts)) {
        const QString line = piece.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("Snapshots for disk")))
            continue;
        PerformanceSnapshot snapshot;
        snapshot.identifier = line;
        snapshot.kind = kindOf(line);
        // A timestamp that does not parse leaves the date unset; the snapshot is listed all the
        // same.
        if (const std::optional<QString> timestamp = timeMachineTimestamp(line))
            snapshot.date = parseSnapshotTimestamp(*timestamp);
        snapshots.append(std::move(snapshot));
    }
    // With just one date present, the dated snapshot goes first. Equal dates compare as equal, and
    // the stable sort keeps them in the order the tool printed.
    std::stable_sort(snapshots.begin(), snapshots.end(), [](const PerformanceSnapshot& a, const PerformanceSnapshot& b) {
        if (a.date && b.date)
            return *a.date > *b.date;
        if (a.date || b.date)
            return bool(a.date);
        // Plain code-unit order, as the listing's names are ASCII.
        return a.identifier < b.identifier;
    });
    return snapshots;
}

std::optional<QString> PerformanceInspector::deletionTimestamp(const PerformanceSnapshot& snapshot)
{
    // The kind and the identifier must both say Time Machine; the snapshot's date is not
    // consulted.
    if (snapshot.kind != PerformanceSnapshot::Kind::timeMachine)
        return std::nullopt;
    const std::optional<QString> timestamp = timeMachineTimestamp(snapshot.identifier);
    if (!timestamp)
        return std::nullopt;
    // "2024-01-15-103000" is 17 bytes, with dashes at 4, 7 and 10. Counting UTF-8 bytes and
    // allowing only '0' to '9' elsewhere keeps out digits of other scripts, and an argument that
    // starts with a digit cannot be taken for an option.
    const QByteArray bytes = timestamp->toUtf8();
    if (bytes.size() != 17)
        return std::nullopt;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool dash = i == 4 || i == 7 || i == 10;
        if (dash ? bytes.at(i) != '-' : (bytes.at(i) < '0' || bytes.at(i) > '9'))
            return std::nullopt;
    }
    // The right shape is not enough: "2024-13-01-000000" passes the loop but names no month.
    if (!parseSnapshotTimestamp(*timestamp))
        return std::nullopt;
    return timestamp;
}

// An empty list has several meanings: no snapshots, a desktop layout, a failure or a stop. The
// caller tells them apart by `issues` and `cancelled`.
QList<PerformanceSnapshot> PerformanceInspector::scanSnapshots(const CancelToken& cancel,
                                                               QList<PerformanceInspectionIssue>& issues,
                                                               bool& cancelled) const
{
    cancelled = false;
    if (PlatformLayout::isDesktop())
        return {};
    const QString tool = tmutilPath();
    if (!Paths::isExecutableFile(tool)) {
        issues.append({SystemWords::tr("Time Machine snapshots are unavailable"),
                       SystemWords::tr("tmutil is not available on this Mac.")});
        return {};
    }
    const CommandOutcome outcome = runCommand(tool, {QStringLiteral("listlocalsnapshots"), QStringLiteral("/")},
                                              options_.listingTimeout, cancel, options_.grace);
    QString failure;
    if (const auto* result = std::get_if<CommandResult>(&outcome)) {
        if (result->status == 0)
            return parseTimeMachineSnapshots(result->standardOutput);
        failure = PerformanceInspectorError::commandFailed(listingCommand, result->status,
                                                           result->standardError.trimmed())
                      .description();
    } else if (std::holds_alternative<CancellationError>(outcome)) {
        // A stop is no fault of the tool, so it adds no issue.
        cancelled = true;
        return {};
    } else if (const auto* error = std::get_if<PerformanceInspectorError>(&outcome)) {
        failure = error->description();
    } else {
        failure = std::get<ProcessLaunchError>(outcome).description();
    }
    // A non-zero exit, a time-out and a failed launch all end here as one issue that carries the
    // reason.
    issues.append({Localizable::tr("Could not list Time Machine snapshots"), failure});
    return {};
}

PerformanceInspector::DeletionOutcome PerformanceInspector::deleteSnapshotNow(const PerformanceSnapshot& snapshot,
                                                                              const CancelToken& cancel) const
{
    // Checked before the tool is looked for, so a bad identifier gets the same error whether or
    // not tmutil is present.
    const std::optional<QString> timestamp = deletionTimestamp(snapshot);
    if (!timestamp)
        return PerformanceInspectorError::invalidSnapshotIdentifier();
    const QString tool = tmutilPath();
    // No process ran, so -1 takes the place of an exit status.
    if (!Paths::isExecutableFile(tool))
        return PerformanceInspectorError::commandFailed(deletionCommand, -1, QStringLiteral("tmutil is unavailable"));
    const CommandOutcome outcome = runCommand(tool, {QStringLiteral("deletelocalsnapshots"), *timestamp},
                                              options_.deletionTimeout, cancel, options_.grace);
    if (const auto* result = std::get_if<CommandResult>(&outcome)) {
        if (result->status == 0)
            return std::nullopt;
        return PerformanceInspectorError::commandFailed(deletionCommand, result->status,
                                                        result->standardError.trimmed());
    }
    if (const auto* error = std::get_if<PerformanceInspectorError>(&outcome))
        return *error;
    if (const auto* error = std::get_if<CancellationError>(&outcome))
        return *error;
    // The launch error is the one alternative left; another type added to CommandOutcome would
    // make this std::get throw unless it is handled above.
    return std::get<ProcessLaunchError>(outcome);
}
