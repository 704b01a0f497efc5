#pragma once

#include "views/MainWindow.h"

#include <QMainWindow>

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
// at 1120 x 740 and cannot be made smaller than its content needs.
class MainWindowHost : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int defaultWidth = 1120;
    static constexpr int defaultHeight = 740;

    MainWindowHost(AppState& state, Preferences& preferences, ApplicationCommands commands,
                   MainWindow::Options options = {}, QWidget* parent = nullptr);

    // The content once the introduction is done; null before.
    MainWindow* mainWindow() const { return mainWindow_; }

    QAction* settingsAction() const { return settingsAction_; }
    QAction* quitAction() const { return quitAction_; }
    // Null when the program has no release check.
    QMenu* updatesMenu() const { return updatesMenu_; }
    QAction* checkForUpdatesAction() const { return checkForUpdatesAction_; }

private:
    void installMenus(const ApplicationCommands& commands);
    void showContent();
    void showMainWindowContent();

    AppState& state_;
    Preferences& preferences_;
    MainWindow::Options options_;
    MainWindow* mainWindow_ = nullptr;
    QAction* settingsAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QMenu* updatesMenu_ = nullptr;
    QAction* checkForUpdatesAction_ = nullptr;
};
