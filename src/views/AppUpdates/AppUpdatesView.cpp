/*
 * Builds the App Updates page once, then rewrites its changing parts from the updater's state. The
 * constructor lays out the fixed cards, the bottom bar and the connections; refresh() sets texts
 * and enabled states and swaps in a newly built content card. Clicks and checkbox changes go to
 * the updater, and the page follows its changed signal, or a change of the installed applications,
 * instead of editing its widgets in the click handlers. An upgrade takes one step more:
 * requestUpgrade() stores the list, asks, and passes that stored list on after a yes.
 */
#include "views/AppUpdates/AppUpdatesView.h"

#include "models/Localizable.h"
#include "models/RelativeDate.h"
#include "services/ApplicationUpdater/ApplicationUpdater.h"
#include "viewmodels/AppState.h"
#include "views/Components/Confirmer.h"
#include "views/Components/StateWatch.h"
#include "views/AppUpdates/AppUpdatesPresentation.h"
#include "views/design/DisabledButton.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/PageHeading.h"
#include "views/design/ScrollingPage.h"
#include "views/design/SymbolView.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace {

using namespace Design;
using AppUpdatesPresentation::Content;

ToneLabel* wrapped(const QString& text, double points, QFont::Weight weight, TextTone tone, QWidget* parent)
{
    auto* label = new ToneLabel(text, points, weight, tone, parent);
    label->setWordWrap(true);
    return label;
}

// A tile and a title above a note, side by side.
QHBoxLayout* tileBeside(QWidget* card, const QString& symbol, AdaptiveColor tint, double size, double corner,
                        QWidget* title, QWidget* note)
{
    auto* row = Design::row(12);
    row->addWidget(new IconTile(symbol, {.tint = tint, .size = size, .corner = corner}, card), 0, Qt::AlignTop);
    auto* texts = Design::column(3);
    texts->addWidget(title);
    // `note` may be null, which leaves the title alone beside the tile.
    if (note)
        texts->addWidget(note);
    // The texts must stay the second item of the row: the failed card reaches them by that
    // position to add its retry button. The stretch gives them the width the tile leaves.
    row->addLayout(texts, 1);
    return row;
}

}  // namespace

// Default options mean an updater owned by the page, the standard confirmer, the system clock and
// a 60-second tick.
AppUpdatesView::AppUpdatesView(AppState& state, QWidget* parent) : AppUpdatesView(state, Options{}, parent) {}

// An updater or confirmer passed in `options` is only pointed to, so it must outlive the page.
// `ownUpdater_` is declared before `updater_` in the class and is therefore set first; swapping
// the two declarations would make `updater_` read an unset pointer.
AppUpdatesView::AppUpdatesView(AppState& state, Options options, QWidget* parent)
    : QWidget(parent),
      state_(state),
      ownUpdater_(options.updater ? nullptr : std::make_unique<ApplicationUpdater>()),
      updater_(options.updater ? options.updater : ownUpdater_.get()),
      confirmer_(options.confirmer ? *options.confirmer : Confirmer::standard()),
      clock_(options.clock ? std::move(options.clock) : [] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("page.appUpdates"));
    setWindowTitle(Localizable::tr("App Updates"));
    auto* page = Design::column(0, this);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the column follow the width of the viewport instead of keeping its own size.
    scroll->setWidgetResizable(true);
    // Leaves the viewport unpainted so that the page's background shows behind the cards.
    scroll->viewport()->setAutoFillBackground(false);
    auto* columnBox = scrollingColumn(scroll, {.maximumWidth = 920, .margins = {24, 20, 24, 20}});
    auto* column = Design::column(14, columnBox);
    page->addWidget(scroll, 1);

    // Header, with the check button standing in for the toolbar's.
    QHBoxLayout* header = pageHeading(Localizable::tr("App Updates"),
                                      Localizable::tr("Review and update apps installed as Homebrew casks."),
                                      {.symbol = QStringLiteral("arrow.down.app.fill"),
                                       .tile = {.tint = Tint::accent, .size = 48, .corner = 13, .vivid = true},
                                       .textSpacing = 2},
                                      columnBox)
                              .row;
    // Caption and time share one box, so refreshLastChecked() can hide both together while there
    // is no time to show.
    lastCheckedBox_ = new QWidget(columnBox);
    auto* lastColumn = Design::column(1, lastCheckedBox_);
    lastColumn->addWidget(new ToneLabel(Localizable::tr("Last checked"), 11, QFont::Normal, TextTone::tertiary(), lastCheckedBox_), 0,
                          Qt::AlignRight);
    lastChecked_ = new ToneLabel(QString(), 11, QFont::Medium, TextTone::secondary(), lastCheckedBox_);
    lastChecked_->setObjectName(QStringLiteral("appUpdates.lastChecked"));
    lastColumn->addWidget(lastChecked_, 0, Qt::AlignRight);
    header->addWidget(lastCheckedBox_);
    // The text is empty here because refresh() chooses between "Check for Updates" and "Check
    // Again".
    check_ = new TintedButton(QString(), Tint::accent, QStringLiteral("arrow.clockwise"), columnBox);
    check_->setObjectName(QStringLiteral("appUpdates.check"));
    // The handler changes no widget; the busy state arrives through the updater's changed signal.
    connect(check_, &QPushButton::clicked, this, [this] { updater_->checkForUpdates(); });
    header->addWidget(check_);
    column->addLayout(header);

    // Where the updates come from.
    auto* source = new CardSurface({.padding = 14, .elevation = CardElevation::flat, .tint = Tint::accent}, columnBox);
    source->contentLayout()->addLayout(tileBeside(
        source, QStringLiteral("shippingbox.fill"), Tint::accent, 32, 9,
        new ToneLabel(Localizable::tr("Updates from Homebrew"), 13, QFont::DemiBold, TextTone::primary(), source),
        wrapped(Localizable::tr("Checking asks Homebrew to refresh its package data as needed and contacts Homebrew's configured "
                   "sources. Sorvane only lists cask apps managed by this Homebrew installation."),
                12, QFont::Normal, TextTone::secondary(), source)));
    column->addWidget(source);

    // Shown only while the updater has a status message; refresh() sets both the text and the
    // visibility.
    statusCard_ = new CardSurface({.padding = 14, .elevation = CardElevation::flat, .tint = Tint::green}, columnBox);
    statusCard_->setObjectName(QStringLiteral("appUpdates.status"));
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), Tint::green, 16, statusCard_));
    statusText_ = wrapped(QString(), 13, QFont::Medium, TextTone::primary(), statusCard_);
    statusRow->addWidget(statusText_, 1);
    // The member is a plain QWidget pointer, so the cast holds only as long as the card is created
    // as a CardSurface above.
    static_cast<CardSurface*>(statusCard_)->contentLayout()->addLayout(statusRow);
    column->addWidget(statusCard_);

    // A layout of its own keeps the place between the status card and the card below, so that
    // refresh() can replace the content card without counting positions in the column.
    contentSlot_ = new QVBoxLayout;
    contentSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(contentSlot_);

    auto* outside = new CardSurface({.padding = 14, .elevation = CardElevation::flat}, columnBox);
    auto* outsideRow = tileBeside(
        outside, QStringLiteral("storefront.fill"), Tint::blue, 32, 9,
        new ToneLabel(Localizable::tr("Apps outside Homebrew"), 13, QFont::DemiBold, TextTone::primary(), outside),
        wrapped(Localizable::tr("Open the App Store updates page. Direct-download apps may provide their own updater."), 12,
                QFont::Normal, TextTone::secondary(), outside));
    auto* appStore = new Design::Button(Localizable::tr("Open App Store Updates"), outside);
    appStore->setObjectName(QStringLiteral("appUpdates.appStore"));
    // This system has no App Store: the button stays in place, disabled, and
    // says why.
    Design::disableBecause(*appStore, Localizable::tr("There is no App Store on this system."));
    connect(appStore, &QPushButton::clicked, this, [this] { updater_->openAppStoreUpdates(); });
    outsideRow->addWidget(appStore, 0, Qt::AlignVCenter);
    outside->contentLayout()->addLayout(outsideRow);
    column->addWidget(outside);
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    column->addStretch(1);

    // The bottom bar stays outside the scrolling column.
    // It covers the column scrolling under it with the design's window colour.
    bar_ = new Design::AmbientBackdrop(this);
    bar_->setObjectName(QStringLiteral("appUpdates.bar"));
    auto* barColumn = Design::column(0, bar_);
    barColumn->addWidget(new Divider(0, bar_));
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(24, 10, 24, 10);
    barTitle_ = new ToneLabel(QString(), 13, QFont::Medium, TextTone::primary(), bar_);
    barRow->addWidget(barTitle_, 1);
    upgrade_ = new TintedButton(QString(), Tint::accent, QString(), bar_);
    upgrade_->setObjectName(QStringLiteral("appUpdates.upgrade"));
    connect(upgrade_, &QPushButton::clicked, this, [this] { requestUpgrade(); });
    barRow->addWidget(upgrade_);
    barColumn->addLayout(barRow);
    // Added to the page's layout after the scroll area and without stretch, so the bar keeps its
    // own height at the bottom while the scroll area takes the rest.
    page->addWidget(bar_);

    tick_ = new QTimer(this);
    tick_->setInterval(options.tickMilliseconds);
    // A relative time grows old without any change in the updater. Only that label is rewritten,
    // because a full refresh() would rebuild the content card on each tick.
    connect(tick_, &QTimer::timeout, this, [this] { refreshLastChecked(); });
    tick_->start();

    // Goes through scheduleRefresh() because the updater may report several changes in a row.
    connect(updater_, &ApplicationUpdater::changed, this, [this] { scheduleRefresh(); });
    // Names and icons in the rows come from the installed applications, so a change there needs a
    // full refresh as well.
    new StateWatch(state_, {AppState::Field::installedApps}, [this] { refresh(); }, this);
    // Runs at once, not scheduled, so the texts left empty above are filled and contentCard() is
    // set by the time the constructor returns.
    refresh();
}

// Defined here because the header only forward-declares ApplicationUpdater, and the unique_ptr
// needs the complete type to delete it.
AppUpdatesView::~AppUpdatesView() = default;

QLabel* AppUpdatesView::barTitle() const
{
    return barTitle_;
}

QLabel* AppUpdatesView::lastCheckedLabel() const
{
    return lastChecked_;
}

void AppUpdatesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Homebrew can be installed or removed while the page is hidden, and both the content card and
    // the check button depend on the answer.
    updater_->refreshAvailability();
}

// Merges the changes of one pass through the event loop: three changed signals in a row set the
// flag once and lead to a single refresh(). The page therefore shows the new state slightly after
// the signal, not during it.
void AppUpdatesView::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    // With `this` as the context object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh(), so that a change reported while refreshing schedules another
        // pass instead of being swallowed.
        refreshPending_ = false;
        refresh();
    });
}

// Called by the timer and by refresh(). Without a recorded time the box is hidden and the label
// keeps its old text, which nobody sees.
void AppUpdatesView::refreshLastChecked()
{
    const auto& at = updater_->lastCheckedAt();
    lastCheckedBox_->setVisible(at.has_value());
    if (at)
        lastChecked_->setText(RelativeDate::string(*at, clock_(), RelativeDate::Style::full));
}

void AppUpdatesView::refresh()
{
    const ApplicationUpdater& u = *updater_;
    // A check and an upgrade exclude each other on this page: while either runs, both buttons are
    // disabled.
    const bool busy = u.isChecking() || u.isUpgrading();
    check_->setText(u.hasChecked() ? Localizable::tr("Check Again") : Localizable::tr("Check for Updates"));
    check_->setEnabled(!busy && u.isHomebrewAvailable());
    refreshLastChecked();

    statusCard_->setVisible(u.statusMessage().has_value());
    // The label is emptied when there is no message, so an old one cannot reappear with the card.
    statusText_->setText(u.statusMessage().value_or(QString()));

    // The card is built anew each time, which is possible because its rows keep no state of their
    // own: the check marks are read back from the updater's selected tokens.
    QWidget* card = makeContentCard();
    if (contentCard_) {
        contentSlot_->removeWidget(contentCard_);
        // Deletion waits for the event loop, so a refresh reached from a signal of a widget in the
        // old card does not destroy the sender while it is still emitting.
        contentCard_->deleteLater();
    }
    // A pointer obtained from contentCard() is good only until the next refresh, which puts
    // another card here.
    contentCard_ = card;
    // The card was made without a parent; adding it to the slot gives it one, and with it an
    // owner.
    contentSlot_->addWidget(card);

    // Depends on the list of updates alone and not on which card is shown, so the bar stays during
    // a new check for as long as the updater still lists earlier updates.
    bar_->setVisible(!u.updates().isEmpty());
    // Counts the selected tokens as the updater holds them. With 3 selected, the bar reads "3 apps
    // selected" and the button "Upgrade 3 Apps"; with none, the title becomes a muted hint and the
    // button is disabled.
    const qsizetype selected = u.selectedTokens().size();
    barTitle_->setText(selected > 0 ? AppUpdatesPresentation::selectedCountTitle(selected)
                                    : Localizable::tr("Select apps to update"));
    barTitle_->setTone(selected > 0 ? TextTone::primary() : TextTone::secondary());
    upgrade_->setText(u.isUpgrading() ? Localizable::tr("Updating…") : AppUpdatesPresentation::upgradeConfirmationLabel(selected));
    upgrade_->setEnabled(selected > 0 && !busy);
}

// Builds the centred card for states that offer no action. It returns a card without a parent,
// which refresh() places in the slot.
QWidget* AppUpdatesView::makeStateCard(const QString& title, const QString& message, const QString& symbol,
                                       AdaptiveColor tint)
{
    auto* card = new CardSurface({.padding = 24, .elevation = CardElevation::standard, .tint = tint});
    auto* column = card->contentLayout();
    column->setSpacing(8);
    column->addWidget(new IconTile(symbol, {.tint = tint, .size = 48, .corner = 13}, card), 0, Qt::AlignHCenter);
    auto* titleLabel = new ToneLabel(title, 20, QFont::DemiBold, TextTone::primary(), card);
    column->addWidget(titleLabel, 0, Qt::AlignHCenter);
    auto* text = new ToneLabel(message, 13, QFont::Normal, TextTone::secondary(), card);
    text->setAlignment(Qt::AlignHCenter);
    text->setWrapWidth(520);
    column->addWidget(text, 0, Qt::AlignHCenter);
    return card;
}

// Each case sets an object name ending in its own kind, which tells from outside which card is on
// show. Every Content value needs a case here, because refresh() uses the returned card without
// testing it for null.
QWidget* AppUpdatesView::makeContentCard()
{
    const ApplicationUpdater& u = *updater_;
    const Content content = AppUpdatesPresentation::contentFor(u);
    QWidget* card = nullptr;
    switch (content) {
    case Content::homebrewMissing:
        card = makeStateCard(Localizable::tr("Homebrew not found"),
                             Localizable::tr("Install Homebrew to check cask apps here. Apps from the App Store and direct downloads "
                                "use their own update channels."),
                             QStringLiteral("shippingbox"), Tint::orange);
        card->setObjectName(QStringLiteral("appUpdates.content.homebrewMissing"));
        break;
    case Content::checking: {
        auto* surface = new CardSurface({.padding = 18, .elevation = CardElevation::standard});
        auto* row = Design::row(12);
        row->addWidget(new ActivitySpinner(surface));
        auto* texts = new QVBoxLayout;
        texts->addWidget(new ToneLabel(Localizable::tr("Checking Homebrew casks"), 15, QFont::DemiBold, TextTone::primary(), surface));
        texts->addWidget(new ToneLabel(Localizable::tr("Refreshing package data and comparing installed versions."), 12,
                                       QFont::Normal, TextTone::secondary(), surface));
        row->addLayout(texts, 1);
        surface->contentLayout()->addLayout(row);
        card = surface;
        card->setObjectName(QStringLiteral("appUpdates.content.checking"));
        break;
    }
    case Content::failed: {
        auto* surface = new CardSurface({.padding = 18, .elevation = CardElevation::standard, .tint = Tint::red});
        auto* message = wrapped(u.errorMessage().value_or(QString()), 12, QFont::Normal, TextTone::secondary(), surface);
        message->setObjectName(QStringLiteral("appUpdates.error"));
        // Lets the user mark and copy the error text, for instance to search for it.
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* row = tileBeside(surface, QStringLiteral("exclamationmark.triangle.fill"), Tint::red, 36, 10,
                               new ToneLabel(Localizable::tr("Couldn't check for updates"), 15, QFont::DemiBold,
                                             TextTone::primary(), surface),
                               message);
        auto* retry = new Design::Button(Localizable::tr("Try Again"), {.symbol = QStringLiteral("arrow.clockwise")}, surface);
        retry->setObjectName(QStringLiteral("appUpdates.retry"));
        // contentFor() prefers checking to failed, so when this card is built it is a running
        // upgrade that disables the button.
        retry->setEnabled(!u.isChecking() && !u.isUpgrading());
        connect(retry, &QPushButton::clicked, this, [this] { updater_->checkForUpdates(); });
        // Item 1 is the column of texts made by tileBeside(), so the button lands under the
        // message. A change to the order of items there must be matched here.
        static_cast<QVBoxLayout*>(row->itemAt(1)->layout())->addWidget(retry, 0, Qt::AlignLeft);
        surface->contentLayout()->addLayout(row);
        card = surface;
        card->setObjectName(QStringLiteral("appUpdates.content.failed"));
        break;
    }
    case Content::upToDate:
        card = makeStateCard(Localizable::tr("Homebrew apps are up to date"),
                             Localizable::tr("No updates are currently available for the cask apps Homebrew manages."),
                             QStringLiteral("checkmark.circle.fill"), Tint::green);
        card->setObjectName(QStringLiteral("appUpdates.content.upToDate"));
        break;
    case Content::updates:
        card = makeUpdatesCard();
        card->setObjectName(QStringLiteral("appUpdates.content.updates"));
        break;
    // Put together here rather than by makeStateCard(), because this card needs a start button
    // under its note.
    case Content::notChecked: {
        auto* surface = new CardSurface({.padding = 24, .elevation = CardElevation::standard});
        auto* column = surface->contentLayout();
        column->setSpacing(8);
        column->addWidget(new IconTile(QStringLiteral("arrow.triangle.2.circlepath"),
                                       {.tint = Tint::accent, .size = 48, .corner = 13}, surface),
                          0, Qt::AlignHCenter);
        column->addWidget(new ToneLabel(Localizable::tr("Check installed cask apps"), 20, QFont::DemiBold, TextTone::primary(), surface),
                          0, Qt::AlignHCenter);
        auto* note = new ToneLabel(Localizable::tr("Sorvane will ask Homebrew for available versions when you start the check."), 13,
                                   QFont::Normal, TextTone::secondary(), surface);
        note->setAlignment(Qt::AlignHCenter);
        column->addWidget(note, 0, Qt::AlignHCenter);
        auto* start = new GlowProminentButton(Localizable::tr("Check for Updates"), GlowProminentButton::Kind::accent, false, false,
                                              surface);
        start->setObjectName(QStringLiteral("appUpdates.start"));
        connect(start, &QPushButton::clicked, this, [this] { updater_->checkForUpdates(); });
        column->addWidget(start, 0, Qt::AlignHCenter);
        card = surface;
        card->setObjectName(QStringLiteral("appUpdates.content.notChecked"));
        break;
    }
    }
    return card;
}

QWidget* AppUpdatesView::makeUpdatesCard()
{
    const ApplicationUpdater& u = *updater_;
    // No padding, so that the dividers can reach the card's edges; the heading and each row bring
    // their own 16-pixel side margins.
    auto* card = new CardSurface({.padding = 0, .elevation = CardElevation::standard});
    auto* column = card->contentLayout();
    column->setSpacing(0);
    auto* head = Design::column(2, nullptr, {16, 14, 16, 12});
    auto* count = new ToneLabel(AppUpdatesPresentation::updateCountTitle(u.updates().size()), 15, QFont::DemiBold,
                                TextTone::primary(), card);
    count->setObjectName(QStringLiteral("appUpdates.count"));
    head->addWidget(count);
    head->addWidget(new ToneLabel(Localizable::tr("Select the apps Homebrew should upgrade."), 11, QFont::Normal,
                                  TextTone::secondary(), card));
    column->addLayout(head);
    column->addWidget(new Divider(0, card));
    for (qsizetype i = 0; i < u.updates().size(); ++i) {
        column->addWidget(makeRow(u.updates()[i]));
        // Dividers go between rows only: three updates get two, and the last row ends at the
        // card's edge.
        if (i + 1 < u.updates().size())
            column->addWidget(new Divider(56, card));
    }
    return card;
}

// Builds one row: checkbox, icon or tile, name with notes, and the available version. The row has
// no parent until makeUpdatesCard() adds it to the card's layout.
QWidget* AppUpdatesView::makeRow(const ManagedAppUpdate& update)
{
    const ApplicationUpdater& u = *updater_;
    const QList<InstalledApp>& apps = state_.installedApps();
    const QString name = AppUpdatesPresentation::displayName(update.token, apps, u.caskPresentations());
    const auto presentation = u.caskPresentations().constFind(update.token);
    // `presentation` may be read only when this is true; otherwise it is the end iterator.
    const bool hasPresentation = presentation != u.caskPresentations().constEnd();

    auto* row = new QWidget;
    // The token makes the name specific to the cask, while the widgets inside use the same names
    // in each row and have to be looked up from their row.
    row->setObjectName(QStringLiteral("appUpdates.row.") + update.token);
    auto* line = Design::row(12, row, {16, 10, 16, 10});

    auto* box = new AnimatedCheckbox(QString(), Tint::accent, row);
    box->setObjectName(QStringLiteral("appUpdates.checkbox"));
    // Set before the toggled signal is connected below, so restoring the mark does not call
    // setSelected() on the updater and set off another refresh.
    box->setChecked(u.selectedTokens().contains(update.token));
    // A pinned cask cannot be ticked, in line with confirmationSelection(), which leaves pinned
    // ones out of the upgrade.
    box->setEnabled(!update.isPinned && !u.isChecking() && !u.isUpgrading());
    // The box has no text of its own, so a screen reader needs the name of the application here.
    box->setAccessibleName(Localizable::tr("Select %@").replace(QStringLiteral("%@"), name));
    // The token is captured by copy: `update` is a reference into the updater's list, which can
    // change while the row still exists.
    connect(box, &QCheckBox::toggled, this,
            [this, token = update.token](bool on) { updater_->setSelected(on, token); });
    line->addWidget(box);

    // The matched application's icon, else the cask bundle's; the picture is
    // made here, on the GUI thread.
    QString iconFile;
    // A matched application settles the choice: if its icon is empty, the cask's file is not tried
    // and the row gets the tile.
    if (const std::optional<InstalledApp> app = AppUpdatesPresentation::installedApp(update.token, apps))
        iconFile = app->icon;
    else if (hasPresentation && presentation->iconFile)
        iconFile = *presentation->iconFile;
    const QPixmap picture = iconFile.isEmpty() ? QPixmap() : QPixmap(iconFile);
    // The picture is null both when there is no file name and when the file cannot be loaded, so
    // either way the row falls back to the tile.
    if (!picture.isNull()) {
        auto* icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("appUpdates.icon"));
        icon->setFixedSize(32, 32);
        icon->setPixmap(picture.scaled(32 * devicePixelRatio(), 32 * devicePixelRatio(), Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation));
        line->addWidget(icon);
    } else {
        auto* tile = new IconTile(QStringLiteral("app.fill"),
                                  {.tint = update.isPinned ? Tint::orange : Tint::accent, .size = 32, .corner = 8}, row);
        tile->setObjectName(QStringLiteral("appUpdates.tile"));
        line->addWidget(tile);
    }

    auto* texts = Design::column(2);
    auto* nameLine = Design::row(6);
    auto* nameLabel = new ToneLabel(name, 13, QFont::DemiBold, TextTone::primary(), row);
    nameLabel->setObjectName(QStringLiteral("appUpdates.name"));
    nameLine->addWidget(nameLabel);
    if (update.isPinned) {
        auto* chip = new StatusChip(Localizable::tr("Pinned"), QStringLiteral("pin.fill"), Tint::orange, row);
        chip->setObjectName(QStringLiteral("appUpdates.pinned"));
        nameLine->addWidget(chip);
    }
    // Keeps the name and the "Pinned" chip together on the left instead of spreading them over the
    // line.
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    auto* detail = new ToneLabel(AppUpdatesPresentation::updateDetail(update), 11, QFont::Normal,
                                 TextTone::secondary(), row);
    detail->setObjectName(QStringLiteral("appUpdates.detail"));
    texts->addWidget(detail);
    // Independent of the name and icon above: the note appears whenever Homebrew's data for this
    // token marks the bundle as missing.
    if (hasPresentation && presentation->isBundleMissing) {
        auto* missing = new ToneLabel(Localizable::tr("App bundle missing"), 10, QFont::Medium, TextTone::of(Tint::orange), row);
        missing->setObjectName(QStringLiteral("appUpdates.missing"));
        texts->addWidget(missing);
    }
    // The stretch pushes the version column to the right edge, so versions line up from row to
    // row.
    line->addLayout(texts, 1);
    line->addSpacing(18);

    auto* available = Design::column(1);
    available->addWidget(new ToneLabel(Localizable::tr("Available"), 10, QFont::Normal, TextTone::tertiary(), row), 0, Qt::AlignRight);
    auto* version = new ToneLabel(update.currentVersion, TextTone::primary(), row);
    // The system's fixed-width font gives digits the same width, which makes versions easy to
    // compare down the list. It is set whole, so the label is created without a size or weight.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    mono.setWeight(QFont::Medium);
    version->setFont(mono);
    version->setObjectName(QStringLiteral("appUpdates.version"));
    available->addWidget(version, 0, Qt::AlignRight);
    line->addLayout(available);
    return row;
}

void AppUpdatesView::requestUpgrade()
{
    const ApplicationUpdater& u = *updater_;
    // Kept in a member because the answer may come later. The upgrade then covers the casks named
    // in the question, even if the selection changes meanwhile; another call to requestUpgrade()
    // replaces the list.
    confirmationSelection_ = AppUpdatesPresentation::confirmationSelection(u.updates(), u.selectedTokens());
    // Message and button are made from the filtered list, not from the raw selection: with 3
    // tokens selected, one of them pinned, the question names 2 apps and offers "Upgrade 2 Apps".
    const Confirmer::Question question{
        Localizable::tr("Upgrade selected apps?"),
        AppUpdatesPresentation::upgradeConfirmationMessage(confirmationSelection_, state_.installedApps(),
                                                           u.caskPresentations()),
        AppUpdatesPresentation::upgradeConfirmationLabel(confirmationSelection_.size()), Localizable::tr("Cancel")};
    // The page may be gone by the time the answer arrives; the QPointer is null then, and the
    // callback does nothing. A plain `this` would dangle.
    QPointer<AppUpdatesView> self(this);
    confirmer_.ask(this, question, [self](bool confirmed) {
        if (self && confirmed)
            self->updater_->upgrade(self->confirmationSelection_);
    });
}
