#pragma once

#include "models/AIAdvice.h"
#include "models/CategoryResult.h"
#include "models/CleanupReviewFilter.h"
#include "views/Cleanup/CleanupReviewDialog.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AIAdvisor;
class AIAdvisorBanner;
class AppState;
class AskAIButton;
class Confirmer;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStackedLayout;
class Workspace;

namespace CleanupFileRow {
class Delegate;
class Model;
}  // namespace CleanupFileRow

namespace Design {
class EmptyStateView;
class ToneLabel;
}  // namespace Design

// The page of one cleaning category: scan or rescan it, search, filter and
// sort its items, change which are selected, ask the AI advisor about them,
// review what removal will do to each selected item, and remove them. The
// page owns only its filter record and the open review; results, the scan
// phase and the selection are the state object's, advice is the advisor's.
class CategoryDetailView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The shared advisor when null.
        AIAdvisor* advisor = nullptr;
        // Where "Reveal in Finder" goes; Workspace::standard() when null.
        Workspace* workspace = nullptr;
        // The Ask AI button's consent question; the standard one when null.
        Confirmer* confirmer = nullptr;
        // "Now" for the age filters; the current time when empty.
        std::function<QDateTime()> clock = {};
    };

    // What the page shows below its header.
    enum class Body { notScanned, nothing, noFiles, items };

    CategoryDetailView(AppState& state, CleaningCategory category, QWidget* parent = nullptr);
    CategoryDetailView(AppState& state, CleaningCategory category, Options options, QWidget* parent = nullptr);
    ~CategoryDetailView() override;

    CleaningCategory category() const { return category_; }
    // Shows another category: the filter goes back to the default and an
    // open review closes without removing anything.
    void setCategory(CleaningCategory category);

    const CleanupReviewFilter& filter() const { return filter_; }
    void setFilter(const CleanupReviewFilter& filter);

    // What removal will do to `item`, in the review's words.
    static QString removalMethod(const CleanableItem& item, const QString& home);
    // The items the Ask AI button hands over: every item of the result, in
    // its order, cleanup actions without a path, the category's stored name
    // as the group.
    static QList<AIAdvisorItem> advisorItems(const QList<CleanableItem>& items, CleaningCategory category);

    // ---- derived, as shown now ----
    Body body() const { return body_; }
    const QList<CleanableItem>& visibleItems() const { return visible_; }
    QList<CleanableItem> selectedItems() const;
    int hiddenSelectedCount() const;

    // Opens the removal review of the current selection ("Review removal").
    void openReview();
    // The open review, or null.
    CleanupReviewDialog* review() const { return review_; }
    // A new context menu for the row of `item` (null for a cleanup action).
    QMenu* contextMenuFor(const CleanableItem& item);

    // The parts, for tests.
    QPushButton* scanButton() const { return scanButton_; }
    QWidget* scanningStrip() const { return strip_; }
    QLabel* scanningLabel() const { return stripLabel_; }
    QLabel* countsLabel() const { return counts_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* clearSearchButton() const { return clearSearch_; }
    QComboBox* sizeMenu() const { return sizeMenu_; }
    QComboBox* ageMenu() const { return ageMenu_; }
    QComboBox* orderMenu() const { return orderMenu_; }
    QLabel* shownLabel() const { return shown_; }
    QPushButton* selectVisibleButton() const { return selectVisible_; }
    QListView* list() const { return list_; }
    CleanupFileRow::Model* model() const { return model_; }
    CleanupFileRow::Delegate* delegate() const { return delegate_; }
    Design::EmptyStateView* emptyState() const { return empty_; }
    Design::EmptyStateView* noMatches() const { return noMatches_; }
    AIAdvisorBanner* banner() const { return banner_; }
    QLabel* selectionLabel() const { return selection_; }
    QLabel* hiddenLabel() const { return hidden_; }
    QPushButton* clearSelectionButton() const { return clearSelection_; }
    AskAIButton* askButton() const { return ask_; }
    QPushButton* reviewButton() const { return reviewButton_; }

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildStrip();
    QWidget* buildItems();
    // Everything that follows the results and the scan phase.
    void refresh();
    // Only what follows the selection: the rows' check boxes and the bar.
    void refreshSelection();
    void refreshAdvice();
    void refilter();
    void showEmptyState(Body body);
    void closeReview();
    bool busy() const;
    const CategoryResult* result() const;
    QList<CleanableItem> keepAdvisedSelection() const;

    AppState& state_;
    CleaningCategory category_;
    AIAdvisor& advisor_;
    Workspace& workspace_;
    Confirmer* confirmer_;
    std::function<QDateTime()> clock_;
    QString home_;

    CleanupReviewFilter filter_;
    QList<CleanableItem> visible_;
    Body body_ = Body::nothing;
    QPointer<CleanupReviewDialog> review_;
    bool updatingControls_ = false;

    // Header.
    Design::ToneLabel* title_ = nullptr;
    Design::ToneLabel* description_ = nullptr;
    QLabel* counts_ = nullptr;
    QWidget* tileHolder_ = nullptr;
    std::optional<CleaningCategory> tileCategory_;
    QPushButton* scanButton_ = nullptr;
    // Strip.
    QWidget* strip_ = nullptr;
    QLabel* stripLabel_ = nullptr;
    // Body.
    QWidget* emptyHolder_ = nullptr;
    Design::EmptyStateView* empty_ = nullptr;
    QWidget* items_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* clearSearch_ = nullptr;
    QComboBox* sizeMenu_ = nullptr;
    QComboBox* ageMenu_ = nullptr;
    QComboBox* orderMenu_ = nullptr;
    QLabel* shown_ = nullptr;
    QPushButton* selectVisible_ = nullptr;
    QStackedLayout* listStack_ = nullptr;
    QListView* list_ = nullptr;
    CleanupFileRow::Model* model_ = nullptr;
    CleanupFileRow::Delegate* delegate_ = nullptr;
    Design::EmptyStateView* noMatches_ = nullptr;
    AIAdvisorBanner* banner_ = nullptr;
    QLabel* selection_ = nullptr;
    QLabel* hidden_ = nullptr;
    QPushButton* clearSelection_ = nullptr;
    AskAIButton* ask_ = nullptr;
    QPushButton* reviewButton_ = nullptr;
};
