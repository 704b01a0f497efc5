#pragma once

#include "platform/SerialExecutor.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class FullDiskAccessManager;
class QTimer;
class SystemFeedback;
class Workspace;

// The waits of the Full Disk Access request (PermissionCoordinator::Timing).
struct PermissionCoordinatorTiming {
    // How often a waiting request probes.
    std::chrono::milliseconds pollInterval{1000};
    // How long the granted state shows before the sheet closes and the
    // retry runs.
    std::chrono::milliseconds grantHandOverDelay{1000};
    // From opening the settings page to showing the program in the file
    // manager.
    std::chrono::milliseconds revealDelay{600};
    // From the end of a reset and registration to reopening the settings
    // page.
    std::chrono::milliseconds settingsAfterResetDelay{800};
};

// The one object behind the Full Disk Access request sheet: it holds what the
// sheet shows, waits for access to appear (probing once a second) and then
// hands over to the caller's retry.
//
// A request either finds access already there, and the retry runs without a
// sheet, or opens the sheet (`isRequesting`) and waits. A grant seen while it
// waits shows the granted state (`isRequesting` and `hasFullDiskAccess` both
// true) for the hand-over delay, then closes the sheet and runs the retry.
// `dismiss` closes the sheet at any point and runs the retry only when asked.
// Whatever the order of grant, hand-over, dismissal and new requests, a
// request's retry runs at most once, and only after the fields below have
// been reset; a newer request drops the older one's retry without running it.
//
// A GUI-thread object: every method is called there and every signal is
// emitted there, as soon as its field changes. The probe never runs on the
// GUI thread: probes run one after the other on the coordinator's own thread
// and their answers come back through the event loop in the order they were
// started, so a request learns whether access is there shortly after it
// returns rather than before.
class PermissionCoordinator : public QObject {
    Q_OBJECT

public:
    // Which window shows the sheet.
    enum class Presentation { mainWindow, settingsWindow };

    // Why access is asked; it gives the sheet's headline.
    class PromptContext {
    public:
        enum class Kind { cleanup, uninstall, general };

        static PromptContext cleanup(qint64 failedCount) { return {Kind::cleanup, {}, failedCount}; }
        static PromptContext uninstall(QString appName, qint64 failedCount)
        {
            return {Kind::uninstall, std::move(appName), failedCount};
        }
        static PromptContext general() { return {Kind::general, {}, 0}; }

        Kind kind() const { return kind_; }
        // `uninstall` only.
        const QString& appName() const { return appName_; }
        // `cleanup` and `uninstall` only.
        qint64 failedCount() const { return failedCount_; }

        // The sheet's title in the interface language; the application name
        // is plain text.
        QString headline() const;

        friend bool operator==(const PromptContext&, const PromptContext&) = default;

    private:
        PromptContext(Kind kind, QString appName, qint64 failedCount)
            : kind_(kind), appName_(std::move(appName)), failedCount_(failedCount)
        {
        }

        Kind kind_;
        QString appName_;
        qint64 failedCount_;
    };

    using Retry = std::function<void()>;

    using Timing = PermissionCoordinatorTiming;

    // The process-wide coordinator, on the GUI thread, owned by the
    // application object. Created on first use.
    static PermissionCoordinator& shared();

    // What the coordinator works with. Pointers are not owned and must
    // outlive the coordinator; an empty member means the standard object.
    struct Options {
        // Probes, registers and resets; FullDiskAccessManager::shared() when null.
        FullDiskAccessManager* manager = nullptr;
        // Opens the settings page; the desktop's workspace when null.
        Workspace* workspace = nullptr;
        // Plays the grant's sound; the standard feedback when null.
        SystemFeedback* feedback = nullptr;
        Timing timing{};
    };

    // Starts a probe for `hasFullDiskAccess`, which is false until it answers.
    explicit PermissionCoordinator(QObject* parent = nullptr);
    explicit PermissionCoordinator(Options options, QObject* parent = nullptr);
    ~PermissionCoordinator() override;

    Presentation presentation() const { return presentation_; }
    bool isRequesting() const { return isRequesting_; }
    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    const QStringList& failedItemPaths() const { return failedItemPaths_; }
    const PromptContext& context() const { return context_; }
    // Whether a request is under way: its sheet is open (`isRequesting`), or
    // it was just made and its first probe has not answered yet, so it is
    // about to open the sheet or to run its retry.
    bool isRequestUnderWay() const { return isRequesting_ || (opening_ != 0 && opening_ == request_); }

    // Opens a request. Whatever the previous request was doing stops first:
    // its poll ends, an open sheet closes (`isRequesting` false), a pending
    // hand-over is cancelled and its retry is dropped. Then the presentation,
    // context and paths are published, `onGranted` is kept and a probe
    // starts. When it finds access, `onGranted` runs and no sheet opens;
    // otherwise the sheet opens and the poll starts.
    void requestAccess(const PromptContext& context, Presentation presentation, const QStringList& failedPaths,
                       Retry onGranted);

    // Closes the request: the poll stops, a pending hand-over is cancelled,
    // `isRequesting`, `failedItemPaths` and `context` are reset
    // (`presentation` stays) and then, when `callRetry` is true, the request's
    // retry runs. Otherwise the retry is dropped.
    void dismiss(bool callRetry);

    // Probes in the background and publishes the answer; a grant seen while
    // the sheet waits starts the hand-over.
    void refreshStatus();

    // Opens the settings page where access is granted and, the reveal delay
    // later, shows the program in the file manager. There is no such page
    // here (see Workspace); that is logged and only the reveal happens.
    void openSettingsAndReveal();

    // Resets the program's access entry, registers the program again and,
    // the settings delay after both have ended, opens the settings page
    // again. The reset runs off the GUI thread under its time-out; its answer
    // is not used.
    void resetAndReprime();

Q_SIGNALS:
    void presentationChanged();
    void isRequestingChanged();
    void hasFullDiskAccessChanged();
    void failedItemPathsChanged();
    void contextChanged();

private:
    enum class ProbePurpose { request, poll, refresh };

    void probe(ProbePurpose purpose);
    void answer(ProbePurpose purpose, quint64 request, bool granted);
    void startPolling();
    void stopPolling();
    void handleGrant();
    void finishHandOver();
    Retry cancelHandOver();
    void openSettings();

    void setPresentation(Presentation value);
    void setRequesting(bool value);
    void setHasFullDiskAccess(bool value);
    void setFailedItemPaths(const QStringList& value);
    void setContext(const PromptContext& value);

    FullDiskAccessManager& manager_;
    Workspace& workspace_;
    SystemFeedback& feedback_;
    const Timing timing_;

    Presentation presentation_ = Presentation::mainWindow;
    bool isRequesting_ = false;
    bool hasFullDiskAccess_ = false;
    QStringList failedItemPaths_;
    PromptContext context_ = PromptContext::general();

    // Counts requests and dismissals; a probe answer for an older one is
    // not acted on.
    quint64 request_ = 0;
    // The request whose first probe is out; 0 when none.
    quint64 opening_ = 0;
    Retry onGrant_;
    std::unique_ptr<QTimer> pollTimer_;
    bool pollProbeRunning_ = false;
    // The hand-over after a grant, holding the retry it will run.
    std::unique_ptr<QTimer> handOver_;
    Retry handOverRetry_;

    // Declared last: destroyed first, so a probe still running ends before
    // anything it reports to goes away.
    SerialExecutor probes_;
};
