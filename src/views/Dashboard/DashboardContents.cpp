/*
 * Builds the contents of the dashboard's five phases: idle, scanning, results, cleaning and
 * cleaned. Constructors lay out the lasting parts, and the refresh methods read the state object
 * through the page, then update labels or delete and rebuild the part that varies. Clicks go the
 * other way, to the page or its state object, and the handlers change no widget themselves. The
 * refresh methods use the columns and labels made in the constructors, so those must exist before
 * the first call.
 */
#include "views/Dashboard/DashboardContents.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/PercentFormatter.h"
#include "platform/SystemWords.h"
#include "views/Dashboard/DashboardView.h"
#include "views/design/Button.h"
#include "views/design/Charts.h"
#include "views/design/Components.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Design;

namespace Dashboard {

namespace {

// One look for the cards of the phases. Lists pass a padding of 0 so that their rows and dividers
// reach the card's edges.
CardSurface* card(double padding, QWidget* parent)
{
    return new CardSurface({.padding = padding, .elevation = CardElevation::flat, .cornerRadius = 10}, parent);
}

}  // namespace

// ---- rows ----

QWidget* resultRows(DashboardView& page, const QList<CategoryResult>& results, std::optional<int> limit,
                    QWidget* parent)
{
    CardSurface* surface = card(0, parent);
    surface->setObjectName(QStringLiteral("dashboard.rows"));
    surface->contentLayout()->setSpacing(0);
    // The limit cuts the list after it has been ordered: with five results and a limit of 3, the
    // first three in that order remain. Without a limit all are listed.
    QList<CategoryResult> ordered = orderedResults(results);
    if (limit && ordered.size() > *limit)
        ordered.resize(*limit);
    AppState& state = page.state();
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const CategoryResult& result = ordered.at(i);
        const CleaningCategory category = result.category;
        // The row keeps its callback for as long as it lives, so it holds a guarded pointer: once
        // the page is gone, a click does nothing. The category is copied because `result` refers
        // into a list local to this function.
        QPointer<DashboardView> target(&page);
        auto* row = new CategoryResultRow(result, state.selectedCountInCategory(category),
                                          state.categoryBinding(category),
                                          [target, category] {
                                              if (target)
                                                  target->navigate(AppSection::cleaning(category));
                                          },
                                          surface);
        // The state object ignores selection changes while it scans or cleans.
        row->checkbox()->setEnabled(!state.isScanningOrCleaning());
        surface->contentLayout()->addWidget(row);
        // Dividers go between rows only, so three rows get two and a single row none.
        if (i + 1 < ordered.size())
            surface->contentLayout()->addWidget(new Divider(58, surface));
    }
    return surface;
}

// ---- idle ----

IdleContent::IdleContent(DashboardView& page, QWidget* parent) : PhaseContent(page, parent)
{
    setObjectName(QStringLiteral("dashboard.idle"));
    auto* column = Design::column(20, this);

    CardSurface* diskCard = card(20, this);
    diskCard->setObjectName(QStringLiteral("dashboard.disk"));
    // rebuildDisk() puts its widget into this layout and takes the parent from it, so it has to be
    // set before the call below.
    diskBody_ = diskCard->contentLayout();
    column->addWidget(diskCard);
    rebuildDisk();

    CardSurface* scanCard = card(18, this);
    auto* scanRow = Design::row(20);
    auto* texts = Design::column(6);
    texts->addWidget(new ToneLabel(Localizable::tr("Review cleanup"), 16, QFont::DemiBold, Tone::primary(), scanCard));
    auto* introduction = new ToneLabel(scanIntroduction(), 12, QFont::Normal, Tone::secondary(), scanCard);
    introduction->setWordWrap(true);
    texts->addWidget(introduction);
    scanRow->addLayout(texts, 1);
    auto* scan = new Button(SystemWords::tr("Scan this Mac"), {.style = Button::Style::prominent, .symbol = QStringLiteral("magnifyingglass")},
                           scanCard);
    scan->setObjectName(QStringLiteral("dashboard.scan"));
    // Starts the scan in the state object only; this content stays as it is until the page is told
    // of the new state.
    connect(scan, &QPushButton::clicked, this, [this] { page_.state().startSmartScan(); });
    scanRow->addWidget(scan, 0, Qt::AlignVCenter);
    scanCard->contentLayout()->addLayout(scanRow);
    column->addWidget(scanCard);

    auto* tools = Design::row(16);
    for (const ToolColumn& toolColumn : toolColumns()) {
        auto* holder = new QWidget(this);
        auto* list = Design::column(10, holder);
        list->addWidget(new SectionHeading(Localizable::tr(toolColumn.title), std::nullopt, holder));
        CardSurface* cards = card(0, holder);
        cards->contentLayout()->setSpacing(0);
        for (qsizetype i = 0; i < toolColumn.tools.size(); ++i) {
            const ToolShortcut& tool = toolColumn.tools.at(i);
            // The click comes after the loop, so the callback takes its own copy of the section
            // and not the loop's reference.
            const AppSection section = tool.section;
            cards->contentLayout()->addWidget(new ToolCard(tool, [this, section] { page_.navigate(section); }, cards));
            if (i + 1 < toolColumn.tools.size())
                cards->contentLayout()->addWidget(new Divider(46, cards));
        }
        list->addWidget(cards);
        // The columns can hold different numbers of tools; the stretch takes up the spare height,
        // so a shorter column keeps its cards at the top.
        list->addStretch(1);
        tools->addWidget(holder, 1);
    }
    column->addLayout(tools);
}

QList<ToolCard*> IdleContent::toolCards() const
{
    // Child order is creation order: the columns left to right, each top down.
    return findChildren<ToolCard*>();
}

void IdleContent::refresh()
{
    // The scan card and the tool columns are built once, in the constructor; only the disk figures
    // are brought up to date.
    rebuildDisk();
}

void IdleContent::rebuildDisk()
{
    const DiskInfo disk = page_.state().diskInfo();
    // Rebuilding replaces the refresh button and the legend, possibly under the mouse, so it is
    // left out while all four figures equal those on show. A field added to the display must be
    // added to this comparison too, or its changes would not appear.
    if (shownDisk_ && shownDisk_->totalSpace == disk.totalSpace && shownDisk_->freeSpace == disk.freeSpace &&
        shownDisk_->usedSpace == disk.usedSpace && shownDisk_->purgeableSpace == disk.purgeableSpace)
        return;
    shownDisk_ = disk;
    // The figures, meter, legend and note are children of this widget and go with it. The legend's
    // pointers are therefore cleared at once, and the other members are set anew below.
    delete disk_;
    legend_.clear();

    auto* parent = diskBody_->parentWidget();
    disk_ = new QWidget(parent);
    auto* body = Design::column(14, disk_);

    auto* header = Design::row(10);
    auto* figures = Design::column(4);
    figures->addWidget(new ToneLabel(SystemWords::tr("Mac storage"), 13, QFont::DemiBold, Tone::primary(), disk_));
    auto* freeRow = Design::row(6);
    free_ = new ToneLabel(ByteCountFormatter::string(disk.freeSpace), 26, QFont::DemiBold, Tone::primary(), disk_);
    free_->setObjectName(QStringLiteral("dashboard.disk.free"));
    freeRow->addWidget(free_, 0, Qt::AlignBottom);
    // Both labels stand on the bottom edge of the row, but the larger font reaches further below
    // its baseline. With descents of 6 and 3 pixels, for instance, the small label gets a bottom
    // margin of 3, which lifts its baseline to the figure's.
    auto* available = new ToneLabel(Localizable::tr("available"), 12, QFont::Normal, Tone::secondary(), disk_);
    // Down to the figure's baseline.
    available->setContentsMargins(0, 0, 0, QFontMetrics(free_->font()).descent() - QFontMetrics(available->font()).descent());
    freeRow->addWidget(available, 0, Qt::AlignBottom);
    freeRow->addStretch(1);
    figures->addLayout(freeRow);
    header->addLayout(figures, 1);
    usedPercent_ = new ToneLabel(usedPercentText(disk), 12, QFont::Normal, Tone::secondary(), disk_);
    usedPercent_->setObjectName(QStringLiteral("dashboard.disk.usedPercent"));
    // On the first line's baseline, with "Mac storage".
    header->addWidget(usedPercent_, 0, Qt::AlignTop);
    auto* refresh = new Button(QString(),
                               {.style = Button::Style::plain, .symbol = QStringLiteral("arrow.clockwise"),
                                .size = Button::Size::small},
                               disk_);
    refresh->setObjectName(QStringLiteral("dashboard.disk.refresh"));
    refresh->setToolTip(Localizable::tr("Refresh disk information"));
    refresh->setAccessibleName(Localizable::tr("Refresh disk information"));
    // Only asks the state object to load the figures; the card changes when refresh() next finds
    // them different.
    connect(refresh, &QPushButton::clicked, this, [this] { page_.state().loadDiskInfo(); });
    header->addWidget(refresh, 0, Qt::AlignTop);
    body->addLayout(header);

    const std::vector<ChartSegment> segments = diskSegments(disk);
    // The meter begins with the segment the page holds as hovered, as the legend entries do below,
    // so a rebuild in the middle of a hover keeps the highlight.
    meter_ = new StackedMeter(segments, 10, page_.hoveredSegment(), disk_);
    meter_->setObjectName(QStringLiteral("dashboard.disk.meter"));
    meter_->setFixedHeight(10);
    meter_->setAccessibleName(QString());
    // The meter lets the mouse through, so hovering is reported by the legend entries alone.
    meter_->setAttribute(Qt::WA_TransparentForMouseEvents);
    body->addWidget(meter_);

    auto* legendRow = Design::row(24);
    QPointer<DashboardView> target(&page_);
    for (const ChartSegment& segment : segments) {
        // An entry hands the hovered id to the page and does not mark the others itself;
        // followHover() is what applies an id to the meter and the whole legend.
        auto* entry = new LegendEntry(
            segment,
            [target](std::optional<QString> id) {
                if (target)
                    target->setHoveredSegment(std::move(id));
            },
            disk_);
        entry->follow(page_.hoveredSegment());
        legend_.append(entry);
        legendRow->addWidget(entry);
    }
    legendRow->addStretch(1);
    body->addLayout(legendRow);

    // The old note was deleted with disk_. Without this reset the pointer would dangle whenever
    // the new figures have no purgeable space.
    purgeableNote_ = nullptr;
    if (disk.purgeableSpace > 0) {
        purgeableNote_ = new ToneLabel(SystemWords::tr("Purgeable space is managed by macOS and is not included in cleanup."),
                                       11, QFont::Normal, Tone::secondary(), disk_);
        purgeableNote_->setWordWrap(true);
        body->addWidget(purgeableNote_);
    }
    diskBody_->addWidget(disk_);
    // A child made while its parent is already on screen starts hidden, so a rebuilt body has to
    // be shown explicitly.
    disk_->show();
}

void IdleContent::followHover(const std::optional<QString>& hovered)
{
    if (meter_)
        meter_->setHighlightedID(hovered);
    // The meter and the entries get the same id, or the same lack of one, so they cannot disagree
    // about what is highlighted.
    for (LegendEntry* entry : legend_)
        entry->follow(hovered);
}

// ---- scanning ----

ScanningContent::ScanningContent(DashboardView& page, QWidget* parent) : PhaseContent(page, parent)
{
    setObjectName(QStringLiteral("dashboard.scanning"));
    column_ = Design::column(20, this);
    CardSurface* progress = card(20, this);
    QVBoxLayout* body = progress->contentLayout();
    body->setSpacing(14);

    auto* top = new QHBoxLayout;
    auto* texts = Design::column(5);
    texts->addWidget(new ToneLabel(SystemWords::tr("Scanning your Mac"), 18, QFont::DemiBold, Tone::primary(), progress));
    category_ = new ToneLabel(QString(), 12, QFont::Normal, Tone::secondary(), progress);
    texts->addWidget(category_);
    top->addLayout(texts, 1);
    percent_ = new ToneLabel(QString(), 18, QFont::Medium, Tone::primary(), progress);
    top->addWidget(percent_, 0, Qt::AlignVCenter);
    body->addLayout(top);

    bar_ = linearProgress(progress);
    body->addWidget(bar_);
    // The path line is given the state's ticker object once, here; refresh() does not touch it.
    ticker_ = new ScanPathTicker(page.state().scanTicker(), progress);
    body->addWidget(ticker_);

    auto* actions = Design::row(10);
    auto* stop = new Button(Localizable::tr("Stop scan"), {.size = Button::Size::small}, progress);
    stop->setObjectName(QStringLiteral("dashboard.stopScan"));
    connect(stop, &QPushButton::clicked, this, [this] { page_.state().cancelScan(); });
    actions->addWidget(stop);
    actions->addWidget(
        new ToneLabel(Localizable::tr("Stopping keeps the results found so far."), 11, QFont::Normal, Tone::secondary(), progress));
    actions->addStretch(1);
    body->addLayout(actions);
    column_->addWidget(progress);
    // Comes last because it writes to the labels and the bar made above and adds the list of finds
    // to column_.
    refresh();
}

void ScanningContent::refresh()
{
    const AppState& state = page_.state();
    // The category's name serves as the key of its translation. The bytes made by toUtf8() live
    // until the end of this statement, so the pointer stays valid during the lookup.
    category_->setText(Localizable::tr(state.currentScanCategory().toUtf8().constData()));
    percent_->setText(PercentFormatter::string(state.scanProgress()));
    bar_->setValue(state.scanProgress());

    delete found_;
    // Until the first result arrives there is no heading and no empty card, just the progress
    // above.
    const QList<CategoryResult> results = state.allResults();
    if (results.isEmpty())
        return;
    auto* found = new QWidget(this);
    found->setObjectName(QStringLiteral("dashboard.foundSoFar"));
    auto* list = Design::column(10, found);
    list->addWidget(new SectionHeading(Localizable::tr("Found so far"),
                                       Localizable::tr("%n item", "%n items", state.totalItemCount()), found));
    // At most foundSoFarRows categories are listed, while the heading counts the items of the
    // whole scan, so the rows need not add up to it.
    list->addWidget(resultRows(page_, results, foundSoFarRows, found));
    column_->addWidget(found);
    found->show();
    found_ = found;
}

// ---- results ----

ResultsContent::ResultsContent(DashboardView& page, QWidget* parent) : PhaseContent(page, parent)
{
    setObjectName(QStringLiteral("dashboard.results"));
    column_ = Design::column(20, this);
    // Read once for the icon and the title, which then stay for the life of this content.
    // refresh() reads the flag again for the texts it writes.
    const bool cancelled = page.state().scanWasCancelled();

    CardSurface* summary = card(20, this);
    auto* row = Design::row(24);
    row->addWidget(new IconTile(cancelled ? QStringLiteral("stop.circle") : QStringLiteral("checklist"),
                                {.tint = cancelled ? Tint::orange : Tint::accent, .size = 32, .corner = 8},
                                summary),
                   0, Qt::AlignVCenter);
    auto* texts = Design::column(5);
    title_ = new ToneLabel(cancelled ? Localizable::tr("Scan stopped") : Localizable::tr("Scan complete"), 18, QFont::DemiBold, Tone::primary(),
                           summary);
    texts->addWidget(title_);
    summary_ = new ToneLabel(QString(), 12.5, QFont::Normal, Tone::secondary(), summary);
    summary_->setWordWrap(true);
    texts->addWidget(summary_);
    // Each column keeps its own height, centred in the row.
    texts->insertStretch(0, 1);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    auto* selectedColumn = Design::column(2);
    auto* selectedCaption = new ToneLabel(Localizable::tr("Selected"), 10.5, QFont::Normal, Tone::secondary(), summary);
    selectedColumn->addWidget(selectedCaption, 0, Qt::AlignRight);
    // Starts at the current total, so the refresh() that ends the constructor hands it the same
    // figure; later selections reach it through setBytes().
    selected_ = new CountUpBytes(page.state().totalSelectedSize(), summary);
    selected_->setObjectName(QStringLiteral("dashboard.selectedBytes"));
    selected_->setFont(Design::font(26, QFont::DemiBold));
    selectedColumn->addWidget(selected_, 0, Qt::AlignRight);
    selectedColumn->insertStretch(0, 1);
    selectedColumn->addStretch(1);
    row->addLayout(selectedColumn);

    auto* actions = Design::column(8);
    // Made without a label: refresh() writes it from the selected size and decides whether the
    // button shows at all.
    clean_ = new Button(QString(), {.style = Button::Style::prominent, .symbol = QStringLiteral("trash")}, summary);
    clean_->setObjectName(QStringLiteral("dashboard.clean"));
    // Leads to the page's confirmation step; the click itself starts no cleanup.
    connect(clean_, &QPushButton::clicked, this, [this] { page_.prepareCleanupConfirmation(); });
    actions->addWidget(clean_, 0, Qt::AlignHCenter);
    auto* again = new Button(Localizable::tr("Scan again"), {.style = Button::Style::plain, .tint = Tint::accent, .size = Button::Size::small},
                             summary);
    again->setObjectName(QStringLiteral("dashboard.scanAgain"));
    connect(again, &QPushButton::clicked, this, [this] { page_.state().startSmartScan(); });
    actions->addWidget(again, 0, Qt::AlignHCenter);
    actions->insertStretch(0, 1);
    actions->addStretch(1);
    row->addLayout(actions);
    summary->contentLayout()->addLayout(row);
    column_->addWidget(summary);
    refresh();
}

void ResultsContent::refresh()
{
    AppState& state = page_.state();
    const QList<CategoryResult> results = state.allResults();
    const bool cancelled = state.scanWasCancelled();
    summary_->setText(resultSummary(results, cancelled, state.totalJunkSize()));
    // One reading serves the figure, the button's label and its visibility, so the three agree.
    const qint64 selected = state.totalSelectedSize();
    selected_->setBytes(selected);
    clean_->setText(cleanSelectedLabel(selected));
    // The label grows and shrinks with the size it names, so the layout is told to ask for the
    // button's size again.
    clean_->updateGeometry();
    clean_->setVisible(showsCleanButton(selected));

    // The list is made anew at each refresh, which also brings the selected counts and the enabled
    // state of the checkboxes up to date, since resultRows() reads them while building.
    delete list_;
    auto* list = new QWidget(this);
    auto* column = Design::column(10, list);
    // With no results the wording depends on how the scan ended: a stopped scan suggests running
    // it again, a completed one says that nothing removable was found.
    if (results.isEmpty()) {
        list->setObjectName(QStringLiteral("dashboard.emptyResults"));
        CardSurface* empty = card(28, list);
        auto* row = Design::row(18);
        auto* symbol = new SymbolView(QStringLiteral("checkmark.circle"), 28, empty);
        symbol->setTone(Tone::secondary());
        row->addWidget(symbol, 0, Qt::AlignVCenter);
        auto* texts = Design::column(5);
        texts->addWidget(new ToneLabel(cancelled ? Localizable::tr("No results yet") : Localizable::tr("Nothing to clean"), 18,
                                       QFont::DemiBold, Tone::primary(), empty));
        auto* line = new ToneLabel(cancelled ? Localizable::tr("Run the scan again when you are ready to check every area.")
                                             : Localizable::tr("Sorvane did not find removable items in the selected scan areas."),
                                   12.5, QFont::Normal, Tone::secondary(), empty);
        line->setWordWrap(true);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        empty->contentLayout()->addLayout(row);
        column->addWidget(empty);
    } else {
        list->setObjectName(QStringLiteral("dashboard.plan"));
        column->addWidget(new SectionHeading(cancelled ? Localizable::tr("Partial results") : Localizable::tr("Cleanup plan"),
                                             Localizable::tr("Open a category to review individual items"), list));
        // No limit here, unlike the list shown during the scan: each category with a result gets
        // its row.
        column->addWidget(resultRows(page_, results, std::nullopt, list));
    }
    // The summary card is the only other entry of column_, so adding at the end puts the new list
    // back below it.
    column_->addWidget(list);
    list->show();
    list_ = list;
}

// ---- cleaning ----

CleaningContent::CleaningContent(DashboardView& page, QWidget* parent) : PhaseContent(page, parent)
{
    setObjectName(QStringLiteral("dashboard.cleaning"));
    auto* column = Design::column(0, this);
    CardSurface* progress = card(20, this);
    QVBoxLayout* body = progress->contentLayout();
    body->setSpacing(16);
    auto* top = new QHBoxLayout;
    top->addWidget(new ToneLabel(Localizable::tr("Cleaning selected items"), 18, QFont::DemiBold, Tone::primary(), progress), 1);
    percent_ = new ToneLabel(QString(), 18, QFont::Medium, Tone::primary(), progress);
    top->addWidget(percent_);
    body->addLayout(top);
    bar_ = linearProgress(progress);
    body->addWidget(bar_);
    // Unlike the scanning card, this one has no stop button; the text asks the user to wait.
    body->addWidget(
        new ToneLabel(Localizable::tr("Keep Sorvane open until cleanup finishes."), 12, QFont::Normal, Tone::secondary(), progress));
    column->addWidget(progress);
    refresh();
}

void CleaningContent::refresh()
{
    // Read once, so that the percentage and the bar show the same progress.
    const double progress = page_.state().cleanProgress();
    percent_->setText(PercentFormatter::string(progress));
    bar_->setValue(progress);
}

// ---- cleaned ----

CleanedContent::CleanedContent(DashboardView& page, QWidget* parent) : PhaseContent(page, parent)
{
    setObjectName(QStringLiteral("dashboard.cleaned"));
    column_ = Design::column(0, this);
    // The card is built whole in refresh(), so the constructor needs only the column that receives
    // it.
    refresh();
}

void CleanedContent::refresh()
{
    const AppState& state = page_.state();
    // cleanedLines() makes the choices between success and failure: title, symbol, tint and which
    // optional lines there are. The code below only lays them out, and a missing line gets no
    // label and leaves no gap.
    const CleanedLines lines = cleanedLines(state.lastCleanupHadFailures(), state.totalFreedSpace(), state.cleanError());
    delete card_;
    CardSurface* outcome = card(24, this);
    outcome->setObjectName(QStringLiteral("dashboard.cleanedCard"));
    auto* row = Design::row(16);
    auto* symbol = new SymbolView(lines.symbol, 28, outcome);
    symbol->setObjectName(QStringLiteral("dashboard.cleaned.symbol"));
    symbol->setTint(lines.tint);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = Design::column(9);
    auto* title = new ToneLabel(lines.title, 20, QFont::DemiBold, Tone::primary(), outcome);
    title->setObjectName(QStringLiteral("dashboard.cleaned.title"));
    texts->addWidget(title);
    if (lines.removed) {
        auto* removed = new ToneLabel(*lines.removed, 16, QFont::Medium, Tone::primary(), outcome);
        removed->setObjectName(QStringLiteral("dashboard.cleaned.removed"));
        texts->addWidget(removed);
    }
    if (lines.error) {
        auto* error = new ToneLabel(*lines.error, 12, QFont::Normal, Tone::secondary(), outcome);
        error->setObjectName(QStringLiteral("dashboard.cleaned.error"));
        error->setWordWrap(true);
        // Aligned to the top so that the height limit cuts the end of a long message; centred text
        // would lose lines at both ends.
        error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // At most three lines; the rest is cut off.
        error->setMaximumHeight(3 * QFontMetrics(error->font()).lineSpacing());
        texts->addWidget(error);
    }
    texts->addSpacing(5);
    auto* done = new Button(Localizable::tr("Done"), {.style = Button::Style::prominent}, outcome);
    done->setObjectName(QStringLiteral("dashboard.done"));
    QPointer<DashboardView> target(&page_);
    // The connection ends with the card, its context object, and the handler holds only the
    // guarded page pointer, so it does not depend on this content. It returns the state to idle
    // and leaves the card alone.
    connect(done, &QPushButton::clicked, outcome, [target] {
        if (target)
            target->state().setScanState(ScanState::idle());
    });
    texts->addWidget(done, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    outcome->contentLayout()->addLayout(row);
    column_->addWidget(outcome);
    // Needed after a rebuild, when the parent is already visible and a new child would otherwise
    // start hidden.
    outcome->show();
    card_ = outcome;
}

}  // namespace Dashboard
