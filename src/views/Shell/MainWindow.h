#pragma once

#include "models/AppSection.h"
#include "views/design/Alert.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AIAdvisor;
class AppState;
class PermissionCoordinator;
class QVBoxLayout;
class QVariantAnimation;
class Sidebar;

// The Full Disk Access banner above the pages: while access is missing it
// offers "Set up" and can be dismissed for the rest of the run.
class AccessBanner : public QWidget {
    Q_OBJECT

public:
    explicit AccessBanner(QWidget* parent = nullptr);

Q_SIGNALS:
    void setUpRequested();
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The content of the program's main window once the first-run introduction
// is done: the sidebar beside the detail area, which holds the access banner
// over the page of the selected destination. It carries what belongs to the
// window as a whole: the access re-probe when the program becomes active, the
// hand-over of an application to the uninstaller and of the update settings,
// and what follows a failed clean.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumFrameWidth = 960;
    static constexpr int minimumFrameHeight = 640;
    // The page change: a fade with a 6-point drop, 0.18 s, ease-out.
    static constexpr int pageTransitionMs = 180;
    static constexpr double pageOffset = 6;

    struct Options {
        // The Full Disk Access request flow; PermissionCoordinator::shared()
        // when null.
        PermissionCoordinator* permission = nullptr;
        // The AI advisor of the review pages; AIAdvisor::shared() when null.
        AIAdvisor* advisor = nullptr;
        // Makes the page of a destination. DetailPages::make when empty, and
        // for every destination it answers null.
        std::function<QWidget*(const AppSection&, QWidget* parent)> makePage{};
    };

    explicit MainWindow(AppState& state, QWidget* parent = nullptr);
    MainWindow(AppState& state, Options options, QWidget* parent = nullptr);

    AppState& state() const { return state_; }
    Sidebar& sidebar() const { return *sidebar_; }
    std::optional<AppSection> selectedSection() const;
    // The page shown now.
    QWidget* page() const { return page_; }
    // The banner, or null while it is hidden.
    AccessBanner* accessBanner() const;
    // The open "Couldn't clean everything" alert, if any.
    Design::Alert* cleanErrorAlert() const { return cleanErrorAlert_; }

    // Selects a destination and moves the keyboard focus to its row; what the
    // Overview's shortcuts call.
    void navigate(const AppSection& section);

    // The program became the active application: probe access again.
    void applicationBecameActive();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPage(const AppSection& section);
    void updateBanner();
    void handleStateChange(int field);
    void presentCleanErrorIfNeeded();
    void retryFixableFailureIfNeeded();

    AppState& state_;
    PermissionCoordinator& permission_;
    AIAdvisor* advisor_ = nullptr;
    std::function<QWidget*(const AppSection&, QWidget*)> makePage_;
    Sidebar* sidebar_;
    QWidget* detail_;
    QVBoxLayout* detailLayout_;
    QWidget* bannerHolder_;
    AccessBanner* banner_;
    QPointer<QWidget> page_;
    QVariantAnimation* pageAnimation_;
    QVariantAnimation* bannerAnimation_;
    QPointer<Design::Alert> cleanErrorAlert_;
    bool appeared_ = false;
    // The last value of cleanErrorIsFDAFixable seen, so only a change to
    // true starts an access request.
    bool fixableFailureSeen_ = false;
};
