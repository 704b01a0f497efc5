/*
 * Builds the page once and then keeps it in step with the state object. A change of the watcher
 * flag or the alert list runs refresh(), which carries the ticks over, matches cards to alerts and
 * picks one of three stacked views. Input goes the other way: the switch, dismiss and a confirmed
 * clean call the state object, while a tick changes only the page's own set, which is then pushed
 * to the cards. The last alert list shown is kept, because new alerts are found by comparing
 * against it.
 */
#include "views/Leftovers/LeftoversWatcherView.h"

#include "platform/PlatformLayout.h"

#include "models/Localizable.h"
#include "viewmodels/AppState.h"
#include "views/Components/Confirmer.h"
#include "views/Components/RemovalQuestion.h"
#include "views/Leftovers/LeftoverAlertCard.h"
#include "views/Leftovers/LeftoversSelection.h"
#include "views/Components/StateWatch.h"
#include "views/design/Components.h"
#include "views/design/EmptyStateView.h"
#include "views/design/FeatureHeaderCard.h"
#include "views/design/ListPage.h"
#include "views/design/Toggles.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>

LeftoversWatcherView::LeftoversWatcherView(AppState& state, QWidget* parent)
    : LeftoversWatcherView(state, Options{}, parent)
{
}

// The confirmer is held by reference, so one passed in through the options must outlive the page.
LeftoversWatcherView::LeftoversWatcherView(AppState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state), confirmer_(options.confirmer ? *options.confirmer : Confirmer::standard())
{
    setObjectName(QStringLiteral("page.leftoversWatcher"));
    setWindowTitle(Localizable::tr("Leftovers Watcher"));
    auto* column = Design::column(0, this);

    // The header card.
    auto* header = new Design::CardSurface({.padding = 16}, this);
    auto* headerRow = Design::row(14);
    headerRow->addWidget(new Design::IconTile(QStringLiteral("trash.slash.fill"),
                                              {.tint = Design::Tint::pink, .size = 56, .corner = 14}, header));
    auto* texts = Design::column(4);
    auto* title = new Design::ToneLabel(Localizable::tr("Leftovers Watcher"), 22, QFont::DemiBold,
                                        Design::TextTone::primary(), header);
    title->setObjectName(QStringLiteral("leftovers.title"));
    auto* description = new Design::ToneLabel(
        Localizable::tr("Watches for apps moved to the Trash and finds the files they leave behind. Review and "
                        "remove them — nothing is deleted automatically."),
        12, QFont::Normal, Design::TextTone::secondary(), header);
    description->setWordWrap(true);
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 3 + 2);
    texts->addStretch(1);
    texts->addWidget(title);
    texts->addWidget(description);
    texts->addStretch(1);
    headerRow->addLayout(texts, 1);
    switch_ = new Design::Switch(QString(), Design::Tint::green, header);
    switch_->setObjectName(QStringLiteral("leftovers.switch"));
    switch_->setToolTip(Localizable::tr("Enable the background app-removal watcher"));
    switch_->setAccessibleName(Localizable::tr("Enable the background app-removal watcher"));
    // Listens to clicked, not toggled: refresh() sets the switch with setChecked(), which does not
    // emit clicked, so showing the state never writes it back.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) { state_.setLeftoversWatcher(on); });
    headerRow->addWidget(switch_, 0, Qt::AlignVCenter);
    header->contentLayout()->addLayout(headerRow);
    Design::FeatureHeaderCard::addToPage(*column, header);

    content_ = new QStackedWidget(this);
    column->addWidget(content_, 1);
    off_ = new Design::EmptyStateView(
        {QStringLiteral("Watcher is off"), QStringLiteral("trash.slash"),
         QStringLiteral("Turn on the watcher to be alerted when you remove an app, so you can clean up its leftover "
                        "files."),
         {}, std::nullopt, Design::Tint::pink},
        content_);
    off_->setObjectName(QStringLiteral("leftovers.off"));
    content_->addWidget(off_);
    watching_ = new Design::EmptyStateView(
        {QStringLiteral("Watching for removed apps…"), QStringLiteral("magnifyingglass"),
         PlatformLayout::isMacOS()
             ? QStringLiteral("Move an app to the Trash and its leftover files will appear here for review.")
             : QStringLiteral("Move an AppImage or your own desktop entry to the Trash and the files its application "
                              "leaves behind will appear here for review."),
         {},
         std::nullopt, Design::Tint::green},
        content_);
    watching_->setObjectName(QStringLiteral("leftovers.watching"));
    content_->addWidget(watching_);

    scroll_ = Design::ListPage::scrollArea(QStringLiteral("leftovers.alerts"), content_);
    cardsLayout_ = Design::ListPage::scrollColumn(*scroll_, {20, 0, 20, 20}, 14);
    // The stretch takes the spare height, so a few cards stay at the top. syncCards() inserts
    // above it and relies on it being last.
    cardsLayout_->addStretch(1);
    content_->addWidget(scroll_);

    // Shown: what the uninstaller would tick of every alert is ticked.
    shownAlerts_ = state_.leftoverAlerts();
    // The list is stored along with its ticks, so the refresh() below finds no new alert in an
    // unchanged list and leaves this selection as it is.
    selection_ = LeftoversSelection::preselectedPaths(shownAlerts_, state_.homeDirectory());
    new StateWatch(state_, {AppState::Field::leftoversWatcherEnabled, AppState::Field::leftoverAlerts},
                   [this] { refresh(); }, this);
    syncCards();
    refresh();
}

QList<LeftoverAlertCard*> LeftoversWatcherView::cards() const
{
    QList<LeftoverAlertCard*> shown;
    for (int i = 0; i < cardsLayout_->count(); ++i) {
        // The stretch is a layout item without a widget; the cast gives null for it and it is
        // skipped.
        if (auto* card = qobject_cast<LeftoverAlertCard*>(cardsLayout_->itemAt(i)->widget()))
            shown.append(card);
    }
    return shown;
}

void LeftoversWatcherView::setSelected(const QString& path, bool selected)
{
    Design::ListPage::setTicked(selection_, path, selected);
    // Every card gets the whole set, not just the one that was clicked, since a path can be listed
    // by more than one alert and its rows must agree.
    for (LeftoverAlertCard* card : std::as_const(cards_))
        card->setSelection(selection_);
}

void LeftoversWatcherView::refresh()
{
    const QList<LeftoverAlert>& alerts = state_.leftoverAlerts();
    // Must run while shownAlerts_ still holds the previous list. Were the new list stored first,
    // every id would count as known and the files of a new alert would never be preselected.
    selection_ = LeftoversSelection::afterAlertsChanged(selection_, shownAlerts_, alerts, state_.homeDirectory());
    shownAlerts_ = alerts;
    syncCards();

    switch_->setChecked(state_.leftoversWatcherEnabled());
    // Off wins even when there are alerts. Their cards and ticks were already brought up to date
    // above, so turning the watcher on again only has to switch the view.
    if (!state_.leftoversWatcherEnabled())
        content_->setCurrentWidget(off_);
    else if (alerts.isEmpty())
        content_->setCurrentWidget(watching_);
    else
        content_->setCurrentWidget(scroll_);
}

void LeftoversWatcherView::syncCards()
{
    // Cards are kept by alert id; an alert whose items changed keeps its card.
    QHash<QUuid, LeftoverAlertCard*> kept;
    for (const LeftoverAlert& alert : shownAlerts_) {
        // take() removes each card that is still needed from cards_, so what remains there after
        // the loop belongs to alerts that have gone.
        LeftoverAlertCard* card = cards_.take(alert.id);
        if (!card) {
            card = new LeftoverAlertCard(alert, scroll_->widget());
            connect(card, &LeftoverAlertCard::toggled, this,
                    [this](const QString& path, bool selected) { setSelected(path, selected); });
            // The card is asked for its alert at the moment of the press. Capturing the loop's
            // alert instead would act on outdated items once setAlert() has replaced them.
            connect(card, &LeftoverAlertCard::cleanRequested, this, [this, card] { requestClean(card->alert()); });
            connect(card, &LeftoverAlertCard::dismissRequested, this,
                    [this, card] { state_.dismissLeftoverAlert(card->alert()); });
        } else if (card->alert().items != alert.items) {
            card->setAlert(alert);
        }
        kept.insert(alert.id, card);
    }
    // Deletion waits for the event loop, because a card can be the sender of the very signal that
    // led here, as when its dismiss button removes the alert.
    for (LeftoverAlertCard* gone : std::as_const(cards_))
        gone->deleteLater();
    cards_ = std::move(kept);
    // Newest first, above the closing stretch.
    for (qsizetype i = 0; i < shownAlerts_.size(); ++i) {
        LeftoverAlertCard* card = cards_.value(shownAlerts_.at(i).id);
        // Taking a card out before inserting it puts it at index i whether it is new or was
        // elsewhere; for a new card the removal does nothing. With the layout [A, stretch] and
        // alerts [B, A], B goes in at 0 and A is put back at 1, which leaves [B, A, stretch].
        cardsLayout_->removeWidget(card);
        cardsLayout_->insertWidget(int(i), card);
        card->setSelection(selection_);
    }
}

void LeftoversWatcherView::requestClean(const LeftoverAlert& alert)
{
    // The whole selection at the moment of the press; the state object takes
    // only this alert's items from it.
    const QSet<QString> selected = selection_;
    // The answer may come after the page is gone, so the callback checks a guarded pointer. It
    // also holds copies of the alert and the ticks: the reference passed in points into the card,
    // which can change or be deleted while the question is open. What is cleaned is thus what the
    // question counted.
    QPointer<LeftoversWatcherView> self(this);
    confirmer_.ask(this,
                   RemovalQuestion::appFiles(
                       LeftoversSelection::selectedCount(alert, selected),
                       Localizable::tr("Review each file before removing. These are moved to the Trash and can be "
                                       "recovered.")),
                   [self, alert, selected](bool confirmed) {
                       if (self && confirmed)
                           self->state_.cleanLeftovers(alert, selected);
                   });
}
