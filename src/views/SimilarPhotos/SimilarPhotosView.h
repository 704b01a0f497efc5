#pragma once

#include "viewmodels/SimilarPhotos/SimilarPhotosViewModel.h"
#include "views/Components/FolderDialog.h"
#include "views/design/Components.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MiddleElidedLine;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SimilarPhotoGroupCard;
class Workspace;

namespace Design {
class StatusChip;
class ToneLabel;
}  // namespace Design

// The Similar Photos page: the user picks a folder, the page's own state
// object has its photos compared by appearance, and the groups of similar
// photos are shown side by side for review. The page only shows; its one
// file action is revealing a photo or the folder in the file manager.
// Leaving the page stops a running scan: the window destroys the page it
// leaves, and the page's state object cancels its scan as it goes. A page
// that is only hidden, in a minimised window, keeps scanning.
class SimilarPhotosView : public Design::AmbientBackdrop {
    Q_OBJECT
public:
    struct Options {
        // Where "Show in Finder" goes; Workspace::standard() when null.
        Workspace* workspace = nullptr;
        // Replace the standard folder dialog (chooseWithDialog) and the
        // finder's own scan (see SimilarPhotosViewModel).
        FolderDialog::PickOne folderPicker;
        SimilarPhotosViewModel::Scan scan;
    };

    // The page keeps `finder` in its state object for every scan.
    explicit SimilarPhotosView(std::unique_ptr<SimilarPhotoFinder> finder, QWidget* parent = nullptr);
    SimilarPhotosView(std::unique_ptr<SimilarPhotoFinder> finder, Options options, QWidget* parent = nullptr);
    ~SimilarPhotosView() override;

    SimilarPhotosViewModel& model() const { return *model_; }

    // The standard folder dialog: one folder, non-native, packages neither
    // opened nor chosen, opened with open().
    static void chooseWithDialog(QWidget* parent, std::function<void(const QString&)> chosen);

    // What the page shows, for tests and the gallery.
    QPushButton* chooseButton() const { return choose_; }
    QWidget* locationCard() const { return locationCard_; }
    MiddleElidedLine* locationPath() const { return locationPath_; }
    QPushButton* revealFolderButton() const { return revealFolder_; }
    QPushButton* rescanButton() const { return rescan_; }
    // The card on show under the location card.
    QWidget* currentContent() const;
    QWidget* idleCard() const { return idle_; }
    QWidget* scanningCard() const { return scanning_; }
    QWidget* resultView() const { return result_; }
    QWidget* stoppedCard() const { return stopped_.card; }
    QWidget* failedCard() const { return failed_.card; }
    QPushButton* stoppedScanAgain() const { return stopped_.scanAgain; }
    QPushButton* failedScanAgain() const { return failed_.scanAgain; }
    QWidget* noGroupsCard() const { return noGroups_; }
    QWidget* groupsHeader() const { return groupsHeader_; }
    const QList<SimilarPhotoGroupCard*>& groupCards() const { return groupCards_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MessageCard {
        QWidget* card = nullptr;
        QPushButton* scanAgain = nullptr;
    };

    void refresh();
    void fitColumn();
    void rescan();
    void showContent(QWidget* content);
    void showResult(const SimilarPhotoScanResult& result);
    QWidget* buildHeader();
    QWidget* buildLocationCard();
    QWidget* buildIdle();
    QWidget* buildScanning();
    QWidget* buildResult();
    MessageCard buildMessage(const QString& name, const QString& title, Design::ToneLabel** message,
                             const QString& symbol, bool orange);

    SimilarPhotosViewModel* model_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    QPushButton* choose_;
    QWidget* locationCard_;
    MiddleElidedLine* locationPath_;
    QPushButton* revealFolder_;
    QPushButton* rescan_;
    QWidget* idle_;
    QWidget* scanning_;
    Design::ToneLabel* progressTitle_;
    MiddleElidedLine* progressItem_;
    Design::StatusChip* itemsChip_;
    Design::StatusChip* photosChip_;
    Design::StatusChip* comparedChip_;
    QWidget* result_;
    Design::ToneLabel* groupCount_;
    Design::ToneLabel* groupsCaption_;
    Design::ToneLabel* summaryLine_;
    Design::ToneLabel* summaryCaption_;
    Design::StatusChip* limitChip_;
    QWidget* noGroups_;
    QWidget* groupsHeader_;
    QVBoxLayout* groupsColumn_;
    QList<SimilarPhotoGroupCard*> groupCards_;
    std::optional<SimilarPhotoScanResult> shownResult_;
    MessageCard stopped_;
    MessageCard failed_;
    Design::ToneLabel* failedMessage_;
};
