#pragma once

#include "logic/utilities/LoginShellTools.h"
#include "models/CleanableItem.h"
#include "models/CleaningResult.h"
#include "models/LogEntry.h"
#include "platform/AdministratorScriptRunner.h"
#include "platform/ChildProcess.h"
#include "platform/FileOperations.h"
#include "platform/SerialExecutor.h"
#include "platform/VolumeSpace.h"
#include "services/BinaryThinner/BinaryThinner.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

#include <sys/types.h>

class Logger;
class OpenFiles;
class Preferences;

// Removes the items that the user confirmed after a scan, one at a time and in
// the order given, on its own executor. Each item is checked again right before
// it is touched: the user's exclusion list, the rules of its category, links
// along its path, and the path policy below. Files and folders are deleted
// permanently; only build data that an outside build tool manages goes to the
// Trash, under that tool's lifecycle lock. Operation items (purgeable space,
// the Docker prune, simulator runtimes, universal binaries, localizations) run
// their own operation instead.
//
// `cleanItems` never asks for administrator rights. Items whose removal fails
// for lack of permission come back in `requiresAdmin`; every caller runs the
// administrator pass (`cleanWithAdminPrivileges`) over them. A batch never
// stops at a failing item: every problem ends up in the result.
class CleaningEngine {
public:
    using CleaningResult = ::CleaningResult;

    using ProgressHandler = std::function<void(double)>;

    // The file-system sizes of the volume that holds a path.
    using FreeSpaceReader =
        std::function<VolumeSpace::Reading<VolumeSpace::FileSystemSize>(const QString& volumePath)>;

    // Limits on the outside tools, in seconds. They are generous: they only
    // keep one hung tool from blocking every later clean.
    struct ToolTimeouts {
        double dockerPrune = 30 * 60;
        double purge = 15 * 60;
        double runtimeDelete = 15 * 60;
        double developerToolsCheck = 60;
    };

    // The folders below which single large files may go. `userFolders`: the
    // places of the home's Downloads, Documents and Desktop (on the desktop
    // the folders that user-dirs.dirs names). `fixedFolders`: "Downloads",
    // "Documents" and "Desktop" directly in the home, whatever a file says;
    // for a judge that must take no place from a file the user can write
    // (the removal helper, as root).
    enum class SingleFileRoots { userFolders, fixedFolders };

    // What the engine works with. Pointers are not owned and must outlive
    // the engine; an empty member means the standard object.
    struct Options {
        // Does every removal and move; the standard file operations when null.
        FileOperations* files = nullptr;
        // The store of the exclusion list; the standard one when null.
        Preferences* preferences = nullptr;
        // Where log lines go; the shared logger when null.
        Logger* logger = nullptr;
        // The free-space reading of the purge; VolumeSpace when empty.
        FreeSpaceReader freeSpace{};
        ToolTimeouts timeouts{};
        ChildProcess::TerminationGrace grace{};
        // Runs the administrator command; the real one when null.
        AdministratorScriptRunner* administratorRunner = nullptr;
        // The removal helper that the administrator pass runs;
        // `defaultRemovalHelper()` when empty. Outside a build tree it runs
        // only when PrivilegedProgram::refusal has nothing against it.
        QString removalHelper{};
        // The account whose Trashes the path policy recognises (they must be
        // its own); the process's effective user when empty. The removal
        // helper, running as root, names the user who asked.
        std::optional<uid_t> user{};
        // Where single large files may go from (see SingleFileRoots).
        SingleFileRoots singleFileRoots = SingleFileRoots::userFolders;
        // How often a long removal reports within an item (cleanItems).
        std::chrono::milliseconds progressInterval{250};
    };

    // The `homeDirectory` is kept with its links resolved, standardized; it
    // is the home of every path rule.
    // (Two constructors: a nested struct with member initializers cannot be
    // a default argument inside its own class.)
    explicit CleaningEngine(const QString& homeDirectory);
    CleaningEngine(const QString& homeDirectory, Options options);
    ~CleaningEngine();

    CleaningEngine(const CleaningEngine&) = delete;
    CleaningEngine& operator=(const CleaningEngine&) = delete;

    const QString& homeDirectory() const { return home_; }

    // Cleans `items` in order, whatever their selection flag says. After each
    // item, however it ended, `progress` receives (i + 1) / n on the engine's
    // thread (it must hand the value on to the GUI thread itself); it is not
    // called for an empty list. While a removal of item i runs longer than
    // Options::progressInterval, it also receives (i + s) / n at most once
    // an interval, s below 1 and growing with the bytes of the files unlinked so
    // far against the item's scanned size (none for an item of size 0). The exclusion list is read once per call, and
    // so is the process table under the system root's "/proc": a removed item
    // frees its scanned size less the blocks of the files it unlinked that
    // another name still links or a process holds open (freedBy). An item
    // that is a mount point is never removed (EXDEV).
    // Never fails; has no cancellation (it visits every item).
    QFuture<CleaningResult> cleanItems(QList<CleanableItem> items, ProgressHandler progress = {});

    // The second pass, with administrator rights, over items that the first
    // could not remove for lack of permission (or that the uninstaller must
    // remove from system locations). Every item is checked again (AI-app
    // data, the exclusion list, links, managed build data, the path policy
    // with the uninstall locations) and resolved twice; an allowed root
    // itself is never an item. The survivors' resolved paths, NUL-separated
    // (`stagedPathList`), go to the removal helper on its standard input,
    // and the list's checksum (`stagedListChecksum`) in its arguments, so
    // the helper acts on nothing but the list that was authorised. The
    // helper runs once, directly (no shell), after a single authorisation;
    // it checks every path again and removes it without following links.
    // Afterwards each path is looked at again, walking from "/" without
    // following links: gone or recreated by the system (a new file) counts
    // as removed, a protected entry goes to `protectedPaths`, anything else
    // (a link on the way included) is a survivor line in `errors`. A removed
    // item frees what the helper's account on its standard output says
    // (freedBy its bytes not freed; nothing for a path it did not remove), or
    // its scanned size where the runner brings back no such account. A
    // dismissed authorisation returns at once with nothing removed. Without
    // a helper it may run (see `removalHelper`), there is no prompt.
    //
    // The pass holds the engine's executor for its whole run, the prompt
    // included: later calls wait behind it. Cancelling the future, or
    // destroying the engine, closes a prompt that is still open.
    QFuture<CleaningResult> cleanWithAdminPrivileges(QList<CleanableItem> items);

    // The file name of the removal helper program.
    static constexpr const char* removalHelperName = "sorvane-remove-helper";
    // The option that carries the list's checksum to the helper.
    static constexpr const char* removalHelperChecksumOption = "--sha256";
    // The removal helper of the program that runs from `programFolder`: the
    // one built beside it in a build tree (PrivilegedProgram::isBuildTree),
    // else the installed one in the program folder of the install.
    static QString removalHelperFor(const QString& programFolder);
    // removalHelperFor the running program.
    static QString defaultRemovalHelper();
    // The paths as UTF-8, one NUL byte between two of them, none at the end.
    static QByteArray stagedPathList(const QStringList& paths);
    // The SHA-256 of a list, in lower-case hexadecimal.
    static QByteArray stagedListChecksum(const QByteArray& list);

    // ---- path policy: decides only, never changes anything ----

    // The gate of one item: AI-app items only at their exact supported paths;
    // managed build data only when path and resolved path are both managed
    // and the same; large files only below Downloads, Documents or Desktop;
    // everything else by the general rule, and with `includeUninstallPaths`
    // also at an uninstall location.
    bool isSafeToDelete(const CleanableItem& item, const QString& resolvedPath, bool includeUninstallPaths) const;
    // The general rule: never the home, "/" or a folder above the home; not
    // one of the program's own cache folders; on the desktop anything in one
    // of the user's Trashes (Trash::isInTrash: the home Trash, or a volume's
    // at the top of a mount, the user's alone); else not a high-risk home
    // entry or inside one, not a cloud or file-provider store (logged), and at
    // or below an allowed root.
    bool isSafeToDelete(const QString& resolvedPath) const;
    // Exactly one of the eight AI-app paths, written in standard form.
    bool isSupportedAIAppPath(const QString& path) const;
    // Below one of the single-file roots (Options::singleFileRoots; not those
    // folders), and none of what the general rule denies first: the home or
    // above, the program's own folders, a high-risk home entry or a cloud or
    // file-provider store (logged).
    bool isExplicitSingleFileDeletable(const QString& resolvedPath) const;
    // An application bundle (or inside one) under either Applications folder,
    // a receipt directly in the receipts folders, or a property list directly
    // in the system's launch folders.
    bool isSafeUninstallEscalationPath(const QString& path) const;
    // A localization folder that may go: "<name>.lproj" directly in
    // "Contents/Resources" of an application bundle under either Applications
    // folder, for a language that is neither kept (LanguageFilesScanner::
    // keepLanguages) nor the bundle's development region or its base.
    bool isRemovableLprojPath(const QString& path) const;
    // True when the path, or a folder on its way up (not "/"), is a symbolic
    // link other than the system's "/tmp" and "/var". A path that is not
    // absolute, or holds a NUL character, cannot be judged and answers true.
    bool hasUnexpectedSymlink(const QString& path) const;

    // The allowed roots of the general rule, in order: the places of 30 home
    // locations, then of 10 system locations (all 40 in the macOS layout;
    // those this desktop has in the desktop layout). A place of the home
    // located at the home, "/" or a folder above the home is no root.
    QStringList allowedRoots() const;
    // The standardized path is one of the allowed roots itself. The
    // administrator pass removes only entries inside a root, never a root.
    bool isAllowedRoot(const QString& path) const;
    // The places of the eight AI-app paths below the home.
    QStringList supportedAIAppPaths() const;
    // The two links of the system that a path may run through: "/tmp" and
    // "/var" under the system root.
    static QStringList expectedSymlinks();
    // The links a path of this engine may run through: the system's, and in
    // the desktop layout also the links that lead to the home as written
    // ("/home" on another disk): they are the system's, not the home's.
    QStringList trustedLinks() const;
    // The places of the world-writable folders "/tmp", "/private/tmp",
    // "/var/tmp", "/private/var/tmp", each once.
    static QStringList worldWritableRoots();
    // The standardized path equals a world-writable root or lies below one.
    static bool isUnderWorldWritableRoot(const QString& path);

    // The places of the system's and the user's Applications folders.
    static QStringList applicationsFolders();

    // Path helpers of the rules; roots are standardized, paths are not.
    static bool isInside(const QString& path, const QString& root);
    static bool isAppBundlePath(const QString& path, const QString& root);
    static bool isReceiptPath(const QString& path, const QString& root);
    static bool isPlistUnder(const QString& path, const QString& root);

    // Docker's size text ("1.5GB", "512kB", "0B"): decimal units, no space
    // before the unit, truncated to whole bytes; absent when it does not read.
    static std::optional<qint64> parseDockerBytes(const QString& text);

private:
    struct OperationOutcome {
        qint64 freed = 0;
        bool handled = false;
        std::optional<QString> error;
    };

    // Told of each file a removal unlinked (FileOperations::RemovalTally::removed).
    using RemovalProgress = std::function<void(const FileOperations::RemovalTally&)>;

    CleaningResult runCleanItems(const QList<CleanableItem>& items, const ProgressHandler& progress);
    CleaningResult runAdminPass(const QList<CleanableItem>& items, const CancelToken& cancel);
    void cleanOne(const CleanableItem& item, const QStringList& exclusions, const OpenFiles& openFiles,
                  const RemovalProgress& within, CleaningResult& result);
    // Deletes `target` (the standardized path), or trashes `resolved` for
    // managed build data, and books the outcome.
    void removePath(const CleanableItem& item, const QString& target, const QString& resolved,
                    const OpenFiles& openFiles, const RemovalProgress& within, CleaningResult& result);
    // What removing `item` freed: its scanned size, less the bytes of the
    // files its removal unlinked without freeing them (still linked
    // elsewhere, or held open by a process), never below 0.
    static qint64 freedBy(const CleanableItem& item, qint64 bytesNotFreed);
    void classifyFailure(const CleanableItem& item, const QString& target, const FileError& error,
                         CleaningResult& result);
    // The denials that come before any root, for a standardized path: the
    // home, "/" or a folder above the home, or one of the program's own
    // folders; and a high-risk home entry (or inside one) or a cloud or
    // file-provider store (logged with `resolvedPath` as given).
    bool isHomeAboveOrOwn(const QString& standardized) const;
    // In the desktop layout, a path at or below a tool's cache that the scans
    // offer inside a guarded dot folder of the home (the pnpm store in the
    // data folder, Docker's build caches).
    bool isToolCacheInGuardedFolder(const QString& standardized) const;
    // The roots as located, and in the desktop layout also with links
    // resolved: the policy judges resolved paths.
    static QStringList withResolvedForms(QStringList roots);
    bool isCredentialOrProviderStore(const QString& standardized, const QString& resolvedPath) const;
    // An entry removed from a Trash of the desktop takes its record of origin
    // with it (the record is the user's also where the entry needed root).
    // A record is a file: anything else at its name stays.
    void dropTrashRecord(const QString& entry) const;

    // Operation items, run on the executor.
    qint64 purgePurgeableSpace();
    qint64 getCurrentFreeSpace();
    struct DockerOutcome {
        qint64 freed = 0;
        std::optional<QString> error;
    };
    DockerOutcome pruneDockerSystem();
    OperationOutcome deleteSimulatorRuntime(const QString& identifier, qint64 reportedSize);
    OperationOutcome thinUniversalBinaryItem(const CleanableItem& item);
    OperationOutcome removeLanguageFileItem(const CleanableItem& item);

    // Runs an outside tool under `timeoutSeconds`, both outputs read (and
    // capped), no input, in the program's environment.
    ChildProcess::Result runTool(const QString& executable, const QStringList& arguments,
                                 double timeoutSeconds) const;
    void log(const QString& message, LogLevel level, const char* source) const;

    const QString home_;
    // The home as the caller wrote it, standardized (links kept).
    const QString writtenHome_;
    FileOperations& files_;
    Preferences& preferences_;
    Logger& logger_;
    FreeSpaceReader freeSpace_;
    ToolTimeouts timeouts_;
    ChildProcess::TerminationGrace grace_;
    BinaryThinner thinner_;
    // The desktop layout's tools as the user's login shell finds them.
    LoginShellTools shellTools_;
    AdministratorScriptRunner& administrator_;
    const QString removalHelper_;
    const std::optional<uid_t> user_;
    const SingleFileRoots singleFileRoots_;
    const std::chrono::milliseconds progressInterval_;
    // Requested when the engine goes: an open authorisation prompt closes.
    std::stop_source stop_;
    // Last: destroyed first, so submitted work finishes while the rest lives.
    SerialExecutor executor_;
};
