#pragma once

#include <QMainWindow>

// The main window (identifier "main"): default size 1120 x 740, minimum 960 x 640.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
};
