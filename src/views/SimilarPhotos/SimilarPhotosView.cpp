/*
 * Builds the page on which the user picks a photo folder, follows the scan and reviews the groups
 * it finds. The constructor makes the view model and the fixed cards once; after that the view
 * model's `changed` signal runs `refresh`, which reads the state afresh, fills the card for the
 * current phase and hides the other four. The buttons call into the view model, so a click alters
 * the page by way of that signal. Only the group cards are made anew, when a result differs from
 * `shownResult_`. `fitColumn` then sets the height of the scrolled column, and does so again when
 * the page is shown or its viewport resized.
 */
#include "views/SimilarPhotos/SimilarPhotosView.h"

#include "logic/utilities/Packages.h"
#include "models/Localizable.h"
#include "platform/SystemWords.h"
#include "views/Components/FolderDialog.h"
#include "views/Components/PlainToolTip.h"
#include "views/SimilarPhotos/SimilarPhotoGroupCard.h"
#include "views/SimilarPhotos/SimilarPhotosText.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/Icons.h"
#include "views/design/PageHeading.h"
#include "views/design/ScanCards.h"
#include "views/design/ScrollingPage.h"
#include "views/design/SymbolView.h"
#include "views/design/TintedButton.h"
#include "views/design/Tokens.h"
#include "views/design/ToneLabel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QIcon>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>

namespace {

// Leaves packages out of the folder dialog, so that one can be neither
// opened nor chosen as a folder.
class WithoutPackages : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Qt passes the row and parent in the source model's terms, so they go to the file model
    // without mapping.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // With any other source model, or none, nothing is filtered out.
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        // The directory test comes first, so plain files stay listed and are not checked for being
        // packages.
        return !(files->isDir(index) && Packages::isPackage(files->filePath(index)));
    }
};

constexpr int columnWidth = 1040;

QPushButton* borderlessButton(const QString& text, const QString& symbol, QWidget* parent)
{
    return new Design::Button(text, {.style = Design::Button::Style::plain, .tint = Design::Tint::pink, .symbol = symbol},
                              parent);
}

// Word wrap makes a label's height depend on its width, one reason why the page has to work out
// its height in `fitColumn`.
Design::ToneLabel* wrapping(const QString& text, double points, QWidget* parent)
{
    auto* label = new Design::ToneLabel(text, points, QFont::Normal, Design::TextTone::secondary(), parent);
    label->setWordWrap(true);
    return label;
}

// The chosen folder's path: monospaced, one line, shortened in its middle,
// selectable; "Copy" takes the whole path.
class LocationPath : public MiddleElidedLine {
public:
    explicit LocationPath(QWidget* parent) : MiddleElidedLine(Design::TextTone::primary(), parent)
    {
        // The system's fixed font supplies the family, while the size follows `Design::font(12)`
        // to match the other texts of that size.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(Design::font(12).pointSizeF());
        mono.setWeight(QFont::Medium);
        setFont(mono);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    // Keeps the path as given in `path_`, because the text on show may be shortened or have its
    // line breaks replaced and is no source for "Copy".
    void setPath(const QString& path)
    {
        path_ = path;
        setFullText(path);
        // Qt tooltips render text that looks like HTML as rich text, and a folder name may contain
        // such characters, hence `plainToolTip`.
        setToolTip(plainToolTip(path));
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        auto* menu = new QMenu(this);
        // `popup` returns at once, so the menu has to outlive this function; it deletes itself on
        // closing instead of piling up under the label.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* copy = menu->addAction(Localizable::tr("Copy"));
        // The path is copied into the action when the menu opens, so a later `setPath` does not
        // change what an open menu copies.
        connect(copy, &QAction::triggered, this, [path = path_] { QApplication::clipboard()->setText(path); });
        menu->popup(event->globalPos());
        // An accepted event is not passed on to the parent widgets.
        event->accept();
    }

private:
    QString path_;
};

}  // namespace

// With default options the folder picker is empty, which makes the other constructor use
// `chooseWithDialog`.
SimilarPhotosView::SimilarPhotosView(std::unique_ptr<SimilarPhotoFinder> finder, QWidget* parent)
    : SimilarPhotosView(std::move(finder), Options{}, parent)
{
}

// The order matters. The view model comes first because the build functions connect buttons to it,
// then every card, because `refresh` writes through the pointers they set, and last the `changed`
// connection and the first `refresh`.
SimilarPhotosView::SimilarPhotosView(std::unique_ptr<SimilarPhotoFinder> finder, Options options, QWidget* parent)
    : Design::AmbientBackdrop(parent)
{
    setObjectName(QStringLiteral("page.similarPhotos"));
    setWindowTitle(Localizable::tr("Similar Photos"));
    SimilarPhotosViewModel::Options modelOptions;
    modelOptions.scan = std::move(options.scan);
    // The view model asks for a folder with just a callback; this wrapper adds the page as the
    // dialog's parent. The given picker is moved in if there is one, otherwise the standard dialog
    // is used.
    modelOptions.folderPicker = [this, picker = options.folderPicker ? std::move(options.folderPicker)
                                                                     : FolderDialog::PickOne(chooseWithDialog)](
                                    std::function<void(const QString&)> chosen) { picker(this, std::move(chosen)); };
    modelOptions.workspace = options.workspace;
    // The finder passes to the view model, which is a child of the page and is destroyed with it.
    model_ = new SimilarPhotosViewModel(std::move(finder), std::move(modelOptions), this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = Design::pageScrollArea(this);
    scroll_->setObjectName(QStringLiteral("similarPhotos.scroll"));
    // With the bar always there, the viewport keeps its width when the content outgrows the page.
    // A bar that came and went would change the width for which `fitColumn` had just worked out
    // the height.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Resizes of the viewport arrive in `eventFilter`.
    scroll_->viewport()->installEventFilter(this);
    outer->addWidget(scroll_);

    // The column: at most 1040 wide with 24 around, centred in the page.
    auto* columnWidget =
        Design::scrollingColumn(scroll_, {.maximumWidth = columnWidth, .columnStretch = 1, .roomStretch = 0});
    column_ = Design::column(14, columnWidget, {24, 24, 24, 24});

    column_->addWidget(buildHeader());
    locationCard_ = buildLocationCard();
    column_->addWidget(locationCard_);
    idle_ = buildIdle();
    column_->addWidget(idle_);
    scanning_ = buildScanning();
    column_->addWidget(scanning_);
    result_ = buildResult();
    column_->addWidget(result_);
    stopped_ = buildMessage(QStringLiteral("similarPhotos.stopped"), Localizable::tr("Scan stopped"), nullptr,
                            QStringLiteral("stop.circle"), false);
    column_->addWidget(stopped_.card);
    // `buildMessage` stores the message label in `failedMessage_`, so that `refresh` can write the
    // failure text there. The stopped card passes null instead and gets a fixed text.
    failed_ = buildMessage(QStringLiteral("similarPhotos.failed"), Localizable::tr("Photos could not be compared"),
                           &failedMessage_, QStringLiteral("exclamationmark.triangle.fill"), true);
    column_->addWidget(failed_.card);
    // The stretch takes up spare height, which keeps the cards at the top of the page.
    column_->addStretch(1);

    connect(model_, &SimilarPhotosViewModel::changed, this, &SimilarPhotosView::refresh);
    // No signal has come yet, so the first state is applied by hand; without this, all five
    // content cards would be up at once.
    refresh();
}

SimilarPhotosView::~SimilarPhotosView() = default;

void SimilarPhotosView::chooseWithDialog(QWidget* parent, std::function<void(const QString&)> chosen)
{
    QFileDialog* dialog = FolderDialog::makeForOne(
        parent,
        {.title = Localizable::tr("Choose a photo folder"),
         .acceptLabel = Localizable::tr("Scan Photos"),
         .note = Localizable::tr("Sorvane compares local image thumbnails without changing your photos."),
         .readOnly = true},
        std::move(chosen));
    // QFileDialog makes its own file system model the source of the proxy, which is what the cast
    // in `filterAcceptsRow` relies on. The dialog is the proxy's parent and deletes it.
    dialog->setProxyModel(new WithoutPackages(dialog));
    // `open` returns at once; the chosen folder comes later through `chosen`.
    dialog->open();
}

QWidget* SimilarPhotosView::buildHeader()
{
    auto* header = new QWidget(this);
    QHBoxLayout* row =
        Design::pageHeading(Localizable::tr("Similar Photos"),
                            Localizable::tr("Find visually related shots in a folder and review them side by side."),
                            {.symbol = QStringLiteral("photo.stack.fill"),
                             .tile = {Design::Tint::pink, 48, 13, false, true},
                             .spacing = 16,
                             .titlePoints = 25,
                             .subtitlePoints = 12.5},
                            header, header)
            .row;
    // The label is only a starting value, since `refresh` sets it again from whether a folder is
    // known.
    choose_ = new Design::TintedButton(SimilarPhotosText::chooseLabel(false), Design::Tint::pink,
                                       QStringLiteral("folder.badge.plus"), header);
    choose_->setObjectName(QStringLiteral("similarPhotos.choose"));
    connect(choose_, &QPushButton::clicked, model_, &SimilarPhotosViewModel::chooseFolder);
    row->addWidget(choose_);
    return header;
}

QWidget* SimilarPhotosView::buildLocationCard()
{
    auto* location = Design::scanPageCard(11, Design::CardElevation::flat, Design::Tint::pink, this);
    location->setObjectName(QStringLiteral("similarPhotos.location"));
    auto* row = Design::row(10);
    row->addWidget(new Design::SymbolView(QStringLiteral("folder.fill"), Design::Tint::pink, 14, location));
    locationPath_ = new LocationPath(location);
    locationPath_->setObjectName(QStringLiteral("similarPhotos.path"));
    // The stretch of 1 gives the path all the spare width and keeps the buttons at the far end of
    // the row.
    row->addWidget(locationPath_, 1);
    row->addSpacing(8);
    revealFolder_ = borderlessButton(SystemWords::tr("Show in Finder"), QStringLiteral("arrow.forward.square"), location);
    revealFolder_->setObjectName(QStringLiteral("similarPhotos.revealFolder"));
    // The folder is read at the moment of the click, so the button follows a change of folder
    // without being connected again.
    connect(revealFolder_, &QPushButton::clicked, this, [this] {
        if (const auto& folder = model_->folder())
            model_->reveal(*folder);
    });
    row->addWidget(revealFolder_);
    rescan_ = borderlessButton(Localizable::tr("Rescan"), QStringLiteral("arrow.clockwise"), location);
    rescan_->setObjectName(QStringLiteral("similarPhotos.rescan"));
    connect(rescan_, &QPushButton::clicked, this, &SimilarPhotosView::rescan);
    row->addWidget(rescan_);
    location->contentLayout()->addLayout(row);
    return location;
}

// The texts here are fixed, so `refresh` merely shows or hides this card. The limits of 500 photos
// and 10,000 entries are written into the wording and have to be edited here if the scan's limits
// change.
QWidget* SimilarPhotosView::buildIdle()
{
    auto* idle = Design::scanPageCard(20, Design::CardElevation::flat, std::nullopt, this);
    idle->setObjectName(QStringLiteral("similarPhotos.idle"));
    QVBoxLayout* column = idle->contentLayout();
    column->setSpacing(10);
    column->addWidget(new Design::ToneLabel(Localizable::tr("Choose a folder of photos"), 16, QFont::DemiBold,
                                            Design::TextTone::primary(), idle));
    column->addWidget(wrapping(Localizable::tr("Compare local photos by appearance and review likely matches side "
                                               "by side. Photos are never uploaded or deleted."),
                               13, idle));
    column->addWidget(wrapping(Localizable::tr("Up to 500 photos and 10,000 directory entries per scan. Symbolic "
                                               "links, packages, hidden files, and cloud-only items are skipped."),
                               11, idle));
    return idle;
}

QWidget* SimilarPhotosView::buildScanning()
{
    auto* scanning = new Design::ScanningCard({.tint = Design::Tint::pink, .rowSpacing = 13, .textSpacing = 3}, this);
    scanning->setObjectName(QStringLiteral("similarPhotos.scanning"));
    // The title, Stop button and bar belong to the scanning card; the page names them and keeps
    // the title to write the current phase into it.
    progressTitle_ = scanning->title();
    progressTitle_->setObjectName(QStringLiteral("similarPhotos.progressTitle"));
    progressItem_ = new MiddleElidedLine(Design::TextTone::secondary(), scanning);
    progressItem_->setObjectName(QStringLiteral("similarPhotos.progressItem"));
    progressItem_->setFont(Design::font(12));
    scanning->addLine(progressItem_);
    QPushButton* stop = scanning->stopButton();
    stop->setObjectName(QStringLiteral("similarPhotos.stop"));
    // Stop only asks the view model to cancel; the stopped card appears once the phase has become
    // `cancelled`.
    connect(stop, &QPushButton::clicked, model_, &SimilarPhotosViewModel::cancel);

    QProgressBar* bar = scanning->bar();
    // The bar's palette is copied, changed and set back, so only its highlight colour differs;
    // styles commonly draw the filled part with that colour.
    QPalette barColours = bar->palette();
    barColours.setColor(QPalette::Highlight, Design::Tint::pink.resolve(palette()));
    bar->setPalette(barColours);

    // The chips start without text; `refresh` labels them before it shows this card.
    itemsChip_ = new Design::StatusChip(QString(), QStringLiteral("doc.on.doc"), Design::Tint::pink, scanning);
    itemsChip_->setObjectName(QStringLiteral("similarPhotos.itemsChip"));
    photosChip_ = new Design::StatusChip(QString(), QStringLiteral("photo"), Design::Tint::pink, scanning);
    photosChip_->setObjectName(QStringLiteral("similarPhotos.photosChip"));
    comparedChip_ = new Design::StatusChip(QString(), QStringLiteral("square.on.square"), Design::Tint::blue, scanning);
    comparedChip_->setObjectName(QStringLiteral("similarPhotos.comparedChip"));
    scanning->addChip(itemsChip_);
    scanning->addChip(photosChip_);
    scanning->addChip(comparedChip_);
    return scanning;
}

// Stacks the summary, the notice, the card for no groups, and the header with the group cards.
// `showResult` later fills the summary and leaves either the empty card or the groups header
// visible, so both are always built.
QWidget* SimilarPhotosView::buildResult()
{
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("similarPhotos.result"));
    auto* column = Design::column(14, holder);

    // Summary.
    auto* summary = new Design::ResultSummaryCard(Localizable::tr("Sample limit reached"), holder);
    summary->setObjectName(QStringLiteral("similarPhotos.summary"));
    // These labels are parts of the summary card; the page keeps pointers to them so that
    // `showResult` can write each new result into the same card.
    groupCount_ = summary->figure();
    groupCount_->setObjectName(QStringLiteral("similarPhotos.groupCount"));
    groupsCaption_ = summary->figureCaption();
    groupsCaption_->setObjectName(QStringLiteral("similarPhotos.groupsCaption"));
    summaryLine_ = summary->line();
    summaryLine_->setObjectName(QStringLiteral("similarPhotos.summaryLine"));
    summaryCaption_ = summary->caption();
    summaryCaption_->setObjectName(QStringLiteral("similarPhotos.summaryCaption"));
    limitChip_ = summary->warning();
    limitChip_->setObjectName(QStringLiteral("similarPhotos.limitChip"));
    column->addWidget(summary);

    // Notice.
    auto* notice = Design::scanPageCard(14, Design::CardElevation::flat, Design::Tint::blue, holder);
    notice->setObjectName(QStringLiteral("similarPhotos.notice"));
    auto* noticeRow = Design::row(11);
    noticeRow->addWidget(new Design::IconTile(QStringLiteral("eye.fill"), {Design::Tint::blue, 30, 8}, notice), 0,
                         Qt::AlignTop);
    auto* noticeTexts = Design::column(3);
    noticeTexts->addWidget(new Design::ToneLabel(Localizable::tr("Review the groups before acting"), 13.5,
                                                 QFont::DemiBold, Design::TextTone::primary(), notice));
    noticeTexts->addWidget(wrapping(SystemWords::tr("Similarity is a visual estimate, not proof that two files are "
                                                    "identical. Use Show in Finder to compare originals at full "
                                                    "quality."),
                                    11.5, notice));
    noticeRow->addLayout(noticeTexts, 1);
    notice->contentLayout()->addLayout(noticeRow);
    column->addWidget(notice);

    // No groups.
    auto* empty = Design::scanPageCard(28, Design::CardElevation::standard, std::nullopt, holder);
    noGroups_ = empty;
    noGroups_->setObjectName(QStringLiteral("similarPhotos.noGroups"));
    noGroups_->setMinimumHeight(180);
    QVBoxLayout* emptyColumn = empty->contentLayout();
    emptyColumn->setSpacing(12);
    // This stretch and its twin at the end share the spare height, which centres the content in a
    // card that is at least 180 high.
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(
        new Design::IconTile(QStringLiteral("checkmark.circle.fill"), {Design::Tint::green, 52, 14}, empty), 0,
        Qt::AlignHCenter);
    emptyColumn->addWidget(new Design::ToneLabel(Localizable::tr("No similar groups found"), 18, QFont::DemiBold,
                                                 Design::TextTone::primary(), empty),
                           0, Qt::AlignHCenter);
    auto* emptyText = new Design::ToneLabel(
        Localizable::tr("The analyzed photos did not meet Sorvane's visual similarity threshold."), 13,
        QFont::Normal, Design::TextTone::secondary(), empty);
    // This centres the wrapped lines within the label, while the layout flag on the next line
    // centres the label within the card; either alone would leave one of them off centre.
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    column->addWidget(noGroups_);

    // The groups.
    groupsHeader_ = new Design::SectionHeader(Localizable::tr("Suggested groups"), holder);
    groupsHeader_->setObjectName(QStringLiteral("similarPhotos.groupsHeader"));
    column->addWidget(groupsHeader_);
    // The group cards get a layout of their own, so `showResult` can simply append them and they
    // still land under the header in order.
    groupsColumn_ = Design::column(14);
    column->addLayout(groupsColumn_);
    return holder;
}

// Makes a card with a title, a message and a "Scan Again" button. With a non-null `message` the
// label is handed back through it for the caller to fill; with null the card says that no photos
// were changed.
SimilarPhotosView::MessageCard SimilarPhotosView::buildMessage(const QString& name, const QString& title,
                                                               Design::ToneLabel** message, const QString& symbol,
                                                               bool orange)
{
    const Design::AdaptiveColor tint = orange ? Design::Tint::orange : Design::Tint::neutral;
    auto* messageCard = new Design::MessageCard(name, symbol, tint, {.padding = 30, .spacing = 13, .messageWidth = 480},
                                                this);
    messageCard->setMinimumHeight(220);
    messageCard->title()->setText(title);
    if (message)
        *message = messageCard->message();
    else
        messageCard->message()->setLabelText(
            Localizable::tr("No photos were changed. You can scan the folder again at any time."));
    auto* again = new Design::TintedButton(Localizable::tr("Scan Again"), Design::Tint::pink, QString(), messageCard);
    // The button's name extends the card's, as in "similarPhotos.stopped.scanAgain".
    again->setObjectName(name + QStringLiteral(".scanAgain"));
    connect(again, &QPushButton::clicked, this, &SimilarPhotosView::rescan);
    messageCard->addAction(again);
    // The button is returned beside its card because `refresh` hides it on its own when no folder
    // is known.
    return {messageCard, again};
}

QWidget* SimilarPhotosView::currentContent() const
{
    for (QWidget* content : {idle_, scanning_, result_, stopped_.card, failed_.card}) {
        // `isHidden` reads the card's own flag. `isVisible` would be false for every card while
        // the page itself is not on screen, and this would then return null.
        if (!content->isHidden())
            return content;
    }
    return nullptr;
}

// Shows one of the five content cards and hides the rest. A new card has to be added both to this
// list and to the one in `currentContent`, or it would stay up beside the others and not be
// reported.
void SimilarPhotosView::showContent(QWidget* content)
{
    for (QWidget* each : {idle_, scanning_, result_, stopped_.card, failed_.card})
        each->setVisible(each == content);
}

// Scans the current folder again, for the Rescan button and both "Scan Again" buttons; without a
// folder it does nothing.
void SimilarPhotosView::rescan()
{
    if (const auto& folder = model_->folder())
        model_->startScan(*folder);
}

// Sets every changing part of the page from the view model and not from what was shown before, so
// it can run for any change, in any order, and more than once for the same state.
void SimilarPhotosView::refresh()
{
    using Phase = SimilarPhotosViewModel::Phase;
    const SimilarPhotosViewModel& m = *model_;
    const bool scanning = m.phase() == Phase::scanning;
    const bool hasFolder = m.folder().has_value();
    choose_->setText(SimilarPhotosText::chooseLabel(hasFolder));
    // While a scan runs, choosing and rescanning are both disabled, which leaves Stop as the
    // page's control over it.
    choose_->setEnabled(!scanning);
    locationCard_->setVisible(hasFolder);
    // The cast holds because `buildLocationCard` always creates a `LocationPath`; that type is
    // local to this file, so the member has its base type.
    if (hasFolder)
        static_cast<LocationPath*>(locationPath_)->setPath(*m.folder());
    rescan_->setEnabled(!scanning);
    // Without a folder `rescan` would do nothing, so the buttons are hidden.
    stopped_.scanAgain->setVisible(hasFolder);
    failed_.scanAgain->setVisible(hasFolder);

    switch (m.phase()) {
    case Phase::idle:
        showContent(idle_);
        break;
    case Phase::scanning: {
        const auto& p = m.progress();
        progressTitle_->setText(SimilarPhotosText::progressTitle(p));
        progressItem_->setFullText(SimilarPhotosText::progressItem(p));
        // Until the first report arrives the counts read 0, as in "0 items".
        itemsChip_->setLabel(SimilarPhotosText::itemsChip(p ? p->entriesVisited : 0));
        photosChip_->setLabel(SimilarPhotosText::photosChip(p ? p->candidatesFound : 0));
        comparedChip_->setVisible(SimilarPhotosText::showsComparedChip(p));
        comparedChip_->setLabel(SimilarPhotosText::comparedChip(p ? p->photosAnalyzed : 0));
        showContent(scanning_);
        break;
    }
    case Phase::loaded:
        // A loaded phase without a result falls back to the idle card, so an empty optional is not
        // dereferenced.
        if (m.result()) {
            showResult(*m.result());
            showContent(result_);
        } else {
            showContent(idle_);
        }
        break;
    case Phase::cancelled:
        showContent(stopped_.card);
        break;
    case Phase::failed:
        failedMessage_->setLabelText(m.failureText());
        showContent(failed_.card);
        break;
    }
    // This comes last because the texts and the choice of card above both affect the height.
    fitColumn();
}

void SimilarPhotosView::showResult(const SimilarPhotoScanResult& result)
{
    const qint64 groups = result.groups.size();
    groupCount_->setText(QString::number(groups));
    groupsCaption_->setText(SimilarPhotosText::groupsCaption(groups));
    summaryLine_->setText(SimilarPhotosText::summaryLine(result));
    summaryCaption_->setText(SimilarPhotosText::summaryCaption(result));
    limitChip_->setVisible(result.limitReached());
    // The two conditions exclude each other: 0 groups show the empty card, 1 or more show the
    // header.
    noGroups_->setVisible(groups == 0);
    groupsHeader_->setVisible(groups > 0);
    // `refresh` can run again for a result already on show; the cards then stay, along with the
    // thumbnails their tiles have decoded. The empty optional equals no result, so the first one
    // always gets its cards, even if it has no groups.
    if (shownResult_ == result)
        return;
    // Cards are made for this result alone: nothing is kept between scans.
    for (SimilarPhotoGroupCard* card : std::as_const(groupCards_))
        delete card;
    // Deleting a card takes it out of its layout too, but the list still holds the dead pointers
    // until it is cleared.
    groupCards_.clear();
    // The view model and the cards all go down with the page, and the view model may go first. The
    // QPointer then turns null and the callback does nothing.
    QPointer<SimilarPhotosViewModel> model(model_);
    for (qsizetype i = 0; i < result.groups.size(); ++i) {
        // Titles count from 1, so the group at position 0 becomes "Group 1".
        auto* card = new SimilarPhotoGroupCard(i + 1, result.groups[i], [model](const QString& path) {
            if (model)
                model->reveal(path);
        }, result_);
        groupsColumn_->addWidget(card);
        groupCards_.append(card);
    }
    // Recorded only after the cards are built, so the early return above stands for a finished
    // set.
    shownResult_ = result;
}

void SimilarPhotosView::fitColumn()
{
    // The photo grids take the height their width needs. The scroll area
    // learns a changed height only on a later turn of the event loop, so
    // the column asks for it now and is drawn whole at once.
    QWidget* canvas = scroll_->widget();
    // While the page is hidden the work is put off; `showEvent` does it on showing.
    if (!isVisible() || !canvas->layout())
        return;
    // Layouts cache their size hints, so without this the height could come from before the latest
    // change.
    canvas->layout()->invalidate();
    // The width is the viewport's, which is the room left beside the scroll bar.
    const int height = canvas->layout()->totalHeightForWidth(scroll_->viewport()->width());
    // A layout whose height does not depend on its width answers -1, which becomes 0 here and so
    // sets no minimum.
    canvas->setMinimumHeight(std::max(0, height));
}

// Makes up for the calls to `fitColumn` that returned early while the page was hidden, including
// the one from the constructor.
void SimilarPhotosView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitColumn();
}

bool SimilarPhotosView::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is watched, not the page, because its width decides how many photo columns fit
    // and so how tall the content is.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        fitColumn();
    // The resize is only observed: it goes on to the base class and still reaches the viewport
    // unless that class filters it.
    return QWidget::eventFilter(watched, event);
}
