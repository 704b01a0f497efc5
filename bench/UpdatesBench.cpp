// Runs the Homebrew updater against the `brew` of SORVANE_SYSTEM_ROOT and
// HOME, printing its state as one JSON object:
//
//   sorvane_updates_bench check
//   sorvane_updates_bench upgrade <token>...
//
// `check`: a new updater and one check. `upgrade`: the same, then each token
// selected and an upgrade of the listed entries whose token was given (pinned
// ones too), in the list's order. Absent values are null.

#include "services/ApplicationUpdater/ApplicationUpdater.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

// Runs one ApplicationUpdater from the command line and prints its final state as JSON. Both
// commands begin with a check; upgrade then selects the given tokens and passes on the matching
// entries from the list that check produced. finish waits for each asynchronous flow before main
// goes on, so report reads the state only after the last one has ended. Updater errors appear in
// the JSON, while the exit status is 0 once the arguments were accepted.
QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Keeps processing events while it waits, since blocking this thread would hold up any work
// delivered through its event loop. The last call handles events still queued when the future
// finished, before the caller reads the state.
void finish(QFuture<void> flow)
{
    while (!flow.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
}

QJsonObject report(const ApplicationUpdater& updater)
{
    QJsonArray updates;
    for (const ManagedAppUpdate& update : updater.updates()) {
        updates.append(QJsonObject{{QStringLiteral("token"), update.token},
                                   {QStringLiteral("installedVersions"), QJsonArray::fromStringList(update.installedVersions)},
                                   {QStringLiteral("currentVersion"), update.currentVersion},
                                   {QStringLiteral("isPinned"), update.isPinned}});
    }
    QJsonObject presentations;
    for (auto it = updater.caskPresentations().begin(); it != updater.caskPresentations().end(); ++it) {
        presentations.insert(it.key(), QJsonObject{{QStringLiteral("displayName"), it->displayName},
                                                   {QStringLiteral("bundlePath"), optionalText(it->bundlePath)},
                                                   {QStringLiteral("isBundleMissing"), it->isBundleMissing}});
    }
    // Sorted so that the output does not depend on the container's iteration order.
    QStringList selected(updater.selectedTokens().begin(), updater.selectedTokens().end());
    std::sort(selected.begin(), selected.end());
    return {{QStringLiteral("isHomebrewAvailable"), updater.isHomebrewAvailable()},
            {QStringLiteral("hasChecked"), updater.hasChecked()},
            {QStringLiteral("errorMessage"), optionalText(updater.errorMessage())},
            {QStringLiteral("statusMessage"), optionalText(updater.statusMessage())},
            {QStringLiteral("updates"), updates},
            {QStringLiteral("caskPresentations"), presentations},
            {QStringLiteral("selectedTokens"), QJsonArray::fromStringList(selected)}};
}

// Returns the exit status as well, so main can return the call directly.
int usage()
{
    std::fputs("usage: sorvane_updates_bench check | upgrade <token>...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    // The empty test must come first, as the others read arguments[0]. An upgrade without tokens
    // is accepted and confirms nothing.
    if (arguments.isEmpty() || (arguments[0] != QLatin1String("check") && arguments[0] != QLatin1String("upgrade")) ||
        (arguments[0] == QLatin1String("check") && arguments.size() != 1))
        return usage();

    ApplicationUpdater updater;
    // Must finish before the upgrade branch, which picks its entries from updates().
    finish(updater.checkForUpdates());
    if (arguments[0] == QLatin1String("upgrade")) {
        const QStringList tokens = arguments.mid(1);
        for (const QString& token : tokens)
            updater.setSelected(true, token);
        QList<ManagedAppUpdate> confirmed;
        // Walking the updates rather than the tokens keeps the list's order and drops repeats:
        // tokens "b a b" against a list of a, b confirm a, then b. A token that is not listed
        // confirms nothing.
        for (const ManagedAppUpdate& update : updater.updates()) {
            if (tokens.contains(update.token))
                confirmed.append(update);
        }
        finish(updater.upgrade(confirmed));
    }
    std::fputs(QJsonDocument(report(updater)).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}
