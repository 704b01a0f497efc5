#pragma once

#include "models/AppleFeature.h"
#include "models/AppleStorage.h"
#include "models/DeviceBackup.h"
#include "platform/CancelToken.h"
#include "views/AppleFeatures/DeviceBackupSheets.h"
#include "views/design/Alert.h"
#include "views/design/Components.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QAbstractButton;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class AppState;
class DeviceBackupService;
class Workspace;


// What the Apple Features page shows, free of widgets.
namespace AppleFeaturesPresenter {

// "Requires macOS M.m" for an unavailable feature; none when available.
std::optional<QString> requirement(const AppleFeature& feature, const OperatingSystemVersion& version);
// "Open Mail" for an "application:" destination, else "Open Settings".
QString destinationButtonTitle(const AppleFeature& feature);
// "Unavailable", "Not found", "Unknown", "0 bytes", "Not fully measured",
// the size, or "At least <size>".
QString sizeDescription(const AppleStorageItem& item);
// The note under a row: unavailable and partial items have one.
std::optional<QString> statusNote(const AppleStorageItem& item);
// The notice after a stopped measurement.
QString stopNotice(bool hadResults);

inline constexpr const char* storagePane = "com.apple.settings.Storage";
inline constexpr const char* wallpaperPane = "com.apple.Wallpaper-Settings.extension";

// This desktop has none of what the page guides to or measures: the reasons
// of the two tabs' lines and of their disabled buttons.
inline constexpr const char* featuresAbsent = QT_TRANSLATE_NOOP(
    "Localizable", "Siri, Apple Intelligence and Apple's other optional features exist only on Apple's own system.");
inline constexpr const char* storageAbsent =
    QT_TRANSLATE_NOOP("Localizable", "Apple's downloads and the local iPhone and iPad backup folder are kept only on "
                                     "Apple's own system.");
inline constexpr const char* noDownloads = QT_TRANSLATE_NOOP("Localizable", "There are no Apple downloads on this system.");
inline constexpr const char* noBackupFolder =
    QT_TRANSLATE_NOOP("Localizable", "There is no iPhone and iPad backup folder on this system.");
inline constexpr const char* noSettings = QT_TRANSLATE_NOOP("Localizable", "There are no System Settings on this system.");

}  // namespace AppleFeaturesPresenter

// The Apple Features page: the guide to the system's optional features
// (Features tab), the measurement of Apple-managed storage and the review
// and removal of local device backups (Storage tab). It owns its state; a
// measurement, a backup scan and a backup removal run off the GUI thread and
// are stopped when the page goes (the detail area destroys it). A removal's
// answer is taken by the state object, which reaches the page only while it
// exists. In the desktop layout there is nothing of this here: each tab says
// so in one line, its buttons are disabled with the reason, and nothing is
// measured or scanned.
class AppleFeaturesView : public Design::AmbientBackdrop {
    Q_OBJECT
public:
    enum class Page { features, storage };
    // Measures the standard locations; none when stopped.
    using Measure = std::function<std::optional<QList<AppleStorageItem>>(const CancelToken&)>;

    struct Options {
        // Where addresses, applications and reveals go; Workspace::standard() when null.
        Workspace* workspace = nullptr;
        // The running version; SystemVersion::runningOrZero() when absent.
        std::optional<OperatingSystemVersion> version;
        // AppleStorageService::scan of the standard locations for the home
        // folder with 100000 entries each when empty.
        Measure measure;
        // The page's backup reviewer; one for Home::path() when null.
        std::shared_ptr<DeviceBackupService> backupService;
    };

    explicit AppleFeaturesView(AppState& state, QWidget* parent = nullptr);
    AppleFeaturesView(AppState& state, Options options, QWidget* parent = nullptr);
    ~AppleFeaturesView() override;

    void setPage(Page page);
    Page page() const { return page_; }
    OperatingSystemVersion version() const { return version_; }

    // Opens a feature's destination or a settings pane; failures go to the alert.
    void openDestination(const QString& destination);
    // Opens an address; a failure goes to the alert.
    void openURL(const QUrl& url);
    // The Storage tab's button: measures unless a measurement runs (never in
    // the desktop layout).
    void scanInventory();
    // Stops a running measurement.
    void stopInventory();
    // Shows the location in the file manager, or says it is gone.
    void reveal(const QString& path);

    // The search field and its clear button; null in the desktop layout.
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* clearSearchButton() const { return clear_; }
    QPushButton* measureButton() const { return measureButton_; }
    bool isMeasuring() const { return measuring_; }
    const std::optional<QList<AppleStorageItem>>& inventory() const { return inventory_; }
    std::optional<QString> inventoryNotice() const { return notice_; }
    std::optional<QString> errorMessage() const { return error_; }
    Design::Alert* alert() const { return alert_; }

    // ---- device backups (AppleFeaturesBackups.cpp) ----

    // "Find backups" / "Scan again": scans unless a scan or a removal runs
    // (never in the desktop layout).
    void scanBackups();
    // "Stop": ends the running scan; its answer is dropped.
    void stopBackupScan();
    // Marks or unmarks the backup at `path`.
    void setBackupSelected(const QString& path, bool selected);
    // "Review selected backups": opens the confirmation for the selected
    // backups in list order.
    void reviewSelectedBackups();
    // The confirmation's action: checks each backup again and moves it.
    // Refused with the notice while a scan or clean runs or another removal
    // is under way.
    void removeBackups(const QList<DeviceBackup>& backups);

    const QList<DeviceBackup>& backups() const { return backups_; }
    const QStringList& backupIssues() const { return backupIssues_; }
    const QSet<QString>& backupSelection() const { return backupSelection_; }
    bool isScanningBackups() const { return backupsRunning_; }
    bool backupsScanned() const { return backupsScanned_; }
    std::optional<QString> removalNotice() const { return removalNotice_; }
    DeviceBackupConfirmation* confirmation() const { return confirmation_; }
    QPushButton* findBackupsButton() const { return findBackupsButton_; }
    QPushButton* reviewButton() const { return reviewButton_; }

private:
    QWidget* makeFeaturesTab();
    QWidget* makeStorageTab();
    void refreshFeatures();
    void refreshStorage();
    // Takes every row out of `rows`; their widgets go on the next turn.
    static void clearRows(QLayout* rows);
    void setError(const QString& message);
    QWidget* makeBackupSection(QWidget* parent);
    void refreshBackups();
    void refreshShell();
    bool canMeasure() const;
    bool canScanBackups() const;
    void applyRemoval(const DeviceBackupRemovalResult& result);

    AppState& state_;
    Workspace& workspace_;
    const bool absentHere_;
    OperatingSystemVersion version_;
    Measure measure_;
    Page page_ = Page::features;
    QAbstractButton* featuresTabButton_ = nullptr;
    QAbstractButton* storageTabButton_ = nullptr;
    QWidget* featuresTab_ = nullptr;
    QWidget* storageTab_ = nullptr;
    QLineEdit* search_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QVBoxLayout* featureRows_ = nullptr;
    QWidget* featureList_ = nullptr;
    QPushButton* measureButton_ = nullptr;
    QWidget* measuringRow_ = nullptr;
    QLabel* noticeLabel_ = nullptr;
    QVBoxLayout* storageRows_ = nullptr;
    QWidget* storageList_ = nullptr;
    bool measuring_ = false;
    std::optional<QList<AppleStorageItem>> inventory_;
    std::optional<QString> notice_;
    std::optional<std::stop_source> measureStop_;
    quint64 generation_ = 0;
    std::optional<QString> error_;
    QPointer<Design::Alert> alert_;

    // The shell's removal line and report.
    QWidget* tabSwitch_ = nullptr;
    QWidget* removalLine_ = nullptr;
    QVBoxLayout* reportHolder_ = nullptr;
    std::optional<DeviceBackupRemovalResult> shownReport_;
    // The backup section.
    std::shared_ptr<DeviceBackupService> backupService_;
    QList<DeviceBackup> backups_;
    QStringList backupIssues_;
    QSet<QString> backupSelection_;
    bool backupsRunning_ = false;
    bool backupsScanned_ = false;
    std::optional<std::stop_source> backupStop_;
    quint64 backupGeneration_ = 0;
    std::optional<std::stop_source> removalStop_;
    std::optional<QString> removalNotice_;
    QPointer<DeviceBackupConfirmation> confirmation_;
    QPushButton* findBackupsButton_ = nullptr;
    QWidget* backupProgressRow_ = nullptr;
    QLabel* backupProgressLabel_ = nullptr;
    QPushButton* backupStopButton_ = nullptr;
    QLabel* removalNoticeLabel_ = nullptr;
    QLabel* busyLine_ = nullptr;
    QVBoxLayout* backupContent_ = nullptr;
    QPushButton* reviewButton_ = nullptr;
};
