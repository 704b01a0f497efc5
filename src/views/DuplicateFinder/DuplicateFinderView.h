#pragma once

#include "views/Components/FolderDialog.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class Confirmer;
class DuplicateFinder;
class DuplicateFinderModel;
class PathLabel;
class QLabel;
class QAbstractButton;
class QListView;
class QListWidget;
class QPushButton;
class QStackedWidget;
class Workspace;
namespace Design {
class ToneLabel;
}
namespace DuplicateGroupList {
class Model;
class Delegate;
}  // namespace DuplicateGroupList

// The page of the duplicate finder: choose a folder, watch the scan, review
// the groups, tick copies and move them to the Trash. Its state lives in a
// `DuplicateFinderModel` made with the page, which owns the finder the main
// window hands over; the widgets only read the model. Leaving the page
// (destroying it) ends what it runs.
class DuplicateFinderView : public QWidget {
    Q_OBJECT

public:
    struct Options {
        FolderDialog::PickOne chooser{};          // empty: a window-modal QFileDialog
        Confirmer* confirmer = nullptr;   // Confirmer::standard()
        Workspace* workspace = nullptr;   // Workspace::standard()
    };

    explicit DuplicateFinderView(std::unique_ptr<DuplicateFinder> finder, QWidget* parent = nullptr);
    DuplicateFinderView(std::unique_ptr<DuplicateFinder> finder, Options options, QWidget* parent = nullptr);
    ~DuplicateFinderView() override;

    DuplicateFinderModel& model() const { return *model_; }
    QListView* groupList() const { return list_; }

    // The folder dialog: folders only, links not resolved, packages not
    // browsed, with its title, prompt and message; opened with open().
    static void chooseWithDialog(QWidget* parent, std::function<void(const QString&)> chosen);

    void chooseFolder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Gives the open list of skipped items its height: all its rows up to
    // 180 points, yet at most a third of the room it shares with the
    // groups (at least one row), so a small window keeps the groups in view.
    void fitSkippedList();
    void refreshProgress();
    void confirmMove();

    DuplicateFinderModel* model_;
    FolderDialog::PickOne chooser_;
    Confirmer& confirmer_;
    Workspace& workspace_;

    PathLabel* subtitle_;
    QPushButton* headerButton_;
    QStackedWidget* content_;
    QWidget* idle_;
    QPushButton* idleButton_;
    QWidget* scanning_;
    QWidget* ring_;
    Design::ToneLabel* phaseTitle_;
    Design::ToneLabel* summary_;
    Design::ToneLabel* currentPath_;
    QWidget* failed_;
    Design::ToneLabel* failureText_;
    QPushButton* tryAgain_;
    QPushButton* chooseAnother_;
    QWidget* empty_;
    Design::ToneLabel* emptyText_;
    QPushButton* scanAgain_;
    QWidget* results_;
    QLabel* metrics_[3];
    QPushButton* rescan_;
    QListView* list_;
    DuplicateGroupList::Model* groups_;
    DuplicateGroupList::Delegate* delegate_;
    QAbstractButton* skippedToggle_;
    QListWidget* skippedList_;
    int skippedListHeight_ = 0;  // what all the skipped rows need
    QWidget* selectionBar_;
    Design::ToneLabel* selectionTitle_;
    Design::ToneLabel* selectionDetail_;
    QPushButton* clearSelection_;
    QPushButton* moveButton_;
    QUuid shownMessage_;
    const void* shownResult_ = nullptr;
    qsizetype shownGroups_ = -1;
};
