#pragma once

#include "models/LoginItem.h"
#include "platform/SerialExecutor.h"
#include "platform/TerminationGrace.h"
#include "services/LoginItemsService/LoginItemsSource.h"

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

class AutostartEntry;
class FileOperations;
class Logger;

// What starts when the user logs in: the program's own login item (its XDG
// autostart entry) and the jobs in the places of "~/Library/LaunchAgents",
// "/Library/LaunchAgents" and "/Library/LaunchDaemons" (see Places). Only the
// own item and the user's own non-Apple agents can be switched; only those
// agents can be moved to the Trash.
//
// macOS layout: the jobs are launchd property lists; `launchctl` is
// "/bin/launchctl" under the system root; where it is missing the listing has
// no overrides and toggles fail.
// Desktop layout: the jobs are XDG autostart entries (the user's and those of
// each $XDG_CONFIG_DIRS, see Places::autostartFolders; a user's entry hides the system's entry of the same name, and the
// program's own entry is the own item), read as the session reads them; an
// entry is off when "Hidden" is true or "X-GNOME-Autostart-enabled" is not,
// switching writes both keys, and nothing is run.
//
// Operations run one at a time on the service's own thread and never fail:
// failures are values carrying a finished sentence for the user.
// Going away never waits for them: a running `launchctl` is stopped on the
// service's thread.
class LoginItemsService {
public:
    static constexpr std::chrono::seconds defaultLaunchctlTimeout{30};
    static constexpr const char* fallbackLabel = "com.sorvane.app";

    using Toggled = LoginItemToggled;
    using Removed = LoginItemRemoved;
    using Failure = LoginItemFailure;
    using ToggleResult = LoginItemToggleResult;
    using RemovalResult = LoginItemRemovalResult;

    // Pointers are not owned and must outlive the service and any run it
    // started; null means the standard object.
    struct Options {
        FileOperations* files = nullptr;      // FileOperations::standard(); listing and the Trash
        Logger* logger = nullptr;             // Logger::shared()
        AutostartEntry* autostart = nullptr;  // the program's own autostart entry
        std::chrono::nanoseconds launchctlTimeout = defaultLaunchctlTimeout;
        ChildProcess::TerminationGrace grace{};
    };

    LoginItemsService();
    explicit LoginItemsService(Options options);
    ~LoginItemsService();

    LoginItemsService(const LoginItemsService&) = delete;
    LoginItemsService& operator=(const LoginItemsService&) = delete;

    // The own item, then the user's agents, the system agents and the
    // daemons, sorted stably by name without regard to case.
    QFuture<QList<LoginItem>> loadLoginItems();
    QFuture<ToggleResult> setEnabled(LoginItem item, bool enabled);
    QFuture<RemovalResult> remove(LoginItem item);

    // The overrides that `launchctl print-disabled` printed: label → disabled.
    // Absent when no line names a job.
    static std::optional<QHash<QString, bool>> parseDisabledOverrides(const QString& output);

    // Whether the job file at `path` may be changed on disk: a ".plist"
    // (".desktop" on the desktop) directly in the user's agents folder,
    // reached without any symbolic link.
    static bool isRemovableUserAgent(const QString& path);

    static QString userAgentsFolder();

private:
    // What the work uses. Each run shares it, so that a run the service no
    // longer waits for never reaches into the service.
    struct Work {
        std::unique_ptr<AutostartEntry> ownAutostart_;  // when none is given
        FileOperations& files_;
        Logger& logger_;
        AutostartEntry& autostart_;
        std::chrono::nanoseconds launchctlTimeout_;
        ChildProcess::TerminationGrace grace_;

        QList<LoginItem> listNow(const CancelToken& cancel) const;
        ToggleResult setEnabledNow(const LoginItem& item, bool enabled, const CancelToken& cancel) const;
        RemovalResult removeNow(const LoginItem& item, const CancelToken& cancel) const;
        LoginItem ownItem() const;
        QList<LoginItem> scanLaunchDirectory(const QString& folder, LoginItem::Kind kind,
                                             const std::optional<QHash<QString, bool>>& overrides) const;
        // The item of the job file at `path` (`entry` in its folder); none for
        // a link or the program's own entry.
        std::optional<LoginItem> jobItem(const QString& path, const QString& entry, LoginItem::Kind kind,
                                         const std::optional<QHash<QString, bool>>& overrides) const;
        std::optional<QHash<QString, bool>> disabledServices(uint userId, const CancelToken& cancel) const;
        bool runLaunchctl(const QStringList& arguments, const CancelToken& cancel) const;
        std::optional<QString> runLaunchctlOutput(const QStringList& arguments, const CancelToken& cancel) const;
    };

    std::shared_ptr<const Work> work_;
    // Last: destroyed first. Going away stops a running `launchctl` and
    // does not wait for it.
    SerialExecutor executor_;
};
