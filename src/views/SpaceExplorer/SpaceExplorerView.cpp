/*
 * Builds the page once and then only repaints it from the view model. The constructor lays out a
 * heading, a location bar and a stack of five pages: idle, scanning, result, stopped and failed.
 * Buttons and list rows send their requests to the model, which answers with changed(); refresh
 * then reads the whole state, fills the widgets of the current phase and brings the matching page
 * to the front. The widgets keep no scan state of their own, so a new piece of state needs a
 * widget in one of the build methods and a line in refresh. Showing a path in the file manager is
 * the one action that bypasses the model.
 */
#include "views/SpaceExplorer/SpaceExplorerView.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/SystemWords.h"
#include "platform/Workspace.h"
#include "viewmodels/SpaceExplorer/SpaceExplorerViewModel.h"
#include "views/AppleFeatures/StorageEntryRow.h"
#include "views/Components/FolderDialog.h"
#include "views/Components/PathLabel.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/Icons.h"
#include "views/design/PageHeading.h"
#include "views/design/ScanCards.h"
#include "views/design/SymbolView.h"
#include "views/design/TintedButton.h"
#include "views/design/Tokens.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

namespace {

using StorageEntryRow::counted;


// A borderless button in the accent: a symbol, and a title when given.
Design::Button* symbolButton(const QString& symbol, const QString& text, QWidget* parent)
{
    return new Design::Button(text, {.style = Design::Button::Style::plain, .tint = Design::Tint::accent, .symbol = symbol},
                              parent);
}

}  // namespace

SpaceExplorerView::SpaceExplorerView(QWidget* parent) : SpaceExplorerView(Options{}, parent) {}

// The workspace is kept as a reference, so one passed in the options must outlive the page.
SpaceExplorerView::SpaceExplorerView(Options options, QWidget* parent)
    : Design::AmbientBackdrop(parent), workspace_(options.workspace ? *options.workspace : Workspace::standard())
{
    setObjectName(QStringLiteral("page.spaceExplorer"));
    SpaceExplorerViewModel::Options modelOptions;
    // The model knows nothing of widgets, so the picker is wrapped to add this page as the
    // dialog's parent. The picker itself is moved into the wrapper once and stays there, ready for
    // each later choice.
    modelOptions.folderPicker = [this, picker = options.folderPicker ? std::move(options.folderPicker)
                                                                     : FolderDialog::PickOne(chooseWithDialog)](
                                    std::function<void(const QString&)> chosen) { picker(this, std::move(chosen)); };
    modelOptions.scan = std::move(options.scan);
    // Created before any button, because the connections below and the build methods use model_.
    // As a child of the page it is deleted along with it.
    model_ = new SpaceExplorerViewModel(std::move(modelOptions), this);

    auto* column = Design::column(14, this, {24, 24, 24, 24});

    // Header.
    QHBoxLayout* header =
        Design::pageHeading(Localizable::tr("Space Explorer"),
                            Localizable::tr("Inspect a folder by allocated disk space. Your files are never changed."),
                            {.symbol = QStringLiteral("internaldrive"),
                             .tile = {Design::Tint::accent, 44, 12},
                             .textSpacing = 3,
                             .titlePoints = 24,
                             .subtitlePoints = 12.5},
                            this)
            .row;
    // The label is only a first value; refresh sets it again according to whether a folder is on
    // show.
    choose_ = new Design::TintedButton(chooseLabel(false), Design::Tint::accent, QStringLiteral("folder.badge.plus"),
                                       this);
    choose_->setObjectName(QStringLiteral("spaceExplorer.choose"));
    connect(choose_, &QPushButton::clicked, model_, &SpaceExplorerViewModel::chooseFolder);
    header->addWidget(choose_);
    column->addLayout(header);

    // Location bar.
    auto* bar = Design::scanPageCard(10, Design::CardElevation::flat, Design::Tint::accent, this);
    // The member is a plain widget pointer, enough for refresh to show or hide the bar; the local
    // keeps the card type for contentLayout.
    locationBar_ = bar;
    bar->setObjectName(QStringLiteral("spaceExplorer.location"));
    auto* barRow = Design::row(10);
    back_ = symbolButton(QStringLiteral("chevron.left"), QString(), bar);
    back_->setObjectName(QStringLiteral("spaceExplorer.back"));
    back_->setToolTip(Localizable::tr("Back"));
    back_->setFixedSize(26, 26);
    connect(back_, &QPushButton::clicked, model_, &SpaceExplorerViewModel::goBack);
    barRow->addWidget(back_);
    barRow->addWidget(new Design::SymbolView(QStringLiteral("folder.fill"), Design::Tint::accent, 14, bar));
    // The member is declared as a QLabel, but refresh casts it back to PathLabel to set the path,
    // so nothing else may be assigned to it.
    location_ = new PathLabel(12, QFont::Medium, Design::TextTone::primary(), bar);
    location_->setObjectName(QStringLiteral("spaceExplorer.path"));
    // The path takes all the spare width, which pushes the reveal and rescan buttons to the right
    // edge.
    barRow->addWidget(location_, 1);
    barRow->addSpacing(8);
    revealFolder_ = symbolButton(QStringLiteral("arrow.forward.square"), SystemWords::tr("Show in Finder"), bar);
    revealFolder_->setObjectName(QStringLiteral("spaceExplorer.revealFolder"));
    // The folder is read at the moment of the click, so the button follows the model as the user
    // moves between levels. Without a folder the click does nothing.
    connect(revealFolder_, &QPushButton::clicked, this, [this] {
        if (const auto folder = model_->currentPath())
            reveal(*folder);
    });
    barRow->addWidget(revealFolder_);
    rescan_ = symbolButton(QStringLiteral("arrow.clockwise"), Localizable::tr("Rescan"), bar);
    rescan_->setObjectName(QStringLiteral("spaceExplorer.rescan"));
    connect(rescan_, &QPushButton::clicked, model_, &SpaceExplorerViewModel::rescan);
    barRow->addWidget(rescan_);
    bar->contentLayout()->addLayout(barRow);
    column->addWidget(bar);

    // The stack must exist before the build methods run, since they create their pages as its
    // children.
    content_ = new QStackedWidget(this);
    column->addWidget(content_, 1);

    // Idle.
    auto* idleCard = Design::scanPageCard(28, Design::CardElevation::standard, Design::Tint::accent, content_);
    idle_ = idleCard;
    idle_->setObjectName(QStringLiteral("spaceExplorer.idle"));
    auto* idleColumn = idleCard->contentLayout();
    idleColumn->setSpacing(12);
    idleColumn->addStretch(1);
    idleColumn->addWidget(new Design::IconTile(QStringLiteral("folder"), {Design::Tint::accent, 58, 16}, idleCard), 0,
                          Qt::AlignHCenter);
    auto* idleTitle = new Design::ToneLabel(Localizable::tr("Choose where to look"), 18, QFont::DemiBold,
                                            Design::TextTone::primary(), idleCard);
    idleColumn->addWidget(idleTitle, 0, Qt::AlignHCenter);
    auto* idleText = new Design::ToneLabel(
        Localizable::tr("Select any folder to see which files and subfolders occupy the most disk space."), 13,
        QFont::Normal, Design::TextTone::secondary(), idleCard);
    idleText->setAlignment(Qt::AlignHCenter);
    // The limit breaks the sentence into lines of at most 420 pixels, so it stays a compact block
    // on a wide window.
    idleText->setWrapWidth(420);
    idleColumn->addWidget(idleText, 0, Qt::AlignHCenter);
    idleColumn->addWidget(new Design::ToneLabel(Localizable::tr("Symbolic links and cloud-only items are excluded."),
                                                11.5, QFont::Normal, Design::TextTone::tertiary(), idleCard),
                          0, Qt::AlignHCenter);
    idleColumn->addStretch(1);
    content_->addWidget(idle_);

    scanning_ = buildScanning();
    content_->addWidget(scanning_);
    result_ = buildResult();
    content_->addWidget(result_);
    // The texts of the stopped page never change, so its labels are needed only here. The failed
    // page differs: its message is kept in failedMessage_, because refresh fills it with the
    // failure at hand.
    Design::ToneLabel* stoppedTitle = nullptr;
    Design::ToneLabel* stoppedMessage = nullptr;
    stopped_ = buildMessage(QStringLiteral("spaceExplorer.stopped"), QStringLiteral("stop.circle"), false,
                            &stoppedTitle, &stoppedMessage);
    stoppedTitle->setText(Localizable::tr("Scan stopped"));
    stoppedMessage->setLabelText(Localizable::tr("No files were changed. Rescan this folder when you are ready."));
    content_->addWidget(stopped_);
    Design::ToneLabel* failedTitle = nullptr;
    failed_ = buildMessage(QStringLiteral("spaceExplorer.failed"), QStringLiteral("exclamationmark.folder"), true,
                           &failedTitle, &failedMessage_);
    failedTitle->setText(Localizable::tr("Folder could not be inspected"));
    content_->addWidget(failed_);

    // Connected and called last: refresh touches widgets from all the sections above, whose
    // pointers are unset until they have been built. The direct call shows the starting state, as
    // no signal has been sent for it.
    connect(model_, &SpaceExplorerViewModel::changed, this, &SpaceExplorerView::refresh);
    refresh();
}

SpaceExplorerView::~SpaceExplorerView() = default;

void SpaceExplorerView::chooseWithDialog(QWidget* parent, std::function<void(const QString&)> chosen)
{
    // open() returns at once, so the choice arrives later through the callback and not before this
    // method ends.
    FolderDialog::makeForOne(parent,
                             {.title = Localizable::tr("Choose a folder to inspect"),
                              .acceptLabel = Localizable::tr("Inspect"),
                              .note = Localizable::tr("Sorvane measures allocated disk space without changing files."),
                              .readOnly = true},
                             std::move(chosen))
        ->open();
}

// Builds the card shown during a scan. The item line and the chips start out empty, and refresh
// writes them from each progress report.
QWidget* SpaceExplorerView::buildScanning()
{
    // Sits in the vertical middle of the page: stretch above and below.
    auto* holder = new QWidget(content_);
    holder->setObjectName(QStringLiteral("spaceExplorer.scanning"));
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto* scanningCard =
        new Design::ScanningCard({.tint = Design::Tint::accent, .rowSpacing = 12, .textSpacing = 2}, holder);
    scanningCard->title()->setText(Localizable::tr("Measuring allocated space"));
    scanningItem_ = new Design::ToneLabel(QString(), 12, QFont::Normal, Design::TextTone::secondary(), scanningCard);
    scanningItem_->setObjectName(QStringLiteral("spaceExplorer.scanningItem"));
    // The width of the text is ignored by the layout. Otherwise the card would ask for a new width
    // with each item name, and a long one could widen the page.
    scanningItem_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    scanningCard->addLine(scanningItem_);
    QPushButton* stop = scanningCard->stopButton();
    stop->setObjectName(QStringLiteral("spaceExplorer.stop"));
    // Stopping only asks the model to cancel; the page changes when the model reports its new
    // phase.
    connect(stop, &QPushButton::clicked, model_, &SpaceExplorerViewModel::cancel);
    scanningCard->bar()->setAccessibleName(Localizable::tr("Measuring allocated space"));
    itemsChip_ = new Design::StatusChip(QString(), QStringLiteral("doc.on.doc"), Design::Tint::neutral, scanningCard);
    bytesChip_ = new Design::StatusChip(QString(), QStringLiteral("internaldrive"), Design::Tint::neutral, scanningCard);
    skippedChip_ = new Design::StatusChip(QString(), QStringLiteral("forward"), Design::Tint::orange, scanningCard);
    inaccessibleChip_ = new Design::StatusChip(QString(), QStringLiteral("lock"), Design::Tint::orange, scanningCard);
    itemsChip_->setObjectName(QStringLiteral("spaceExplorer.itemsChip"));
    bytesChip_->setObjectName(QStringLiteral("spaceExplorer.bytesChip"));
    skippedChip_->setObjectName(QStringLiteral("spaceExplorer.skippedChip"));
    inaccessibleChip_->setObjectName(QStringLiteral("spaceExplorer.inaccessibleChip"));
    // The chips are added in reading order: items, bytes, skipped, inaccessible. The last two are
    // shown only when their count is at least one, which refresh decides.
    for (QWidget* chip : {static_cast<QWidget*>(itemsChip_), static_cast<QWidget*>(bytesChip_),
                          static_cast<QWidget*>(skippedChip_), static_cast<QWidget*>(inaccessibleChip_)})
        scanningCard->addChip(chip);
    outer->addWidget(scanningCard);
    outer->addStretch(1);
    return holder;
}

// Builds the page for a finished scan: the summary card on top, then either the card for an empty
// folder or the heading and list. Both variants are created here, and refresh shows one of them.
QWidget* SpaceExplorerView::buildResult()
{
    auto* holder = new QWidget(content_);
    holder->setObjectName(QStringLiteral("spaceExplorer.result"));
    auto* column = Design::column(14, holder, {0, 0, 0, 2});

    auto* summary = new Design::ResultSummaryCard(Localizable::tr("Partial result"), holder);
    summary->setObjectName(QStringLiteral("spaceExplorer.summary"));
    // The summary card creates these labels itself; the members only point to them so that refresh
    // can fill in the figures.
    totalSize_ = summary->figure();
    totalSize_->setObjectName(QStringLiteral("spaceExplorer.totalSize"));
    summary->figureCaption()->setText(Localizable::tr("allocated in this folder"));
    countsLine_ = summary->line();
    countsLine_->setObjectName(QStringLiteral("spaceExplorer.counts"));
    caption_ = summary->caption();
    caption_->setObjectName(QStringLiteral("spaceExplorer.caption"));
    partialChip_ = summary->warning();
    partialChip_->setObjectName(QStringLiteral("spaceExplorer.partial"));
    column->addWidget(summary);

    auto* empty = Design::scanPageCard(24, Design::CardElevation::flat, std::nullopt, holder);
    emptyCard_ = empty;
    emptyCard_->setObjectName(QStringLiteral("spaceExplorer.emptyFolder"));
    auto* emptyRow = Design::row(12);
    emptyRow->addWidget(new Design::IconTile(QStringLiteral("folder"), {Design::Tint::accent, 36, 10}, empty));
    auto* emptyTexts = Design::column(3);
    emptyTexts->addWidget(new Design::ToneLabel(Localizable::tr("No measurable items"), 14, QFont::DemiBold,
                                                Design::TextTone::primary(), empty));
    emptyTexts->addWidget(new Design::ToneLabel(
        Localizable::tr("This folder is empty or its contents were excluded from the scan."), 12, QFont::Normal,
        Design::TextTone::secondary(), empty));
    emptyRow->addLayout(emptyTexts, 1);
    empty->contentLayout()->addLayout(emptyRow);
    column->addWidget(emptyCard_);

    listHeader_ = new Design::SectionHeader(Localizable::tr("Largest items"), holder);
    column->addWidget(listHeader_);
    list_ = new QListView(holder);
    list_->setObjectName(QStringLiteral("spaceExplorer.list"));
    list_->setFrameShape(QFrame::NoFrame);
    // Without mouse tracking, move events come only while a button is held, so hovering over a row
    // would go unnoticed.
    list_->setMouseTracking(true);
    // A row is something to open or reveal, not to select; clicks reach the page through the
    // signals of the delegate.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Lets the view measure one row and use that size for the rest, which holds only as long as
    // the delegate gives rows the same height.
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that is there from the start keeps the width of the rows the same for short and
    // long lists.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The viewport paints no background of its own, so the page's backdrop shows through between
    // the rows.
    list_->viewport()->setAutoFillBackground(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    rows_ = new StorageEntryRow::Model(list_);
    delegate_ = new StorageEntryRow::Delegate(list_);
    list_->setModel(rows_);
    list_->setItemDelegate(delegate_);
    // Opening goes straight to the model, which takes an entry as the delegate sends it. Revealing
    // needs only the path, hence the small lambda below.
    connect(delegate_, &StorageEntryRow::Delegate::open, model_, &SpaceExplorerViewModel::open);
    connect(delegate_, &StorageEntryRow::Delegate::reveal, this,
            [this](const StorageEntry& entry) { reveal(entry.path); });
    // For a scroll area this position is in viewport coordinates, so it fits indexAt as it is and
    // is mapped to the screen through the viewport, not the list.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = list_->indexAt(pos);
        // A click on the space below the last row hits no entry and opens no menu.
        if (!index.isValid())
            return;
        // The entry is copied out of the model: the menu stays open while events go on, and a
        // refresh in that time replaces the rows and makes the index stale.
        const StorageEntry entry = index.data(StorageEntryRow::Model::EntryRole).value<StorageEntry>();
        auto* menu = new QMenu(this);
        // popup() returns at once, so the menu cannot live on the stack. Deleting it on close
        // keeps used menus from piling up as children of the page.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The actions run later than this handler, so they check that the page still exists before
        // using it.
        QPointer<SpaceExplorerView> self(this);
        StorageEntryRow::fillMenu(
            *menu, entry, [self, entry] { if (self) self->model_->open(entry); },
            [self, entry] { if (self) self->reveal(entry.path); });
        menu->popup(list_->viewport()->mapToGlobal(pos));
    });
    column->addWidget(list_, 1);
    // Without the list (an empty folder) the cards keep their heights at the
    // top, as above a list.
    column->addStretch(0);
    return holder;
}

// Builds a page with a symbol, a title, a message and a Rescan button, used for both the stopped
// and the failed state. The labels are handed back through title and message, which are written
// without a check and so must not be null.
QWidget* SpaceExplorerView::buildMessage(const QString& name, const QString& symbol, bool orange,
                                         Design::ToneLabel** title, Design::ToneLabel** message)
{
    const Design::AdaptiveColor tint = orange ? Design::Tint::orange : Design::Tint::neutral;
    auto* messageCard =
        new Design::MessageCard(name, symbol, tint, {.padding = 28, .spacing = 12, .messageWidth = 460}, content_);
    *title = messageCard->title();
    *message = messageCard->message();
    auto* rescan = new Design::TintedButton(Localizable::tr("Rescan"), Design::Tint::accent,
                                           QStringLiteral("arrow.clockwise"), messageCard);
    // The name is derived from the page so that the two buttons can be told apart:
    // "spaceExplorer.failed" gives "spaceExplorer.failed.rescan".
    rescan->setObjectName(name + QStringLiteral(".rescan"));
    connect(rescan, &QPushButton::clicked, model_, &SpaceExplorerViewModel::rescan);
    messageCard->addAction(rescan);
    return messageCard;
}

QString SpaceExplorerView::chooseLabel(bool folderOnShow)
{
    return Localizable::tr(folderOnShow ? "Choose Another Folder" : "Choose Folder");
}

// Fills the two placeholders by position, so a translation has to name the skipped count first.
// With 12 skipped and 3 inaccessible, the English text becomes "12 skipped · %lld inaccessible"
// and then "12 skipped · 3 inaccessible".
QString SpaceExplorerView::summaryCaption(const StorageScanResult& result)
{
    QString text = Localizable::tr("%lld skipped · %lld inaccessible");
    const QString skipped = QString::number(result.skippedCount);
    const qsizetype first = text.indexOf(QStringLiteral("%lld"));
    if (first >= 0)
        text.replace(first, 4, skipped);
    // The second search starts behind the number just inserted: in the example the first
    // placeholder is at 0 and "12" has two characters, so it starts at 2. If no placeholder was
    // found, it starts at 0, finds none either, and the text is returned unchanged.
    const qsizetype second = text.indexOf(QStringLiteral("%lld"), first < 0 ? 0 : first + skipped.size());
    if (second >= 0)
        text.replace(second, 4, QString::number(result.inaccessibleCount));
    return text;
}

QLabel* SpaceExplorerView::locationLabel() const
{
    return location_;
}

// Copies the model's state into the widgets. It is run for each changed() signal, progress reports
// included, and does not depend on what was shown before. The header and the location bar are set
// for all phases, the stack only for the current one.
void SpaceExplorerView::refresh()
{
    using Phase = SpaceExplorerViewModel::Phase;
    const SpaceExplorerViewModel& m = *model_;
    const auto folder = m.currentPath();
    const bool scanning = m.phase() == Phase::scanning;
    choose_->setText(chooseLabel(folder.has_value()));
    // A new folder cannot be chosen, nor the current one rescanned, while a scan is running; the
    // Stop button is the way out. Back is governed by canGoBack alone.
    choose_->setEnabled(!scanning);
    locationBar_->setVisible(folder.has_value());
    // The last path is left in the label when there is no folder, as the bar around it is hidden
    // then.
    if (folder)
        static_cast<PathLabel*>(location_)->setPath(*folder);
    back_->setEnabled(m.canGoBack());
    rescan_->setEnabled(!scanning);

    switch (m.phase()) {
    case Phase::idle:
        content_->setCurrentWidget(idle_);
        break;
    case Phase::scanning: {
        // There may be no progress yet when the scanning phase begins. The item line then says
        // that the scan is being prepared, and the counts are shown as zero.
        const auto& p = m.progress();
        scanningItem_->setText(p ? StorageEntry{p->currentPath}.name() : Localizable::tr("Preparing scan"));
        // A path whose last part yields no name would leave the line blank, so the full path is
        // shown instead.
        if (p && StorageEntry{p->currentPath}.name().isEmpty())
            scanningItem_->setText(p->currentPath);
        // QT_TRANSLATE_NOOP only marks the text for translation and passes the key on unchanged;
        // counted receives the key together with the number.
        itemsChip_->setLabel(counted(QT_TRANSLATE_NOOP("Localizable", "%lld items"), p ? p->scannedItemCount : 0));
        bytesChip_->setLabel(ByteCountFormatter::string(p ? p->allocatedSize : 0));
        const qint64 skipped = p ? p->skippedCount : 0;
        const qint64 inaccessible = p ? p->inaccessibleCount : 0;
        // These chips are warnings, so a count of zero hides them. Their labels are set
        // regardless, which keeps the text right when the first such item turns up.
        skippedChip_->setVisible(skipped >= 1);
        skippedChip_->setLabel(counted(QT_TRANSLATE_NOOP("Localizable", "%lld skipped"), skipped));
        inaccessibleChip_->setVisible(inaccessible >= 1);
        inaccessibleChip_->setLabel(counted(QT_TRANSLATE_NOOP("Localizable", "%lld inaccessible"), inaccessible));
        content_->setCurrentWidget(scanning_);
        break;
    }
    case Phase::loaded: {
        // A loaded phase without a result has nothing to list, so the page falls back to the idle
        // card and does not dereference an empty optional.
        if (!m.result()) {
            content_->setCurrentWidget(idle_);
            break;
        }
        const StorageScanResult& r = *m.result();
        totalSize_->setText(ByteCountFormatter::string(r.totalAllocatedSize));
        countsLine_->setText(StorageEntryRow::fileCountLabel(r.fileCount) + QStringLiteral("    ") +
                             StorageEntryRow::folderCountLabel(r.directoryCount));
        caption_->setText(summaryCaption(r));
        // One skipped or inaccessible item is enough to mark the total as partial, since its size
        // may be missing from the sum.
        partialChip_->setVisible(r.inaccessibleCount > 0 || r.skippedCount > 0);
        const bool empty = r.entries.isEmpty();
        // The empty card and the list exclude each other. This looks at the entries, not at the
        // total, so a folder holding only items of zero size still gets its list.
        emptyCard_->setVisible(empty);
        listHeader_->setVisible(!empty);
        list_->setVisible(!empty);
        // Also called for an empty result, so that the rows of the folder shown before do not
        // linger in the hidden list.
        rows_->setEntries(r.entries, r.totalAllocatedSize);
        // The page is brought to the front only after its labels and rows are filled, so figures
        // from an earlier folder are not shown on the way.
        content_->setCurrentWidget(result_);
        break;
    }
    case Phase::cancelled:
        content_->setCurrentWidget(stopped_);
        break;
    case Phase::failed:
        // The reason is read anew each time, because one failed page serves all failures.
        failedMessage_->setLabelText(m.failureText());
        content_->setCurrentWidget(failed_);
        break;
    }
}

// The location bar's button, the delegate and the context menu all end up here, so the workspace
// chosen in the options applies to each of them.
void SpaceExplorerView::reveal(const QString& path)
{
    workspace_.revealInFileManager(path);
}
