#pragma once

#include "models/SystemPrivacyItem.h"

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

// The System Privacy page: the system traces the state object lists, in one
// section, ticked by the user, confirmed and cleared (files to the Trash, the
// thumbnail cache reset, the clipboard emptied). Shows exactly one of: the
// scanning state while a scan runs (also over an older list), the list, or
// the empty state. The first time it is shown with an empty list and no scan
// running it starts one scan.
class SystemPrivacyView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The advice shown beside rows; AIAdvisor::shared() when null.
        AIAdvisor* advisor = nullptr;
        // Asks before anything is cleared; Confirmer::standard() when null.
        Confirmer* confirmer = nullptr;
    };

    explicit SystemPrivacyView(AppState& state, QWidget* parent = nullptr);
    SystemPrivacyView(AppState& state, Options options, QWidget* parent = nullptr);
    ~SystemPrivacyView() override;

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
    PrivacyPageParts::SectionLine* section() const { return section_; }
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
    PrivacyPageParts::SectionLine* section_ = nullptr;
    QList<PrivacyPageParts::ItemRow*> rows_;
    QList<QUuid> rowIds_;
    QList<SystemPrivacyItem> shownItems_;
    QPointer<Design::Alert> alert_;
};
