#pragma once

#include "models/PrivacyItem.h"
#include "models/SystemPrivacyItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Logger;
class PrivacyCleanSource;
class SystemPrivacySource;

// The browser and system privacy part of the state object. It lives on the
// GUI thread and is owned by AppState, which announces every assignment as
// `AppState::changed` with the field of the same name.
//
// Each action returns at once; the answer is applied on the GUI thread. Scans
// are guarded against a second start; clears may overlap, and each one
// removes its own items when it ends.
class PrivacyState : public QObject {
    Q_OBJECT

public:
    enum class Field {
        privacyItems,
        isScanningPrivacy,
        privacyError,
        systemPrivacyItems,
        isScanningSystemPrivacy,
        systemPrivacyError,
    };
    Q_ENUM(Field)

    // The real services, logging to `logger` and reading `exclusions` afresh
    // for every operation (from any thread), for the sources that are null.
    PrivacyState(std::unique_ptr<PrivacyCleanSource> browsers, std::unique_ptr<SystemPrivacySource> system,
                 Logger& logger, std::function<QStringList()> exclusions, QObject* parent = nullptr);
    ~PrivacyState() override;

    // The last browser scan's items, less those cleared since.
    const QList<PrivacyItem>& privacyItems() const { return items_; }
    bool isScanningPrivacy() const { return isScanning_; }
    // The problem text of the last clear that had one, until the page's
    // alert clears it or a scan starts.
    const std::optional<QString>& privacyError() const { return error_; }
    void setPrivacyError(std::optional<QString> value);
    // Scans the browsers; nothing while a scan runs.
    void scanPrivacy();
    // Moves the paths of `items` to the Trash; every given item leaves the
    // list when the service answers, whatever became of its paths. The
    // problem text names failed or refused paths, then says "Quit <browser>
    // to clean its data" for each browser whose data stayed because it ran.
    void clearPrivacyItems(const QList<PrivacyItem>& items);

    const QList<SystemPrivacyItem>& systemPrivacyItems() const { return systemItems_; }
    bool isScanningSystemPrivacy() const { return isScanningSystem_; }
    const std::optional<QString>& systemPrivacyError() const { return systemError_; }
    void setSystemPrivacyError(std::optional<QString> value);
    // Scans the system traces; nothing while a scan runs.
    void scanSystemPrivacy();
    // Clears `items` (nothing for an empty list); only the cleared ones
    // leave the list.
    void clearSystemPrivacyItems(const QList<SystemPrivacyItem>& items);

Q_SIGNALS:
    void changed(PrivacyState::Field field);

private:
    QList<PrivacyItem> items_;
    bool isScanning_ = false;
    std::optional<QString> error_;
    QList<SystemPrivacyItem> systemItems_;
    bool isScanningSystem_ = false;
    std::optional<QString> systemError_;
    Logger& logger_;
    // Last: released first.
    std::unique_ptr<PrivacyCleanSource> browsers_;
    std::unique_ptr<SystemPrivacySource> system_;
};
