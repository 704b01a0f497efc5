/*
 * Runs the check and upgrade flows as chains of worker jobs and GUI-thread continuations, each
 * flow held by one shared QPromise. checkForUpdates enters the chain at listUpdates; upgrade first
 * runs Homebrew and then enters at the same point, carrying the upgraded tokens. Whether those
 * tokens are present tells the later steps which busy flag to clear and whether to write a
 * summary. A failed upgrade or listing goes straight to endFlow, while a failed description only
 * leaves the presentations empty and the chain goes on to finishCheck.
 */
#include "services/ApplicationUpdater/ApplicationUpdater.h"

#include "models/Localizable.h"
#include "platform/ChildProcess.h"
#include "platform/Continuations.h"
#include "platform/Workspace.h"

#include <QPromise>

#include <algorithm>

// The flows. Each sets its busy flag before it hands anything to the worker,
// so a second check or upgrade started meanwhile returns at once; every
// answer is published on the GUI thread, one step at a time. A step whose
// future was cancelled, and so brought no answer, ends the flow as a
// cancelled Homebrew run does: the busy flag is cleared and the flow's
// future finishes. Once the updater is gone, no step runs any more.

namespace {

using Updates = QList<ManagedAppUpdate>;
using Presentations = QHash<QString, InstalledCaskPresentation>;

ApplicationUpdater::Failure cancelled()
{
    return CancellationError{};
}

// Asked before an error text is set, so that a flow someone stopped ends without a complaint.
bool isCancellation(const ApplicationUpdater::Failure& failure)
{
    return std::holds_alternative<CancellationError>(failure);
}

// Gives a refused call a future that is already over. Finishing explicitly matters: a QPromise
// destroyed unfinished would cancel its future, and the caller would see a cancellation instead of
// a plain end.
QFuture<void> finished(const std::shared_ptr<QPromise<void>>& flow)
{
    QFuture<void> future = flow->future();
    flow->finish();
    return future;
}

}  // namespace

ApplicationUpdater::ApplicationUpdater(QObject* parent) : ApplicationUpdater(Options{}, parent) {}

ApplicationUpdater::ApplicationUpdater(Options options, QObject* parent)
    : QObject(parent),
      workspace_(options.workspace),
      clock_(std::move(options.clock)),
      grace_(options.grace),
      worker_(QStringLiteral("ApplicationUpdater"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
    // Looked up at once so that isHomebrewAvailable() has an answer before the first check.
    brewPath_ = locateBrew();
}

ApplicationUpdater::~ApplicationUpdater()
{
    // Going away ends every flow at once, cancelled: their Homebrew runs see
    // their tokens turn and are stopped on the worker's thread, which this
    // does not wait for (the worker leaves its work).
    for (const std::weak_ptr<QPromise<void>>& weak : std::as_const(flows_)) {
        // The lock fails for a flow whose promise is already gone. Cancelling comes before
        // finishing, so whoever waits on the future finds it cancelled when it ends.
        if (const Flow flow = weak.lock(); flow && !flow->future().isFinished()) {
            flow->future().cancel();
            flow->finish();
        }
    }
}

// flows_ holds weak pointers only, so it never keeps a promise alive; the continuations and tokens
// of a running flow do that. Expired entries are swept at each start, which keeps finished and
// refused flows from piling up.
ApplicationUpdater::Flow ApplicationUpdater::startedFlow()
{
    flows_.removeIf([](const std::weak_ptr<QPromise<void>>& weak) { return weak.expired(); });
    auto flow = std::make_shared<QPromise<void>>();
    flow->start();
    flows_.append(flow);
    return flow;
}

QDateTime ApplicationUpdater::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

CancelToken ApplicationUpdater::tokenOf(const Flow& flow) const
{
    // The token owns a share of the promise, so it can still be asked from the worker after the
    // GUI side has let go of the flow. It turns when the caller cancels the returned future or the
    // destructor does.
    return CancelToken([flow] { return flow->isCanceled(); });
}

void ApplicationUpdater::refreshAvailability()
{
    brewPath_ = locateBrew();
    Q_EMIT changed();
}

void ApplicationUpdater::reduceSelection()
{
    // Intersecting can only take marks away: with a, b and c selected, and a new list holding a, a
    // pinned b and an unselected d, only a stays selected. No signal is sent here; the caller
    // announces the change.
    QSet<QString> eligible;
    for (const ManagedAppUpdate& update : std::as_const(updates_)) {
        if (!update.isPinned)
            eligible.insert(update.token);
    }
    selectedTokens_.intersect(eligible);
}

void ApplicationUpdater::setSelected(bool selected, const QString& token)
{
    // An unlisted or pinned token is ignored without a signal, for unmarking as well as marking.
    const bool eligible = std::any_of(updates_.begin(), updates_.end(), [&](const ManagedAppUpdate& update) {
        return update.token == token && !update.isPinned;
    });
    if (!eligible)
        return;
    if (selected)
        selectedTokens_.insert(token);
    else
        selectedTokens_.remove(token);
    Q_EMIT changed();
}

void ApplicationUpdater::openAppStoreUpdates()
{
    (workspace_ ? *workspace_ : Workspace::standard()).openAddress(QUrl(appStoreUpdatesAddress()));
}

QFuture<void> ApplicationUpdater::checkForUpdates()
{
    auto flow = startedFlow();
    // A refused call changes no published value and emits nothing.
    if (isChecking_ || isUpgrading_)
        return finished(flow);
    // Looked up afresh for each check, so a Homebrew installed or removed since the last look is
    // noticed. An upgrade relies on the path found last.
    brewPath_ = locateBrew();
    if (!brewPath_) {
        errorMessage_ = ApplicationUpdaterError::homebrewNotInstalled().description();
        // The list, the selection and lastCheckedAt_ from an earlier check stay as they are.
        hasChecked_ = false;
        Q_EMIT changed();
        return finished(flow);
    }
    isChecking_ = true;
    errorMessage_.reset();
    statusMessage_.reset();
    Q_EMIT changed();

    QFuture<void> future = flow->future();
    // No token list marks a check of its own: the chain will clear isChecking_ and write no
    // summary.
    listUpdates(Brew{*brewPath_, tokenOf(flow), grace_}, flow, std::nullopt);
    return future;
}

QFuture<void> ApplicationUpdater::upgrade(const QList<ManagedAppUpdate>& confirmed)
{
    auto flow = startedFlow();
    if (isChecking_ || isUpgrading_)
        return finished(flow);
    if (!brewPath_) {
        errorMessage_ = ApplicationUpdaterError::homebrewNotInstalled().description();
        Q_EMIT changed();
        return finished(flow);
    }
    // The confirmed list is the caller's copy and may be older than updates_. A cask is upgraded
    // only if both copies call it unpinned and it is still listed.
    QSet<QString> eligible;
    for (const ManagedAppUpdate& update : std::as_const(updates_)) {
        if (!update.isPinned)
            eligible.insert(update.token);
    }
    QStringList upgraded;
    for (const ManagedAppUpdate& update : confirmed) {
        if (!update.isPinned && eligible.contains(update.token))
            upgraded.append(update.token);
    }
    // Sorted so that the command line does not depend on the order in which the casks were
    // confirmed.
    std::sort(upgraded.begin(), upgraded.end());

    // The flag is raised without a signal until the arguments are known to be good. An empty
    // choice therefore shows its error text and never a busy state.
    isUpgrading_ = true;
    errorMessage_.reset();
    statusMessage_.reset();
    const Outcome<QStringList> arguments = upgradeArguments(upgraded);
    if (const auto* failure = std::get_if<Failure>(&arguments)) {
        errorMessage_ = describe(*failure);
        isUpgrading_ = false;
        Q_EMIT changed();
        return finished(flow);
    }
    Q_EMIT changed();

    QFuture<void> future = flow->future();
    const Brew brew{*brewPath_, tokenOf(flow), grace_};
    // The job captures copies only and does not touch the updater, which may be gone before
    // Homebrew ends. The flow's token is combined with the executor's, so the run heeds both.
    QFuture<BrewProcessResult> ran =
        worker_.run([brew, arguments = std::get<QStringList>(arguments)](const CancelToken& stop) {
            // Stopping an upgrade half-way can leave an app half-replaced: a
            // long log is read to the end and only its last part kept.
            return BrewProcessRunner::run(brew.path, arguments, upgradeTimeout, std::nullopt,
                                          brew.cancel.combinedWith(stop), brew.grace, ChildProcess::Overflow::keepsLast);
        });
    Continuations::whenFinished(ran, this, [this, brew, flow, upgraded](std::optional<BrewProcessResult> answer) {
        // A missing answer is turned into a cancellation, so one branch below ends both cases
        // without an error text.
        const BrewProcessResult run = answer.value_or(BrewProcessResult(cancelled()));
        if (const std::optional<Failure> failure = run.error()) {
            if (!isCancellation(*failure))
                errorMessage_ = describe(*failure);
            endFlow(isUpgrading_, flow);
            return;
        }
        // A non-zero exit skips the follow-up check, so updates_ and the selection stay as they
        // were before the upgrade.
        if (run.output().status != 0) {
            errorMessage_ = ApplicationUpdaterError::commandFailed(failureMessage(run.output())).description();
            endFlow(isUpgrading_, flow);
            return;
        }
        // The follow-up check, under the same busy flag.
        listUpdates(brew, flow, upgraded);
    });
    return future;
}

void ApplicationUpdater::listUpdates(const Brew& brew, const Flow& flow, const std::optional<QStringList>& upgraded)
{
    QFuture<Outcome<Updates>> fetched =
        worker_.run([brew](const CancelToken& stop) {
            return fetchUpdates(brew.path, brew.cancel.combinedWith(stop), brew.grace);
        });
    Continuations::whenFinished(fetched, this, [this, brew, flow, upgraded](std::optional<Outcome<Updates>> answer) {
        const Outcome<Updates> outcome = answer.value_or(Outcome<Updates>(cancelled()));
        if (const auto* failure = std::get_if<Failure>(&outcome)) {
            // The upgrade itself has succeeded by now and only the listing failed, so this text is
            // set even on cancellation. It can stand beside an error message.
            if (upgraded)
                statusMessage_ = Localizable::tr("Homebrew finished. Check again to verify installed versions.");
            if (!isCancellation(*failure))
                errorMessage_ = describe(*failure);
            // Both operands are members of type bool, so the expression yields the member itself
            // and endFlow can clear it through its reference.
            endFlow(upgraded ? isUpgrading_ : isChecking_, flow);
            return;
        }
        // The new list is published before the slower description run. Until finishCheck, the
        // presentations and the selection still belong to the previous list.
        updates_ = std::get<Updates>(outcome);
        Q_EMIT changed();
        QFuture<Presentations> described = worker_.run([updates = updates_, brew](const CancelToken& stop) {
            return fetchCaskPresentations(updates, brew.path, brew.cancel.combinedWith(stop), brew.grace);
        });
        Continuations::whenFinished(described, this, [this, flow, upgraded](std::optional<Presentations> answer) {
            // Unanswered, like a describe run that was stopped: no presentations.
            finishCheck(answer.value_or(Presentations()), flow, upgraded);
        });
    });
}

void ApplicationUpdater::finishCheck(const Presentations& presentations, const Flow& flow,
                                     const std::optional<QStringList>& upgraded)
{
    // Replaced as a whole: after a failed description, names and icons from an earlier check are
    // gone too.
    caskPresentations_ = presentations;
    hasChecked_ = true;
    lastCheckedAt_ = now();
    if (upgraded) {
        // Counts over the upgraded tokens, not the new list, so other outdated casks do not
        // matter. If a, b and c were upgraded and the list now holds b and d, the count is 1.
        qsizetype stillListed = 0;
        for (const QString& token : *upgraded) {
            if (std::any_of(updates_.begin(), updates_.end(), [&](const ManagedAppUpdate& u) { return u.token == token; }))
                ++stillListed;
        }
        using Localizable::tr;
        // upgraded is never empty here, because upgradeArguments refuses an empty list; the last
        // text therefore speaks of two or more apps.
        if (stillListed == 1)
            statusMessage_ = tr("Homebrew finished, but 1 selected app still reports an update.");
        else if (stillListed > 1)
            statusMessage_ = tr("Homebrew finished, but %lld selected apps still report updates.")
                                 .replace(QStringLiteral("%lld"), QString::number(stillListed));
        else if (upgraded->size() == 1)
            statusMessage_ = tr("Homebrew updated the selected app.");
        else
            statusMessage_ = tr("Homebrew updated the %lld selected apps.")
                                 .replace(QStringLiteral("%lld"), QString::number(upgraded->size()));
    }
    // Must follow the assignment of updates_ and precede endFlow, whose signal announces the
    // reduced selection with everything else.
    reduceSelection();
    endFlow(upgraded ? isUpgrading_ : isChecking_, flow);
}

void ApplicationUpdater::endFlow(bool& busy, const Flow& flow)
{
    // The flag falls before the signal, so a listener reading isChecking() or isUpgrading() sees
    // the flow as over. The future finishes last, when the published values are already final.
    busy = false;
    Q_EMIT changed();
    flow->finish();
}
