#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

// The folder dialog of every page that asks for folders: Qt's own dialog,
// window-modal, folders only, deleted when closed. It opens in the folder
// asked for, else in the home folder, never in the program's working folder.
namespace FolderDialog {

struct Request {
    QString title = {};
    // The accept button's text ("Scan", "Inspect", …).
    QString acceptLabel = {};
    // A line shown under the file list; none when empty.
    QString note = {};
    // Home::path() when empty.
    QString startFolder = {};
    // Several folders may be chosen at once.
    bool multiple = false;
    // No new folders can be made from the dialog.
    bool readOnly = false;
    // A chosen link is taken as it is, not as the folder it leads to.
    bool keepLinks = false;
};

// The dialog, ready to open; `chosen` receives the folders picked (never an
// empty list) when the user accepts.
QFileDialog* make(QWidget* parent, const Request& request, std::function<void(const QStringList&)> chosen);

// The dialog for one folder (whatever `request.multiple` says); `chosen`
// receives the folder picked.
QFileDialog* makeForOne(QWidget* parent, Request request, std::function<void(const QString&)> chosen);

// How a page asks the user for one folder over `parent` without blocking;
// `chosen` gets the folder, and is not called when the user picks none.
using PickOne = std::function<void(QWidget* parent, std::function<void(const QString&)> chosen)>;

}  // namespace FolderDialog
