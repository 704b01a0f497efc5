/*
 * Shows one cleaning category: a header with the scan button, a strip while a scan runs, and a
 * body that is blank, an empty state or the filtered list with its selection bar. Results and
 * selection live in AppState; the page changes them through calls on the state and redraws when
 * the watched fields change. Updates run downwards: refresh() redraws everything and ends in
 * refilter(), which rebuilds the visible rows and ends in refreshSelection(). The filter, the
 * visible rows and the open review belong to the page. Removal goes through the review dialog,
 * whose confirmed ids are passed to AppState::cleanCategory().
 */
#include "views/Cleanup/CategoryDetailView.h"

#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemRoot.h"
#include "platform/SystemWords.h"
#include "platform/Workspace.h"
#include "services/AIAdvisor/AIAdvisorItems.h"
#include "viewmodels/AIAdvisor/AIAdvisor.h"
#include "viewmodels/AppState.h"
#include "views/Cleanup/CleanupFileRow.h"
#include "views/Cleanup/CleanupReviewDialog.h"
#include "views/Components/AIAdvisorBanner.h"
#include "views/Components/AskAIButton.h"
#include "views/Components/StateWatch.h"
#include "views/design/Button.h"
#include "views/design/Divider.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Components.h"
#include "views/design/EmptyStateView.h"
#include "views/design/ListPage.h"
#include "views/design/Icons.h"
#include "views/design/SymbolView.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Design;

namespace {

// Why a category finds nothing on this system whatever is on the disk; none
// where it looks for something real.
const char* absenceReason(CleaningCategory category)
{
    // Outside the desktop layout no category is reported as absent, so the ordinary empty state is
    // used.
    if (!PlatformLayout::isDesktop())
        return nullptr;
    switch (category) {
    case CleaningCategory::mailAttachments:
        return QT_TRANSLATE_NOOP("Localizable", "mail programs here keep attachments inside their own mail folders.");
    case CleaningCategory::xcodeJunk:
        // The category counts as real only when the tool can be run; the path goes through
        // SystemRoot, so the test follows whatever root is set there.
        if (Paths::isExecutableFile(SystemRoot::resolve(QStringLiteral("/usr/bin/xcode-select"))))
            return nullptr;
        return QT_TRANSLATE_NOOP("Localizable", "the developer tools it cleans up after are not installed.");
    default:
        return nullptr;
    }
}

QString translated(const QString& english)
{
    // The temporary byte array lives until the end of the full expression, so the pointer is valid
    // for the whole call.
    return Localizable::tr(english.toUtf8().constData());
}

QWidget* divider(QWidget* parent)
{
    return new Divider(0, parent);
}

// A rounded field filled with the text colour at a low opacity.
class SearchBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The appearance is worked out from the palette on each paint, so a change between light
        // and dark needs no stored colour to be updated.
        painter.setBrush(withAlpha(primaryText(appearanceOf(palette())), 0.045));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// The bar at the foot of the page: the card surface with a divider on top.
class SelectionBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Appearance appearance = appearanceOf(palette());
        painter.fillRect(rect(), Surface::card.resolve(appearance));
        painter.setPen(withAlpha(primaryText(appearance), 0.1));
        painter.drawLine(0, 0, width(), 0);
    }
};

// Adds the entries in the order of `cases`. The index handlers and setFilter() convert between
// menu index and value through the same allCases() list, so the two orders must stay equal.
template <typename E>
void fillMenu(QComboBox* menu, const QList<E>& cases, QString (*label)(E))
{
    for (E value : cases)
        menu->addItem(translated(label(value)));
}

}  // namespace

CategoryDetailView::CategoryDetailView(AppState& state, CleaningCategory category, QWidget* parent)
    : CategoryDetailView(state, category, Options{}, parent)
{
}

// Each option left unset falls back to the shared advisor, the standard workspace or the system
// clock. The advisor and workspace are used by reference or pointer and not owned here, so what is
// passed in has to outlive the page.
CategoryDetailView::CategoryDetailView(AppState& state, CleaningCategory category, Options options, QWidget* parent)
    : QWidget(parent), state_(state), category_(category),
      advisor_(options.advisor ? *options.advisor : AIAdvisor::shared()),
      workspace_(options.workspace ? *options.workspace : Workspace::standard()), confirmer_(options.confirmer),
      clock_(options.clock ? options.clock : [] { return QDateTime::currentDateTime(); }),
      home_(state.homeDirectory())
{
    setObjectName(QStringLiteral("page.category"));
    // Comes before the watches and the first refresh(), which use the widgets created here.
    build();
    // Two watches split the work: these fields can change the body or the rows and need a full
    // refresh, while a change of selection only needs the cheaper refreshSelection() below,
    // without filtering again.
    new StateWatch(state_,
                   {AppState::Field::scanState, AppState::Field::categoryResults, AppState::Field::currentScanCategory,
                    AppState::Field::hasFullDiskAccess, AppState::Field::cleanupExclusions},
                   [this] { refresh(); }, this);
    new StateWatch(state_, {AppState::Field::selectedCleanupItems, AppState::Field::deselectedItems},
                   [this] { refreshSelection(); }, this);
    connect(&advisor_, &AIAdvisor::changed, this, [this](AIAdvisor::Field field) {
        if (field == AIAdvisor::Field::advice)
            refreshAdvice();
    });
    // The advice already held is given to the model before the first refresh, because refilter()
    // asks the model whether some row has a reason to show and sets the row height from that.
    model_->setAdvice(advisor_.advice());
    refresh();
}

CategoryDetailView::~CategoryDetailView()
{
    // Cuts the dialog's connections to the page while the page's members still exist.
    closeReview();
}

// ---- building ----

void CategoryDetailView::build()
{
    auto* column = Design::column(0, this);
    column->addWidget(buildHeader());
    column->addWidget(buildStrip());

    auto* stack = new QStackedWidget(this);
    stack->setObjectName(QStringLiteral("category.body"));
    // The order of the three pages matters: refresh() selects them by number, 0 for blank, 1 for
    // the empty state and 2 for the items.
    stack->addWidget(new QWidget(stack));  // nothing
    // Being a direct child of the stack is relied on: refresh() reaches the stack through this
    // widget's parent.
    emptyHolder_ = new QWidget(stack);
    auto* emptyLayout = new QVBoxLayout(emptyHolder_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(emptyHolder_);
    stack->addWidget(buildItems());
    column->addWidget(stack, 1);
}

QWidget* CategoryDetailView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = Design::row(16, header, {28, 28, 28, 28});

    // Stays empty here; refresh() puts the icon tile in, and replaces it when the category
    // changes.
    tileHolder_ = new QWidget(header);
    auto* tileLayout = new QVBoxLayout(tileHolder_);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(tileHolder_, 0, Qt::AlignTop);

    auto* text = Design::column(7);
    // The labels start without text because all three depend on the category or its result, which
    // refresh() fills in.
    title_ = new ToneLabel(QString(), 26, QFont::DemiBold, TextTone::primary(), header);
    title_->setObjectName(QStringLiteral("category.title"));
    description_ = new ToneLabel(QString(), 13, QFont::Normal, TextTone::secondary(), header);
    description_->setWordWrap(true);
    counts_ = new ToneLabel(QString(), 12, QFont::Medium, TextTone::secondary(), header);
    counts_->setObjectName(QStringLiteral("category.counts"));
    text->addWidget(title_);
    text->addWidget(description_);
    text->addWidget(counts_);
    row->addLayout(text, 1);
    row->addSpacing(16);

    scanButton_ = new Button(QString(), {.symbol = QStringLiteral("arrow.clockwise")}, header);
    scanButton_->setObjectName(QStringLiteral("category.scan"));
    // Reads the category at the time of the click, so the button follows setCategory() without a
    // new connection.
    connect(scanButton_, &QPushButton::clicked, this, [this] { state_.scanSingleCategory(category_); });
    row->addWidget(scanButton_, 0, Qt::AlignTop);
    return header;
}

QWidget* CategoryDetailView::buildStrip()
{
    // The strip is always built and refresh() shows it only during a scan, so it takes no room in
    // the column otherwise.
    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("category.scanning"));
    auto* row = Design::row(12, strip_, {28, 0, 28, 16});
    row->addWidget(new ActivitySpinner(strip_));
    stripLabel_ = new ToneLabel(QString(), 13, QFont::Normal, TextTone::secondary(), strip_);
    row->addWidget(stripLabel_);
    row->addStretch(1);
    auto* stop = new Button(Localizable::tr("Stop scan"), {.symbol = QStringLiteral("stop.circle")}, strip_);
    connect(stop, &QPushButton::clicked, this, [this] { state_.cancelScan(); });
    row->addWidget(stop);
    return strip_;
}

QWidget* CategoryDetailView::buildItems()
{
    items_ = new QWidget(this);
    auto* column = Design::column(0, items_);

    // Filters.
    auto* filters = new QWidget(items_);
    auto* filterColumn = Design::column(12, filters, {28, 0, 28, 14});

    auto* searchBox = new SearchBackground(filters);
    auto* searchRow = Design::row(10, searchBox, {10, 10, 10, 10});
    searchRow->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 14, searchBox));
    search_ = new QLineEdit(searchBox);
    search_->setObjectName(QStringLiteral("category.search"));
    search_->setFrame(false);
    search_->setPlaceholderText(Localizable::tr("Find a file or path"));
    search_->setAccessibleName(Localizable::tr("Filter cleanup files"));
    setClearBackground(*search_);
    searchRow->addWidget(search_, 1);
    clearSearch_ = Button::clearingSearch(*search_, searchBox);
    clearSearch_->setVisible(false);
    clearSearch_->setFixedSize(20, 20);
    searchRow->addWidget(clearSearch_);
    searchBox->setFixedHeight(40);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Done before the guard, so the clear button also follows text set by setFilter().
        clearSearch_->setVisible(!text.isEmpty());
        // While setFilter() moves the controls, the filter is already stored whole and one refresh
        // follows at the end; without this guard each control would filter the list again.
        if (updatingControls_)
            return;
        filter_.query = text;
        refilter();
    });
    filterColumn->addWidget(searchBox);

    auto* menus = Design::row(12);
    // Takes the member pointer by reference and sets it, so the menu can be filled and connected
    // below. The titles are only marked for translation at the calls and translated in here.
    const auto addMenu = [&](const char* title, QComboBox*& menu, int maximumWidth) {
        auto* label = new ToneLabel(Localizable::tr(title), 12, QFont::Normal, TextTone::secondary(), filters);
        menu = new QComboBox(filters);
        menu->setMaximumWidth(maximumWidth);
        menu->setFont(Design::font(12));
        menus->addWidget(label);
        menus->addWidget(menu);
    };
    addMenu(QT_TRANSLATE_NOOP("Localizable", "Size"), sizeMenu_, 180);
    addMenu(QT_TRANSLATE_NOOP("Localizable", "Modified"), ageMenu_, 210);
    addMenu(QT_TRANSLATE_NOOP("Localizable", "Sort"), orderMenu_, 185);
    menus->addStretch(1);
    // The menus are filled before they are connected: adding the first entry to an empty combo box
    // moves its index from -1 to 0, and a handler running then would refilter before the list and
    // its model exist.
    fillMenu(sizeMenu_, CleanupSizeFilters::allCases(), &CleanupSizeFilters::label);
    fillMenu(ageMenu_, CleanupAgeFilters::allCases(), &CleanupAgeFilters::label);
    fillMenu(orderMenu_, CleanupSortOrders::allCases(), &CleanupSortOrders::label);
    connect(sizeMenu_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that no entry is current, and it must not reach at(), which
        // requires a valid position.
        if (updatingControls_ || index < 0)
            return;
        filter_.size = CleanupSizeFilters::allCases().at(index);
        refilter();
    });
    connect(ageMenu_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (updatingControls_ || index < 0)
            return;
        filter_.age = CleanupAgeFilters::allCases().at(index);
        refilter();
    });
    connect(orderMenu_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (updatingControls_ || index < 0)
            return;
        filter_.order = CleanupSortOrders::allCases().at(index);
        refilter();
    });
    filterColumn->addLayout(menus);

    auto* countRow = new QHBoxLayout();
    shown_ = new ToneLabel(QString(), 11, QFont::Normal, TextTone::secondary(), filters);
    shown_->setObjectName(QStringLiteral("category.shown"));
    countRow->addWidget(shown_);
    countRow->addStretch(1);
    selectVisible_ = new Button(QString(), {.style = Button::Style::plain, .tint = Tint::accent, .size = Button::Size::small},
                                filters);
    selectVisible_->setObjectName(QStringLiteral("category.selectVisible"));
    // Acts on the visible rows alone. With three rows visible and two of them selected, a click
    // selects all three and the next click clears all three; selected items hidden by the filter
    // are left as they are.
    connect(selectVisible_, &QPushButton::clicked, this, [this] {
        if (visible_.isEmpty() || busy())
            return;
        bool allSelected = true;
        for (const CleanableItem& item : visible_)
            allSelected = allSelected && state_.isItemSelected(item);
        state_.setSelection(!allSelected, visible_);
    });
    countRow->addWidget(selectVisible_);
    filterColumn->addLayout(countRow);
    column->addWidget(filters);
    column->addWidget(divider(items_));

    // The list, or the empty state when the filter hides everything.
    auto* listFrame = new QWidget(items_);
    auto* listFrameLayout = new QVBoxLayout(listFrame);
    listFrameLayout->setContentsMargins(16, 0, 16, 0);
    auto* listHolder = new QWidget(listFrame);
    listFrameLayout->addWidget(listHolder);
    listStack_ = new QStackedLayout(listHolder);
    list_ = new QListView(listHolder);
    list_->setObjectName(QStringLiteral("category.list"));
    ListPage::styleList(*list_, {});
    // The view may take one row's height for all of them, so the delegate makes every row tall as
    // soon as one has a reason to show.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAutoFillBackground(false);
    model_ = new CleanupFileRow::Model(state_, home_, list_);
    delegate_ = new CleanupFileRow::Delegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    // The delegate only reports the click. The state changes the selection, and the watch on it
    // brings the new tick back to the list.
    connect(delegate_, &CleanupFileRow::Delegate::toggle, this,
            [this](const CleanableItem& item) { state_.toggleItem(item); });
    connect(delegate_, &CleanupFileRow::Delegate::reveal, this,
            [this](const CleanableItem& item) { workspace_.revealInFileManager(item.path); });
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = list_->indexAt(pos);
        if (!index.isValid())
            return;
        // Null means that the item has no menu entries. popup() returns at once, so the menu
        // outlives this handler and deletes itself when closed.
        if (QMenu* menu = contextMenuFor(model_->item(index.row())))
            menu->popup(list_->viewport()->mapToGlobal(pos));
    });
    listStack_->addWidget(list_);
    // Its button sets a default filter, which resets the search and all three menus together.
    noMatches_ = new EmptyStateView({QT_TRANSLATE_NOOP("Localizable", "No matching files"),
                                     QStringLiteral("line.3.horizontal.decrease.circle"),
                                     QT_TRANSLATE_NOOP("Localizable", "Try another name, size, or date range."),
                                     [this] { setFilter({}); }, QT_TRANSLATE_NOOP("Localizable", "Clear filters"),
                                     Tint::teal},
                                    listHolder);
    // Shown instead of the list: while hidden its height does not make the
    // list taller than the narrowest window leaves it.
    noMatches_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    listStack_->addWidget(noMatches_);
    column->addWidget(listFrame, 1);

    // The banner's action deselects the selected items that the advisor says to keep. They are
    // collected when the action runs, so later changes of selection or advice are taken into
    // account.
    banner_ = new AIAdvisorBanner(advisor_, [this] { state_.setSelection(false, keepAdvisedSelection()); }, items_);
    column->addWidget(banner_);

    // Selection bar.
    auto* bar = new SelectionBar(items_);
    bar->setObjectName(QStringLiteral("category.selectionBar"));
    auto* barRow = Design::row(16, bar, {28, 18, 28, 18});
    auto* barText = Design::column(4);
    selection_ = new ToneLabel(QString(), 13, QFont::DemiBold, TextTone::primary(), bar);
    selection_->setObjectName(QStringLiteral("category.selected"));
    barText->addWidget(selection_);
    // The notes wrap where the bar is narrow, beside the buttons.
    auto* note = new ToneLabel(Localizable::tr("Cleanup permanently removes files unless marked Move to Trash."), 11,
                               QFont::Normal, TextTone::secondary(), bar);
    note->setWordWrap(true);
    barText->addWidget(note);
    hidden_ = new ToneLabel(QString(), 11, QFont::Normal, TextTone::secondary(), bar);
    hidden_->setObjectName(QStringLiteral("category.hiddenSelected"));
    hidden_->setWordWrap(true);
    barText->addWidget(hidden_);
    barRow->addLayout(barText, 1);
    barRow->addSpacing(8);
    clearSelection_ = new Button(Localizable::tr("Clear selection"), {.style = Button::Style::plain}, bar);
    connect(clearSelection_, &QPushButton::clicked, this, [this] { state_.deselectAllInCategory(category_); });
    barRow->addWidget(clearSelection_);
    // Offers every item of the category, whether or not it is selected or passes the filter, and
    // gathers them when the callback runs. Without a result the list is empty.
    ask_ = new AskAIButton(
        AIAdvisorContext::cleanup,
        [this] {
            const CategoryResult* current = result();
            return advisorItems(current ? current->items : QList<CleanableItem>(), category_);
        },
        advisor_, confirmer_, bar);
    barRow->addWidget(ask_);
    reviewButton_ = new TintedButton(Localizable::tr("Review removal"), Tint::teal, QStringLiteral("trash"), bar);
    reviewButton_->setObjectName(QStringLiteral("category.review"));
    connect(reviewButton_, &QPushButton::clicked, this, [this] { openReview(); });
    barRow->addWidget(reviewButton_);
    column->addWidget(bar);
    return items_;
}

// ---- derived ----

const CategoryResult* CategoryDetailView::result() const
{
    // Null means the category has no result yet, which differs from a result without items:
    // refresh() shows different empty states for the two. The pointer leads into the state's own
    // results, so use it at once and don't keep it across a change of state.
    const auto& results = state_.categoryResults();
    const auto found = results.constFind(category_);
    return found == results.constEnd() ? nullptr : &*found;
}

bool CategoryDetailView::busy() const { return state_.isScanningOrCleaning(); }

// Walks the whole result and not the visible rows, so items hidden by the filter still count in
// the totals, in the review and in the removal.
QList<CleanableItem> CategoryDetailView::selectedItems() const
{
    QList<CleanableItem> selected;
    if (const CategoryResult* current = result())
        for (const CleanableItem& item : current->items)
            if (state_.isItemSelected(item))
                selected.append(item);
    return selected;
}

// Counts the selected items whose id is not among the visible rows. With five selected and three
// of those visible the result is 2, and the selection bar warns about them.
int CategoryDetailView::hiddenSelectedCount() const
{
    QSet<QUuid> visibleIds;
    for (const CleanableItem& item : visible_)
        visibleIds.insert(item.id);
    int hidden = 0;
    for (const CleanableItem& item : selectedItems())
        hidden += visibleIds.contains(item.id) ? 0 : 1;
    return hidden;
}

// An item without advice is not included: only an explicit verdict of keep counts.
QList<CleanableItem> CategoryDetailView::keepAdvisedSelection() const
{
    QList<CleanableItem> keep;
    const QHash<QUuid, AIAdvice>& advice = advisor_.advice();
    for (const CleanableItem& item : selectedItems()) {
        const auto found = advice.constFind(item.id);
        if (found != advice.constEnd() && found->verdict == AIAdvice::Verdict::keep)
            keep.append(item);
    }
    return keep;
}

// Gives the wording for the review. The tests run from the most specific: a simulator runtime is
// named as such even if it has a path, then real paths are told apart, and an item without one is
// described as a cleanup action.
QString CategoryDetailView::removalMethod(const CleanableItem& item, const QString& home)
{
    if (item.simctlRuntimeIdentifier())
        return Localizable::tr("Permanent · Remove simulator runtime");
    if (CleanupFileRow::hasRealPath(item)) {
        // The one case described as going to the Trash; other real paths are described as deleted
        // for good.
        if (XcodeBuildMCPDerivedDataSupport::isManagedDerivedDataPath(item.path, home))
            return Localizable::tr("Move to Trash");
        return Localizable::tr("Permanent · Delete files");
    }
    return Localizable::tr("Permanent · Run cleanup action");
}

QList<AIAdvisorItem> CategoryDetailView::advisorItems(const QList<CleanableItem>& items, CleaningCategory category)
{
    QList<AIAdvisorItem> out;
    out.reserve(items.size());
    for (const CleanableItem& item : items) {
        AIAdvisorItem advisorItem = AIAdvisorItems::fromCleanableItem(item);
        // The group is the category's untranslated key, so it does not change with the language.
        advisorItem.group = CleaningCategories::rawValue(category);
        out.append(advisorItem);
    }
    return out;
}

// ---- changes ----

void CategoryDetailView::setCategory(CleaningCategory category)
{
    // The category is set first because setFilter() ends in refresh(), which reads it. The review
    // has to close as well: it lists items of the former category, while its confirmation would
    // clean whichever category is current.
    category_ = category;
    closeReview();
    setFilter({});
}

void CategoryDetailView::setFilter(const CleanupReviewFilter& filter)
{
    // Stored before the controls move, so that they only mirror it. The guard is lifted before
    // refresh(), and later edits by the user count again.
    filter_ = filter;
    updatingControls_ = true;
    search_->setText(filter_.query);
    sizeMenu_->setCurrentIndex(int(CleanupSizeFilters::allCases().indexOf(filter_.size)));
    ageMenu_->setCurrentIndex(int(CleanupAgeFilters::allCases().indexOf(filter_.age)));
    orderMenu_->setCurrentIndex(int(CleanupSortOrders::allCases().indexOf(filter_.order)));
    updatingControls_ = false;
    refresh();
}

void CategoryDetailView::refresh()
{
    const CategoryResult* current = result();
    const bool isBusy = busy();

    // Header.
    const QString raw = CleaningCategories::rawValue(category_);
    setWindowTitle(translated(raw));
    title_->setLabelText(translated(raw));
    description_->setLabelText(SystemWords::tr(CleaningCategories::descriptionKey(category_)));
    // The tile depends only on the category, so it is rebuilt when that changes and not on every
    // refresh.
    if (tileCategory_ != category_) {
        tileCategory_ = category_;
        // takeAt() hands over the layout item but not the widget, so the old tile is deleted
        // separately on the next line. The first time there is no item, and deleting null does
        // nothing.
        delete tileHolder_->layout()->takeAt(0);
        qDeleteAll(tileHolder_->findChildren<IconTile*>(Qt::FindDirectChildrenOnly));
        tileHolder_->layout()->addWidget(new IconTile(CleaningCategories::icon(category_),
                                                      {.tint = Tint::teal, .size = 48, .corner = 12}, tileHolder_));
    }
    counts_->setVisible(current != nullptr);
    if (current)
        counts_->setText(Localizable::tr("%n item · %1 found", "%n items · %1 found", int(current->items.size()))
                             .arg(ByteCountFormatter::string(current->totalSize)));
    scanButton_->setText(current ? Localizable::tr("Rescan") : Localizable::tr("Scan"));
    scanButton_->setEnabled(!isBusy);

    // Scanning strip.
    strip_->setVisible(state_.scanState().isScanning());
    stripLabel_->setText(Localizable::tr("Scanning %1\u2026").arg(translated(state_.currentScanCategory())));

    // Body.
    Body body = Body::items;
    // Without a result, the page stays blank while something is running, so the invitation to scan
    // does not appear during a scan; otherwise it is shown.
    if (!current)
        body = isBusy ? Body::nothing : Body::notScanned;
    else if (current->items.isEmpty())
        body = Body::noFiles;
    showEmptyState(body);
    // The cast holds because build() created the holder as a page of this stack.
    auto* stack = static_cast<QStackedWidget*>(emptyHolder_->parentWidget());
    stack->setCurrentIndex(body == Body::nothing ? 0 : body == Body::items ? 2 : 1);

    list_->setEnabled(!isBusy);
    banner_->setBusy(isBusy);
    // An open review follows the busy state too, since a scan or clean can begin while it is
    // showing.
    if (review_)
        review_->setBusy(isBusy);
    // Comes last, as the rows, the counts and the buttons are derived from the result just read.
    refilter();
}

void CategoryDetailView::showEmptyState(Body body)
{
    const bool access = state_.hasFullDiskAccess();
    // Keeps the view that is already showing, so refreshes during a scan don't rebuild it. For a
    // category without files the access flag must match as well, because the message depends on
    // it.
    const bool same = body_ == body && empty_ != nullptr
                      && (body != Body::noFiles || empty_->property("access").toBool() == access);
    body_ = body;
    if (same)
        return;
    // Cleared at once because the blank and items bodies create no replacement, and a stale
    // pointer would pass the test for reuse above.
    delete empty_;
    empty_ = nullptr;
    if (body == Body::notScanned) {
        empty_ = new EmptyStateView({QT_TRANSLATE_NOOP("Localizable", "See what is taking up space"),
                                     CleaningCategories::icon(category_),
                                     QT_TRANSLATE_NOOP("Localizable",
                                                       "Scan first, then review the exact files before removing anything."),
                                     [this] { state_.scanSingleCategory(category_); },
                                     QT_TRANSLATE_NOOP("Localizable", "Scan this category"), Tint::teal},
                                    emptyHolder_);
    } else if (const char* absent = body == Body::noFiles ? absenceReason(category_) : nullptr) {
        // Taken before the general message for no files: where the category cannot find anything
        // on this system, the reason is more useful than a hint about disk access.
        empty_ = new EmptyStateView({SystemWords::notOnThisSystem(absent), QStringLiteral("minus.circle.fill"), QString(),
                                     {}, std::nullopt, Tint::teal},
                                    emptyHolder_);
        empty_->setProperty("access", access);
    } else if (body == Body::noFiles) {
        empty_ = new EmptyStateView(
            {QT_TRANSLATE_NOOP("Localizable", "No files found"), QStringLiteral("checkmark.circle"),
             access ? QT_TRANSLATE_NOOP("Localizable", "There are no cleanup items in this category.")
                    : QT_TRANSLATE_NOOP("Localizable", "Some protected locations are unavailable. Full Disk Access "
                                                       "allows a more complete scan."),
             {}, std::nullopt, Tint::teal},
            emptyHolder_);
        // Remembers which access the message was written for; the reuse test compares it on the
        // next call, so granting access replaces the text.
        empty_->setProperty("access", access);
    }
    if (empty_) {
        empty_->setObjectName(QStringLiteral("category.empty"));
        emptyHolder_->layout()->addWidget(empty_);
    }
}

void CategoryDetailView::refilter()
{
    const CategoryResult* current = result();
    // The time is read anew for each filtering, so the age limits are measured from now and not
    // from when the page opened.
    visible_ = filter_.apply(current ? current->items : QList<CleanableItem>(), clock_());
    model_->setItems(visible_);
    delegate_->setTallRows(model_->anyReason());
    // An empty list of rows shows the view for no matches. When the result itself has no items,
    // refresh() has already switched the outer stack to another page, so this one stays out of
    // sight.
    listStack_->setCurrentWidget(visible_.isEmpty() ? static_cast<QWidget*>(noMatches_) : list_);
    shown_->setText(Localizable::tr("%1 of %2 items shown")
                        .arg(visible_.size())
                        .arg(current ? current->items.size() : 0));
    refreshSelection();
}

void CategoryDetailView::refreshSelection()
{
    // The ticks are read from the state, so the model is told to redraw them although its items
    // are the same.
    model_->selectionChanged();
    const bool isBusy = busy();
    const QList<CleanableItem> selected = selectedItems();
    qint64 selectedSize = 0;
    for (const CleanableItem& item : selected)
        selectedSize += item.size;
    selection_->setText(
        Localizable::tr("%1 selected · %2").arg(selected.size()).arg(ByteCountFormatter::string(selectedSize)));
    // Depends on the visible rows, so refilter() has to store them before it calls this method.
    const int hidden = hiddenSelectedCount();
    hidden_->setVisible(hidden > 0);
    hidden_->setText(Localizable::tr("Includes %1 selected items hidden by filters.").arg(hidden));
    clearSelection_->setVisible(!selected.isEmpty());
    clearSelection_->setEnabled(!isBusy);
    reviewButton_->setEnabled(!selected.isEmpty() && !isBusy);

    // Starts as true, so with no visible rows the label reads as a deselection, but the button is
    // disabled then.
    bool allVisibleSelected = true;
    for (const CleanableItem& item : visible_)
        allVisibleSelected = allVisibleSelected && state_.isItemSelected(item);
    selectVisible_->setText(allVisibleSelected ? Localizable::tr("Deselect visible") : Localizable::tr("Select visible"));
    selectVisible_->setEnabled(!visible_.isEmpty() && !isBusy);
    // The banner needs the number of selected items advised to be kept, which changes with the
    // selection as well as with the advice.
    banner_->setKeepCount(int(keepAdvisedSelection().size()));
}

void CategoryDetailView::refreshAdvice()
{
    // The order matters: the model needs the new advice before it can say whether a reason is
    // shown, and the delegate needs the new height before the list is laid out.
    model_->setAdvice(advisor_.advice());
    const bool tall = model_->anyReason();
    delegate_->setTallRows(tall);
    // The items have not changed, so the view would keep the old row heights without an explicit
    // layout.
    list_->doItemsLayout();
    refreshSelection();
}

// ---- review ----

void CategoryDetailView::openReview()
{
    // The selection is fixed here: the dialog gets this list and does not follow later changes.
    // Nothing opens for an empty selection or while a scan or clean runs.
    const QList<CleanableItem> selected = selectedItems();
    if (selected.isEmpty() || busy())
        return;
    // Leaves at most one review open, the one that review_ points to.
    closeReview();
    // Only the advice for the reviewed items is copied, and an item without advice has no entry.
    QHash<QUuid, AIAdvice> advice;
    for (const CleanableItem& item : selected) {
        const auto found = advisor_.advice().constFind(item.id);
        if (found != advisor_.advice().constEnd())
            advice.insert(item.id, *found);
    }
    // Copied so that the callback holds its own string and needs no pointer to the page.
    const QString home = home_;
    auto* dialog = new CleanupReviewDialog(
        selected, advice, [home](const CleanableItem& item) { return removalMethod(item, home); }, this);
    review_ = dialog;
    connect(dialog, &CleanupReviewDialog::removeConfirmed, this, [this](const QSet<QUuid>& ids) {
        // The review closes first; the clean then turns the page busy.
        closeReview();
        state_.cleanCategory(category_, ids);
    });
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // A dialog that has been replaced must not close its successor, so only the current one is
        // handled.
        if (review_ == dialog)
            closeReview();
    });
    // Returns at once; the answer arrives through the signals connected above.
    dialog->open();
}

void CategoryDetailView::closeReview()
{
    if (!review_)
        return;
    // The member is cleared before anything else happens to the dialog, so a nested call returns
    // at the guard above.
    CleanupReviewDialog* dialog = review_;
    review_ = nullptr;
    // Keeps hiding the dialog from calling back into the page through the finished handler.
    dialog->disconnect(this);
    dialog->hide();
    // Deletion waits for the event loop because this method also runs inside the dialog's own
    // signals; deleting it there would destroy the sender, and the ids it passed, while still in
    // use.
    dialog->deleteLater();
}

// Builds a new menu for each request and returns null when the item offers no entries. The caller
// shows it but need not delete it.
QMenu* CategoryDetailView::contextMenuFor(const CleanableItem& item)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions run later, when the row may have been replaced by a refresh, so they hold copies
    // of the path or the item and not the reference.
    const QString path = item.path;
    const bool filled = CleanupFileRow::fillMenu(
        *menu, item, busy(), [this, path] { workspace_.revealInFileManager(path); },
        [path] { QApplication::clipboard()->setText(path); },
        [this, item] { state_.excludeFromCleanup(item); });
    if (!filled) {
        // A menu that is never shown never closes, so deletion on close would not free it.
        delete menu;
        return nullptr;
    }
    return menu;
}
