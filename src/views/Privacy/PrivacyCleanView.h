#pragma once

#include "models/PrivacyItem.h"

#include "views/design/Alert.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

class AIAdvisor;
class AIAdvisorBanner;
class AppState;
class AskAIButton;
class Confirmer;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace Design {
class EmptyStateView;
}  // namespace Design

namespace PrivacyPageParts {
class HeaderCard;
class ItemRow;
class SectionLine;
}  // namespace PrivacyPageParts

// The Browser Privacy page: the browser data the state object lists, one
// section per browser, ticked by the user, confirmed and moved to the Trash.
// Shows exactly one of: the scanning state while a scan runs (also over an
// older list), the empty state, or the list. The first time it is shown with
// an empty list and no scan running it starts one scan; a new page (the
// window builds one on every visit) may do so again.
class PrivacyCleanView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The advice shown beside rows; AIAdvisor::shared() when null.
        AIAdvisor* advisor = nullptr;
        // Asks before anything is cleared; Confirmer::standard() when null.
        Confirmer* confirmer = nullptr;
    };

    explicit PrivacyCleanView(AppState& state, QWidget* parent = nullptr);
    PrivacyCleanView(AppState& state, Options options, QWidget* parent = nullptr);
    ~PrivacyCleanView() override;

    // The ids the user ticked; not pruned when the list changes.
    const QSet<QUuid>& selected() const { return selected_; }
    void setSelected(const QUuid& id, bool selected);
    bool didAutoScan() const { return didAutoScan_; }

    QPushButton* rescanButton() const { return rescan_; }
    QPushButton* clearButton() const { return clear_; }
    AskAIButton* askButton() const { return ask_; }
    QStackedWidget* content() const { return content_; }
    QWidget* scanningState() const { return scanning_; }
    Design::EmptyStateView* emptyState() const { return empty_; }
    QWidget* listState() const { return list_; }
    PrivacyPageParts::HeaderCard* header() const { return header_; }
    AIAdvisorBanner* banner() const { return banner_; }
    QList<PrivacyPageParts::SectionLine*> sections() const { return sections_; }
    QList<PrivacyPageParts::ItemRow*> rows() const { return rows_; }
    // The row of the listed item with this id, or null.
    PrivacyPageParts::ItemRow* rowFor(const QUuid& id) const;
    // The open problem alert, or null.
    Design::Alert* alert() const { return alert_; }

    // What the toolbar's button opens: the confirmation of the ticked items.
    void confirmClear();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildList();
    void refreshSelection();
    void showError();

    AppState& state_;
    AIAdvisor& advisor_;
    Confirmer& confirmer_;
    QSet<QUuid> selected_;
    bool didAutoScan_ = false;

    QPushButton* rescan_;
    AskAIButton* ask_;
    QPushButton* clear_;
    PrivacyPageParts::HeaderCard* header_;
    QStackedWidget* content_;
    QWidget* scanning_;
    Design::EmptyStateView* empty_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    AIAdvisorBanner* banner_;
    QList<PrivacyPageParts::SectionLine*> sections_;
    QList<PrivacyPageParts::ItemRow*> rows_;
    QList<QUuid> rowIds_;
    QList<PrivacyItem> shownItems_;
    QPointer<Design::Alert> alert_;
};
