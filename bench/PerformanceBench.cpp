// Drives the Performance page's services on this machine (or on a fixture
// through SORVANE_SYSTEM_ROOT and HOME) and prints JSON.
//
//   sorvane_performance_bench processes --passes N
//     a process monitor with no rest between passes, N applied passes; the
//     process CPU time per pass after the first and the rows of the last
//     pass, ordered by memory.
//   sorvane_performance_bench inspect
//     one inspection: startup items, snapshots and issues (raw values).
//   sorvane_performance_bench delete-snapshot <name>
//     the name read as one listing line, then its removal.

#include "logic/utilities/ProcessResourceMath.h"
#include "services/PerformanceInspector/PerformanceInspector.h"
#include "services/ProcessResourceMonitor/ProcessResourceMonitor.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <ctime>

namespace {

// CPU time is summed over all threads of the process, so work done on a sampling thread counts as
// well, while time spent sleeping or waiting does not. Seconds and nanoseconds are both brought to
// microseconds: 1 s and 500,000 ns give 1,000,500.
double processCpuMicroseconds()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1e6 + double(spent.tv_nsec) / 1e3;
}

// Writes the object in compact form, so it always takes exactly one line, and flushes so a reader
// on a pipe gets it at once. The byte array from toJson() is a temporary that lives until the
// fputs() call is over, which keeps constData() valid.
void print(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int usage()
{
    std::fputs("usage: sorvane_performance_bench processes --passes N\n"
               "       sorvane_performance_bench inspect\n"
               "       sorvane_performance_bench delete-snapshot <name>\n",
               stderr);
    return 2;
}

// A missing value becomes an explicit JSON null, so the key stays in the object and a reader can
// tell "no value" from an empty string.
QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Lets the monitor run on the event loop and takes two CPU readings from its change signal, one
// when the first pass is applied and one when the requested count is reached. The rows are read
// only after the loop has ended, so they belong to the state the monitor stopped in.
int processes(int passes)
{
    // The caller converts the argument with toInt(), which gives 0 for text that is not a number,
    // so "abc", 0 and negative counts are all turned away here.
    if (passes < 1)
        return usage();
    ProcessResourceMonitor monitor({.makeSampler = {}, .rest = std::chrono::milliseconds(0), .iconFile = {}});
    double afterFirst = 0;
    double afterLast = 0;
    // The monitor is also the context object, so the handler runs in the monitor's thread and the
    // connection ends with it. The readings are locals captured by reference, which holds because
    // this function stays in exec() until the handler quits.
    QObject::connect(&monitor, &ProcessResourceMonitor::changed, &monitor, [&] {
        // The baseline is taken after the first pass, which keeps set-up and first-pass costs out
        // of the average. If the signal comes again while the count is still 1, the later reading
        // replaces the earlier one.
        if (monitor.appliedPasses() == 1)
            afterFirst = processCpuMicroseconds();
        // Using >= still ends the run if the count goes past the target between two signals.
        // Requiring isSampling() keeps a change reported after sampling has stopped from taking a
        // new end reading.
        if (monitor.appliedPasses() >= passes && monitor.isSampling()) {
            // Read before the monitor is stopped, so the cost of stopping it is not charged to the
            // passes.
            afterLast = processCpuMicroseconds();
            monitor.setActive(false);
            QCoreApplication::quit();
        }
    });
    // quit() only acts on a running event loop, so the signal for the last pass has to arrive once
    // exec() below has started.
    monitor.setActive(true);
    QCoreApplication::exec();

    QJsonArray rows;
    for (const ProcessResourceConsumer& row :
         ProcessResourceMath::sorted(monitor.consumers(), ProcessResourceSort::memory, QString())) {
        // The byte count is passed as a double, the number type of JSON, which holds whole numbers
        // exactly up to 2^53. A row without a CPU fraction gets null rather than 0, so "not known"
        // is not mistaken for idle.
        rows.append(QJsonObject{
            {QStringLiteral("id"), row.id},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("applicationPath"), orNull(row.applicationPath)},
            {QStringLiteral("cpuFraction"), row.cpuFraction ? QJsonValue(*row.cpuFraction) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("residentBytes"), double(row.residentBytes)},
            {QStringLiteral("processCount"), row.processCount},
            {QStringLiteral("cpuIsPartial"), row.cpuIsPartial},
        });
    }
    // The two readings enclose one pass fewer than requested, hence the divisor: with 5 passes and
    // readings of 2,000 and 10,000, the result is 8,000 / 4 = 2,000. A single pass has no interval
    // to measure, and null also avoids a division by zero.
    print(QJsonObject{
        {QStringLiteral("passes"), monitor.appliedPasses()},
        {QStringLiteral("cpuMicrosecondsPerPass"),
         passes > 1 ? QJsonValue((afterLast - afterFirst) / (passes - 1)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("protectedProcessCount"), monitor.protectedProcessCount()},
        {QStringLiteral("changedProcessCount"), monitor.changedProcessCount()},
        {QStringLiteral("isWarmingUp"), monitor.isWarmingUp()},
        {QStringLiteral("samplingFailed"), monitor.samplingFailed()},
        {QStringLiteral("consumers"), rows},
    });
    return 0;
}

int inspect()
{
    // The inspector is a temporary that is destroyed when this statement ends, so from here on the
    // result is reached through the future alone.
    QFuture<PerformanceInspection> future = PerformanceInspector().inspect();
    future.waitForFinished();
    // A cancelled future may hold no result, so this test has to come before result(). In that
    // case nothing is printed and only the exit status tells. Issues found by a completed
    // inspection are part of the output and leave the status at 0.
    if (future.isCanceled())
        return 1;
    const PerformanceInspection inspection = future.result();
    QJsonArray items;
    for (const PerformanceStartupItem& item : inspection.startupItems) {
        items.append(QJsonObject{
            {QStringLiteral("label"), item.label},
            {QStringLiteral("program"), orNull(item.program)},
            {QStringLiteral("arguments"), QJsonArray::fromStringList(item.arguments)},
            {QStringLiteral("source"), item.sourcePath},
            {QStringLiteral("domain"), PerformanceStartupDomains::rawValue(item.domain)},
            {QStringLiteral("isDisabled"), item.isDisabled},
            {QStringLiteral("triggers"), QJsonArray::fromStringList(item.triggers)},
        });
    }
    QJsonArray snapshots;
    for (const PerformanceSnapshot& snapshot : inspection.snapshots) {
        // The date is written as whole seconds since the Unix epoch, so fractions of a second are
        // dropped.
        snapshots.append(QJsonObject{
            {QStringLiteral("identifier"), snapshot.identifier},
            {QStringLiteral("kind"), PerformanceSnapshotKinds::rawValue(snapshot.kind)},
            {QStringLiteral("date"), snapshot.date ? QJsonValue(double(snapshot.date->toSecsSinceEpoch()))
                                                   : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("deletionTimestamp"), orNull(PerformanceInspector::deletionTimestamp(snapshot))},
        });
    }
    QJsonArray issues;
    for (const PerformanceInspectionIssue& issue : inspection.issues)
        issues.append(QJsonObject{{QStringLiteral("title"), issue.title}, {QStringLiteral("detail"), issue.detail}});
    print(QJsonObject{{QStringLiteral("startupItems"), items},
                      {QStringLiteral("snapshots"), snapshots},
                      {QStringLiteral("issues"), issues}});
    return 0;
}

// Goes through the same parser as a real listing, so the snapshot handed over for removal has the
// kind and date the parser derives from the name. Success prints "ok" and returns 0, a failure
// prints its description and returns 1.
int deleteSnapshot(const QString& name)
{
    const QList<PerformanceSnapshot> listed = PerformanceInspector::parseTimeMachineSnapshots(name);
    // A name the parser does not recognise is still tried, trimmed, as a local snapshot without a
    // date, so the output shows the service's own answer to it. If the text yields several
    // snapshots, only the first is used.
    const PerformanceSnapshot snapshot =
        listed.isEmpty() ? PerformanceSnapshot{name.trimmed(), PerformanceSnapshot::Kind::local, std::nullopt}
                         : listed.first();
    const PerformanceInspector::DeletionOutcome outcome = PerformanceInspector().deleteSnapshotNow(snapshot);
    // The outcome holds an error or nothing, so an empty one means the removal succeeded.
    if (!outcome) {
        print(QJsonObject{{QStringLiteral("ok"), true}});
        return 0;
    }
    // The generic lambda is compiled for each error type in the variant, so a type added there
    // must also have description(), with the same return type as the others.
    print(QJsonObject{
        {QStringLiteral("error"), std::visit([](const auto& error) { return error.description(); }, *outcome)}});
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return usage();
    const QString command = arguments.at(1);
    // The argument count must match exactly in each branch, so a missing or surplus argument falls
    // through to the usage text instead of being ignored.
    if (command == QLatin1String("processes") && arguments.size() == 4 && arguments.at(2) == QLatin1String("--passes"))
        return processes(arguments.at(3).toInt());
    if (command == QLatin1String("inspect") && arguments.size() == 2)
        return inspect();
    if (command == QLatin1String("delete-snapshot") && arguments.size() == 3)
        return deleteSnapshot(arguments.at(2));
    return usage();
}
