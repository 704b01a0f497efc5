#pragma once

#include "models/StorageScan.h"
#include "views/Components/FolderDialog.h"
#include "views/design/Components.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <variant>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QAbstractButton;
class SpaceExplorerViewModel;
class Workspace;

namespace Design {
class StatusChip;
class ToneLabel;
}  // namespace Design

namespace StorageEntryRow {
class Model;
class Delegate;
}  // namespace StorageEntryRow

// The Space Explorer page: where the allocated space of a folder goes, one
// level at a time. The user picks a folder, the page's own state object has
// it measured, and the direct children are listed largest first; a folder
// row opens that folder, Back goes one level up. The page never changes a
// file. Leaving it stops a running scan: the window destroys the page it
// leaves, and the page's state object cancels its scan as it goes. A page
// that is only hidden, in a minimised window, keeps scanning.
class SpaceExplorerView : public Design::AmbientBackdrop {
    Q_OBJECT
public:
    struct Options {
        // Where "Show in Finder" goes; Workspace::standard() when null.
        Workspace* workspace = nullptr;
        // Replace the standard folder dialog (chooseWithDialog) and the
        // page's own explorer (see SpaceExplorerViewModel).
        FolderDialog::PickOne folderPicker;
        std::function<QFuture<std::variant<StorageScanResult, StorageExplorerError>>(
            const QString&, std::function<void(const StorageScanProgress&)>)>
            scan;
    };

    explicit SpaceExplorerView(QWidget* parent = nullptr);
    SpaceExplorerView(Options options, QWidget* parent = nullptr);
    ~SpaceExplorerView() override;

    SpaceExplorerViewModel& model() const { return *model_; }

    // The standard folder dialog: one folder, window-modal, opened with open().
    static void chooseWithDialog(QWidget* parent, std::function<void(const QString&)> chosen);

    // "Choose Folder" before a folder is on show, then "Choose Another Folder".
    static QString chooseLabel(bool folderOnShow);
    // "%lld skipped · %lld inaccessible".
    static QString summaryCaption(const StorageScanResult& result);

    QPushButton* chooseButton() const { return choose_; }
    QWidget* locationBar() const { return locationBar_; }
    QAbstractButton* backButton() const { return back_; }
    QPushButton* revealButton() const { return revealFolder_; }
    QPushButton* rescanButton() const { return rescan_; }
    QLabel* locationLabel() const;
    QStackedWidget* content() const { return content_; }
    QListView* list() const { return list_; }
    StorageEntryRow::Delegate* delegate() const { return delegate_; }

private:
    void refresh();
    void reveal(const QString& path);
    QWidget* buildScanning();
    QWidget* buildResult();
    QWidget* buildMessage(const QString& name, const QString& symbol, bool orange, Design::ToneLabel** title,
                          Design::ToneLabel** message);

    SpaceExplorerViewModel* model_;
    Workspace& workspace_;
    QPushButton* choose_;
    QWidget* locationBar_;
    QAbstractButton* back_;
    QLabel* location_;
    QPushButton* revealFolder_;
    QPushButton* rescan_;
    QStackedWidget* content_;
    QWidget* idle_;
    QWidget* scanning_;
    Design::ToneLabel* scanningItem_;
    Design::StatusChip* itemsChip_;
    Design::StatusChip* bytesChip_;
    Design::StatusChip* skippedChip_;
    Design::StatusChip* inaccessibleChip_;
    QWidget* result_;
    Design::ToneLabel* totalSize_;
    Design::ToneLabel* countsLine_;
    Design::ToneLabel* caption_;
    Design::StatusChip* partialChip_;
    QWidget* emptyCard_;
    QWidget* listHeader_;
    QListView* list_;
    StorageEntryRow::Model* rows_;
    StorageEntryRow::Delegate* delegate_;
    QWidget* stopped_;
    QWidget* failed_;
    Design::ToneLabel* failedMessage_;
};
