#pragma once

#include <QMainWindow>

class AppState;

// The main window (identifier "main"): default size 1120 x 740, minimum 960 x 640.
// It holds the program's state object (not owned, must outlive the window)
// for the pages it shows.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppState& state, QWidget* parent = nullptr);

    AppState& state() const { return state_; }

private:
    AppState& state_;
};
