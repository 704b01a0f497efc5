#pragma once

#include "services/PermissionCoordinator/PermissionCoordinator.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <chrono>

class FullDiskAccessManager;
class QAbstractButton;
class QLabel;
class QPushButton;
class QVariantAnimation;

// The sheet that leads the user through granting Full Disk Access while a
// request of the coordinator is open, and shows the grant before the
// coordinator runs the failed work again.
//
// It is a thin view over PermissionCoordinator: the coordinator decides what
// it is about (`context`, `failedItemPaths`), which face it shows
// (`hasFullDiskAccess`: the request face or the granted face) and when it
// ends (`isRequesting`); the sheet forwards the presses. It never closes
// itself: the window that presents it (see `attach`) closes it when the
// request ends, and a close by other means ends the request without the
// retry. A GUI-thread object.
//
// In the desktop layout no permission is needed: the sheet says so, shows no
// steps, picture or blocked paths of the other system's permission list, and
// offers to retry or skip.
class PermissionSheet : public QDialog {
    Q_OBJECT

public:
    struct Options {
        // Reveals the program for "Reveal app"; FullDiskAccessManager::shared() when null.
        FullDiskAccessManager* manager = nullptr;
        // From pressing "I granted it — retry" to looking whether access is
        // held.
        std::chrono::milliseconds retryCheckDelay{200};
    };

    // How many blocked paths the list shows before "+ %n more".
    static constexpr int shownPathCount = 6;
    static constexpr int sheetWidth = 540;

    explicit PermissionSheet(PermissionCoordinator& coordinator, QWidget* parent = nullptr);
    PermissionSheet(PermissionCoordinator& coordinator, Options options, QWidget* parent = nullptr);
    ~PermissionSheet() override;

    // Opens the sheet window-modally over `window` while the coordinator is
    // requesting for `presentation`, and closes it when the request ends.
    // Closing the sheet by other means (Escape, the window going away) while
    // the request it showed is still open counts as
    // `dismiss(false)`. The link lives as long as `window`.
    static QObject* attach(QWidget* window, PermissionCoordinator& coordinator,
                           PermissionCoordinator::Presentation presentation);
    static QObject* attach(QWidget* window, PermissionCoordinator& coordinator,
                           PermissionCoordinator::Presentation presentation, Options options);

    // What the sheet shows, for those who look at it.
    bool showsGrantedFace() const;
    QString headline() const;
    QString subtitle() const;
    // The lines of the blocked-path list (the paths shown, then "+ %n more"
    // when there are more); empty when the list is hidden.
    QStringList blockedLines() const;
    bool isRetryCheckPending() const { return retryCheck_.isActive(); }

    // Closes the sheet because its request has ended; no dismissal follows.
    void closeForEndedRequest();

    // Escape, the close button, or the presenting window going away.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeRequestFace();
    QWidget* makeGrantedFace();
    QWidget* makeNoPermissionFace();
    QWidget* makeFooter();
    QWidget* makeHelpPanel();
    void refreshAccess();
    void refreshContext();
    void refreshPaths();
    void pressRetry();

    PermissionCoordinator& coordinator_;
    FullDiskAccessManager& manager_;
    const Options options_;
    const bool noPermissionHere_;
    bool ended_ = false;

    QTimer retryCheck_;
    QVariantAnimation* pulse_ = nullptr;

    QWidget* badge_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* requestFace_ = nullptr;
    QWidget* grantedFace_ = nullptr;
    QWidget* helpPanel_ = nullptr;
    QPushButton* helpToggle_ = nullptr;
    QWidget* blocked_ = nullptr;
    QAbstractButton* blockedToggle_ = nullptr;
    QWidget* blockedLines_ = nullptr;
    QPushButton* retryButton_ = nullptr;
};
