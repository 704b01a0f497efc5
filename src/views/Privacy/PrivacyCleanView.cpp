#include "views/Privacy/PrivacyCleanView.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "services/AIAdvisor/AIAdvisorItems.h"
#include "viewmodels/AIAdvisor/AIAdvisor.h"
#include "viewmodels/AppState.h"
#include "views/Components/AIAdvisorBanner.h"
#include "views/Components/AskAIButton.h"
#include "views/Components/Confirmer.h"
#include "views/Privacy/PrivacyCleanPresenter.h"
#include "views/Privacy/PrivacyPageParts.h"
#include "views/StateWatch.h"
#include "views/design/Alert.h"
#include "views/design/EmptyStateView.h"
#include "views/design/TintedButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

namespace P = PrivacyCleanPresenter;
using PrivacyPageParts::ItemRow;
using PrivacyPageParts::SectionLine;

PrivacyCleanView::PrivacyCleanView(AppState& state, QWidget* parent) : PrivacyCleanView(state, Options{}, parent) {}

PrivacyCleanView::PrivacyCleanView(AppState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state), advisor_(options.advisor ? *options.advisor : AIAdvisor::shared()),
      confirmer_(options.confirmer ? *options.confirmer : Confirmer::standard())
{
    setObjectName(QStringLiteral("page.browserPrivacy"));
    setWindowTitle(Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Browser Privacy")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 14, 20, 0);
    toolbar->setSpacing(8);
    toolbar->addStretch(1);
    rescan_ = new Design::TintedButton(Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Rescan")),
                                       Design::Tint::pink, QStringLiteral("arrow.clockwise"), this);
    rescan_->setObjectName(QStringLiteral("browserPrivacy.rescan"));
    connect(rescan_, &QPushButton::clicked, this, [this] { state_.scanPrivacy(); });
    ask_ = new AskAIButton(
        AIAdvisorContext::browserPrivacy,
        [this] {
            QList<AIAdvisorItem> items;
            for (const PrivacyItem& item : state_.privacyItems())
                items.append(AIAdvisorItems::fromPrivacyItem(item));
            return items;
        },
        advisor_, options.confirmer, this);
    clear_ = new Design::TintedButton(QString(), Design::Tint::red, QStringLiteral("trash"), this);
    clear_->setObjectName(QStringLiteral("browserPrivacy.clear"));
    connect(clear_, &QPushButton::clicked, this, [this] { confirmClear(); });
    toolbar->addWidget(rescan_);
    toolbar->addWidget(ask_);
    toolbar->addWidget(clear_);
    column->addLayout(toolbar);

    header_ = new PrivacyPageParts::HeaderCard(
        QStringLiteral("hand.raised.fill"), Design::Tint::pink, QT_TRANSLATE_NOOP("Localizable", "Browser Privacy"),
        QT_TRANSLATE_NOOP("Localizable", "Clear caches, history, cookies and sessions from your browsers. Passwords "
                                         "and bookmarks are never touched."),
        this);
    auto* headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(20, 16, 20, 12);
    headerBox->addWidget(header_);
    column->addLayout(headerBox);

    content_ = new QStackedWidget(this);
    column->addWidget(content_, 1);
    scanning_ = PrivacyPageParts::scanningView(QT_TRANSLATE_NOOP("Localizable", "Scanning installed browsers..."),
                                               content_);
    scanning_->setObjectName(QStringLiteral("browserPrivacy.scanning"));
    content_->addWidget(scanning_);
    empty_ = new Design::EmptyStateView(
        {QStringLiteral("No Browser Data Found"), QStringLiteral("checkmark.circle"),
         QStringLiteral("No clearable privacy data was found for your installed browsers."),
         [this] { state_.scanPrivacy(); }, QStringLiteral("Scan Browsers"), Design::Tint::green},
        content_);
    empty_->setObjectName(QStringLiteral("browserPrivacy.empty"));
    content_->addWidget(empty_);
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("browserPrivacy.list"));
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
            const QSet<QUuid> keep = P::keepAdvisedSelection(state_.privacyItems(), selected_, advisor_.advice());
            for (const QUuid& id : keep)
                selected_.remove(id);
            refreshSelection();
        },
        this);
    banner_->setBusy(false);
    column->addWidget(banner_);

    new StateWatch(state_,
                   {AppState::Field::privacyItems, AppState::Field::isScanningPrivacy, AppState::Field::privacyError},
                   [this] { refresh(); }, this);
    connect(&advisor_, &AIAdvisor::changed, this, [this](AIAdvisor::Field field) {
        if (field != AIAdvisor::Field::advice)
            return;
        rebuildList();
        refreshSelection();
    });
    refresh();
}

PrivacyCleanView::~PrivacyCleanView() = default;

void PrivacyCleanView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!didAutoScan_ && state_.privacyItems().isEmpty() && !state_.isScanningPrivacy()) {
        didAutoScan_ = true;
        state_.scanPrivacy();
    }
}

void PrivacyCleanView::setSelected(const QUuid& id, bool selected)
{
    if (selected)
        selected_.insert(id);
    else
        selected_.remove(id);
    refreshSelection();
}

ItemRow* PrivacyCleanView::rowFor(const QUuid& id) const
{
    const qsizetype index = rowIds_.indexOf(id);
    return index < 0 ? nullptr : rows_.at(index);
}

void PrivacyCleanView::refresh()
{
    const QList<PrivacyItem>& items = state_.privacyItems();
    const qint64 total = P::totalSize(items);
    header_->setReclaimable(total >= 1 ? std::optional<QString>(P::reclaimableText(total)) : std::nullopt);
    rescan_->setEnabled(!state_.isScanningPrivacy());
    ask_->setVisible(!items.isEmpty());
    if (state_.isScanningPrivacy())
        content_->setCurrentWidget(scanning_);
    else if (items.isEmpty())
        content_->setCurrentWidget(empty_);
    else
        content_->setCurrentWidget(list_);
    if (items != shownItems_)
        rebuildList();
    refreshSelection();
    showError();
}

void PrivacyCleanView::rebuildList()
{
    shownItems_ = state_.privacyItems();
    for (QWidget* old : list_->findChildren<SectionLine*>())
        old->deleteLater();
    for (QWidget* old : list_->findChildren<ItemRow*>())
        old->deleteLater();
    while (QLayoutItem* item = listLayout_->takeAt(0))
        delete item;
    sections_.clear();
    rows_.clear();
    rowIds_.clear();

    QWidget* body = listLayout_->parentWidget();
    for (PrivacyItem::Browser browser : P::groupedBrowsers(shownItems_)) {
        const QList<PrivacyItem> items = P::itemsForBrowser(shownItems_, browser);
        const Design::AdaptiveColor tint = P::tint(browser);
        auto* section = new SectionLine(P::sectionIcon(browser), tint, PrivacyBrowsers::displayName(browser),
                                        ByteCountFormatter::string(P::totalSize(items)), body);
        section->setObjectName(QStringLiteral("browserPrivacy.section.") + PrivacyBrowsers::rawValue(browser));
        sections_.append(section);
        listLayout_->addWidget(section);
        for (const PrivacyItem& item : items) {
            ItemRow::Content content;
            content.symbol = P::rowIcon(item.kind);
            content.tint = tint;
            content.tileSize = 24;
            content.tileCorner = 7;
            content.name = Localizable::tr(item.displayName.toUtf8().constData());
            if (item.logsOut)
                content.warning = P::warningText(item.kind);
            content.sizeText = ByteCountFormatter::string(item.size);
            const auto advice = advisor_.advice().constFind(item.id);
            if (advice != advisor_.advice().cend())
                content.advice = *advice;
            content.context = AIAdvisorContext::browserPrivacy;
            const QUuid id = item.id;
            auto* row = new ItemRow(content, selected_.contains(id), [this, id](bool on) { setSelected(id, on); },
                                    body);
            row->setObjectName(QStringLiteral("browserPrivacy.row.") + PrivacyBrowsers::rawValue(browser) +
                               QLatin1Char('.') + PrivacyKinds::rawValue(item.kind));
            rows_.append(row);
            rowIds_.append(id);
            listLayout_->addWidget(row);
        }
    }
    listLayout_->addStretch(1);
}

void PrivacyCleanView::refreshSelection()
{
    const QList<PrivacyItem>& items = state_.privacyItems();
    const QList<PrivacyItem> chosen = P::selectedItems(items, selected_);
    clear_->setText(P::clearSelectedLabel(chosen.size()));
    clear_->setVisible(!chosen.isEmpty());
    for (qsizetype i = 0; i < rows_.size(); ++i)
        rows_.at(i)->setChecked(selected_.contains(rowIds_.at(i)));
    banner_->setKeepCount(int(P::keepAdvisedSelection(items, selected_, advisor_.advice()).size()));
}

void PrivacyCleanView::confirmClear()
{
    const QList<PrivacyItem> chosen = P::selectedItems(state_.privacyItems(), selected_);
    Confirmer::Question question{P::confirmationTitle(chosen.size()), P::confirmationMessage(chosen),
                                 Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Move to Trash")),
                                 Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Cancel"))};
    QPointer<PrivacyCleanView> self(this);
    confirmer_.ask(this, question, [self](bool confirmed) {
        if (!self || !confirmed)
            return;
        // The items ticked when the button is pressed, not when the question opened.
        const QList<PrivacyItem> items = P::selectedItems(self->state_.privacyItems(), self->selected_);
        if (!items.isEmpty())
            self->state_.clearPrivacyItems(items);
        self->selected_.clear();
        self->refreshSelection();
    });
}

void PrivacyCleanView::showError()
{
    const std::optional<QString>& error = state_.privacyError();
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
    alert_ = new Design::Alert(QStringLiteral("Couldn't clear some data"), *error,
                               {{QStringLiteral("OK"), Design::Alert::Role::cancel}}, this);
    alert_->setObjectName(QStringLiteral("browserPrivacy.alert"));
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert_, &QDialog::finished, this, [this, shown = alert_.data()] {
        if (alert_ == shown) {
            alert_ = nullptr;
            state_.setPrivacyError(std::nullopt);
        }
    });
    alert_->open();
}
