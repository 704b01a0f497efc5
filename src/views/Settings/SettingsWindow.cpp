/*
 * Wraps the standalone settings view in a window of its own, then attaches the permission sheet
 * and the closing shortcuts to that window.
 */
#include "views/Settings/SettingsWindow.h"

#include "models/Localizable.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "views/Shell/PermissionSheet.h"
#include "views/Settings/SettingsView.h"

#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(AppState& state, PermissionCoordinator& permission, QWidget* parent)
    : SettingsWindow(state, permission, SettingsServices{}, parent)
{
}

// Qt::Window keeps this a separate window even when it has a parent, which still owns it.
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
    // `true` selects the standalone form, whose General page is given the `settingsWindow`
    // presentation, the same one followPermissionRequests attaches the sheet for.
    view_ = new SettingsView(state, permission, true, std::move(services));
    layout->addWidget(view_);
    followPermissionRequests();

    // Closes as a settings window does: Escape or Ctrl+W.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // A shortcut's default context is its parent's window, so the keys also work while a
        // control inside the view has the focus.
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void SettingsWindow::followPermissionRequests()
{
    // Requests made for the settings window show their sheet over it; the
    // main window shows those made for itself.
    PermissionSheet::attach(this, permission_, PermissionCoordinator::Presentation::settingsWindow);
}
