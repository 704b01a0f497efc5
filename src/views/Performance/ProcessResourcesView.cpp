/*
 * Shows apps and processes with their CPU and memory use in a sortable, searchable list that can
 * be cut to its top rows. A new sample, a search edit, a sort choice, a click on the show-all
 * button and a pause all end in refresh(), which recomputes the rows, status line, notes and
 * button from the monitor and the view's own state. The decisions sit in pure functions that take
 * plain values, so they can be checked without a widget. Rows are not widgets: refresh() fills a
 * list model and a delegate paints from it. The monitor samples only while the owner calls the
 * view active and the view is shown.
 */
#include "views/Performance/ProcessResourcesView.h"

#include "logic/utilities/ProcessResourceMath.h"
#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/SystemWords.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Button.h"
#include "views/design/Charts.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/Icons.h"
#include "views/design/SymbolView.h"
#include "views/design/Toggles.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

#include <cmath>
#include <limits>

#include <unistd.h>

using namespace Design;

namespace ProcessListPresenter {

// Cuts the sorted rows to the first topCount. The input must already be sorted, since the cut
// keeps whatever comes first.
QList<ProcessResourceConsumer> displayed(const QList<ProcessResourceConsumer>& filtered, bool showAll,
                                         const QString& search)
{
    // A search lifts the cut, so a match ranked below the top rows is still found. A search of
    // spaces only counts as no search.
    if (showAll || !search.trimmed().isEmpty() || filtered.size() <= topCount)
        return filtered;
    return filtered.mid(0, topCount);
}

// Takes the count before the cut, so the button stays after all rows are shown and can fold the
// list again. Exactly topCount rows offer no button, because displayed() would cut nothing.
bool offersShowAll(qsizetype filteredCount, const QString& search)
{
    return filteredCount > topCount && search.trimmed().isEmpty();
}

// Picks one status, and the order of the tests is the priority: a failed sample wins over warming
// up, which wins over an empty result.
Status status(bool isActive, bool samplingFailed, bool consumersEmpty, bool isWarmingUp, bool displayedEmpty)
{
    if (isActive && samplingFailed)
        return Status::unavailable;
    if (isActive && consumersEmpty && isWarmingUp)
        return Status::measuring;
    // A paused list that has no consumers at all gets no message, as nothing was measured that a
    // search could have missed. If consumers exist and the search hides them all, the message
    // appears even while paused.
    if (displayedEmpty && (isActive || !consumersEmpty))
        return Status::noMatch;
    return Status::none;
}

// Returns the notes that apply now. refresh() finds the labels by comparing these texts, so each
// must stay identical to its twin in the constructor's allNotes.
QStringList notes(bool isActive, bool isWarmingUp, bool samplingFailed, int changedProcessCount,
                  int protectedProcessCount)
{
    QStringList texts;
    if (isActive && isWarmingUp && !samplingFailed)
        texts.append(Localizable::tr("CPU values appear after the next sample."));
    if (isActive && changedProcessCount >= 1)
        texts.append(Localizable::tr(
            "Some processes started or stopped since the last sample. Their values appear in the next one."));
    // Unlike the two notes above, this one does not depend on isActive, so it stays up while
    // updates are paused.
    if (protectedProcessCount >= 1)
        texts.append(SystemWords::tr("System processes are not listed. Use Activity Monitor for those."));
    return texts;
}

// Formats a fraction of 1 as a percentage with one decimal: 0.1234 gives "12.3%" in an English
// locale, or "12.3%+" when some processes of the row have no reading yet.
QString cpuText(const ProcessResourceConsumer& row, const QLocale& locale)
{
    // A missing reading gets a dash, which keeps it apart from a measured 0.0%.
    if (!row.cpuFraction)
        return QStringLiteral("—");
    QString text = locale.toString(*row.cpuFraction * 100, 'f', 1) + locale.percent();
    if (row.cpuIsPartial)
        text += u'+';
    return text;
}

QString processCountText(int count)
{
    if (count == 1)
        return Localizable::tr("1 process");
    // The placeholder is part of the lookup key and is filled in after translation, so a
    // translation has to keep %lld for the number to appear.
    return Localizable::tr("%lld processes").replace(QStringLiteral("%lld"), QString::number(count));
}

// The formatter is handed a signed count, so larger values are held at the signed maximum; a plain
// cast could turn them negative.
QString memoryText(quint64 bytes)
{
    const quint64 max = quint64(std::numeric_limits<qint64>::max());
    return ByteCountFormatter::memoryString(qint64(std::min(bytes, max)));
}

// Gives the filled share of the memory bar: 4 GiB of 16 GiB is 0.25. A total of 0 means the size
// is unknown and gives an empty bar instead of a division by zero; the upper cap keeps the bar
// inside its track.
double memoryFraction(quint64 resident, quint64 total)
{
    if (total == 0)
        return 0;
    return std::min(double(resident) / double(total), 1.0);
}

}  // namespace ProcessListPresenter

void ProcessResourceListModel::setRows(QList<ProcessResourceConsumer> rows)
{
    // Rows are matched by id alone, so a process whose figures changed still counts as the same
    // row.
    updateRows(std::move(rows),
               [](const ProcessResourceConsumer& a, const ProcessResourceConsumer& b) { return a.id == b.id; });
}

// Only the name goes out through roles. The delegate reads the figures straight from rows().
QVariant ProcessResourceListModel::rowData(const ProcessResourceConsumer& row, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.name;
    return {};
}

namespace {

// Used both for the delegate's size hint and for the list's fixed height in refresh(). The two
// must agree, or rows would be clipped or leave a gap.
constexpr int rowHeight = 46;
// The column widths also size the headings in the constructor, which keeps each heading above its
// figures.
constexpr int cpuColumn = 92;
constexpr int memoryColumn = 122;
constexpr int iconSize = 30;

struct RowGeometry {
    QRect icon;
    QRect texts;
    QRect cpu;
    QRect memory;
};

// Lays a row out from both ends: icon on the left, memory then CPU from the right, and the texts
// take what remains. QRect::right() is left + width - 1, hence the + 1 for memory. In a row 500
// wide starting at 0, memory starts at 378, CPU at 278 and the texts at 42, with a width of 228.
// Painting and tooltips share this, so a tip matches what is drawn under the pointer.
RowGeometry geometryOf(const QRect& rect)
{
    RowGeometry g;
    const int mid = rect.center().y();
    g.icon = QRect(rect.left() + 2, mid - iconSize / 2, iconSize, iconSize);
    g.memory = QRect(rect.right() - memoryColumn + 1, rect.top() + 6, memoryColumn, rect.height() - 12);
    g.cpu = QRect(g.memory.left() - 8 - cpuColumn, rect.top() + 6, cpuColumn, rect.height() - 12);
    g.texts = QRect(g.icon.right() + 11, rect.top() + 4, g.cpu.left() - 8 - g.icon.right() - 11, rect.height() - 8);
    return g;
}

// Paints one row: icon, name and count, CPU and memory columns, and the
// divider under every row but the last.
class ProcessRowDelegate : public QStyledItemDelegate {
public:
    ProcessRowDelegate(ProcessResourcesView* view, quint64 memoryTotal)
        : QStyledItemDelegate(view), view_(view), memoryTotal_(memoryTotal)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {400, rowHeight}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The index row is used directly on the model's list, so the view must show this model
        // without a proxy that reorders it.
        const ProcessResourceConsumer& row = view_->model().rows().at(index.row());
        const Appearance appearance = appearanceOf(option.palette);
        const QColor primary = TextTone::primary().resolve(appearance);
        const QColor secondary = TextTone::secondary().resolve(appearance);
        const RowGeometry g = geometryOf(option.rect);
        // The view passes the same painter to row after row, so the pen, brush, font and hints set
        // here are restored at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);

        const QPixmap icon = view_->iconOf(row);
        if (!icon.isNull()) {
            const QSize fitted = icon.size().scaled(g.icon.size(), Qt::KeepAspectRatio);
            // Centres the fitted icon. QRect::center() rounds down for even sizes, and the + 1
            // makes up for it: a 30 pixel icon in a slot starting at 2 has its centre at 16, and
            // 16 - 15 + 1 is 2 again.
            painter->drawPixmap(QRect(QPoint(g.icon.center().x() - fitted.width() / 2 + 1,
                                             g.icon.center().y() - fitted.height() / 2 + 1),
                                      fitted),
                                icon);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(withAlpha(secondary, 0.14));
            painter->drawRoundedRect(QRectF(g.icon), 8, 8);
            Icons::paint(*painter, QRectF(g.icon).adjusted(7, 7, -7, -7), QStringLiteral("gearshape.2"), secondary);
        }

        QFont nameFont = Design::font(13);
        painter->setFont(nameFont);
        painter->setPen(primary);
        const QFontMetrics nameMetrics(nameFont);
        const QRect nameRect(g.texts.left(), g.texts.top() + 2, g.texts.width(), nameMetrics.height());
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(row.name, Qt::ElideMiddle, nameRect.width()));
        QFont small = Design::font(11);
        painter->setFont(small);
        painter->setPen(secondary);
        painter->drawText(QRect(g.texts.left(), nameRect.bottom() + 2, g.texts.width(), QFontMetrics(small).height()),
                          Qt::AlignLeft | Qt::AlignVCenter, ProcessListPresenter::processCountText(row.processCount));

        const QColor track = withAlpha(primary, 0.08);
        QFont figures = Design::font(12.5, QFont::Medium);
        painter->setFont(figures);
        painter->setPen(primary);
        const QFontMetricsF figureMetrics(figures);
        // Sets the text against the column's right edge. Its width comes from the tabular measure
        // that goes with the tabular drawing call, not from the font's ordinary advance.
        const auto figure = [&](const QRect& column, const QString& text) {
            const double width = tabularTextWidth(figureMetrics, text);
            drawTabularText(*painter, QPointF(column.right() - width, column.top() + figureMetrics.ascent() + 2), text);
        };
        figure(g.cpu, ProcessListPresenter::cpuText(row));
        figure(g.memory, ProcessListPresenter::memoryText(row.residentBytes));
        // A row without a reading draws an empty bar, while its text shows the dash.
        paintCapsuleBar(*painter, QRectF(g.cpu.left(), g.cpu.bottom() - 5, g.cpu.width(), 5), row.cpuFraction.value_or(0),
                 Tint::accent.resolve(appearance), track);
        paintCapsuleBar(*painter, QRectF(g.memory.left(), g.memory.bottom() - 5, g.memory.width(), 5),
                 ProcessListPresenter::memoryFraction(row.residentBytes, memoryTotal_), Tint::purple.resolve(appearance),
                 track);

        if (index.row() + 1 < view_->model().rowCount()) {
            painter->setPen(QPen(withAlpha(primary, 0.1), 1));
            // The line starts 40 pixels in, past the icon. The half pixel puts it in the middle of
            // the row's last pixel line, for example 45.5 for a row from 0 to 45, so antialiasing
            // does not smear it over two.
            painter->drawLine(QPointF(option.rect.left() + 40, option.rect.bottom() + 0.5),
                              QPointF(option.rect.right(), option.rect.bottom() + 0.5));
        }
        painter->restore();
    }

    // Chooses the tip by the part of the row under the pointer: the path or name over the icon and
    // texts, an explanation over a partial CPU total, and nothing over memory or a complete CPU
    // reading.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (!event || event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const ProcessResourceConsumer& row = view_->model().rows().at(index.row());
        const RowGeometry g = geometryOf(option.rect);
        QString tip;
        if (g.cpu.contains(event->pos())) {
            if (row.cpuFraction && row.cpuIsPartial)
                tip = Localizable::tr("Some of this app's processes have no CPU reading yet, so this total is partial.");
        } else if (g.texts.contains(event->pos()) || g.icon.contains(event->pos())) {
            tip = row.applicationPath.value_or(row.name);
        }
        // Hides a tip left from another part of the row. The event still counts as handled, so the
        // default tooltip does not step in.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), plainToolTip(tip), view);
        return true;
    }

private:
    // Borrowed. The view is also this delegate's parent and deletes it.
    ProcessResourcesView* view_;
    quint64 memoryTotal_;
};

// Returns physical memory in bytes, for example 4194304 pages of 4096 bytes for 16 GiB. sysconf
// reports failure as -1, so both values are tested before the unsigned casts; failure gives 0,
// which memoryFraction() takes as unknown.
quint64 systemMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && page > 0 ? quint64(pages) * quint64(page) : 0;
}

}  // namespace

ProcessResourcesView::ProcessResourcesView(bool isActive, QWidget* parent)
    : ProcessResourcesView(isActive, Options{}, parent)
{
}

// Takes ownership of a given monitor or makes its own, and a physicalMemory of 0 means asking the
// system. The monitor is not activated here, whatever isActive says; that waits for the first show
// event, which runs applyActivity().
ProcessResourcesView::ProcessResourcesView(bool isActive, Options options, QWidget* parent)
    : QWidget(parent),
      monitor_(options.monitor ? std::move(options.monitor) : std::make_unique<ProcessResourceMonitor>()),
      physicalMemory_(options.physicalMemory != 0 ? options.physicalMemory : systemMemory()), isActive_(isActive)
{
    setObjectName(QStringLiteral("performance.processes"));
    auto* column = Design::column(10, this);
    column->setContentsMargins(0, 4, 0, 0);
    column->addWidget(new Divider(0, this));

    auto* header = new QHBoxLayout;
    header->addWidget(new ToneLabel(Localizable::tr("Apps and processes"), 13, QFont::DemiBold, TextTone::primary(), this));
    header->addStretch(1);
    auto* sorts = new SegmentedControl(this);
    sorts->setAccessibleName(Localizable::tr("Sort by"));
    sorts->setFixedWidth(170);
    // The segment's number is the enum value, so the handler below can cast the chosen number
    // straight back.
    cpuSort_ = sorts->addSegment(Localizable::tr("CPU"), QString(), int(ProcessResourceSort::cpu));
    memorySort_ = sorts->addSegment(Localizable::tr("Memory"), QString(), int(ProcessResourceSort::memory));
    cpuSort_->setObjectName(QStringLiteral("performance.processSort"));
    // Chosen before the connection is made, so it cannot run refresh() while the model, list and
    // labels are still missing.
    sorts->setCurrent(int(ProcessResourceSort::cpu));
    connect(sorts, &SegmentedControl::segmentChosen, this, [this](int sort) {
        sort_ = ProcessResourceSort(sort);
        refresh();
    });
    header->addWidget(sorts);
    column->addLayout(header);

    auto* searchRow = Design::row(6);
    searchRow->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 13, this));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("performance.processSearch"));
    search_->setPlaceholderText(Localizable::tr("Search apps and processes"));
    search_->setAccessibleName(Localizable::tr("Search apps and processes"));
    search_->setFrame(false);
    searchRow->addWidget(search_, 1);
    clear_ = Button::clearingSearch(*search_, this);
    searchRow->addWidget(clear_);
    // Fires for typing and for clearing alike, so the clear button needs no handler of its own
    // here.
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    column->addLayout(searchRow);

    paused_ = new QWidget(this);
    auto* pausedRow = row(6, paused_);
    pausedRow->addWidget(new SymbolView(QStringLiteral("pause.circle"), 12, paused_));
    pausedRow->addWidget(new ToneLabel(Localizable::tr("Live updates paused"), 12, QFont::Normal, TextTone::secondary(), paused_));
    pausedRow->addStretch(1);
    column->addWidget(paused_);

    status_ = new QWidget(this);
    auto* statusRow = row(6, status_);
    warning_ = new SymbolView(QStringLiteral("exclamationmark.triangle"), Tint::orange, 12, status_);
    spinner_ = new ActivitySpinner(status_);
    statusLabel_ = new ToneLabel(QString(), 12, QFont::Normal, TextTone::secondary(), status_);
    statusLabel_->setWordWrap(true);
    statusRow->addWidget(warning_);
    statusRow->addWidget(spinner_);
    statusRow->addWidget(statusLabel_, 1);
    column->addWidget(status_);

    auto* headings = Design::row(8);
    headings->addWidget(new ToneLabel(Localizable::tr("Name"), 11, QFont::Normal, TextTone::secondary(), this));
    headings->addStretch(1);
    auto* cpuHeading = new ToneLabel(Localizable::tr("CPU"), 11, QFont::Normal, TextTone::secondary(), this);
    cpuHeading->setFixedWidth(cpuColumn);
    cpuHeading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* memoryHeading = new ToneLabel(Localizable::tr("Memory"), 11, QFont::Normal, TextTone::secondary(), this);
    memoryHeading->setFixedWidth(memoryColumn);
    memoryHeading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headings->addWidget(cpuHeading);
    headings->addWidget(memoryHeading);
    column->addLayout(headings);

    model_ = new ProcessResourceListModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("performance.processList"));
    list_->setModel(model_);
    // setItemDelegate() does not take ownership; the parent passed to the delegate does.
    list_->setItemDelegate(new ProcessRowDelegate(this, physicalMemory_));
    // Lets the view measure one row and use that size for the rest, which holds because sizeHint()
    // is constant.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    // The list is made as tall as its rows, so it has nothing to scroll by itself.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setMouseTracking(true);
    column->addWidget(list_);

    showAllButton_ = new Button(QString(), {.style = Button::Style::link, .size = Button::Size::small}, this);
    showAllButton_->setObjectName(QStringLiteral("performance.showAllProcesses"));
    connect(showAllButton_, &QPushButton::clicked, this, [this] {
        showingAll_ = !showingAll_;
        refresh();
    });
    column->addWidget(showAllButton_, 0, Qt::AlignLeft);

    // The labels are made once, in display order, and then only shown or hidden. These texts serve
    // as the keys that refresh() compares with notes(), so a wording changed in one place alone
    // would leave its label hidden.
    const QStringList allNotes{
        Localizable::tr("CPU values appear after the next sample."),
        Localizable::tr("Some processes started or stopped since the last sample. Their values appear in the next one."),
        SystemWords::tr("System processes are not listed. Use Activity Monitor for those."),
    };
    for (const QString& text : allNotes) {
        auto* note = new ToneLabel(text, 11, QFont::Normal, TextTone::secondary(), this);
        note->setWordWrap(true);
        notes_.append(note);
        column->addWidget(note);
    }

    auto* about = new DisclosureButton(Localizable::tr("About these readings"), this);
    about->setObjectName(QStringLiteral("performance.aboutReadings"));
    about->setFont(Design::font(11));
    column->addWidget(about, 0, Qt::AlignLeft);
    auto* explanation = new QWidget(this);
    auto* explanationColumn = Design::column(4, explanation);
    explanationColumn->setContentsMargins(18, 0, 0, 0);
    for (const char* line : {"CPU uses the Mac’s total capacity. App helpers are grouped with their app.",
                             "App memory shows resident memory, including shared pages. App totals can differ from "
                             "the summary.",
                             "Memory estimate includes active, wired and compressed memory."}) {
        auto* text = new ToneLabel(SystemWords::tr(line), 11, QFont::Normal, TextTone::secondary(), explanation);
        text->setWordWrap(true);
        explanationColumn->addWidget(text);
    }
    explanation->setVisible(false);
    // Opening the explanation touches only this block and needs no refresh().
    connect(about, &QAbstractButton::toggled, explanation, [explanation](bool open) { explanation->setVisible(open); });
    column->addWidget(explanation);

    connect(monitor_.get(), &ProcessResourceMonitor::changed, this, [this] { refresh(); });
    // Has to come last, since refresh() touches nearly all the widgets made above.
    refresh();
}

QAbstractButton* ProcessResourcesView::clearButton() const
{
    return clear_;
}

QAbstractButton* ProcessResourcesView::sortButton(ProcessResourceSort sort) const
{
    return sort == ProcessResourceSort::cpu ? cpuSort_ : memorySort_;
}

void ProcessResourcesView::setActive(bool isActive)
{
    if (isActive_ == isActive)
        return;
    isActive_ = isActive;
    applyActivity();
}

// Tracks whether the program itself has shown or hidden the view. Spontaneous events come from the
// window system, such as when the window is minimised, and are left out; a pause for those has to
// arrive through setActive().
bool ProcessResourcesView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    const bool shown = event->type() == QEvent::Show;
    if ((shown || event->type() == QEvent::Hide) && !event->spontaneous()) {
        isVisible_ = shown;
        applyActivity();
    }
    return handled;
}

// Sampling needs both conditions. The refresh follows even if the monitor emits nothing, so the
// paused label and the notes match the new state at once.
void ProcessResourcesView::applyActivity()
{
    monitor_->setActive(isActive_ && isVisible_);
    refresh();
}

// Called for each painted row, so loaded pixmaps are kept by file path and rows with the same icon
// file share one. A row without a file returns a null pixmap, which the delegate replaces with a
// symbol.
QPixmap ProcessResourcesView::iconOf(const ProcessResourceConsumer& row)
{
    const std::optional<QString> file = monitor_->iconFile(row);
    if (!file)
        return {};
    const auto found = pixmaps_.constFind(*file);
    if (found != pixmaps_.constEnd())
        return *found;
    // Asks for twice the drawn size, 60 for a slot of 30, to stay sharp on dense displays. A null
    // result is stored too, so an unreadable file is not tried again at each repaint.
    const QPixmap pixmap = QIcon(*file).pixmap(QSize(iconSize, iconSize) * 2);
    pixmaps_.insert(*file, pixmap);
    return pixmap;
}

QString ProcessResourcesView::statusText() const
{
    // isHidden() reads the widget's own flag, so the answer holds even while the whole view is off
    // screen; isVisible() would then be false throughout.
    return status_->isHidden() ? QString() : statusLabel_->text();
}

bool ProcessResourcesView::showsPausedLabel() const
{
    return !paused_->isHidden();
}

QStringList ProcessResourcesView::visibleNotes() const
{
    QStringList texts;
    for (const ToneLabel* note : notes_)
        if (!note->isHidden())
            texts.append(note->text());
    return texts;
}

// Rebuilds everything that can change from current state and keeps no partial updates, so it can
// be called at any time after construction and repeated without harm.
void ProcessResourcesView::refresh()
{
    const QString search = search_->text();
    // This step also applies the search, so the size of this list is the number of matches before
    // the cut.
    const QList<ProcessResourceConsumer> filtered = ProcessResourceMath::sorted(monitor_->consumers(), sort_, search);
    const QList<ProcessResourceConsumer> shown = ProcessListPresenter::displayed(filtered, showingAll_, search);
    model_->setRows(shown);
    // Eight rows give 8 × 46 = 368 pixels. With no rows the list is hidden as well, so the layout
    // leaves no spacing for it.
    list_->setFixedHeight(int(shown.size()) * rowHeight);
    list_->setVisible(!shown.isEmpty());

    // Tests the untrimmed text, so a search of spaces, which the list treats as empty, can still
    // be cleared.
    clear_->setVisible(!search.isEmpty());
    paused_->setVisible(!isActive_);

    using ProcessListPresenter::Status;
    // Passes the unfiltered consumers beside the shown rows, which lets status() tell "nothing
    // measured" from "nothing matches".
    const Status status = ProcessListPresenter::status(isActive_, monitor_->samplingFailed(),
                                                       monitor_->consumers().isEmpty(), monitor_->isWarmingUp(),
                                                       shown.isEmpty());
    status_->setVisible(status != Status::none);
    // The warning and the spinner exclude each other, and the no-match message stands without
    // either.
    warning_->setVisible(status == Status::unavailable);
    spinner_->setVisible(status == Status::measuring);
    switch (status) {
    case Status::unavailable:
        statusLabel_->setText(
            SystemWords::tr("Process information is unavailable. Try Activity Monitor for more detail."));
        break;
    case Status::measuring:
        statusLabel_->setText(Localizable::tr("Measuring apps and processes…"));
        break;
    case Status::noMatch:
        statusLabel_->setText(Localizable::tr("No matching apps or processes"));
        break;
    case Status::none:
        statusLabel_->clear();
        break;
    }

    // Hiding the button during a search leaves showingAll_ as it was, so clearing the search
    // brings back the earlier choice.
    showAllButton_->setVisible(ProcessListPresenter::offersShowAll(filtered.size(), search));
    // The label names what the next click does. Its 8 is fixed text, so it has to change together
    // with topCount.
    showAllButton_->setText(showingAll_ ? Localizable::tr("Show top 8") : Localizable::tr("Show all apps and processes"));

    const QStringList notes =
        ProcessListPresenter::notes(isActive_, monitor_->isWarmingUp(), monitor_->samplingFailed(),
                                    monitor_->changedProcessCount(), monitor_->protectedProcessCount());
    for (ToneLabel* note : notes_)
        note->setVisible(notes.contains(note->text()));
}
