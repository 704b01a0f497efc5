/*
 * Starts inspections and snapshot removals on a pool of its own, answers through futures, and runs
 * the tool processes that both depend on. An inspection is two tasks, the job scan and the
 * snapshot listing, which meet at a latch before their results are merged into one value. Each
 * task works on a copy of the inspector, so the caller's object may go away at once. The
 * FileOperations that the options point to is not copied and must outlive the work.
 */
#include "services/PerformanceInspector/PerformanceInspector.h"

#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/SystemRoot.h"
#include "platform/ThreadHandoff.h"

#include <QPromise>
#include <QThreadPool>

#include <cmath>
#include <latch>
#include <memory>

namespace {

// Inspections and removals run here. Never destroyed, so a removal still
// running when the program ends is not waited for.
QThreadPool& workers()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("performance-inspector"));
        p->setMaxThreadCount(8);
        return p;
    }();
    return *pool;
}

// Finishes `promise` with `value`, or cancelled when the work was stopped.
template <typename T>
void finish(QPromise<T>& promise, std::optional<T> value)
{
    // Without a value no result is added, so a caller has to check isCanceled() before it asks the
    // future for a result.
    if (value)
        promise.addResult(std::move(*value));
    else
        promise.future().cancel();
    promise.finish();
}

}  // namespace

PerformanceInspector::PerformanceInspector() : PerformanceInspector(Options{}) {}

PerformanceInspector::PerformanceInspector(Options options) : options_(std::move(options)) {}

QString PerformanceInspector::tmutilPath()
{
    return SystemRoot::resolve(QStringLiteral("/usr/bin/tmutil"));
}

PerformanceInspector::CommandOutcome PerformanceInspector::runCommand(const QString& executable,
                                                                      const QStringList& arguments,
                                                                      std::chrono::nanoseconds timeout,
                                                                      const CancelToken& cancel,
                                                                      ChildProcess::TerminationGrace grace)
{
    // A request that is already cancelled starts no process.
    if (cancel.isCancelled())
        return CancellationError{};
    const ChildProcess::Result result = ChildProcess::Command::program(executable)
                                            .arguments(arguments)
                                            .timeout(std::max<std::chrono::nanoseconds>(timeout, std::chrono::milliseconds(100)))
                                            .cancel(cancel)
                                            .grace(grace)
                                            .run();
    // The order of these tests decides what is reported: a failed launch first, then a
    // cancellation, then a time-out. An abandoned read counts as a time-out too, so output that
    // may be cut short never comes back as a CommandResult.
    if (result.launchError != 0)
        return ProcessLaunchError{result.launchError};
    if (result.cancelled)
        return CancellationError{};
    if (result.timedOut || result.abandoned)
        return PerformanceInspectorError::timedOut(Paths::lastComponent(executable));
    CommandResult command;
    // A non-zero status is still a CommandResult here; the callers decide what it means.
    command.status = result.status;
    command.standardOutput = QString::fromUtf8(result.standardOutput);
    command.standardError = QString::fromUtf8(result.standardError);
    return command;
}

QFuture<PerformanceInspection> PerformanceInspector::inspect(std::stop_token stop) const
{
    // Shared because the worker finishes the promise while the cancel token below also asks it
    // whether the future was cancelled.
    auto promise = std::make_shared<QPromise<PerformanceInspection>>();
    promise->start();
    QFuture<PerformanceInspection> future = promise->future();
    const PerformanceInspector inspector = *this;
    ThreadHandoff::start(workers(), [inspector, promise, stop] {
        const CancelToken cancel = CancelToken(stop).combinedWith(CancelToken([promise] { return promise->isCanceled(); }));
        // The listing runs beside the job scan; the scan runs to its end
        // whatever happens to the caller.
        auto listingIssues = std::make_shared<QList<PerformanceInspectionIssue>>();
        // These shared values belong to the listing task until count_down(); wait() then makes its
        // writes visible here, so no lock is needed. The latch is shared as well, since this task
        // may return while count_down() is still finishing.
        auto listingCancelled = std::make_shared<bool>(false);
        auto snapshots = std::make_shared<QList<PerformanceSnapshot>>();
        // A latch, not a future: waiting on a future may reach for Qt's global
        // thread pool, which is gone when the program ends during an inspection.
        auto listingDone = std::make_shared<std::latch>(1);
        ThreadHandoff::start(workers(), [inspector, cancel, listingIssues, listingCancelled, snapshots, listingDone] {
            *snapshots = inspector.scanSnapshots(cancel, *listingIssues, *listingCancelled);
            listingDone->count_down();
        });
        PerformanceInspection inspection;
        // Runs on this worker and fills its own issue list. The listing's issues are appended
        // after the wait, so the two tasks never write to one list and the job issues come first.
        inspection.startupItems = inspector.scanStartupItems(inspection.issues);
        listingDone->wait();
        // The second test catches a stop that arrives after the listing has ended; the finished
        // scans are then dropped.
        if (*listingCancelled || cancel.isCancelled()) {
            finish<PerformanceInspection>(*promise, std::nullopt);
            return;
        }
        inspection.snapshots = std::move(*snapshots);
        inspection.issues += *listingIssues;
        finish<PerformanceInspection>(*promise, std::move(inspection));
    });
    return future;
}

QFuture<PerformanceInspector::DeletionOutcome> PerformanceInspector::deleteSnapshot(
    const PerformanceSnapshot& snapshot) const
{
    auto promise = std::make_shared<QPromise<DeletionOutcome>>();
    promise->start();
    QFuture<DeletionOutcome> future = promise->future();
    const PerformanceInspector inspector = *this;
    ThreadHandoff::start(workers(), [inspector, promise, snapshot] {
        // No cancel token is passed, so cancelling the future discards the outcome but does not
        // stop the removal.
        promise->addResult(inspector.deleteSnapshotNow(snapshot));
        promise->finish();
    });
    return future;
}

QList<std::pair<QString, PerformanceStartupDomain>> PerformanceInspector::startupDirectories() const
{
    const QString home = options_.homeDirectory.isEmpty() ? Home::path() : options_.homeDirectory;
    const std::pair<const char*, PerformanceStartupDomain> places[] = {
        {"~/Library/LaunchAgents", PerformanceStartupDomain::userAgent},
        {"/Library/LaunchAgents", PerformanceStartupDomain::systemAgent},
        {"/Library/LaunchDaemons", PerformanceStartupDomain::systemDaemon},
    };
    QList<std::pair<QString, PerformanceStartupDomain>> folders;
    for (const auto& [place, domain] : places) {
        // A place for which Places::locate gives no path is left out, so the list can be shorter
        // than the table.
        if (const std::optional<QString> folder = Places::locate(QString::fromUtf8(place), home))
            folders.append({*folder, domain});
    }
    return folders;
}

FileOperations& PerformanceInspector::files() const
{
    return options_.files ? *options_.files : FileOperations::standard();
}
