// Purgeable Space: the space the system would free on demand, and the local
// Time Machine snapshots, listed for information.
//
// A snapshot item's path is the snapshot's name, not a file: nothing may
// address it on disk. Such items are recognised by
// CleanableItem::localSnapshotName() (a Purgeable Space item with a
// non-empty path); the purgeable item itself has an empty path.

#include "services/ScanEngine/ScanEngine.h"

#include "logic/scanning/PurgeableSpaceResult.h"
#include "logic/utilities/Logger.h"
#include "platform/ChildProcess.h"
#include "platform/PropertyList.h"
#include "platform/SystemRoot.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace {

// The answers of tmutil and diskutil are small; more than this is not one.
constexpr qsizetype kSnapshotToolOutputLimit = 4 * 1024 * 1024;

// Runs a snapshot tool under its time-out, both output streams read as it
// runs (so that neither pipe can fill up and stall the tool).
ChildProcess::Result runSnapshotTool(const char* systemPath, const QStringList& arguments,
                                     const ScanEngine::ToolLimits& limits, const CancelToken& cancel)
{
    return ChildProcess::Command::systemTool(QString::fromLatin1(systemPath))
        .arguments(arguments)
        .timeout(limits.snapshotTimeout)
        .outputLimit(kSnapshotToolOutputLimit, ChildProcess::Overflow::terminates)
        .cancel(cancel)
        .grace(limits.grace)
        .run();
}

// Why a run gave no answer to read; absent when it ran to its end.
std::optional<QString> failure(const ChildProcess::Result& result, const ScanEngine::ToolLimits& limits)
{
    if (result.launchError != 0)
        return ProcessLaunchError{result.launchError}.description();
    if (result.timedOut)
        return QStringLiteral("timed out after %1 s").arg(double(limits.snapshotTimeout.count()) / 1000.0);
    if (result.cancelled)
        return QStringLiteral("cancelled");
    if (result.outputLimitExceeded)
        return QStringLiteral("printed more than %1 bytes").arg(kSnapshotToolOutputLimit);
    if (!result.exited)
        return QStringLiteral("did not end");
    return std::nullopt;
}

}  // namespace

CategoryResult ScanEngine::scanPurgeableSpace()
{
    return PurgeableSpaceResult::make(readDiskInfo().purgeableSpace, getLocalSnapshots());
}

QList<LocalSnapshot> ScanEngine::getLocalSnapshots()
{
    const QString source = QStringLiteral("getLocalSnapshots()");
    const ChildProcess::Result result = runSnapshotTool(
        "/usr/bin/tmutil", {QStringLiteral("listlocalsnapshots"), QStringLiteral("/")}, toolLimits_, scanCancel());
    if (const std::optional<QString> reason = failure(result, toolLimits_)) {
        if (!result.cancelled)
            Logger::shared().log(QStringLiteral("tmutil listlocalsnapshots failed: ") + *reason, LogLevel::info,
                                 source);
        return {};
    }

    const std::optional<QString> text = ChildProcess::utf8Text(result.standardOutput);
    if (!text)
        return {};

    QList<LocalSnapshot> snapshots;
    for (QStringView line : QStringView(*text).split(u'\n')) {
        while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t'))
            line = line.mid(1);
        while (!line.isEmpty() && (line.back() == u' ' || line.back() == u'\t'))
            line.chop(1);
        // Headers ("Snapshots for disk /:") and snapshots of other kinds are
        // passed over. A name never holds "/", so that it can never be taken
        // for a path.
        if (line.isEmpty() || !line.contains(QLatin1String("TimeMachine")) || line.contains(u'/'))
            continue;
        const QString name = line.toString();
        const qint64 size = getSnapshotSize(name);
        if (size < 1)
            continue;
        snapshots.append(LocalSnapshot{name, size, LocalSnapshot::dateFromName(name)});
    }
    return snapshots;
}

qint64 ScanEngine::getSnapshotSize(const QString& name)
{
    const QString source = QStringLiteral("getSnapshotSize(name:)");
    const QStringList arguments{QStringLiteral("apfs"), QStringLiteral("listSnapshots"), QStringLiteral("/"),
                                QStringLiteral("-plist")};
    const ChildProcess::Result result = runSnapshotTool("/usr/sbin/diskutil", arguments, toolLimits_, scanCancel());
    if (const std::optional<QString> reason = failure(result, toolLimits_)) {
        if (!result.cancelled)
            Logger::shared().log(QStringLiteral("diskutil apfs listSnapshots failed: ") + *reason, LogLevel::warning,
                                 source);
        return 0;
    }

    // The answer: a dictionary whose "Snapshots" is a list of dictionaries.
    const std::optional<QVariant> plist = PropertyList::parse(result.standardOutput);
    bool wellFormed = plist && plist->metaType().id() == QMetaType::QVariantMap;
    QVariantList snapshots;
    if (wellFormed) {
        const QVariant list = plist->toMap().value(QStringLiteral("Snapshots"));
        wellFormed = list.metaType().id() == QMetaType::QVariantList;
        if (wellFormed) {
            snapshots = list.toList();
            wellFormed = std::all_of(snapshots.cbegin(), snapshots.cend(), [](const QVariant& entry) {
                return entry.metaType().id() == QMetaType::QVariantMap;
            });
        }
    }
    if (!wellFormed) {
        Logger::shared().log(QStringLiteral("Could not parse APFS snapshot plist for ") + name, LogLevel::info, source);
        return 0;
    }

    for (const QVariant& entry : snapshots) {
        const QVariantMap snapshot = entry.toMap();
        const QVariant snapshotName = snapshot.value(QStringLiteral("SnapshotName"));
        const QVariant dataSize = snapshot.value(QStringLiteral("DataSize"));
        if (snapshotName.metaType().id() == QMetaType::QString && snapshotName.toString() == name
            && dataSize.metaType().id() == QMetaType::LongLong)
            return dataSize.toLongLong();
    }
    Logger::shared().log(QStringLiteral("Snapshot ") + name + QStringLiteral(" not found in APFS listing"),
                         LogLevel::info, source);
    return 0;
}
