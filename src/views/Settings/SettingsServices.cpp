/*
 * Supplies the standard folder picker and program restart, which the settings view uses where its
 * caller passed no function of its own.
 */
#include "views/Settings/SettingsServices.h"

#include "models/Localizable.h"
#include "platform/ChildProcess.h"
#include "views/Components/FolderDialog.h"

#include <QCoreApplication>

#include <cerrno>

namespace SettingsServicesDefaults {

void pickFolders(QWidget* parent, std::function<void(const QStringList&)> chosen)
{
    FolderDialog::make(parent,
                       {.acceptLabel = Localizable::tr("Add Folder…"), .multiple = true},
                       std::move(chosen))
        ->open();
}

std::optional<ProcessLaunchError> relaunchProgram()
{
    const QString program = QCoreApplication::applicationFilePath();
    // Without a path there is nothing to start, so the caller gets the error of a missing file.
    if (program.isEmpty())
        return ProcessLaunchError{ENOENT};
    return ChildProcess::startDetached(program, {});
}

}  // namespace SettingsServicesDefaults
