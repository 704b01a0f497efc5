#include "views/Settings/SettingsWindow.h"

#include "models/Localizable.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "views/Settings/SettingsView.h"

#include <QVBoxLayout>

SettingsWindow::SettingsWindow(AppState& state, PermissionCoordinator& permission, QWidget* parent)
    : SettingsWindow(state, permission, SettingsServices{}, parent)
{
}

SettingsWindow::SettingsWindow(AppState& state, PermissionCoordinator& permission, SettingsServices services,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), permission_(permission)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(Localizable::tr("Settings"));
    setMinimumSize(680, 580);
    resize(760, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new SettingsView(state, permission, true, std::move(services));
    layout->addWidget(view_);
    followPermissionRequests();
}

void SettingsWindow::followPermissionRequests()
{
    // The Full Disk Access sheet attaches here for the `settingsWindow`
    // presentation (PermissionSheet::attach); until it does, requests made
    // here wait in the coordinator.
}
