#pragma once

#include "models/AppleFeature.h"
#include "models/AppleStorage.h"
#include "platform/CancelToken.h"
#include "views/design/Alert.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <stop_token>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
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

}  // namespace AppleFeaturesPresenter

// The Apple Features page: the guide to the system's optional features
// (Features tab) and the measurement of Apple-managed storage (Storage tab).
// It owns its state; a measurement runs off the GUI thread and is stopped
// when the page goes (the detail area destroys it).
class AppleFeaturesView : public QWidget {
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
    };

    explicit AppleFeaturesView(QWidget* parent = nullptr);
    AppleFeaturesView(Options options, QWidget* parent = nullptr);
    ~AppleFeaturesView() override;

    void setPage(Page page);
    Page page() const { return page_; }
    OperatingSystemVersion version() const { return version_; }

    // Opens a feature's destination or a settings pane; failures go to the alert.
    void openDestination(const QString& destination);
    // Opens an address; a failure goes to the alert.
    void openURL(const QUrl& url);
    // The Storage tab's button: measures unless a measurement runs.
    void scanInventory();
    // Stops a running measurement.
    void stopInventory();
    // Shows the location in the file manager, or says it is gone.
    void reveal(const QString& path);

    QLineEdit* searchField() const { return search_; }
    QAbstractButton* clearSearchButton() const { return clear_; }
    QPushButton* measureButton() const { return measureButton_; }
    bool isMeasuring() const { return measuring_; }
    const std::optional<QList<AppleStorageItem>>& inventory() const { return inventory_; }
    std::optional<QString> inventoryNotice() const { return notice_; }
    std::optional<QString> errorMessage() const { return error_; }
    Design::Alert* alert() const { return alert_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeFeaturesTab();
    QWidget* makeStorageTab();
    void refreshFeatures();
    void refreshStorage();
    void setError(const QString& message);

    Workspace& workspace_;
    OperatingSystemVersion version_;
    Measure measure_;
    Page page_ = Page::features;
    QPushButton* featuresTabButton_ = nullptr;
    QPushButton* storageTabButton_ = nullptr;
    QStackedWidget* tabs_ = nullptr;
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
};
