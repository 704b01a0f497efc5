/*
 * Shows a duplicate scan from choosing a folder to moving the ticked copies to the Trash. The
 * model holds the scan state, result and selection; the buttons call it, and its signals bring the
 * outcome back to the widgets. One stack holds a pane each for idle, scanning, failed, empty and
 * results, and refresh() picks among them, while refreshProgress() handles the frequent small
 * updates. The group list has its own model and delegate, fed directly by signals for results and
 * selection. The constructor builds every pane before it connects the signals and calls both
 * refresh methods, since those write to widgets in all of them.
 */
#include "views/DuplicateFinder/DuplicateFinderView.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "services/DuplicateFinder/DuplicateFinder.h"
#include "viewmodels/DuplicateFinder/DuplicateFinderModel.h"
#include "views/Components/Confirmer.h"
#include "views/Components/FolderDialog.h"
#include "views/Components/PathLabel.h"
#include "views/DuplicateFinder/DuplicateGroupList.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Alert.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QEvent>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>
#include <climits>

namespace {

// Uses the user's locale, so 12345 reads "12,345" in English and gets another separator elsewhere.
QString grouped(qint64 number)
{
    return QLocale().toString(number);
}

// The ring over the hashed share while hashing; the spinner otherwise.
class ProgressRing : public QWidget {
public:
    // The ring keeps a reference to the model and reads the progress from it each time, so nothing
    // needs copying into it; sync() tells it when to look again.
    ProgressRing(const DuplicateFinderModel& model, QWidget* parent) : QWidget(parent), model_(model)
    {
        setFixedSize(104, 104);
        spinner_ = new Design::ActivitySpinner(this);
        // Without a valid size hint the spinner takes 32 by 32, which puts its corner at (104 -
        // 32) / 2 = 36 on both axes.
        const QSize size = spinner_->sizeHint().isValid() ? spinner_->sizeHint() : QSize(32, 32);
        spinner_->setGeometry((104 - size.width()) / 2, (104 - size.height()) / 2, size.width(), size.height());
    }

    // The share drawn, or none while the spinner shows.
    std::optional<double> fraction() const
    {
        // No share is given outside the hashing phase or when there is nothing to hash, which also
        // keeps the division away from zero. 30 of 120 files give 0.25, and a count that runs past
        // the total is held at 1.
        const DuplicateScanProgress& progress = model_.progress();
        if (progress.phase != DuplicateScanProgress::Phase::hashing || progress.filesToHash <= 0)
            return std::nullopt;
        return std::min(double(progress.filesHashed) / double(progress.filesToHash), 1.0);
    }

    // The spinner shows exactly when there is no share to draw, so it and the arc do not overlap.
    // update() only queues the repaint; paintEvent() works out the share again.
    void sync()
    {
        spinner_->setVisible(!fraction().has_value());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen 9 wide lies half on each side of its path. Drawing in by 4.5 keeps the stroke
        // inside the widget: in a width of 104 the circle runs from 4.5 to 99.5.
        const QRectF circle = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
        const QColor accent = Design::Tint::accent.resolve(palette());
        QColor track = accent;
        track.setAlphaF(0.14);
        painter.setPen(QPen(track, 9));
        painter.drawEllipse(circle);
        if (const std::optional<double> share = fraction()) {
            painter.setPen(QPen(accent, 9, Qt::SolidLine, Qt::RoundCap));
            // Qt measures arcs in sixteenths of a degree, from three o'clock and counterclockwise.
            // 90 * 16 starts the arc at the top and the minus sign turns it clockwise: a share of
            // 0.25 spans -1440, a quarter circle ending at three o'clock.
            painter.drawArc(circle, 90 * 16, -int(*share * 360 * 16));
            // The symbol sits in the middle: 39 + 26 + 39 makes 104.
            Design::Icons::paint(painter, QRectF(39, 39, 26, 26), QStringLiteral("number"), accent);
        }
    }

private:
    const DuplicateFinderModel& model_;
    Design::ActivitySpinner* spinner_;
};

// A wrapped label as tall as its text at its fixed width.
void setWrappedText(QLabel* label, const QString& text)
{
    // The height is asked for at the label's current width, so that width must be fixed
    // beforehand, as message() does. It has to be worked out again for each new text, or a longer
    // one could be cut off.
    label->setText(text);
    label->setMinimumHeight(label->heightForWidth(label->width()));
}

// Plain text matters because some of these labels show file paths and failure messages: a name
// containing "<b>" must appear as written and not be read as markup.
Design::ToneLabel* label(const QString& text, double points, QFont::Weight weight, Design::TextTone tone, QWidget* parent)
{
    auto* made = new Design::ToneLabel(text, points, weight, tone, parent);
    made->setTextFormat(Qt::PlainText);
    return made;
}

}  // namespace

DuplicateFinderView::DuplicateFinderView(std::unique_ptr<DuplicateFinder> finder, QWidget* parent)
    : DuplicateFinderView(std::move(finder), Options{}, parent)
{
}

// The model takes over the finder and is a child of the page, so both live as long as the page
// does. Confirmer and workspace are held by reference and must outlive it.
DuplicateFinderView::DuplicateFinderView(std::unique_ptr<DuplicateFinder> finder, Options options, QWidget* parent)
    : QWidget(parent),
      model_(new DuplicateFinderModel(std::move(finder), this)),
      chooser_(options.chooser ? std::move(options.chooser) : FolderDialog::PickOne(chooseWithDialog)),
      confirmer_(options.confirmer ? *options.confirmer : Confirmer::standard()),
      workspace_(options.workspace ? *options.workspace : Workspace::standard())
{
    setObjectName(QStringLiteral("page.duplicates"));
    setWindowTitle(Localizable::tr("Duplicate Finder"));
    auto* column = Design::column(14, this, {24, 24, 24, 24});

    // Header.
    auto* header = new Design::CardSurface({18, std::nullopt, Design::CardElevation::flat, Design::Tint::accent, 10}, this);
    auto* headerRow = Design::row(14);
    headerRow->addWidget(new Design::IconTile(QStringLiteral("square.on.square"), {Design::Tint::accent, 42, 11}, header));
    auto* headerText = Design::column(4);
    headerText->addWidget(label(Localizable::tr("Duplicate Finder"), 22, QFont::Bold, Design::TextTone::primary(), header));
    // Mostly the folder: shortened in its middle rather than widening the page.
    subtitle_ = new PathLabel(13, QFont::Normal, Design::TextTone::secondary(), header, false);
    subtitle_->setObjectName(QStringLiteral("duplicates.subtitle"));
    headerText->addWidget(subtitle_);
    headerRow->addLayout(headerText, 1);
    // One button with two jobs. The click looks at the state at that moment, and refresh() changes
    // the text, tooltip and shortcut to match, so the two places must agree on when it cancels.
    headerButton_ = new Design::TintedButton(QString(), Design::Tint::accent, QStringLiteral("folder.badge.plus"), header);
    headerButton_->setObjectName(QStringLiteral("duplicates.headerButton"));
    connect(headerButton_, &QPushButton::clicked, this, [this] {
        if (model_->state() == DuplicateFinderModel::State::scanning)
            model_->cancelScan();
        else
            chooseFolder();
    });
    headerRow->addWidget(headerButton_);
    header->contentLayout()->addLayout(headerRow);
    column->addWidget(header);

    content_ = new QStackedWidget(this);
    column->addWidget(content_, 1);

    // Adds only the upper stretch. Each pane must add a matching one after its last widget, or its
    // contents would sit at the bottom of the card and not in the middle.
    const auto centredCard = [this](Design::CardSurface::Style style, const QString& name) {
        auto* card = new Design::CardSurface(style, content_);
        card->setObjectName(name);
        card->contentLayout()->addStretch(1);
        content_->addWidget(card);
        return card;
    };
    const auto centre = [](Design::CardSurface* card, QWidget* widget) {
        card->contentLayout()->addWidget(widget, 0, Qt::AlignHCenter);
    };
    // A tile, a title and a wrapped line of secondary text `textWidth` wide,
    // centred on `card`; answers the text's label.
    const auto message = [&centre](Design::CardSurface* card, const QString& symbol, Design::IconTile::Style tile,
                                   const QString& title, double titlePoints, const QString& text, int textWidth) {
        centre(card, new Design::IconTile(symbol, tile, card));
        centre(card, label(title, titlePoints, QFont::DemiBold, Design::TextTone::primary(), card));
        auto* line = label(text, 13, QFont::Normal, Design::TextTone::secondary(), card);
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignCenter);
        line->setFixedWidth(textWidth);
        centre(card, line);
        return line;
    };

    // Idle.
    auto* idle = centredCard({24, std::nullopt, Design::CardElevation::flat, std::nullopt, 10}, QStringLiteral("duplicates.idle"));
    idle_ = idle;
    QLabel* idleText = message(idle, QStringLiteral("doc.on.doc"), {Design::Tint::accent, 100, 24},
                               Localizable::tr("Find copies that are exactly the same"), 18,
                               Localizable::tr("Choose a folder. Sorvane compares file sizes and SHA-256 content "
                                               "hashes. Nothing is selected or removed automatically."),
                               480);
    // The idle text does not change later, so its height is settled once here. The failed and
    // empty panes start with no text and get their height in refresh().
    setWrappedText(idleText, idleText->text());
    idleButton_ = new Design::GlowProminentButton(Localizable::tr("Choose a Folder"), Design::GlowProminentButton::Kind::accent, true,
                                                  false, idle);
    idleButton_->setObjectName(QStringLiteral("duplicates.choose"));
    connect(idleButton_, &QPushButton::clicked, this, &DuplicateFinderView::chooseFolder);
    centre(idle, idleButton_);
    idle->contentLayout()->addStretch(1);

    // Scanning.
    auto* scanning = centredCard({28, std::nullopt, Design::CardElevation::flat, Design::Tint::accent, 10},
                                 QStringLiteral("duplicates.scanning"));
    scanning_ = scanning;
    ring_ = new ProgressRing(*model_, scanning);
    ring_->setObjectName(QStringLiteral("duplicates.ring"));
    centre(scanning, ring_);
    phaseTitle_ = label(QString(), 18, QFont::DemiBold, Design::TextTone::primary(), scanning);
    centre(scanning, phaseTitle_);
    summary_ = label(QString(), 13, QFont::Normal, Design::TextTone::secondary(), scanning);
    summary_->setObjectName(QStringLiteral("duplicates.progressSummary"));
    centre(scanning, summary_);
    currentPath_ = label(QString(), 11, QFont::Normal, Design::TextTone::tertiary(), scanning);
    // Paths can be very long, and this cap keeps the label from growing with each file the scan
    // visits.
    currentPath_->setMaximumWidth(520);
    centre(scanning, currentPath_);
    scanning->contentLayout()->addStretch(1);

    // Failed.
    auto* failed = centredCard({24, std::nullopt, Design::CardElevation::flat, Design::Tint::red, 10},
                               QStringLiteral("duplicates.failed"));
    failed_ = failed;
    failureText_ = message(failed, QStringLiteral("exclamationmark.triangle.fill"), {Design::Tint::red, 54, 14},
                           Localizable::tr("Scan could not finish"), 18, QString(), 480);
    failureText_->setObjectName(QStringLiteral("duplicates.failureText"));
    auto* failedButtons = new QHBoxLayout;
    tryAgain_ = new Design::TintedButton(Localizable::tr("Try Again"), Design::Tint::accent, QString(), failed);
    tryAgain_->setObjectName(QStringLiteral("duplicates.tryAgain"));
    // The folder is optional and is checked before it is read. refresh() also hides the button
    // while there is none.
    connect(tryAgain_, &QPushButton::clicked, this, [this] {
        if (model_->selectedFolder())
            model_->startScan(*model_->selectedFolder());
    });
    chooseAnother_ = new Design::Button(Localizable::tr("Choose Another Folder"), {.symbol = QStringLiteral("folder")}, failed);
    connect(chooseAnother_, &QPushButton::clicked, this, &DuplicateFinderView::chooseFolder);
    failedButtons->addStretch(1);
    failedButtons->addWidget(tryAgain_);
    failedButtons->addWidget(chooseAnother_);
    failedButtons->addStretch(1);
    failed->contentLayout()->addLayout(failedButtons);
    failed->contentLayout()->addStretch(1);

    // Empty result.
    auto* empty = centredCard({24, std::nullopt, Design::CardElevation::flat, Design::Tint::green, 10},
                              QStringLiteral("duplicates.empty"));
    empty_ = empty;
    emptyText_ = message(empty, QStringLiteral("checkmark.seal.fill"), {Design::Tint::green, 58, 16},
                         Localizable::tr("No exact duplicates found"), 19, QString(), 500);
    emptyText_->setObjectName(QStringLiteral("duplicates.emptyText"));
    scanAgain_ = new Design::Button(Localizable::tr("Scan Again"), {.symbol = QStringLiteral("arrow.clockwise")}, empty);
    // Scans the folder the result belongs to, which is taken from the result itself and not from
    // the last folder chosen.
    connect(scanAgain_, &QPushButton::clicked, this, [this] {
        if (model_->result())
            model_->startScan(model_->result()->folder);
    });
    centre(empty, scanAgain_);
    empty->contentLayout()->addStretch(1);

    // Results.
    results_ = new QWidget(content_);
    results_->setObjectName(QStringLiteral("duplicates.results"));
    auto* resultColumn = Design::column(14, results_);
    auto* summaryCard =
        new Design::CardSurface({14, std::nullopt, Design::CardElevation::flat, std::nullopt, 10}, results_);
    auto* metricsRow = new QHBoxLayout;
    // The macro only marks the texts for translation; the lookup happens in the loop, where tr()
    // gets the same string. The order of the entries is fixed by refresh(), which writes the group
    // count to index 0, the file count to 1 and the size to 2.
    const struct {
        const char* label;
        const char* icon;
        Design::AdaptiveColor tint;
    } metrics[3] = {{QT_TRANSLATE_NOOP("Localizable", "Duplicate groups"), "square.stack.3d.up", Design::Tint::accent},
                    {QT_TRANSLATE_NOOP("Localizable", "Matching files"), "doc.on.doc", Design::Tint::purple},
                    {QT_TRANSLATE_NOOP("Localizable", "Available to review"), "internaldrive", Design::Tint::green}};
    for (int i = 0; i < 3; ++i) {
        // A divider goes in front of each metric but the first, so three metrics get two.
        if (i > 0) {
            auto* divider = new QFrame(summaryCard);
            divider->setFrameShape(QFrame::VLine);
            divider->setFixedHeight(38);
            metricsRow->addWidget(divider);
        }
        auto* metric = Design::row(9, nullptr, {14, 0, 14, 0});
        metric->addWidget(new Design::IconTile(QString::fromLatin1(metrics[i].icon), {metrics[i].tint, 30, 8}, summaryCard));
        auto* texts = Design::column(1);
        metrics_[i] = label(QString(), 15, QFont::DemiBold, Design::TextTone::primary(), summaryCard);
        metrics_[i]->setObjectName(QStringLiteral("duplicates.metric%1").arg(i));
        texts->addWidget(metrics_[i]);
        texts->addWidget(label(Localizable::tr(metrics[i].label), 11, QFont::Normal, Design::TextTone::secondary(), summaryCard));
        metric->addLayout(texts);
        metricsRow->addLayout(metric);
    }
    metricsRow->addStretch(1);
    rescan_ = new Design::Button(Localizable::tr("Rescan"), {.symbol = QStringLiteral("arrow.clockwise")}, summaryCard);
    connect(rescan_, &QPushButton::clicked, this, [this] {
        if (model_->result())
            model_->startScan(model_->result()->folder);
    });
    metricsRow->addWidget(rescan_);
    summaryCard->contentLayout()->addLayout(metricsRow);
    resultColumn->addWidget(summaryCard);

    list_ = new QListView(results_);
    list_->setObjectName(QStringLiteral("duplicates.groups"));
    list_->setFrameShape(QFrame::NoFrame);
    // Ticks are kept in DuplicateFinderModel, so the view's own selection is switched off;
    // otherwise there would be a second, unrelated selection.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    groups_ = new DuplicateGroupList::Model(*model_, list_);
    delegate_ = new DuplicateGroupList::Delegate(list_);
    list_->setModel(groups_);
    list_->setItemDelegate(delegate_);
    connect(delegate_, &DuplicateGroupList::Delegate::reveal, this,
            [this](const QString& path) { workspace_.revealInFileManager(path); });
    resultColumn->addWidget(list_, 1);

    auto* skippedCard =
        new Design::CardSurface({14, std::nullopt, Design::CardElevation::flat, Design::Tint::orange, 10}, results_);
    skippedCard->setObjectName(QStringLiteral("duplicates.skipped"));
    // The card may not grow beyond its preferred height, which leaves the spare room to the group
    // list with its stretch of 1.
    skippedCard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    skippedToggle_ = new Design::DisclosureButton(QString(), skippedCard);
    skippedToggle_->setObjectName(QStringLiteral("duplicates.skippedToggle"));
    skippedList_ = new QListWidget(skippedCard);
    skippedList_->setObjectName(QStringLiteral("duplicates.skippedList"));
    skippedList_->setFrameShape(QFrame::NoFrame);
    skippedList_->setVisible(false);
    skippedList_->setMaximumHeight(180);
    // The height is fitted before the list is shown. At opening it is still hidden, so
    // fitSkippedList() counts the group list's height alone as the room to share.
    connect(skippedToggle_, &QAbstractButton::toggled, this, [this](bool open) {
        fitSkippedList();
        skippedList_->setVisible(open);
    });
    // The visible text is the path plus a reason on a second line, so the bare path is taken from
    // the user role, where refresh() stores it.
    connect(skippedList_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        workspace_.revealInFileManager(item->data(Qt::UserRole).toString());
    });
    skippedCard->contentLayout()->addWidget(skippedToggle_);
    skippedCard->contentLayout()->addWidget(skippedList_);
    resultColumn->addWidget(skippedCard);
    content_->addWidget(results_);
    // Installed once list_ and skippedList_ exist, because eventFilter() leads to
    // fitSkippedList(), which uses both.
    results_->installEventFilter(this);

    // Selection bar.
    auto* bar = new Design::CardSurface({14, std::nullopt, Design::CardElevation::raised, std::nullopt, 10}, this);
    selectionBar_ = bar;
    selectionBar_->setObjectName(QStringLiteral("duplicates.selectionBar"));
    auto* barRow = Design::row(12);
    auto* barTexts = Design::column(2);
    selectionTitle_ = label(QString(), 14, QFont::DemiBold, Design::TextTone::primary(), bar);
    selectionTitle_->setObjectName(QStringLiteral("duplicates.selectionTitle"));
    selectionDetail_ = label(QString(), 11, QFont::Normal, Design::TextTone::secondary(), bar);
    selectionDetail_->setObjectName(QStringLiteral("duplicates.selectionDetail"));
    barTexts->addWidget(selectionTitle_);
    barTexts->addWidget(selectionDetail_);
    barRow->addLayout(barTexts);
    barRow->addStretch(1);
    clearSelection_ = new Design::Button(Localizable::tr("Clear Selection"), {.style = Design::Button::Style::plain}, bar);
    clearSelection_->setObjectName(QStringLiteral("duplicates.clearSelection"));
    // Goes straight to the model; the bar and the rows follow from the signals the model sends
    // back.
    connect(clearSelection_, &QPushButton::clicked, model_, &DuplicateFinderModel::clearSelection);
    barRow->addWidget(clearSelection_);
    moveButton_ = new Design::TintedButton(Localizable::tr("Move to Trash"), Design::Tint::red, QStringLiteral("trash"), bar);
    moveButton_->setObjectName(QStringLiteral("duplicates.moveToTrash"));
    moveButton_->setToolTip(Localizable::tr("Shows a confirmation before moving the selected copies"));
    // Leads to the question, not to the move itself.
    connect(moveButton_, &QPushButton::clicked, this, &DuplicateFinderView::confirmMove);
    barRow->addWidget(moveButton_);
    bar->contentLayout()->addLayout(barRow);
    column->addWidget(selectionBar_);

    // Progress has its own slot because it arrives often and touches a few labels, while refresh()
    // goes over every pane. Results and ticks go directly to the list's model. Expanding a group
    // changes heights, so the list is laid out again.
    connect(model_, &DuplicateFinderModel::changed, this, &DuplicateFinderView::refresh);
    connect(model_, &DuplicateFinderModel::progressChanged, this, &DuplicateFinderView::refreshProgress);
    connect(model_, &DuplicateFinderModel::resultChanged, groups_, &DuplicateGroupList::Model::reload);
    connect(model_, &DuplicateFinderModel::selectionChanged, groups_, &DuplicateGroupList::Model::selectionChanged);
    connect(model_, &DuplicateFinderModel::expansionChanged, list_, [this] { list_->doItemsLayout(); });
    // No signal has arrived yet, so both are called once to give the widgets their first texts and
    // choose the pane.
    refresh();
    refreshProgress();
}

DuplicateFinderView::~DuplicateFinderView()
{
    // The model is a child and is deleted only after this body has run, so the call still reaches
    // a live object.
    model_->leave();
}

void DuplicateFinderView::chooseWithDialog(QWidget* parent, std::function<void(const QString&)> chosen)
{
    // open() does not wait for an answer; the folder arrives later through `chosen`.
    FolderDialog::makeForOne(parent,
                             {.title = Localizable::tr("Choose a folder to check for duplicate files"),
                              .acceptLabel = Localizable::tr("Scan Folder"),
                              .note = Localizable::tr("Sorvane reads the selected folder and does not change "
                                                      "anything during a scan."),
                              .keepLinks = true},
                             std::move(chosen))
        ->open();
}

void DuplicateFinderView::chooseFolder()
{
    // No new scan may begin while files are being moved, as it could read a folder that is
    // changing. The buttons are disabled then too, but this holds for other callers as well.
    if (model_->isMovingToTrash())
        return;
    // The page can be closed while the chooser is open; the pointer is then null and the answer is
    // dropped.
    QPointer<DuplicateFinderView> self(this);
    chooser_(this, [self](const QString& folder) {
        if (self)
            self->model_->startScan(folder);
    });
}

void DuplicateFinderView::confirmMove()
{
    // Nothing is asked when no copy is ticked or a move is already running, so a second request
    // cannot start on top of the first.
    if (model_->selectedIDs().isEmpty() || model_->isMovingToTrash())
        return;
    Confirmer::Question question;
    question.title = Localizable::tr("Move selected duplicates to Trash?");
    // The count is passed twice. The int, capped at INT_MAX, picks the singular or plural form,
    // while the number shown comes from grouped() with the full value. Three ticked files of 2 MB
    // each would read "3 files totaling" followed by their sum.
    question.message =
        Localizable::tr("%1 file totaling %2 will be moved to Trash. The protected copy in every group stays in place.",
                        "%1 files totaling %2 will be moved to Trash. The protected copy in every group stays in place.",
                        int(std::min<qsizetype>(model_->selectedIDs().size(), INT_MAX)))
            .arg(grouped(model_->selectedIDs().size()), ByteCountFormatter::string(model_->selectedSize()));
    question.confirm = Localizable::tr("Move to Trash");
    question.cancel = Localizable::tr("Cancel");
    question.destructive = true;
    // The answer needs the model alone, so that is what is guarded. moveSelectedToTrash() takes no
    // list, so the answer applies to the model's selection at that time.
    QPointer<DuplicateFinderModel> model(model_);
    confirmer_.ask(this, question, [model](bool confirmed) {
        if (model && confirmed)
            model->moveSelectedToTrash();
    });
}

// Touches just what changes from file to file and leaves the panes, buttons and result alone, so
// it can run often during a scan.
void DuplicateFinderView::refreshProgress()
{
    const DuplicateScanProgress& progress = model_->progress();
    const bool hashing = progress.phase == DuplicateScanProgress::Phase::hashing;
    phaseTitle_->setText(hashing ? Localizable::tr("Verifying possible matches") : Localizable::tr("Looking through files"));
    summary_->setText(model_->progressSummary());
    // Between files there may be no current path; the label is then emptied and hidden, so no old
    // path lingers.
    currentPath_->setText(progress.currentURL ? *progress.currentURL : QString());
    currentPath_->setVisible(progress.currentURL.has_value());
    // The cast holds because the constructor gives ring_ a ProgressRing and nothing else here
    // assigns it.
    static_cast<ProgressRing*>(ring_)->sync();
    subtitle_->setPath(model_->headerSubtitle());
}

// Watches the results pane for resizes and layout requests and adjusts the skipped list to the new
// room. The event is passed on to the base class and not swallowed.
bool DuplicateFinderView::eventFilter(QObject* watched, QEvent* event)
{
    // The results' layout has placed the groups and the skipped items by now.
    if (watched == results_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitSkippedList();
    return QWidget::eventFilter(watched, event);
}

void DuplicateFinderView::fitSkippedList()
{
    constexpr int oneRow = 44;
    // The room is what both lists share, so it stays the same when one takes height from the
    // other. That lets the repeated layout requests settle: a group list of 400 gives a third,
    // 133, and afterwards 267 + 133 is 400 again. A hidden skipped list takes up no room and is
    // not counted.
    const int room = list_->height() + (skippedList_->isVisible() ? skippedList_->height() : 0);
    // The list gets a third of the room but at least one row, and no more than its contents need.
    // With a room of 90 the third is 30, raised to 44; with plenty of room skippedListHeight_ is
    // the limit.
    skippedList_->setFixedHeight(std::min(skippedListHeight_, std::max(oneRow, room / 3)));
}

// Brings every widget into line with the model, whatever changed, so it must be harmless to run
// repeatedly. The parts that would be costly or disturbing to repeat, filling the skipped list and
// opening the alert, are guarded by what was shown last.
void DuplicateFinderView::refresh()
{
    using State = DuplicateFinderModel::State;
    const State state = model_->state();
    const bool moving = model_->isMovingToTrash();
    const auto& result = model_->result();
    subtitle_->setPath(model_->headerSubtitle());

    if (state == State::scanning) {
        headerButton_->setText(Localizable::tr("Cancel"));
        headerButton_->setToolTip(Localizable::tr("Stops scanning without changing any files"));
        // Setting a button's text in Qt also replaces its shortcut with the one found in the text,
        // so Escape has to be set after the text. Outside a scan the shortcut is emptied, leaving
        // Escape free for other uses.
        headerButton_->setShortcut(QKeySequence(Qt::Key_Escape));
    } else {
        headerButton_->setText(result ? Localizable::tr("Scan Another Folder") : Localizable::tr("Choose Folder"));
        headerButton_->setToolTip(Localizable::tr("Opens a folder picker"));
        headerButton_->setShortcut(QKeySequence());
    }
    // Cancelling stays possible during a scan whatever else is going on; in the other states the
    // button opens a chooser and waits for a move to end.
    headerButton_->setEnabled(state == State::scanning || !moving);
    idleButton_->setEnabled(!moving);
    tryAgain_->setVisible(model_->selectedFolder().has_value());
    tryAgain_->setEnabled(!moving);
    chooseAnother_->setEnabled(!moving);
    scanAgain_->setEnabled(!moving);
    rescan_->setEnabled(!moving);

    // The order decides: a running scan hides an older result, and a failure comes before any
    // result still held. Finished with no groups leads to the empty pane, finished with groups to
    // the results, and finished without a result falls through to idle.
    if (state == State::scanning) {
        content_->setCurrentWidget(scanning_);
    } else if (state == State::failed) {
        setWrappedText(failureText_, model_->failureText());
        content_->setCurrentWidget(failed_);
    } else if (state == State::finished && result && result->groups.isEmpty()) {
        // The three values go in with a single arg() call, so a folder whose name contains "%3" is
        // not filled in by mistake. As in the question before a move, the capped int serves just
        // the plural form.
        setWrappedText(emptyText_, Localizable::tr("Inspected %1 file in %2. %3", "Inspected %1 files in %2. %3",
                                                int(std::min<qint64>(result->filesInspected, INT_MAX)))
                                .arg(grouped(result->filesInspected), Paths::lastComponent(result->folder),
                                     DuplicateFinderModel::skippedSummary(result->skippedFiles)));
        content_->setCurrentWidget(empty_);
    } else if (state == State::finished && result) {
        metrics_[0]->setText(grouped(result->groups.size()));
        metrics_[1]->setText(grouped(result->duplicateFileCount()));
        metrics_[2]->setText(ByteCountFormatter::string(result->reclaimableSize()));
        // Refresh also runs for ticks and moves, so the rows are rebuilt only when the result's
        // address or its number of groups differs from last time. Otherwise they stay, along with
        // the list's scroll position.
        if (shownResult_ != &*result || shownGroups_ != result->groups.size()) {
            shownResult_ = &*result;
            shownGroups_ = result->groups.size();
            skippedList_->clear();
            for (const DuplicateSkippedFile& skipped : result->skippedFiles) {
                QString reason = DuplicateSkipReasons::label(skipped.reason);
                if (skipped.detail)
                    reason += QStringLiteral(": ") + *skipped.detail;
                // Constructing the item with the list as its parent adds it there and gives the
                // list ownership, so no separate insertion or deletion is needed.
                auto* item = new QListWidgetItem(skipped.url + QLatin1Char('\n') + reason, skippedList_);
                item->setData(Qt::UserRole, skipped.url);
                item->setIcon(QIcon(Design::Icons::pixmap(QStringLiteral("exclamationmark.circle"), 16,
                                                          Design::Tint::orange.resolve(palette()))));
            }
        }
        // The toggle's parent is the card around it, so hiding that removes the heading and the
        // list together when nothing was skipped.
        skippedToggle_->parentWidget()->setVisible(!result->skippedFiles.isEmpty());
        // 36 for each item plus 8, capped at 180: three items want 116, while five would want 188
        // and get 180. It must be set before fitSkippedList(), which uses it as the upper limit.
        skippedListHeight_ = int(std::min<qsizetype>(180, result->skippedFiles.size() * 36 + 8));
        fitSkippedList();
        skippedToggle_->setText(Localizable::tr("Skipped items") + QStringLiteral(" \u2014 ") +
                                Localizable::tr("%n unsafe or unavailable item was not scanned",
                                                "%n unsafe or unavailable items were not scanned",
                                                int(result->skippedFiles.size())));
        content_->setCurrentWidget(results_);
    } else {
        content_->setCurrentWidget(idle_);
    }

    const qsizetype selected = model_->selectedIDs().size();
    // Depends on the result and not on the ticks, so the bar stays with a hint when nothing is
    // selected and the page does not jump at the first tick.
    selectionBar_->setVisible(result && !result->groups.isEmpty());
    selectionTitle_->setText(selected ? Localizable::tr("%1 selected").arg(grouped(selected)) : Localizable::tr("Nothing selected"));
    selectionDetail_->setText(selected ? Localizable::tr("%1 will move to Trash").arg(ByteCountFormatter::string(model_->selectedSize()))
                                       : Localizable::tr("Select the extra copies you want to review"));
    clearSelection_->setVisible(selected > 0);
    clearSelection_->setEnabled(!moving);
    // Needs a tick, no move under way and no scan, since a scan may be about to replace the result
    // the ticks refer to.
    moveButton_->setEnabled(selected > 0 && !moving && state != State::scanning);
    moveButton_->setText(moving ? Localizable::tr("Moving\u2026") : Localizable::tr("Move to Trash"));
    // Repaints the visible rows for changes that bring about a refresh without a signal from the
    // list's own model.
    list_->viewport()->update();

    // The message, once per message; closing it dismisses it.
    if (const auto& message = model_->actionMessage(); message && message->id != shownMessage_) {
        // The id is noted before the alert opens, so another refresh while it is on screen does
        // not open a second one for the same message.
        shownMessage_ = message->id;
        auto* alert = new Design::Alert(message->title, message->detail, {{QStringLiteral("OK"), Design::Alert::Role::primary}},
                                        this);
        alert->setObjectName(QStringLiteral("duplicates.message"));
        // The alert deletes itself when closed, so no pointer to it is kept.
        alert->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<DuplicateFinderModel> model(model_);
        // Copied out because `message` refers to the model's own value, which may have changed by
        // the time the alert closes.
        const QUuid id = message->id;
        // Dismisses only the message this alert was showing. If a newer one with another id has
        // taken its place, that one stays for its own alert.
        connect(alert, &QDialog::finished, this, [model, id] {
            if (model && model->actionMessage() && model->actionMessage()->id == id)
                model->dismissMessage();
        });
        alert->open();
    }
}
