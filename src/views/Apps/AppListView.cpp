/*
 * Shows the installed applications in a table that can be searched and sorted, beside the related
 * files of the chosen one. AppTableModel holds the rows, AppListProxy filters and orders them, and
 * AppListView ties both to the state object. A pick by the user goes through picked(), which
 * stores the choice in the state object and starts the scan for its files. Changes in the state
 * come back through refresh(), which updates the table and the detail pane. followSelectedApp()
 * then moves the highlight to the stored choice without that counting as a pick.
 */
#include "views/Apps/AppListView.h"

#include "models/Localizable.h"
#include "models/NameOrder.h"
#include "platform/PlatformLayout.h"
#include "platform/ByteCountFormatter.h"
#include "viewmodels/AppState.h"
#include "views/Apps/AppIcon.h"
#include "views/Components/PlainToolTip.h"
#include "views/Components/StateWatch.h"
#include "views/design/Components.h"
#include "views/design/EmptyStateView.h"
#include "views/design/ListPage.h"
#include "views/design/RowDelegate.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>

// ---- table model ----

int AppTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(apps_.size());
}

int AppTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant AppTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= apps_.size())
        return {};
    const InstalledApp& app = apps_.at(index.row());
    // The two identity roles are answered before the column is looked at, so an index in any
    // column leads to its application. followSelectedApp() and picked() rely on this.
    if (role == AppIdRole)
        return app.id;
    if (role == BundleIdentifierRole)
        return app.bundleIdentifier;
    if (index.column() == nameColumn) {
        switch (role) {
        case Qt::DisplayRole:
        case SortRole:
            return app.appName;
        case Qt::ToolTipRole:
            return plainToolTip(app.path);
        case Qt::DecorationRole: {
            // An icon is loaded when a view first asks for it and then kept by application id, so
            // repainting and scrolling do not read files again. setApps() empties this cache when
            // the list changes.
            auto found = icons_.constFind(app.id);
            if (found == icons_.constEnd())
                found = icons_.insert(app.id, appIcon(app));
            return *found;
        }
        default:
            return {};
        }
    }
    if (index.column() == kindColumn) {
        switch (role) {
        case Qt::DisplayRole:
        case SortRole:
            return AppKinds::label(app.kind);
        case Qt::ToolTipRole: {
            const QString note = AppKinds::removalNote(app.kind);
            // An application without a removal note returns an empty variant, which means no
            // tooltip.
            return note.isEmpty() ? QVariant() : QVariant(plainToolTip(note));
        }
        default:
            return {};
        }
    }
    // Only the size column is left at this point.
    switch (role) {
    case Qt::DisplayRole:
        return ByteCountFormatter::string(app.size);
    case SortRole:
        // Sorting gets the plain number of bytes, not the formatted text; compared as text, "900
        // KB" would come after "10 MB".
        return app.size;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant AppTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == kindColumn)
        return Localizable::tr("Kind");
    return section == nameColumn ? Localizable::tr("Application") : Localizable::tr("Size");
}

void AppTableModel::setApps(const QList<InstalledApp>& apps)
{
    // The lists count as the same when they hold the same ids in the same order; [a, b] against
    // [b, a] is a change. The lengths are compared first because std::equal takes only the start
    // of apps_ and would read past its end if apps were longer.
    const bool same = apps.size() == apps_.size()
                      && std::equal(apps.begin(), apps.end(), apps_.begin(),
                                    [](const InstalledApp& a, const InstalledApp& b) { return a.id == b.id; });
    // refresh() runs for selection changes too, and a reset each time would cost the view its
    // highlight and the model its icons.
    if (same)
        return;
    beginResetModel();
    apps_ = apps;
    icons_.clear();
    endResetModel();
}

// ---- proxy ----

void AppListProxy::setSearchText(const QString& text)
{
    search_ = text;
    invalidateFilter();
}

bool AppListProxy::matches(const InstalledApp& app, const QString& searchText)
{
    // An empty search keeps each row. Otherwise the text may stand anywhere in the name or the
    // identifier, in upper or lower case: "edit" finds "Text Editor". Spaces typed in the field
    // count as part of the text.
    if (searchText.isEmpty())
        return true;
    const QString q = searchText.toLower();
    return app.appName.toLower().contains(q) || app.bundleIdentifier.toLower().contains(q);
}

bool AppListProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // The filter reads the applications straight from the source model, so it works only on an
    // AppTableModel; with another source no row is accepted.
    const auto* table = qobject_cast<const AppTableModel*>(sourceModel());
    if (!table || sourceParent.isValid() || sourceRow >= table->apps().size())
        return false;
    return matches(table->apps().at(sourceRow), search_);
}

bool AppListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(AppTableModel::SortRole);
    const QVariant b = right.data(AppTableModel::SortRole);
    // Sizes are compared as whole numbers. The other two columns hold text and use the shared name
    // order, where only a result below zero means less, so equal names are not less than each
    // other in either direction.
    if (left.column() == AppTableModel::sizeColumn)
        return a.toLongLong() < b.toLongLong();
    return NameOrder::compare(a.toString(), b.toString()) < 0;
}

// ---- page ----

AppListView::AppListView(AppState& state, QWidget* parent) : AppListView(state, Options{}, parent) {}

AppListView::AppListView(AppState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state), options_(std::move(options))
{
    setObjectName(QStringLiteral("page.apps"));
    auto* column = new QVBoxLayout(this);
    // The list and the files need all but 20 points at each side of the
    // narrowest window.
    column->setContentsMargins(20, 24, 20, 12);
    column->setSpacing(14);

    auto* header = Design::row(10);
    title_ = new Design::ToneLabel(QString(), 26, QFont::DemiBold, Design::TextTone::primary(), this);
    title_->setObjectName(QStringLiteral("apps.title"));
    refresh_ = new Design::TintedButton(Localizable::tr("Refresh"), Design::Tint::purple, QStringLiteral("arrow.clockwise"),
                                        this);
    refresh_->setObjectName(QStringLiteral("apps.refresh"));
    uninstall_ = new Design::TintedButton(QString(), Design::Tint::red, QStringLiteral("trash"), this);
    uninstall_->setObjectName(QStringLiteral("apps.uninstall"));
    connect(refresh_, &QPushButton::clicked, this, [this] { state_.loadInstalledApps(); });
    // Removes the selected files at once, as the toolbar button always has.
    connect(uninstall_, &QPushButton::clicked, this, [this] { state_.removeSelectedFiles(); });
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(refresh_);
    header->addWidget(uninstall_);
    column->addLayout(header);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    column->addWidget(split, 1);

    // The list with its search field above it; the files of the chosen app
    // beside it take what room is left.
    auto* listColumn = new QWidget(split);
    // The width is capped so that in a wide window the extra room goes to the files pane.
    listColumn->setMaximumWidth(600);
    auto* listLayout = Design::column(8, listColumn);
    search_ = new QLineEdit(listColumn);
    search_->setObjectName(QStringLiteral("apps.search"));
    search_->setPlaceholderText(Localizable::tr("Search apps"));
    search_->setClearButtonEnabled(true);
    listLayout->addWidget(search_);
    tablePane_ = new Design::ListPage(listColumn);
    listLayout->addWidget(tablePane_, 1);
    auto* loading = new QWidget(tablePane_);
    loading->setObjectName(QStringLiteral("apps.loading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setSpacing(12);
    loadingColumn->addStretch(1);
    auto* bar = new QProgressBar(loading);
    // A range from 0 to 0 makes the bar show activity without a percentage, as the loading has no
    // known length.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(200);
    loadingColumn->addWidget(bar, 0, Qt::AlignHCenter);
    loadingColumn->addWidget(new Design::ToneLabel(Localizable::tr("Loading installed apps..."), 13, QFont::Normal,
                                                   Design::TextTone::secondary(), loading),
                             0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    tablePane_->setBusyPane(loading);
    tablePane_->addEmptyState({QStringLiteral("No Apps Found"), QStringLiteral("square.grid.2x2"),
                               PlatformLayout::isMacOS()
                                   ? QStringLiteral("Could not find any installed applications.")
                                   : QStringLiteral("No applications were found in the desktop's application folders."),
                               [this] { state_.loadInstalledApps(); }, QStringLiteral("Retry")},
                              QStringLiteral("apps.empty"));

    table_ = new QTableView(tablePane_);
    table_->setObjectName(QStringLiteral("apps.table"));
    model_ = new AppTableModel(table_);
    proxy_ = new AppListProxy(table_);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(AppTableModel::SortRole);
    // The proxy sorts and filters again by itself when the source rows change.
    proxy_->setDynamicSortFilter(true);
    table_->setModel(proxy_);
    // The chosen row is a wash behind the application's icon, not a solid fill over it.
    Design::RowDelegate::install(*table_)->setSecondaryColumns({AppTableModel::sizeColumn, AppTableModel::kindColumn});
    table_->setSortingEnabled(true);
    // Enabling sorting sorts at once by whatever the header holds, so the wanted start, names
    // ascending, is set after it.
    table_->sortByColumn(AppTableModel::nameColumn, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setIconSize(QSize(22, 22));
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(32);
    table_->horizontalHeader()->setSectionResizeMode(AppTableModel::nameColumn, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(AppTableModel::sizeColumn, QHeaderView::Interactive);
    table_->horizontalHeader()->resizeSection(AppTableModel::sizeColumn, 90);
    // Where an application comes from: the desktop's alone (every bundle is one kind).
    table_->horizontalHeader()->setSectionResizeMode(AppTableModel::kindColumn, QHeaderView::Interactive);
    table_->horizontalHeader()->resizeSection(AppTableModel::kindColumn, 120);
    // The model keeps three columns on each platform; on macOS the view only hides this one, so
    // the column numbers stay the same.
    table_->setColumnHidden(AppTableModel::kindColumn, PlatformLayout::isMacOS());
    table_->horizontalHeader()->setMinimumSectionSize(70);
    // setModel() gives the table a new selection model, so this connection has to come after it;
    // one made earlier would listen to the old object.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { picked(current); });
    // A reset clears the table's highlight, so it is put back from the state object. The view was
    // connected to the proxy first, in setModel(), and has finished its own reset by then.
    connect(proxy_, &QAbstractItemModel::modelReset, this, [this] { followSelectedApp(); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Filtering never changes the choice: a search that hides the chosen
        // row moves the table's current row to a neighbour, which is no pick.
        {
            // picked() ignores row changes while this flag is set. The inner block ends the flag's
            // life right after the filter has run, so the user's later clicks count again.
            const QScopedValueRollback filtering(filtering_, true);
            proxy_->setSearchText(text);
        }
        // With the new filter in place, the highlight returns to the chosen application if its row
        // is visible and is cleared if it is hidden.
        followSelectedApp();
    });
    tablePane_->setListPane(table_);

    detailPane_ = new QStackedWidget(split);
    selectApp_ = new Design::EmptyStateView(
        {QStringLiteral("Select an App"), QStringLiteral("cursorarrow.click.2"),
         QStringLiteral("Select an app from the list to see all its related files across your system."), {},
         std::nullopt, Design::Tint::purple},
        detailPane_);
    selectApp_->setObjectName(QStringLiteral("apps.selectApp"));
    detailPane_->addWidget(selectApp_);
    split->addWidget(listColumn);
    split->addWidget(detailPane_);
    // Only the detail pane stretches, so the list keeps its width when the window grows.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 700});

    using F = AppState::Field;
    // The selected files are watched as well, because the uninstall button's visibility and count
    // depend on them.
    new StateWatch(state_, {F::installedApps, F::isLoadingApps, F::selectedApp, F::selectedFiles},
                   [this] { refresh(); }, this);
    refresh();
}

AppListView::~AppListView() = default;

QString AppListView::title(qsizetype count)
{
    return Design::ListPage::counted("Installed Apps (%lld)", count);
}

QString AppListView::uninstallLabel(qsizetype count)
{
    return Design::ListPage::counted("Uninstall (%lld files)", count);
}

void AppListView::refresh()
{
    title_->setText(title(state_.installedApps().size()));
    uninstall_->setVisible(!state_.selectedFiles().isEmpty());
    uninstall_->setText(uninstallLabel(state_.selectedFiles().size()));

    // The rows are brought up to date before followSelectedApp() runs at the end, since that looks
    // for the choice among them.
    model_->setApps(state_.installedApps());
    tablePane_->showState(Design::ListPage::stateOf(state_.isLoadingApps(), state_.installedApps().isEmpty()));

    const std::optional<InstalledApp>& chosen = state_.selectedApp();
    if (!chosen) {
        // With no choice, the files page is deleted rather than hidden, so its own watch on the
        // state object ends too. The next choice builds a new page.
        if (files_) {
            detailPane_->removeWidget(files_);
            delete files_.data();
        }
        detailPane_->setCurrentWidget(selectApp_);
    } else if (!files_) {
        files_ = new AppFilesView(state_, *chosen, options_, detailPane_);
        detailPane_->addWidget(files_);
        detailPane_->setCurrentWidget(files_);
    } else {
        // The page is reused for another application. The ids are compared because refresh() also
        // runs when only the selected files change, and the page's texts and icon need no
        // rewriting then.
        if (files_->app().id != chosen->id)
            files_->setApp(*chosen);
        detailPane_->setCurrentWidget(files_);
    }
    followSelectedApp();
}

void AppListView::followSelectedApp()
{
    const std::optional<InstalledApp>& chosen = state_.selectedApp();
    QModelIndex wanted;
    if (chosen) {
        // Sorting and filtering move the rows, so the choice is looked up by id in the proxy's
        // present order. If nothing is chosen, or the filter hides the row, wanted stays invalid
        // and the highlight is cleared below.
        for (int row = 0; row < proxy_->rowCount(); ++row) {
            const QModelIndex index = proxy_->index(row, 0);
            if (index.data(AppTableModel::AppIdRole).toUuid() == chosen->id) {
                wanted = index;
                break;
            }
        }
    }
    QItemSelectionModel* selection = table_->selectionModel();
    // Nothing is done when the highlight is already right. For a visible choice at row 4, row 4
    // must be both current and selected; without one, there must be neither a current row nor a
    // selection. An invalid index has row -1, so the first two tests cover both cases.
    if (selection->currentIndex().row() == wanted.row() && selection->currentIndex().isValid() == wanted.isValid()
        && (wanted.isValid() ? selection->isRowSelected(wanted.row()) : !selection->hasSelection()))
        return;
    // The blocker keeps currentRowChanged from reaching picked(), so moving the highlight from
    // code does not start a scan.
    const QSignalBlocker quiet(selection);
    if (wanted.isValid()) {
        selection->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selection->clearSelection();
        // clearSelection() leaves the current index where it was, so that is unset separately.
        // Left in place, a later click on the same row would not be a change of row and would not
        // reach picked().
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    // The table does not hear the blocked signals either, so it must be told to repaint or it
    // would go on showing the old highlight.
    table_->viewport()->update();
}

void AppListView::picked(const QModelIndex& index)
{
    // A cleared highlight keeps the choice.
    if (!index.isValid() || filtering_)
        return;
    const QUuid id = index.data(AppTableModel::AppIdRole).toUuid();
    // The index belongs to the sorted and filtered proxy, so its row number means nothing in the
    // state's list; the id is looked up instead. If the application has left the list meanwhile,
    // the pick is dropped.
    const QList<InstalledApp>& apps = state_.installedApps();
    const auto found = std::find_if(apps.begin(), apps.end(), [&](const InstalledApp& app) { return app.id == id; });
    if (found == apps.end())
        return;
    // Picking the application that is already chosen does not scan again or disturb its selected
    // files.
    if (state_.selectedApp() && state_.selectedApp()->id == id)
        return;
    // found points into the state's own list, so a copy is taken before the state is changed; both
    // calls below then work with the same application whatever happens to that list.
    const InstalledApp app = *found;
    state_.setSelectedApp(app);
    state_.scanForAppFiles(app);
}
