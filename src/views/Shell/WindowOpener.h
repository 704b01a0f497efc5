#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// Brings the main window back from wherever the program is asked to (the
// Updates menu, the menu-bar monitor): the window that exists, or a new one.
class WindowOpener {
public:
    static WindowOpener& shared();

    // The main window now; held weakly.
    void setMainWindow(QWidget* window) { window_ = window; }
    QWidget* mainWindow() const { return window_; }
    // What opens a new main window.
    void setOpenAction(std::function<void()> action) { open_ = std::move(action); }

    // A main window that is shown or minimised is restored, raised and
    // activated; otherwise a new one is opened when an open action is known;
    // otherwise nothing happens.
    void showMainWindow();

private:
    QPointer<QWidget> window_;
    std::function<void()> open_;
};
