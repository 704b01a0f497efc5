#include "views/MainWindow.h"

#include "logic/utilities/AppIdentity.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(AppIdentity::name());
    setMinimumSize(960, 640);
    resize(1120, 740);
}
