#pragma once

#include "models/AIAdvice.h"
#include "viewmodels/AppState.h"
#include "views/Components/Confirmer.h"
#include "views/Privacy/PrivacyPageParts.h"
#include "views/design/Alert.h"
#include "views/design/FeatureHeaderCard.h"
#include "views/design/ListPage.h"
#include "views/design/Tokens.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>

class AIAdvisor;
class AIAdvisorBanner;
class AskAIButton;
class QPushButton;
class QVBoxLayout;
struct AIAdvisorItem;

// The frame both privacy pages share: the toolbar (Rescan, Ask AI, the
// "Clear Selected" button), the header card, then exactly one of the scanning
// state while a scan runs (also over an older list), the empty state or the
// list, and the advisor's banner. The page ticks items by id, asks before
// clearing and shows the state's clearing error in an alert. The first time
// it is shown with an empty list and no scan running it starts one scan; a
// new page (the window builds one on every visit) may do so again.
//
// A page says what it lists through the hooks below; it calls `start()` at
// the end of its constructor, once the hooks can answer.
class PrivacyPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The advice shown beside rows; AIAdvisor::shared() when null.
        AIAdvisor* advisor = nullptr;
        // Asks before anything is cleared; Confirmer::standard() when null.
        Confirmer* confirmer = nullptr;
    };

    // What tells one page from the other. The `const char*` texts are English
    // and shown translated; the others are shown as they stand.
    struct Look {
        // Prefix of the object names ("browserPrivacy" gives "page.browserPrivacy",
        // "browserPrivacy.rescan", …).
        QString name;
        const char* title;
        Design::AdaptiveColor tint;
        QString symbol;
        const char* subtitle;
        const char* scanningText;
        QString emptyTitle;
        QString emptyMessage;
        QString emptyAction;
        QString alertTitle;
        AIAdvisorContext context;
        // The state's fields the page follows.
        QList<AppState::Field> fields;
    };

    ~PrivacyPage() override;

    // The ids the user ticked; not pruned when the list changes.
    const QSet<QUuid>& selected() const { return selected_; }
    void setSelected(const QUuid& id, bool selected);
    bool didAutoScan() const { return didAutoScan_; }

    QPushButton* rescanButton() const { return rescan_; }
    QPushButton* clearButton() const { return clear_; }
    AskAIButton* askButton() const { return ask_; }
    Design::ListPage* content() const { return content_; }
    Design::FeatureHeaderCard* header() const { return header_; }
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
    PrivacyPage(AppState& state, const Options& options, Look look, QWidget* parent);
    void start();

    AppState& state() const { return state_; }
    AIAdvisor& advisor() const { return advisor_; }

    // The hooks.
    virtual bool isScanning() const = 0;
    virtual void scan() = 0;
    virtual bool hasItems() const = 0;
    virtual qint64 totalSize() const = 0;
    // True when the state lists other items than the list shows.
    virtual bool listIsStale() const = 0;
    // Records the state's items as shown and adds their sections and rows
    // through `addSection` and `addRow`.
    virtual void fillList() = 0;
    virtual qsizetype selectedCount() const = 0;
    virtual QSet<QUuid> advisedKeep() const = 0;
    virtual QList<AIAdvisorItem> advisorItems() const = 0;
    // The confirmation for the ticked items.
    virtual Confirmer::Question clearQuestion() const = 0;
    // Clears the items ticked now (not when the question opened).
    virtual void clearSelected() = 0;
    virtual std::optional<QString> error() const = 0;
    virtual void dismissError() = 0;

    void addSection(PrivacyPageParts::SectionLine* section);
    // A row for `id`, ticked as the selection says, named `objectName`.
    PrivacyPageParts::ItemRow* addRow(PrivacyPageParts::ItemRow::Content content, const QUuid& id, const QString& objectName);
    // The advice for `id`, if any.
    std::optional<AIAdvice> adviceFor(const QUuid& id) const;
    // The advice per item id.
    const QHash<QUuid, AIAdvice>& advice() const;
    QWidget* listBody() const;

    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildList();
    void refreshSelection();
    void showError();

    AppState& state_;
    AIAdvisor& advisor_;
    Confirmer& confirmer_;
    Look look_;
    QSet<QUuid> selected_;
    bool didAutoScan_ = false;

    QPushButton* rescan_;
    AskAIButton* ask_;
    QPushButton* clear_;
    Design::FeatureHeaderCard* header_;
    Design::ListPage* content_;
    QVBoxLayout* listLayout_;
    AIAdvisorBanner* banner_;
    QList<PrivacyPageParts::SectionLine*> sections_;
    QList<PrivacyPageParts::ItemRow*> rows_;
    QList<QUuid> rowIds_;
    QPointer<Design::Alert> alert_;
};

// A privacy page over one list of the state object, where every hook but the
// rows and the question is the same: `Item` has an `id` and a `size`, and
// `Source` names the state's getters and actions of that list.
template <typename Item>
class PrivacyListPage : public PrivacyPage {
public:
    struct Source {
        const QList<Item>& (AppState::*items)() const;
        bool (AppState::*isScanning)() const;
        void (AppState::*scan)();
        void (AppState::*clear)(const QList<Item>&);
        const std::optional<QString>& (AppState::*error)() const;
        void (AppState::*setError)(std::optional<QString>);
        AIAdvisorItem (*advisorItem)(const Item&);
    };

protected:
    PrivacyListPage(AppState& state, const Options& options, Look look, Source source, QWidget* parent)
        : PrivacyPage(state, options, std::move(look), parent), source_(source)
    {
    }

    const QList<Item>& items() const { return (state().*source_.items)(); }
    // The listed items whose id is ticked, in list order.
    QList<Item> chosenItems() const { return PrivacyPageParts::selectedItems(items(), selected()); }
    // Adds the sections and rows of `shown`, the state's list as the page now
    // shows it.
    virtual void fillRows(const QList<Item>& shown) = 0;

    bool isScanning() const override { return (state().*source_.isScanning)(); }
    void scan() override { (state().*source_.scan)(); }
    bool hasItems() const override { return !items().isEmpty(); }
    qint64 totalSize() const override { return PrivacyPageParts::totalSize(items()); }
    bool listIsStale() const override { return items() != shown_; }
    void fillList() override
    {
        shown_ = items();
        fillRows(shown_);
    }
    qsizetype selectedCount() const override { return chosenItems().size(); }
    QSet<QUuid> advisedKeep() const override
    {
        return PrivacyPageParts::keepAdvisedSelection(items(), selected(), advice());
    }
    QList<AIAdvisorItem> advisorItems() const override
    {
        QList<AIAdvisorItem> out;
        for (const Item& item : items())
            out.append(source_.advisorItem(item));
        return out;
    }
    void clearSelected() override
    {
        const QList<Item> chosen = chosenItems();
        if (!chosen.isEmpty())
            (state().*source_.clear)(chosen);
    }
    std::optional<QString> error() const override { return (state().*source_.error)(); }
    void dismissError() override { (state().*source_.setError)(std::nullopt); }

private:
    Source source_;
    QList<Item> shown_;
};
