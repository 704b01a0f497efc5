#include "views/SystemPrivacy/SystemPrivacyView.h"

#include "models/Localizable.h"
#include "services/AIAdvisor/AIAdvisorItems.h"
#include "services/SystemPrivacyService/SystemPrivacyService.h"
#include "viewmodels/AIAdvisor/AIAdvisor.h"
#include "viewmodels/AppState.h"
#include "views/Components/AIAdvisorBanner.h"
#include "views/Components/AskAIButton.h"
#include "views/Components/Confirmer.h"
#include "views/Privacy/PrivacyPageParts.h"
#include "views/StateWatch.h"
#include "views/SystemPrivacy/SystemPrivacyPresenter.h"
#include "views/design/Alert.h"
#include "views/design/EmptyStateView.h"
#include "views/design/TintedButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

namespace P = SystemPrivacyPresenter;
using PrivacyPageParts::ItemRow;
using PrivacyPageParts::SectionLine;

SystemPrivacyView::SystemPrivacyView(AppState& state, QWidget* parent) : SystemPrivacyView(state, Options{}, parent) {}

SystemPrivacyView::SystemPrivacyView(AppState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state), advisor_(options.advisor ? *options.advisor : AIAdvisor::shared()),
      confirmer_(options.confirmer ? *options.confirmer : Confirmer::standard())
{
    setObjectName(QStringLiteral("page.systemPrivacy"));
    setWindowTitle(Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "System Privacy")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 14, 20, 0);
    toolbar->setSpacing(8);
    toolbar->addStretch(1);
    rescan_ = new Design::TintedButton(Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Rescan")),
                                       Design::Tint::purple, QStringLiteral("arrow.clockwise"), this);
    rescan_->setObjectName(QStringLiteral("systemPrivacy.rescan"));
    connect(rescan_, &QPushButton::clicked, this, [this] { state_.scanSystemPrivacy(); });
    ask_ = new AskAIButton(
        AIAdvisorContext::systemPrivacy,
        [this] {
            QList<AIAdvisorItem> items;
            for (const SystemPrivacyItem& item : state_.systemPrivacyItems())
                items.append(AIAdvisorItems::fromSystemPrivacyItem(item));
            return items;
        },
        advisor_, options.confirmer, this);
    clear_ = new Design::TintedButton(QString(), Design::Tint::red, QStringLiteral("trash"), this);
    clear_->setObjectName(QStringLiteral("systemPrivacy.clear"));
    connect(clear_, &QPushButton::clicked, this, [this] { confirmClear(); });
    toolbar->addWidget(rescan_);
    toolbar->addWidget(ask_);
    toolbar->addWidget(clear_);
    column->addLayout(toolbar);

    header_ = new PrivacyPageParts::HeaderCard(
        QStringLiteral("eye.slash.fill"), Design::Tint::purple, QT_TRANSLATE_NOOP("Localizable", "System Privacy"),
        QT_TRANSLATE_NOOP("Localizable", "Clear system-level traces: recent items, thumbnail caches, saved windows, "
                                         "shell history and the clipboard. Passwords and keychain are never touched."),
        this);
    auto* headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(20, 16, 20, 12);
    headerBox->addWidget(header_);
    column->addLayout(headerBox);

    content_ = new QStackedWidget(this);
    column->addWidget(content_, 1);
    scanning_ = PrivacyPageParts::scanningView(QT_TRANSLATE_NOOP("Localizable", "Scanning system privacy traces..."),
                                               content_);
    scanning_->setObjectName(QStringLiteral("systemPrivacy.scanning"));
    content_->addWidget(scanning_);
    empty_ = new Design::EmptyStateView({QStringLiteral("No System Traces Found"), QStringLiteral("checkmark.circle"),
                                         QStringLiteral("No clearable system privacy traces were found."),
                                         [this] { state_.scanSystemPrivacy(); }, QStringLiteral("Scan Again"),
                                         Design::Tint::green},
                                        content_);
    empty_->setObjectName(QStringLiteral("systemPrivacy.empty"));
    content_->addWidget(empty_);
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("systemPrivacy.list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = scroll;
    auto* listBody = new QWidget(scroll);
    listBody->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(listBody);
    listLayout_->setContentsMargins(20, 0, 20, 12);
    listLayout_->setSpacing(2);
    scroll->setWidget(listBody);
    content_->addWidget(scroll);

    banner_ = new AIAdvisorBanner(
        advisor_,
        [this] {
            const QSet<QUuid> keep = P::keepAdvisedSelection(state_.systemPrivacyItems(), selected_, advisor_.advice());
            for (const QUuid& id : keep)
                selected_.remove(id);
            refreshSelection();
        },
        this);
    banner_->setBusy(false);
    column->addWidget(banner_);

    new StateWatch(state_,
                   {AppState::Field::systemPrivacyItems, AppState::Field::isScanningSystemPrivacy,
                    AppState::Field::systemPrivacyError},
                   [this] { refresh(); }, this);
    connect(&advisor_, &AIAdvisor::changed, this, [this](AIAdvisor::Field field) {
        if (field != AIAdvisor::Field::advice)
            return;
        rebuildList();
        refreshSelection();
    });
    refresh();
}

SystemPrivacyView::~SystemPrivacyView() = default;

void SystemPrivacyView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!didAutoScan_ && state_.systemPrivacyItems().isEmpty() && !state_.isScanningSystemPrivacy()) {
        didAutoScan_ = true;
        state_.scanSystemPrivacy();
    }
}

void SystemPrivacyView::setSelected(const QUuid& id, bool selected)
{
    if (selected)
        selected_.insert(id);
    else
        selected_.remove(id);
    refreshSelection();
}

ItemRow* SystemPrivacyView::rowFor(const QUuid& id) const
{
    const qsizetype index = rowIds_.indexOf(id);
    return index < 0 ? nullptr : rows_.at(index);
}

void SystemPrivacyView::refresh()
{
    const QList<SystemPrivacyItem>& items = state_.systemPrivacyItems();
    const qint64 total = P::totalSize(items);
    header_->setReclaimable(total >= 1 ? std::optional<QString>(P::reclaimableText(total)) : std::nullopt);
    rescan_->setEnabled(!state_.isScanningSystemPrivacy());
    ask_->setVisible(!items.isEmpty());
    if (state_.isScanningSystemPrivacy())
        content_->setCurrentWidget(scanning_);
    else if (!items.isEmpty())
        content_->setCurrentWidget(list_);
    else
        content_->setCurrentWidget(empty_);
    if (items != shownItems_)
        rebuildList();
    refreshSelection();
    showError();
}

void SystemPrivacyView::rebuildList()
{
    shownItems_ = state_.systemPrivacyItems();
    for (QWidget* old : list_->findChildren<SectionLine*>())
        old->deleteLater();
    for (QWidget* old : list_->findChildren<ItemRow*>())
        old->deleteLater();
    while (QLayoutItem* item = listLayout_->takeAt(0))
        delete item;
    section_ = nullptr;
    rows_.clear();
    rowIds_.clear();
    if (shownItems_.isEmpty())
        return;

    QWidget* body = listLayout_->parentWidget();
    // The total shows even at zero (the clipboard and an empty cache alone).
    section_ = new SectionLine(QStringLiteral("eye.slash.fill"), Design::Tint::purple,
                               Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "System Traces")),
                               P::totalSizeText(P::totalSize(shownItems_)), body);
    section_->setObjectName(QStringLiteral("systemPrivacy.section"));
    listLayout_->addWidget(section_);
    for (const SystemPrivacyItem& item : shownItems_) {
        ItemRow::Content content;
        content.symbol = P::rowIcon(item.kind);
        content.tint = Design::Tint::purple;
        content.tileSize = 28;
        content.tileCorner = 8;
        content.name = item.displayName;
        content.detail = item.detail;
        if (item.logsOutOrDisrupts)
            content.warning = SystemPrivacyKinds::warning(item.kind);
        content.sizeText = SystemPrivacyService::formattedSize(item);
        const auto advice = advisor_.advice().constFind(item.id);
        if (advice != advisor_.advice().cend())
            content.advice = *advice;
        content.context = AIAdvisorContext::systemPrivacy;
        const QUuid id = item.id;
        auto* row = new ItemRow(content, selected_.contains(id), [this, id](bool on) { setSelected(id, on); }, body);
        row->setObjectName(QStringLiteral("systemPrivacy.row.") + SystemPrivacyKinds::rawValue(item.kind));
        rows_.append(row);
        rowIds_.append(id);
        listLayout_->addWidget(row);
    }
    listLayout_->addStretch(1);
}

void SystemPrivacyView::refreshSelection()
{
    const QList<SystemPrivacyItem>& items = state_.systemPrivacyItems();
    const QList<SystemPrivacyItem> chosen = P::selectedItems(items, selected_);
    clear_->setText(P::clearSelectedLabel(chosen.size()));
    clear_->setVisible(!chosen.isEmpty());
    for (qsizetype i = 0; i < rows_.size(); ++i)
        rows_.at(i)->setChecked(selected_.contains(rowIds_.at(i)));
    banner_->setKeepCount(int(P::keepAdvisedSelection(items, selected_, advisor_.advice()).size()));
}

void SystemPrivacyView::confirmClear()
{
    const QList<SystemPrivacyItem> chosen = P::selectedItems(state_.systemPrivacyItems(), selected_);
    Confirmer::Question question{P::confirmationTitle(chosen.size()), P::confirmationMessage(chosen),
                                 P::clearActionLabel(chosen),
                                 Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Cancel"))};
    QPointer<SystemPrivacyView> self(this);
    confirmer_.ask(this, question, [self](bool confirmed) {
        if (!self || !confirmed)
            return;
        const QList<SystemPrivacyItem> items = P::selectedItems(self->state_.systemPrivacyItems(), self->selected_);
        if (!items.isEmpty())
            self->state_.clearSystemPrivacyItems(items);
        self->selected_.clear();
        self->refreshSelection();
    });
}

void SystemPrivacyView::showError()
{
    const std::optional<QString>& error = state_.systemPrivacyError();
    if (!error) {
        if (alert_) {
            Design::Alert* open = alert_;
            alert_ = nullptr;
            open->close();
        }
        return;
    }
    if (alert_) {
        alert_->messageLabel()->setText(*error);
        return;
    }
    alert_ = new Design::Alert(QStringLiteral("Couldn't clear some traces"), *error,
                               {{QStringLiteral("OK"), Design::Alert::Role::cancel}}, this);
    alert_->setObjectName(QStringLiteral("systemPrivacy.alert"));
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert_, &QDialog::finished, this, [this, shown = alert_.data()] {
        if (alert_ == shown) {
            alert_ = nullptr;
            state_.setSystemPrivacyError(std::nullopt);
        }
    });
    alert_->open();
}
