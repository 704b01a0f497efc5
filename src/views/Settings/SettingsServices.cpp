#include "views/Settings/SettingsServices.h"

#include "models/Localizable.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileDialog>
#include <QListView>
#include <QTreeView>

#include <cerrno>

namespace SettingsServicesDefaults {

void pickFolders(QWidget* parent, std::function<void(const QStringList&)> chosen)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    // Only Qt's own dialog lets several folders be chosen at once.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setLabelText(QFileDialog::Accept, Localizable::tr("Add Folder…"));
    if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")))
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen = std::move(chosen)](const QStringList& folders) { chosen(folders); });
    dialog->open();
}

std::optional<ProcessLaunchError> relaunchProgram()
{
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        return ProcessLaunchError{ENOENT};
    return ChildProcess::startDetached(program, {});
}

}  // namespace SettingsServicesDefaults
