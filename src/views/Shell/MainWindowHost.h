#pragma once

#include "views/Shell/MainWindow.h"
#include "views/Onboarding/OnboardingView.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class AppState;
class Preferences;
class QAction;
class QMenu;

// The program's menus and what their commands do.
struct ApplicationCommands {
    std::function<void()> openSettings;
    // Present only when the program has a release check.
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
};

// The main window (identifier "main"): the first-run introduction until it
// is done, then the main window's content; and the program's menus. It opens
// at 1120 x 740, or at the screen's available area where that is smaller, and
// cannot be made smaller than its content needs; content that needs more
// than the screen has scrolls.
class MainWindowHost : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int defaultWidth = 1120;
    static constexpr int defaultHeight = 740;

    // What the two contents work with.
    struct Options {
        MainWindow::Options mainWindow{};
        // The introduction's store is the host's unless given.
        OnboardingView::Options onboarding{};
    };

    MainWindowHost(AppState& state, Preferences& preferences, ApplicationCommands commands);
    MainWindowHost(AppState& state, Preferences& preferences, ApplicationCommands commands, Options options,
                   QWidget* parent = nullptr);

    // The content once the introduction is done; null before.
    MainWindow* mainWindow() const { return mainWindow_; }
    // The introduction while it shows; null after.
    OnboardingView* onboarding() const { return onboarding_; }

    QAction* settingsAction() const { return settingsAction_; }
    QAction* quitAction() const { return quitAction_; }
    // Null when the program has no release check.
    QMenu* updatesMenu() const { return updatesMenu_; }
    QAction* checkForUpdatesAction() const { return checkForUpdatesAction_; }

    // The size the window opens at on a screen whose available area is
    // `available` (empty: no screen known).
    static QSize firstSize(const QSize& available);

private:
    QSize availableArea() const;
    void setContent(QWidget* content);
    void installMenus(const ApplicationCommands& commands);
    void showContent();
    void showMainWindowContent();

    AppState& state_;
    Preferences& preferences_;
    Options options_;
    MainWindow* mainWindow_ = nullptr;
    QPointer<OnboardingView> onboarding_;
    QAction* settingsAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QMenu* updatesMenu_ = nullptr;
    QAction* checkForUpdatesAction_ = nullptr;
};
