#pragma once

#include "logic/scanning/Locations.h"
#include "models/CleanableItem.h"
#include "models/InstalledApp.h"
#include "platform/SerialExecutor.h"
#include "services/AppFileTrasher/AppFileTrashOutcome.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class AppFileTrasher;
class CleaningService;
class Logger;
class Preferences;

// The uninstaller's part of the state object: the installed applications,
// the search for one application's related files, their removal (Trash
// first, one administrator pass for what needs it) and the hand-over of an
// application from outside. It lives on the GUI thread and is owned by
// AppState, which announces every assignment as `AppState::changed` with the
// field of the same name. The listing, the search, the Trash moves and the
// administrator pass run elsewhere and are brought back through a QPointer.
class UninstallerState : public QObject {
    Q_OBJECT

public:
    enum class Field {
        pendingExternalApp,
        installedApps,
        selectedApp,
        discoveredFiles,
        selectedFiles,
        isLoadingApps,
        isScanningAppFiles,
        isRemovingAppFiles,
        removalError,
        removalNeedsFullDiskAccess,
        lastFailedRemovalURLs,
        appFileScanLocationCount,
    };
    Q_ENUM(Field)

    using AppFileScanner =
        std::function<void(const InstalledApp&, const Locations&, std::function<void(const QSet<QString>&)>)>;
    using AppFileTrasherFunction =
        std::function<void(const QStringList&, std::function<void(const AppFileTrashOutcome&)>)>;

    // What the uninstaller works with; the empty seams get the defaults that
    // AppStateOptions describes.
    struct Context {
        QString home;
        Preferences& preferences;
        Logger& logger;
        // Runs the administrator pass (not owned).
        CleaningService& cleaning;
        // Whether the Full Disk Access request is being shown.
        std::function<bool()> isAccessRequestShowing;
        std::function<Locations()> locationsProvider;
        AppFileScanner appFileScanner;
        AppFileTrasherFunction appFileTrasher;
        std::function<QList<InstalledApp>()> installedAppsReader;
        std::function<std::optional<InstalledApp>(const QString&)> appBundleReader;
    };
    // Takes a request from outside that came before it existed.
    explicit UninstallerState(Context context, QObject* parent = nullptr);
    ~UninstallerState() override;

    // An application handed over from outside for removal, until the main
    // window has switched to the uninstaller.
    const std::optional<InstalledApp>& pendingExternalApp() const { return pendingExternalApp_; }
    void setPendingExternalApp(std::optional<InstalledApp> value);

    // The installed applications as the last listing gave them, less those
    // whose bundle a removal took.
    const QList<InstalledApp>& installedApps() const { return installedApps_; }
    // The application whose related files are searched, shown and removed.
    const std::optional<InstalledApp>& selectedApp() const { return selectedApp_; }
    // What the current search found for it, in code-point order of the
    // paths, less what was removed since.
    const QStringList& discoveredFiles() const { return discoveredFiles_; }
    // The paths marked for removal.
    const QSet<QString>& selectedFiles() const { return selectedFiles_; }
    bool isLoadingApps() const { return isLoadingApps_; }
    bool isScanningAppFiles() const { return isScanningAppFiles_; }
    bool isRemovingAppFiles() const { return isRemovingAppFiles_; }
    // The text of the last removal's refusal or failure.
    const std::optional<QString>& removalError() const { return removalError_; }
    // The last removal had files refused for lack of Full Disk Access. While
    // it is set, removals are refused; the related files page hands the
    // files to the access request and clears it.
    bool removalNeedsFullDiskAccess() const { return removalNeedsFullDiskAccess_; }
    // Every file that removal could not remove, while the flag above is set.
    const QStringList& lastFailedRemovalURLs() const { return lastFailedRemovalURLs_; }
    // The number of catalog folders while a search runs; 0 otherwise.
    int appFileScanLocationCount() const { return appFileScanLocationCount_; }
    // The catalog's size while a search runs, else the number of found files.
    int currentAppFileSearchLocationCount() const;

    void setSelectedApp(std::optional<InstalledApp> value);
    void setSelectedFiles(QSet<QString> value);
    void setRemovalError(std::optional<QString> value);
    void setRemovalNeedsFullDiskAccess(bool value);
    void setLastFailedRemovalURLs(QStringList value);

    // Lists the installed applications in the background. Not guarded: two
    // listings may run at once, and the one that ends last stays.
    void loadInstalledApps();
    // Starts a new search for `app`'s related files (the caller has made it
    // the selected application). Only the newest search's answer is applied:
    // the found files sorted, and preselected as `preselectedAppFiles` says.
    void scanForAppFiles(const InstalledApp& app);
    // Removes `confirmed`, or the selection when absent: credential paths
    // refused, the rest moved to the Trash, what needs administrator rights
    // removed by one administrator pass, and the outcome published. Refused
    // while a removal runs, while `removalNeedsFullDiskAccess` is set or
    // while the access request is showing.
    void removeSelectedFiles(const std::optional<QSet<QString>>& confirmed = std::nullopt);
    // An application bundle handed over from outside: the listed entry at
    // the same standardised path, else the bundle read on its own; selected
    // and searched. A path that is no application (or lies under /System) is
    // rejected with a warning.
    void presentExternalUninstall(const QString& appPath);

    // The administrator-pass item for a path (category System Junk, selected).
    static CleanableItem cleanableUninstallItem(const QString& path);
    // "1 file" or "%lld files".
    static QString fileCountLabel(qsizetype count);
    // The user text of a removal's outcome; absent when nothing failed.
    static std::optional<QString> removalFailureMessage(bool needsFullDiskAccess, bool attemptedAdmin,
                                                        const QStringList& failed,
                                                        const std::optional<QString>& adminError);
    // The found paths the program ticks itself, for the uninstaller and the
    // leftover alerts alike: the chosen application's own bundle (none for
    // a leftover alert, whose bundle is in the Trash), and what lies inside
    // a Library root of the catalog (the home's "Library" or the system's)
    // without being another application's bundle. Everything else (the
    // user's documents, other applications, tools elsewhere) is listed
    // unticked.
    static QSet<QString> preselectedAppFiles(const QStringList& found, const QString& bundlePath,
                                             const QString& homeDirectory);
    // The default scanner: the related-file finder at the `enhanced` sensitivity.
    static void defaultAppFileScanner(const InstalledApp& app, const Locations& locations,
                                      std::function<void(const QSet<QString>&)> completion);

Q_SIGNALS:
    void changed(UninstallerState::Field field);

private:
    void applyRemovedAppFiles(const QStringList& removed);
    void pruneMissingInstalledApps();
    void finishRemoval(bool removedAny, bool needsFullDiskAccess, bool attemptedAdmin, const QStringList& failed,
                       const std::optional<QString>& adminError);
    void applyTrashOutcome(const AppFileTrashOutcome& outcome);
    void applyExternalUninstall(const InstalledApp& app);

    std::optional<InstalledApp> pendingExternalApp_;
    QList<InstalledApp> installedApps_;
    std::optional<InstalledApp> selectedApp_;
    QStringList discoveredFiles_;
    QSet<QString> selectedFiles_;
    bool isLoadingApps_ = false;
    bool isScanningAppFiles_ = false;
    bool isRemovingAppFiles_ = false;
    std::optional<QString> removalError_;
    bool removalNeedsFullDiskAccess_ = false;
    QStringList lastFailedRemovalURLs_;
    int appFileScanLocationCount_ = 0;

    QUuid appFileScanGeneration_ = QUuid::createUuid();
    const QString home_;
    Logger& logger_;
    CleaningService& cleaning_;
    std::function<bool()> isAccessRequestShowing_;
    std::function<Locations()> locationsProvider_;
    AppFileScanner appFileScanner_;
    AppFileTrasherFunction appFileTrasher_;
    std::function<QList<InstalledApp>()> installedAppsReader_;
    std::function<std::optional<InstalledApp>(const QString&)> appBundleReader_;
    // The default trasher's service; null when one was injected. Released
    // first, by the destructor.
    std::unique_ptr<AppFileTrasher> trasherService_;
    // The listing and the bundle reads. Last: destroyed first, it waits for
    // the read under way.
    SerialExecutor reads_{QStringLiteral("UninstallerState")};
};
