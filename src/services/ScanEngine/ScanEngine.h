#pragma once

#include "logic/scanning/LocalSnapshot.h"
#include "logic/scanning/ScanToolkit.h"
#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/LoginShellTools.h"
#include "logic/utilities/PathReporter.h"
#include "logic/utilities/SimulatorRuntimeSupport.h"
#include "models/CategoryResult.h"
#include "models/DiskInfo.h"
#include "platform/CancelToken.h"
#include "platform/FileOperations.h"
#include "platform/Preferences.h"
#include "platform/SerialExecutor.h"
#include "platform/TerminationGrace.h"
#include "platform/VolumeSpace.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

// The junk scanner: measures one cleaning category per request and reports
// the usage of the start-up volume. It finds and sizes things; it never
// removes anything and never fails (what cannot be read contributes nothing).
// Its operations run one at a time on its own executor.
//
// The scanners of the categories are members (see scanSystemJunk() and the
// others below). They run on the executor and build on the scanner toolkit,
// ScanToolkit (src/logic/scanning), which the engine rebuilds for every scan
// with its cancellation; the private members scanDirectory, directorySize,
// measureFixedPath, reportPath, scanCancel(), now() and the others forward
// to it. The rules and readers that are no engine state (tool answers, path
// lists, size texts) live in src/logic/scanning beside the toolkit. Tests go
// through scanCategory with the engine's Options.
//
// A place below the home that is reached through a symbolic link below the
// home is never measured: scanDirectory, measureFixedPath and the size walks
// pass it over, so that a link to "/" cannot make a scan measure the machine.
class ScanEngine {
public:
    using PathCallback = std::function<void(const QString&)>;
    // Answers "now" for the scanners' age rules.
    using Clock = std::function<QDateTime()>;

    // How long the outside tools of a scan (tmutil, diskutil, xcode-select,
    // xcrun, brew, the Node package managers, docker) may run before they are
    // stopped, and how they are stopped. A tool that passes its time-out
    // gives what a failed tool gives: nothing.
    struct ToolLimits {
        std::chrono::milliseconds snapshotTimeout{60'000};  // tmutil, diskutil
        std::chrono::milliseconds statusTimeout = SimulatorRuntimeSupport::statusTimeout;
        std::chrono::milliseconds xcrunTimeout = SimulatorRuntimeSupport::xcrunTimeout;
        std::chrono::milliseconds cacheToolTimeout{10'000};  // brew, npm, yarn, pnpm, docker
        ChildProcess::TerminationGrace grace = {};
    };

    // What the engine works with. Pointers are not owned and must outlive
    // the engine; an empty member means the standard object.
    struct Options {
        // Lists folders; the standard file operations when null.
        FileOperations* files = nullptr;
        // Holds the settings that scans read (afresh at every scan); the
        // standard store when null.
        Preferences* preferences = nullptr;
        ToolLimits toolLimits{};
        // Answers "now" (the age of shared temporary entries); the current
        // time when empty.
        Clock clock{};
    };

    // `homeDirectory` is the user's home folder; it is kept with its links
    // resolved, standardized, without a trailing "/".
    explicit ScanEngine(const QString& homeDirectory);
    ScanEngine(const QString& homeDirectory, Options options);
    ~ScanEngine();

    ScanEngine(const ScanEngine&) = delete;
    ScanEngine& operator=(const ScanEngine&) = delete;

    // Scans one category. `onPath` (may be empty) receives the path being
    // looked at, at most one every 0.1 s, on the engine's thread: it must
    // return at once and hand the path on to the GUI thread itself. A
    // requested `stop` ends the scan early with a normal, partial result.
    QFuture<CategoryResult> scanCategory(CleaningCategory category, PathCallback onPath = {},
                                         std::stop_token stop = {});

    // Usage of the start-up volume ("/" under the system root).
    QFuture<DiskInfo> getDiskInfo();

    // The usage figures from the two volume readings: used = total - free
    // (in the desktop layout the file system's used size, as `df` has it);
    // purgeable = important-usage capacity - available capacity when that
    // exceeds 10 MiB, else 0. A failed reading is logged and gives zeros.
    static DiskInfo diskInfo(const VolumeSpace::Reading<VolumeSpace::FileSystemSize>& fileSystem,
                             const VolumeSpace::Reading<VolumeSpace::Capacities>& capacities);

    // Smallest purgeable amount that is reported (more than 10 MiB).
    static constexpr qint64 purgeableThreshold = 10 * 1024 * 1024;

    const QString& home() const { return home_; }

private:
    // ---- scanner toolkit (called on the engine's executor) ----
    //
    // One-line forwards to the scan's ScanToolkit (src/logic/scanning), which
    // sees the cancellation and path callback of the scan in progress; see
    // there for what each does.

    using MeasuredPath = ScanToolkit::MeasuredPath;
    QList<CleanableItem> scanDirectory(const QString& path, CleaningCategory category, bool recursive,
                                       int maxDepth, bool isSelected, const QSet<QString>& excluding = {})
    {
        return toolkit_.scanDirectory(path, category, recursive, maxDepth, isSelected, excluding);
    }
    QList<CleanableItem> scanSharedTemporaryFolder(const QString& path, CleaningCategory category, bool isSelected)
    {
        return toolkit_.scanSharedTemporaryFolder(path, category, isSelected);
    }
    QList<CleanableItem> scanTrashFolder(const QString& path, CleaningCategory category, bool isSelected)
    {
        return toolkit_.scanTrashFolder(path, category, isSelected);
    }
    bool isLinkedHomeLocation(const QString& path) const { return toolkit_.isLinkedHomeLocation(path); }
    qint64 directorySize(const QString& path) { return toolkit_.directorySize(path); }
    QList<qint64> directorySizes(const QStringList& paths) { return toolkit_.directorySizes(paths); }
    static std::optional<QDateTime> fileModDate(const QString& path) { return ScanToolkit::fileModDate(path); }
    static QList<CleanableItem> deduplicatedItems(const QList<CleanableItem>& items)
    {
        return ScanToolkit::deduplicatedItems(items);
    }
    static void sortBySize(QList<CleanableItem>& items) { ScanToolkit::sortBySize(items); }
    std::optional<MeasuredPath> measureFixedPath(const QString& path) { return toolkit_.measureFixedPath(path); }
    void reportPath(const QString& path) { toolkit_.reportPath(path); }
    PathReporter& pathReporter() { return reporter_; }
    // The cancellation of the scan in progress; never set outside a scan.
    const CancelToken& scanCancel() const { return toolkit_.cancel(); }
    FileOperations& files() const { return files_; }
    Preferences& preferences() const { return preferences_; }
    QDateTime now() const { return toolkit_.now(); }

    // ---- package-manager and container caches (CacheScanners.cpp) ----

    // Runs the tool under the scan's cancellation and the tool run limits and
    // answers its standard output when it exits with status 0 and the output
    // is valid UTF-8 (untrimmed). A failed run is logged, except a cancelled one.
    std::optional<QString> runCommandReadingStdout(const QString& executable, const QStringList& args);
    // The tool `name`: in the desktop layout first as the user's login shell
    // finds it (kept for the engine's life), else the first of `places`
    // (absolute, under the system root) that exists.
    std::optional<QString> locateTool(const QString& name, std::initializer_list<const char*> places);
    // What `docker system df` says could be reclaimed, summed over its lines
    // (a line whose size does not parse or is below zero adds nothing);
    // absent when the tool fails, or when the sum would not fit 64 bits.
    std::optional<qint64> reclaimableDockerSpace(const QString& dockerBin);
    // An item per path of `paths` that exists, is no mount point and
    // measures more than 0 bytes, in order, preselected, named `name` or else
    // the path's last component.
    QList<CleanableItem> measuredItems(const QStringList& paths, CleaningCategory category,
                                       const QString& name = QString());

    // ---- scanners, one per category ----
    CategoryResult scanSystemJunk();
    CategoryResult scanUserCache();
    CategoryResult scanAIApps();
    CategoryResult scanMailAttachments();
    CategoryResult scanTrash();
    CategoryResult scanLargeFiles();
    CategoryResult scanPurgeableSpace();
    CategoryResult scanXcodeJunk();
    CategoryResult scanBrewCache();
    CategoryResult scanNodeCache();
    CategoryResult scanDockerCache();
    CategoryResult scanUniversalBinaries();
    CategoryResult scanLanguageFiles();

    // ---- purgeable space and local snapshots ----

    // The local Time Machine snapshots of "/" (`tmutil listlocalsnapshots /`)
    // of a size above 0, in the tool's order; empty on any failure.
    QList<LocalSnapshot> getLocalSnapshots();
    // The "DataSize" of the snapshot `name` in `diskutil apfs listSnapshots /
    // -plist`; 0 when it cannot be found.
    qint64 getSnapshotSize(const QString& name);

    // ---- Xcode junk ----

    // The installed simulator runtimes as unselected Xcode Junk items; empty
    // without the developer tools or a readable runtime list.
    QList<CleanableItem> scanSimulatorRuntimes();
    // The simulator tool's runtime list; absent on failure.
    std::optional<QList<SimulatorRuntimeSupport::RuntimeInfo>> listSimulatorRuntimes();

    const ToolLimits& toolLimits() const { return toolLimits_; }

    // Runs the category's scanner on the calling thread with `cancel` as the
    // scan's cancellation and `onPath` as its callback.
    CategoryResult runScan(CleaningCategory category, const PathCallback& onPath, const CancelToken& cancel);

    // Sets the cancellation and path callback that the toolkit sees for the
    // duration of a scan.
    void setScanContext(const CancelToken& cancel, PathCallback onPath = {});

    DiskInfo readDiskInfo() const;
    const QString home_;
    FileOperations& files_;
    Preferences& preferences_;
    PathReporter reporter_;
    ToolLimits toolLimits_;
    Clock clock_;
    LoginShellTools shellTools_;
    // What the scanners work with; rebuilt with each scan's cancellation.
    ScanToolkit toolkit_;
    // Last: destroyed first, so submitted work finishes while the rest lives.
    SerialExecutor executor_;
};
