/*
 * Provides the shared frame of a page that scans for items, lists them with ticks and clears the
 * chosen ones after a confirmation. The constructor only builds widgets; start() then connects the
 * state and the advisor and fills the page for the first time. State changes go through refresh(),
 * which rebuilds the rows only when the list is stale, while tick changes go through
 * refreshSelection(). The ticks live in `selected_` and the rows merely mirror it, so they survive
 * a rebuild.
 */
#include "views/Privacy/PrivacyPage.h"

#include "models/Localizable.h"
#include "viewmodels/AIAdvisor/AIAdvisor.h"
#include "views/Components/AIAdvisorBanner.h"
#include "views/Components/AskAIButton.h"
#include "views/Components/StateWatch.h"
#include "views/design/Alert.h"
#include "views/design/Components.h"
#include "views/design/EmptyStateView.h"
#include "views/design/FeatureHeaderCard.h"
#include "views/design/ListPage.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

using PrivacyPageParts::ItemRow;
using PrivacyPageParts::SectionLine;

// An advisor given in the options is used by reference and must outlive the page. `look` is moved
// from in the initialiser list, so the body reads `look_` instead.
PrivacyPage::PrivacyPage(AppState& state, const Options& options, Look look, QWidget* parent)
    : QWidget(parent), state_(state), advisor_(options.advisor ? *options.advisor : AIAdvisor::shared()),
      confirmer_(options.confirmer ? *options.confirmer : Confirmer::standard()), look_(std::move(look))
{
    const QString& name = look_.name;
    setObjectName(QStringLiteral("page.") + name);
    setWindowTitle(Localizable::tr(look_.title));
    auto* column = Design::column(0, this);

    rescan_ = new Design::TintedButton(Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Rescan")), look_.tint,
                                       QStringLiteral("arrow.clockwise"), this);
    rescan_->setObjectName(name + QStringLiteral(".rescan"));
    connect(rescan_, &QPushButton::clicked, this, [this] { scan(); });
    ask_ = new AskAIButton(look_.context, [this] { return advisorItems(); }, advisor_, options.confirmer, this);
    clear_ = new Design::TintedButton(QString(), Design::Tint::red, QStringLiteral("trash"), this);
    clear_->setObjectName(name + QStringLiteral(".clear"));
    connect(clear_, &QPushButton::clicked, this, [this] { confirmClear(); });
    Design::ListPage::addToolbar(*column, {rescan_, ask_, clear_});

    header_ = new Design::FeatureHeaderCard(look_.symbol, look_.tint, Localizable::tr(look_.title),
                                            Localizable::tr(look_.subtitle), this);
    header_->titleLabel()->setObjectName(QStringLiteral("privacy.header.title"));
    header_->reclaimableLabel()->setObjectName(QStringLiteral("privacy.header.reclaimable"));
    Design::FeatureHeaderCard::addToPage(*column, header_);

    content_ = new Design::ListPage(this);
    column->addWidget(content_, 1);
    auto* scanning = PrivacyPageParts::scanningView(look_.scanningText, content_);
    scanning->setObjectName(name + QStringLiteral(".scanning"));
    content_->setBusyPane(scanning);
    content_->addEmptyState({look_.emptyTitle, QStringLiteral("checkmark.circle"), look_.emptyMessage,
                             [this] { scan(); }, look_.emptyAction, Design::Tint::green},
                            name + QStringLiteral(".empty"));
    QScrollArea* scroll = Design::ListPage::scrollArea(name + QStringLiteral(".list"), content_);
    listLayout_ = Design::ListPage::scrollColumn(*scroll, {20, 0, 20, 12}, 2);
    content_->setListPane(scroll);

    banner_ = new AIAdvisorBanner(
        advisor_,
        [this] {
            // Unticks what the advice says to keep: with A, B and C ticked and B advised to be
            // kept, A and C stay ticked.
            selected_.subtract(advisedKeep());
            refreshSelection();
        },
        this);
    banner_->setBusy(false);
    column->addWidget(banner_);
}

// Call it once, from the constructor of the concrete page. A second call would add another watch
// and another connection, so each change would be handled twice.
void PrivacyPage::start()
{
    new StateWatch(state_, look_.fields, [this] { refresh(); }, this);
    connect(&advisor_, &AIAdvisor::changed, this, [this](AIAdvisor::Field field) {
        if (field != AIAdvisor::Field::advice)
            return;
        // A row receives its advice when it is created, so new advice needs new rows. The refresh
        // after it updates the keep count on the banner.
        rebuildList();
        refreshSelection();
    });
    refresh();
}

PrivacyPage::~PrivacyPage() = default;

void PrivacyPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is set only when this scan starts. A page first shown with items can therefore
    // still scan by itself on a later showing, if the list is empty by then; after that it does
    // not repeat.
    if (!didAutoScan_ && !hasItems() && !isScanning()) {
        didAutoScan_ = true;
        scan();
    }
}

void PrivacyPage::setSelected(const QUuid& id, bool selected)
{
    Design::ListPage::setTicked(selected_, id, selected);
    refreshSelection();
}

ItemRow* PrivacyPage::rowFor(const QUuid& id) const
{
    // `rows_` and `rowIds_` run in parallel, so the position of the id is also that of its row. An
    // unknown id gives null.
    const qsizetype index = rowIds_.indexOf(id);
    return index < 0 ? nullptr : rows_.at(index);
}

std::optional<AIAdvice> PrivacyPage::adviceFor(const QUuid& id) const
{
    const auto advice = advisor_.advice().constFind(id);
    if (advice == advisor_.advice().cend())
        return std::nullopt;
    return *advice;
}

const QHash<QUuid, AIAdvice>& PrivacyPage::advice() const
{
    return advisor_.advice();
}

QWidget* PrivacyPage::listBody() const
{
    return listLayout_->parentWidget();
}

void PrivacyPage::refresh()
{
    const qint64 total = totalSize();
    // A total of 0 passes no value instead of a text; from 1 byte upwards the amount is shown.
    header_->setReclaimable(total >= 1 ? std::optional<QString>(PrivacyPageParts::reclaimableText(total))
                                       : std::nullopt);
    rescan_->setEnabled(!isScanning());
    ask_->setVisible(hasItems());
    content_->showState(Design::ListPage::stateOf(isScanning(), !hasItems()));
    // Skipping the rebuild keeps the existing row widgets when the list itself has not changed.
    // Ticks and the error are brought up to date either way.
    if (listIsStale())
        rebuildList();
    refreshSelection();
    showError();
}

void PrivacyPage::rebuildList()
{
    // deleteLater() lets a row or section finish handling an event that led here. Old widgets
    // exist until the event loop runs again, so a second rebuild before then may find them once
    // more, which Qt allows.
    for (QWidget* old : content_->listPane()->findChildren<SectionLine*>())
        old->deleteLater();
    for (QWidget* old : content_->listPane()->findChildren<ItemRow*>())
        old->deleteLater();
    // takeAt() hands over the layout item, which must be deleted here; this does not delete its
    // widget. The stretch from the previous build goes the same way.
    while (QLayoutItem* item = listLayout_->takeAt(0))
        delete item;
    // Must be emptied before fillList(), which appends again; otherwise the lists would keep
    // pointers to deleted widgets.
    sections_.clear();
    rows_.clear();
    rowIds_.clear();
    fillList();
    // Added last, so spare height collects below the rows instead of spreading them apart.
    listLayout_->addStretch(1);
}

void PrivacyPage::addSection(SectionLine* section)
{
    sections_.append(section);
    listLayout_->addWidget(section);
}

// Advice and context are set here, replacing whatever the caller put in them. The returned row is
// valid only until the next rebuild.
ItemRow* PrivacyPage::addRow(ItemRow::Content content, const QUuid& id, const QString& objectName)
{
    content.advice = adviceFor(id);
    content.context = look_.context;
    // The tick starts from `selected_`, which is what carries it over a rebuild. The callback
    // copies the id because the reference may be gone by the time the user clicks.
    auto* row = new ItemRow(std::move(content), selected_.contains(id), [this, id](bool on) { setSelected(id, on); },
                            listBody());
    row->setObjectName(objectName);
    rows_.append(row);
    rowIds_.append(id);
    listLayout_->addWidget(row);
    return row;
}

void PrivacyPage::refreshSelection()
{
    // The button disappears when nothing is chosen, so the label for zero is set but not seen.
    const qsizetype chosen = selectedCount();
    clear_->setText(PrivacyPageParts::clearSelectedLabel(chosen));
    clear_->setVisible(chosen > 0);
    for (qsizetype i = 0; i < rows_.size(); ++i)
        rows_.at(i)->setChecked(selected_.contains(rowIds_.at(i)));
    banner_->setKeepCount(int(advisedKeep().size()));
}

void PrivacyPage::confirmClear()
{
    // The answer may arrive after the page is destroyed; the guarded pointer is null by then and
    // the callback does nothing.
    QPointer<PrivacyPage> self(this);
    confirmer_.ask(this, clearQuestion(), [self](bool confirmed) {
        if (!self || !confirmed)
            return;
        // The ticks are dropped only after clearSelected() has run. Declining leaves them as they
        // were.
        self->clearSelected();
        self->selected_.clear();
        self->refreshSelection();
    });
}

void PrivacyPage::showError()
{
    // Runs at each refresh with the current error, and `alert_` carries the alert from one call to
    // the next.
    Design::showErrorAlert(alert_, error(), look_.alertTitle, look_.name + QStringLiteral(".alert"), this,
                           [this] { dismissError(); });
}
