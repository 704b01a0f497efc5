/*
 * Names, titles and sizes the window around a borrowed state object it only stores.
 */
#include "views/MainWindow.h"

#include "logic/utilities/AppIdentity.h"

MainWindow::MainWindow(AppState& state, QWidget* parent) : QMainWindow(parent), state_(state)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(AppIdentity::name());
    setMinimumSize(960, 640);
    resize(1120, 740);
}
