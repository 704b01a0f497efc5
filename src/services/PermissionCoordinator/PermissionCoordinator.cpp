/*
 * Drives one access request at a time from first probe to retry. Probes run on a worker thread and
 * their answers return to answer(), which opens the sheet, keeps polling or starts the hand-over.
 * Every request, dismissal and finished hand-over raises request_, and each answer carries the
 * number it started with, so late ones can be told apart. The retry waits in onGrant_, moves to
 * handOverRetry_ once access is granted, and is taken out of its field before it runs. Signals are
 * emitted inside the setters, so a receiver may call back in before a method has finished.
 */
#include "services/PermissionCoordinator/PermissionCoordinator.h"

#include "logic/utilities/Logger.h"
#include "models/Localizable.h"
#include "platform/SystemFeedback.h"
#include "platform/ThreadHandoff.h"
#include "platform/Workspace.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>

#include <utility>

QString PermissionCoordinator::PromptContext::headline() const
{
    switch (kind_) {
    case Kind::cleanup:
        return Localizable::tr("%n item(s) need Full Disk Access", int(failedCount_));
    // The count is filled in by the translation before the name is inserted, so a name that
    // contains "%n" is left as it is.
    case Kind::uninstall:
        return Localizable::tr("Uninstalling %1: %n file(s) need Full Disk Access", int(failedCount_))
            .arg(appName_);
    case Kind::general:
        break;
    }
    return Localizable::tr("Grant Full Disk Access");
}

PermissionCoordinator& PermissionCoordinator::shared()
{
    // Turns null when the application object deletes the coordinator, so a later call creates a
    // new one instead of returning a dangling reference.
    static QPointer<PermissionCoordinator> instance;
    if (!instance) {
        instance = new PermissionCoordinator(QCoreApplication::instance());
    }
    return *instance;
}

PermissionCoordinator::PermissionCoordinator(QObject* parent) : PermissionCoordinator(Options(), parent) {}

PermissionCoordinator::PermissionCoordinator(Options options, QObject* parent)
    : QObject(parent),
      manager_(options.manager ? *options.manager : FullDiskAccessManager::shared()),
      workspace_(options.workspace ? *options.workspace : Workspace::standard()),
      feedback_(options.feedback ? *options.feedback : SystemFeedback::standard()),
      timing_(options.timing),
      probes_(QStringLiteral("PermissionCoordinator"))
{
    probe(ProbePurpose::refresh);
}

// Defined here because the header only forward-declares QTimer, and the unique_ptr members need
// the complete type to delete it.
PermissionCoordinator::~PermissionCoordinator() = default;

void PermissionCoordinator::requestAccess(const PromptContext& context, Presentation presentation,
                                          const QStringList& failedPaths, Retry onGranted)
{
    // The previous request ends first, so that its sheet never stays open
    // without a poll or a retry behind it.
    ++request_;
    stopPolling();
    onGrant_ = nullptr;
    cancelHandOver();
    setRequesting(false);

    setPresentation(presentation);
    setContext(context);
    setFailedItemPaths(failedPaths);
    onGrant_ = std::move(onGranted);
    // Makes isRequestUnderWay true before the first answer. If this is request 3, a dismissal
    // raises request_ to 4 and the numbers no longer match, so opening_ need not be cleared there.
    opening_ = request_;
    probe(ProbePurpose::request);
}

void PermissionCoordinator::dismiss(bool callRetry)
{
    ++request_;
    stopPolling();
    // The retry sits in one of two places: with the hand-over if access was already seen,
    // otherwise still in onGrant_.
    Retry retry = handOver_ ? cancelHandOver() : std::exchange(onGrant_, nullptr);
    onGrant_ = nullptr;
    setRequesting(false);
    setFailedItemPaths({});
    setContext(PromptContext::general());
    // Runs last and from a local copy, so a retry that opens a new request does not have it wiped
    // by the resets above.
    if (callRetry && retry)
        retry();
}

void PermissionCoordinator::refreshStatus()
{
    probe(ProbePurpose::refresh);
}

// The request number is copied when the probe is asked for, not when it runs, so an answer belongs
// to the request that was current at the call.
void PermissionCoordinator::probe(ProbePurpose purpose)
{
    // The answer always comes back through the event loop, never inside the
    // call that asked. The executor ends before this object does, so `this`
    // is alive while an answer is posted; one still queued at destruction is
    // dropped with the object.
    probes_.run([this, purpose, request = request_](const CancelToken&) {
        const bool granted = manager_.hasFullDiskAccess();
        QMetaObject::invokeMethod(
            this, ThreadHandoff::posted([this, purpose, request, granted] { answer(purpose, request, granted); }),
            Qt::QueuedConnection);
    });
}

void PermissionCoordinator::answer(ProbePurpose purpose, quint64 request, bool granted)
{
    switch (purpose) {
    case ProbePurpose::refresh: {
        // Read before the setter overwrites it: only a change from no access to access may start
        // the hand-over. The request number is not compared, since a refresh belongs to no
        // request.
        const bool had = hasFullDiskAccess_;
        setHasFullDiskAccess(granted);
        if (granted && !had && isRequesting_)
            handleGrant();
        return;
    }
    case ProbePurpose::request:
        if (request != request_)
            return;  // dismissed or replaced meanwhile
        setHasFullDiskAccess(granted);
        if (request != request_)
            return;  // dismissed or replaced by a receiver of the change
        if (granted) {
            // Cleared before the retry runs, because the retry may open a request of its own that
            // sets opening_ again.
            opening_ = 0;
            if (Retry retry = std::exchange(onGrant_, nullptr))
                retry();
            return;
        }
        // The sheet's flag is set before opening_ is cleared, so isRequestUnderWay does not turn
        // false between the two.
        setRequesting(true);
        opening_ = 0;
        startPolling();
        return;
    case ProbePurpose::poll:
        // An outdated answer must leave before the next line: pollProbeRunning_ may by now
        // describe a newer request's probe.
        if (request != request_)
            return;  // the wait is over
        pollProbeRunning_ = false;
        if (!pollTimer_)
            return;  // the wait is over
        if (granted && !hasFullDiskAccess_) {
            setHasFullDiskAccess(true);
            handleGrant();
            return;
        }
        setHasFullDiskAccess(granted);
        return;
    }
}

void PermissionCoordinator::startPolling()
{
    stopPolling();
    pollTimer_ = std::make_unique<QTimer>();
    pollTimer_->setInterval(timing_.pollInterval);
    // With an interval of 1000 ms and a first probe of 2500 ms, the ticks at 1000 and 2000 are
    // skipped and the next probe starts at 3000.
    connect(pollTimer_.get(), &QTimer::timeout, this, [this] {
        // A probe that takes longer than the interval is not piled up behind.
        if (pollProbeRunning_)
            return;
        pollProbeRunning_ = true;
        probe(ProbePurpose::poll);
    });
    pollTimer_->start();
    // One look at once, not a full interval from now.
    pollProbeRunning_ = true;
    probe(ProbePurpose::poll);
}

void PermissionCoordinator::stopPolling()
{
    // Ends the ticks only. A probe already out still answers, and answer() drops it for its old
    // number or the missing timer.
    pollTimer_.reset();
}

void PermissionCoordinator::handleGrant()
{
    // One hand-over per request: a second sighting of the same grant must not
    // replace the pending hand-over, which holds the retry.
    if (!isRequesting_ || handOver_)
        return;
    // request_ and isRequesting_ stay as they are during the delay, so a dismissal in that time
    // still finds the retry and can run or drop it.
    Retry retry = std::exchange(onGrant_, nullptr);
    stopPolling();
    feedback_.performLevelChange();

    handOverRetry_ = std::move(retry);
    handOver_ = std::make_unique<QTimer>();
    handOver_->setSingleShot(true);
    handOver_->setInterval(timing_.grantHandOverDelay);
    connect(handOver_.get(), &QTimer::timeout, this, &PermissionCoordinator::finishHandOver);
    handOver_->start();
}

void PermissionCoordinator::finishHandOver()
{
    Retry retry = cancelHandOver();
    ++request_;
    setRequesting(false);
    setFailedItemPaths({});
    setContext(PromptContext::general());
    if (retry)
        retry();
}

PermissionCoordinator::Retry PermissionCoordinator::cancelHandOver()
{
    // Stopped now, deleted later: this may run inside the timer's own signal.
    if (handOver_) {
        // Released from the unique_ptr so that handOver_ is null at once, while the timer object
        // itself lives on until the event loop deletes it.
        QTimer* timer = handOver_.release();
        timer->stop();
        timer->disconnect(this);
        timer->deleteLater();
    }
    return std::exchange(handOverRetry_, nullptr);
}

void PermissionCoordinator::openSettingsAndReveal()
{
    openSettings();
    QTimer::singleShot(timing_.revealDelay, this, [this] { manager_.revealAppInFinder(); });
}

void PermissionCoordinator::resetAndReprime()
{
    auto* reset = new QFutureWatcher<bool>(this);
    // Connected before the future is set, so that a reset that ends at once is not missed.
    // Registration waits for the end of the reset, whatever its result.
    connect(reset, &QFutureWatcher<bool>::finished, this, [this, reset] {
        reset->deleteLater();
        manager_.triggerRegistration();
        QTimer::singleShot(timing_.settingsAfterResetDelay, this, [this] { openSettings(); });
    });
    reset->setFuture(manager_.resetFullDiskAccess());
}

void PermissionCoordinator::openSettings()
{
    if (!workspace_.openFullDiskAccessSettings()) {
        Logger::shared().log(QStringLiteral("No Full Disk Access settings page to open on this system"),
                             LogLevel::info, QStringLiteral("PermissionCoordinator::openSettings()"));
    }
}

// This setter and the four below store the value before emitting, so a receiver that reads the
// getter sees the new one, and stay silent when nothing changed.
void PermissionCoordinator::setPresentation(Presentation value)
{
    if (presentation_ == value)
        return;
    presentation_ = value;
    Q_EMIT presentationChanged();
}

void PermissionCoordinator::setRequesting(bool value)
{
    if (isRequesting_ == value)
        return;
    isRequesting_ = value;
    Q_EMIT isRequestingChanged();
}

void PermissionCoordinator::setHasFullDiskAccess(bool value)
{
    if (hasFullDiskAccess_ == value)
        return;
    hasFullDiskAccess_ = value;
    Q_EMIT hasFullDiskAccessChanged();
}

void PermissionCoordinator::setFailedItemPaths(const QStringList& value)
{
    if (failedItemPaths_ == value)
        return;
    failedItemPaths_ = value;
    Q_EMIT failedItemPathsChanged();
}

void PermissionCoordinator::setContext(const PromptContext& value)
{
    // Compares kind, name and count: cleanup(3) after cleanup(3) emits nothing, cleanup(4) does.
    if (context_ == value)
        return;
    context_ = value;
    Q_EMIT contextChanged();
}
