#pragma once

#include "models/ApplicationUpdaterError.h"
#include "models/ManagedAppUpdate.h"
#include "platform/CancelToken.h"
#include "platform/SerialExecutor.h"
#include "platform/TerminationGrace.h"
#include "services/ApplicationUpdater/BrewProcessRunner.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class Workspace;

// The state behind the App Updates page: finds `brew` in one of its two
// standard places under the system root, asks Homebrew which casks are
// outdated, looks up a name, bundle and icon file for each, keeps the user's
// selection and upgrades the confirmed casks in one `brew upgrade`, then asks
// again. A GUI-thread object: every published value is read and written
// there; Homebrew's runs, the parsing and the bundle lookup happen on a
// worker thread. Every outcome is a text on the published values. Going
// away never waits for Homebrew: the flows end cancelled at once and a
// running `brew` is stopped in the background.
class ApplicationUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr double outdatedTimeout = 300;
    static constexpr double describeTimeout = 60;
    static constexpr double upgradeTimeout = 1800;

    struct Options {
        // Where "Open App Store Updates" goes; Workspace::standard() when null.
        Workspace* workspace = nullptr;
        // "Now"; the current time when empty.
        std::function<QDateTime()> clock;
        ChildProcess::TerminationGrace grace{};
    };

    // One accepted cask of Homebrew's description: its display name and its
    // acceptable bundle paths (no duplicates, ascending).
    struct CaskDescriptor {
        QString displayName;
        QStringList bundlePaths;
        friend bool operator==(const CaskDescriptor&, const CaskDescriptor&) = default;
    };
    // What a fetch ends with: a value, or the runner's or the parser's error.
    using Failure = SupervisedProcessResult::Error;
    template <typename T>
    using Outcome = std::variant<T, Failure>;

    explicit ApplicationUpdater(QObject* parent = nullptr);
    explicit ApplicationUpdater(Options options, QObject* parent = nullptr);
    ~ApplicationUpdater() override;

    // ---- published values (announced by `changed`) ----
    const QList<ManagedAppUpdate>& updates() const { return updates_; }
    bool isChecking() const { return isChecking_; }
    bool isUpgrading() const { return isUpgrading_; }
    bool hasChecked() const { return hasChecked_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    const std::optional<QDateTime>& lastCheckedAt() const { return lastCheckedAt_; }
    const std::optional<QString>& brewPath() const { return brewPath_; }
    const QHash<QString, InstalledCaskPresentation>& caskPresentations() const { return caskPresentations_; }
    const QSet<QString>& selectedTokens() const { return selectedTokens_; }
    bool isHomebrewAvailable() const { return brewPath_.has_value(); }

    // ---- actions ----
    // Looks for `brew` again.
    void refreshAvailability();
    // A check; nothing while a check or an upgrade runs. The future finishes
    // when the flow is over; cancelling it stops the running Homebrew
    // command (silently: no error text). The flows' futures are cancelled
    // when the updater goes away before they end.
    QFuture<void> checkForUpdates();
    // Marks or unmarks one listed, unpinned cask.
    void setSelected(bool selected, const QString& token);
    // Upgrades the casks of `confirmed` that are still listed and unpinned,
    // then checks again. Nothing while a check or an upgrade runs.
    QFuture<void> upgrade(const QList<ManagedAppUpdate>& confirmed);
    // Asks the workspace to open the App Store's updates page.
    void openAppStoreUpdates();

    // ---- Homebrew's exchanges ----
    static QString appStoreUpdatesAddress() { return QStringLiteral("macappstore://showUpdatesPage"); }
    // "/opt/homebrew/bin/brew", else "/usr/local/bin/brew", under the system
    // root, when it is an executable file; never a search path.
    static std::optional<QString> locateBrew();
    // The cask-token rule: 1 to 128 characters, the first a lower-case ASCII
    // letter or digit, the rest those or "+-.@_".
    static bool isValidCaskIdentifier(const QString& token);
    // The outdated-casks document, decoded strictly, ordered by token.
    static Outcome<QList<ManagedAppUpdate>> parseOutdatedCasks(const QByteArray& document);
    // The cask-information document: the requested, valid casks.
    static Outcome<QMap<QString, CaskDescriptor>> parseCaskPresentationDescriptors(
        const QByteArray& document, const QSet<QString>& requestedTokens);
    // A bundle path from Homebrew, accepted only inside "/Applications/" or
    // the home folder's "Applications/" and ending in ".app" (any case).
    static std::optional<QString> trustedApplicationPath(const QString& path);
    // "upgrade", "--cask", "--" and the tokens.
    static Outcome<QStringList> upgradeArguments(const QStringList& caskTokens);
    // Homebrew's own words on a failed run, else the exit status.
    static QString failureMessage(const BrewProcessOutput& output);
    // The outdated casks as `brew` lists them (300 s).
    static Outcome<QList<ManagedAppUpdate>> fetchUpdates(const QString& brew, const CancelToken& cancel = {},
                                                         ChildProcess::TerminationGrace grace = {});
    // Names, bundles and icon files of `updates` from one `brew info` (60 s);
    // empty on any failure. Only the describe run stops with `cancel`.
    static QHash<QString, InstalledCaskPresentation> fetchCaskPresentations(
        const QList<ManagedAppUpdate>& updates, const QString& brew, const CancelToken& cancel = {},
        ChildProcess::TerminationGrace grace = {});
    // The user-readable text of a failure.
    static QString describe(const Failure& failure);

Q_SIGNALS:
    void changed();

private:
    using Flow = std::shared_ptr<QPromise<void>>;
    // What every Homebrew run of one flow uses.
    struct Brew {
        QString path;
        CancelToken cancel;  // the flow's
        ChildProcess::TerminationGrace grace;
    };
    QDateTime now() const;
    // A new flow, started and remembered, so that going away can end it.
    Flow startedFlow();
    CancelToken tokenOf(const Flow& flow) const;
    void reduceSelection();
    // The check's steps: list, then describe, then publish. `upgraded` names
    // the casks of the upgrade that this check follows, if any; that flow
    // keeps the upgrade's busy flag and ends with the upgrade's summary.
    void listUpdates(const Brew& brew, const Flow& flow, const std::optional<QStringList>& upgraded);
    void finishCheck(const QHash<QString, InstalledCaskPresentation>& presentations, const Flow& flow,
                     const std::optional<QStringList>& upgraded);
    // Clears the flow's busy flag, announces it and finishes the flow.
    void endFlow(bool& busy, const Flow& flow);

    Workspace* workspace_;
    std::function<QDateTime()> clock_;
    ChildProcess::TerminationGrace grace_;
    QList<ManagedAppUpdate> updates_;
    bool isChecking_ = false;
    bool isUpgrading_ = false;
    bool hasChecked_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QString> statusMessage_;
    std::optional<QDateTime> lastCheckedAt_;
    std::optional<QString> brewPath_;
    QHash<QString, InstalledCaskPresentation> caskPresentations_;
    QSet<QString> selectedTokens_;
    QList<std::weak_ptr<QPromise<void>>> flows_;
    // Last: destroyed first. It leaves its work: every run it is given holds
    // only copies and static functions.
    SerialExecutor worker_;
};
