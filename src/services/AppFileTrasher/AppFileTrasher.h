#pragma once

#include "platform/FileError.h"
#include "platform/SerialExecutor.h"
#include "services/AppFileTrasher/AppFileTrashOutcome.h"

#include <QFuture>

#include <chrono>
#include <optional>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FileOperations;
class Logger;
class Preferences;

// The uninstaller's move to the Trash. Every path of a batch is tried, one
// after the other on the service's own thread, and lands in exactly one list
// of the outcome: moved (or already gone), to be retried by the
// administrator pass, or failed. Nothing is removed for good and nothing is
// shown.
//
// Just before each move the path goes through the pre-move check; a refused
// path fails, with an error log naming the reason. A move refused for lack
// of permission on an item of another owner (Trash::MoveResult::
// deniedForAnotherOwner) goes to the administrator pass when the program has
// Full Disk Access (probed once per batch) or when the path lies in an
// administrator location; without either, any refusal of the item's own move
// fails and the outcome says that access is missing. Every other failure (the
// user's own item, a Trash that refuses) fails with an error log.
class AppFileTrasher {
public:
    using Outcome = AppFileTrashOutcome;

    // Pointers are not owned and must outlive the service and any batch it
    // started; null means the standard object.
    struct Options {
        FileOperations* files = nullptr;      // FileOperations::standard()
        Logger* logger = nullptr;             // Logger::shared()
        Preferences* preferences = nullptr;   // Preferences::standard(): the exclusion list
        // Whether the program has Full Disk Access; FullDiskAccessManager's
        // probe when empty. Asked once per batch, on the service's thread.
        std::function<bool()> hasFullDiskAccess;
        // How long `flatpak uninstall` may run.
        std::chrono::seconds flatpakTimeout{10 * 60};
    };

    explicit AppFileTrasher(QString homeDirectory);
    AppFileTrasher(QString homeDirectory, Options options);
    ~AppFileTrasher();

    AppFileTrasher(const AppFileTrasher&) = delete;
    AppFileTrasher& operator=(const AppFileTrasher&) = delete;

    // Moves `paths` to the Trash in order, off the calling thread.
    QFuture<Outcome> trash(QStringList paths);

    // Cocoa 257 or 513, POSIX 13 or 1.
    static bool isPermissionDeniedError(const FileError& error);
    // Cocoa 4 or 260, POSIX 2.
    static bool isNoSuchFileError(const FileError& error);

    // Whether a denied path lies where the administrator pass may remove it:
    // inside an application bundle under "/Applications" or the home's
    // "Applications" folder, a ".plist" or ".bom" directly in the receipts
    // folder ("/private/var/db/receipts", "/var/db/receipts"), a ".plist"
    // directly in "/Library/LaunchDaemons" or "/Library/LaunchAgents".
    // Each location is its place here (see Places; one this system does not
    // have matches nothing); the path is judged with its links resolved,
    // standardised.
    static bool isLikelyAdministratorRemovalPath(const QString& path, const QString& homeDirectory);
    // Whether a component of `path` below `root` (the root itself not
    // counted) ends with ".app", in any letter case.
    static bool hasAppBundleComponent(const QString& path, const QString& root);
    // Whether `path` lies directly in `folder` (both standardised) with one
    // of `extensions` (compared in lower case).
    static bool isDirectFile(const QString& path, const QString& folder, const QSet<QString>& extensions);

private:
    // What a batch uses. Each batch shares it, so that a batch the service
    // no longer waits for never reaches into the service.
    struct Work {
        const QString home_;
        FileOperations& files_;
        Logger& logger_;
        Preferences& preferences_;
        std::function<bool()> hasFullDiskAccess_;
        std::chrono::seconds flatpakTimeout_;

        Outcome run(const QStringList& paths, const CancelToken& cancel) const;
        // The application ID when `path` is a user Flatpak's installed folder.
        std::optional<QString> userFlatpak(const QString& path) const;
        bool uninstallFlatpak(const QString& id, const CancelToken& cancel) const;
    };

    std::shared_ptr<const Work> work_;
    // Last: destroyed first. Going away does not wait for a running batch:
    // it ends after the path under way, which is moved whole or not at all.
    SerialExecutor executor_;
};
