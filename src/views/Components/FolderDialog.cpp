/*
 * Sets up a folder dialog from a request and returns it unopened, so the caller decides when it
 * appears. The request for one folder goes through the same setup, with its callback wrapped to
 * take one path in place of a list.
 */
#include "views/Components/FolderDialog.h"

#include "platform/Home.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QTreeView>

namespace FolderDialog {

QFileDialog* make(QWidget* parent, const Request& request, std::function<void(const QStringList&)> chosen)
{
    auto* dialog = new QFileDialog(parent, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    // Only Qt's own dialog lets several folders be chosen at once and shows
    // a note; every page uses the same one.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::ReadOnly, request.readOnly);
    dialog->setOption(QFileDialog::DontResolveSymlinks, request.keepLinks);
    if (!request.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    dialog->setDirectory(request.startFolder.isEmpty() ? Home::path() : request.startFolder);
    // The selection mode has to be changed on Qt's inner views, found by their object names, and
    // the user can switch between the list and the tree, so both get it. They belong to Qt's own
    // dialog, so DontUseNativeDialog must be set before; a view that is not found is passed over.
    if (request.multiple) {
        if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")))
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
            tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (!request.note.isEmpty()) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
            auto* note = new QLabel(request.note, dialog);
            note->setObjectName(QStringLiteral("folderDialog.note"));
            note->setTextFormat(Qt::PlainText);
            note->setWordWrap(true);
            // Row indexes start at 0, so rowCount() names the first row below the existing ones:
            // with rows 0 to 3 the note lands in row 4, across the full width.
            grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen = std::move(chosen)](const QStringList& folders) {
                         if (!folders.isEmpty() && chosen)
                             chosen(folders);
                     });
    return dialog;
}

QFileDialog* makeForOne(QWidget* parent, Request request, std::function<void(const QString&)> chosen)
{
    request.multiple = false;
    // make() drops empty lists, so first() has an element here.
    return make(parent, request,
                [chosen = std::move(chosen)](const QStringList& folders) { chosen(folders.first()); });
}

}  // namespace FolderDialog
