/*
 * Builds the page that lists the files found for one application, with their sizes, a selection
 * and removal. The state object holds the found files, the selection and the scan and removal
 * flags; a watch on those fields calls refresh(), which copies them into the row model, the header
 * and the panes. Clicks go the other way: they change the state object, and the widgets follow
 * from it. The page itself keeps the folded groups and the measured sizes. Sizes arrive later than
 * the files, and removals wait for an answer from the confirmer, so both finish in callbacks.
 */
#include "views/Apps/AppFilesView.h"

#include "models/Localizable.h"
#include "platform/Continuations.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "viewmodels/AppState.h"
#include "views/Apps/AppFileRow.h"
#include "views/Apps/AppIcon.h"
#include "views/Components/Confirmer.h"
#include "views/Components/RemovalQuestion.h"
#include "views/Components/PathSizes.h"
#include "views/Components/StateWatch.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Alert.h"
#include "views/design/Button.h"
#include "views/design/Charts.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/EmptyStateView.h"
#include "views/design/ListPage.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <algorithm>
#include <QEvent>
#include <QGridLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTreeView>
#include <climits>

namespace {

QString filled(const char* format, const QString& placeholder, const QString& value)
{
    // The translation is looked up with the placeholder still in place, and the value goes in
    // afterwards: "Remove %@?" with "notes.txt" gives "Remove notes.txt?".
    return Localizable::tr(format).replace(placeholder, value);
}

QString noFilesText(const InstalledApp& app)
{
    return filled("No additional files found for %@.", QStringLiteral("%@"), app.appName);
}

// What the removal question says will happen to `paths` of `app`: a user
// Flatpak's installed folder is uninstalled by Flatpak itself, not moved to
// the Trash; everything else goes to the Trash.
QString removalMessage(const InstalledApp& app, const QSet<QString>& paths)
{
    // Both conditions must hold: a user Flatpak, and its own installed folder among the paths.
    // With an empty set any_of is false, so the Trash text is used.
    const bool flatpakUninstall =
        app.kind == AppKind::flatpakUser &&
        std::any_of(paths.begin(), paths.end(), [&](const QString& path) {
            // Both sides pass through the same function, so a raw path is never compared with a
            // standardized one.
            return Paths::standardize(path) == Paths::standardize(app.path);
        });
    if (!flatpakUninstall)
        return Localizable::tr("Sorvane will move the selected app and related files to the Trash. Items "
                               "requiring administrator authorization may be permanently deleted. Review the "
                               "selection before continuing.");
    // One path that has already matched the installed folder means nothing else is selected, so
    // the Trash need not be mentioned beyond saying it is not used. Two or more paths take the
    // mixed text below.
    if (paths.size() == 1)
        return Localizable::filled(Localizable::tr("Flatpak will uninstall %@ for your user. Nothing is moved to "
                                                   "the Trash. Review the selection before continuing."),
                                   {app.appName});
    return Localizable::filled(
        Localizable::tr("Flatpak will uninstall %@ for your user. Sorvane will move the other selected files to the "
                        "Trash. Items requiring administrator authorization may be permanently deleted. Review the "
                        "selection before continuing."),
        {app.appName});
}

}  // namespace

QString AppFilesView::appSubtitle(const InstalledApp& app)
{
    // The identifier is the first part in each case; the kind and the note join only when they
    // have text, so no separator is left without a neighbour.
    QStringList parts{app.bundleIdentifier};
    if (const QString kind = AppKinds::label(app.kind); !kind.isEmpty())
        parts.append(kind);
    if (const QString note = AppKinds::removalNote(app.kind); !note.isEmpty())
        parts.append(note);
    return parts.join(QStringLiteral(" · "));
}

AppFilesView::AppFilesView(AppState& state, InstalledApp app, QWidget* parent)
    : AppFilesView(state, std::move(app), Options{}, parent)
{
}

// The order of the body matters: setApp() and refresh() at the end write to the icon, labels,
// model, buttons and panes, so these must all have been created by then.
AppFilesView::AppFilesView(AppState& state, InstalledApp app, Options options, QWidget* parent)
    : QWidget(parent), state_(state), app_(std::move(app)),
      services_(std::move(options))
{
    setObjectName(QStringLiteral("page.appFiles"));
    auto* column = Design::column(0, this);

    // Header: the application and the selected size.
    auto* header = new Design::CardSurface({.padding = 16, .tint = Design::Tint::purple, .cornerRadius = 10}, this);
    auto* headerRow = Design::row(12);
    icon_ = new QLabel(header);
    icon_->setFixedSize(52, 52);
    auto* names = Design::column(2);
    name_ = new Design::ToneLabel(QString(), 17, QFont::Bold, Design::TextTone::primary(), header);
    name_->setObjectName(QStringLiteral("appFiles.name"));
    identifier_ = new Design::ToneLabel(QString(), 11, QFont::Normal, Design::TextTone::secondary(), header);
    // The identifier, kind and removal note wrap in a narrow window.
    identifier_->setWordWrap(true);
    names->addStretch(1);
    names->addWidget(name_);
    names->addWidget(identifier_);
    names->addStretch(1);
    totals_ = new QWidget(header);
    auto* totals = Design::column(2, totals_);
    selectedSize_ = new Design::CountUpBytes(0, totals_);
    selectedSize_->setObjectName(QStringLiteral("appFiles.selectedSize"));
    fileCount_ = new Design::ToneLabel(QString(), 11, QFont::Normal, Design::TextTone::secondary(), totals_);
    fileCount_->setObjectName(QStringLiteral("appFiles.fileCount"));
    fileCount_->setAlignment(Qt::AlignRight);
    totals->addWidget(selectedSize_, 0, Qt::AlignRight);
    totals->addWidget(fileCount_, 0, Qt::AlignRight);
    headerRow->addWidget(icon_);
    // The names take the spare width, which keeps the totals at the right edge.
    headerRow->addLayout(names, 1);
    headerRow->addWidget(totals_);
    header->contentLayout()->addLayout(headerRow);
    auto* headerMargin = new QVBoxLayout;
    headerMargin->setContentsMargins(16, 16, 16, 8);
    headerMargin->addWidget(header);
    column->addLayout(headerMargin);

    content_ = new Design::ListPage(this);
    column->addWidget(content_, 1);

    // Scanning.
    auto* scanning = new QWidget(content_);
    scanning->setObjectName(QStringLiteral("appFiles.scanning"));
    auto* spinner = new Design::ActivitySpinner(scanning);
    auto* scanningTitle = new Design::ToneLabel(Localizable::tr("Scanning for related files..."), 14, QFont::Medium,
                                                Design::TextTone::primary(), scanning);
    scanningDetail_ = new Design::ToneLabel(QString(), 11, QFont::Normal, Design::TextTone::secondary(), scanning);
    scanningDetail_->setObjectName(QStringLiteral("appFiles.locations"));
    Design::centredStack(*scanning, {spinner, scanningTitle, scanningDetail_}, 12);
    content_->setBusyPane(scanning);

    // The grouped list and its action bar.
    listPane_ = new QWidget(content_);
    auto* listColumn = Design::column(0, listPane_);
    list_ = new QTreeView(listPane_);
    list_->setObjectName(QStringLiteral("appFiles.list"));
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setIndentation(0);
    // The view's own folding by mouse is switched off, so a user's fold goes through the
    // delegate's toggleGroup and collapsed_. Calls to setExpanded() from code still work.
    list_->setItemsExpandable(false);
    list_->setExpandsOnDoubleClick(false);
    list_->setUniformRowHeights(false);
    Design::ListPage::styleList(*list_, {.takesFocus = false, .clearBase = true});
    model_ = new AppFileRow::Model(list_);
    delegate_ = new AppFileRow::Delegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    // The signal carries a whole new selection, which replaces the one in the state object. The
    // rows get it back through refresh().
    connect(model_, &AppFileRow::Model::selectionRequested, this,
            [this](const QSet<QString>& selection) { state_.setSelectedFiles(selection); });
    // A model reset makes the tree forget which rows are expanded, so the folding is put back from
    // collapsed_. This connection must come after setModel(): the view then handles the reset
    // first, and the expansion applied here is not wiped by it.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyExpansion(); });
    connect(delegate_, &AppFileRow::Delegate::toggleGroup, this,
            [this](LeftoverGroup group) { setGroupExpanded(group, collapsed_.contains(group)); });
    connect(delegate_, &AppFileRow::Delegate::reveal, this,
            [this](const QString& path) { services_.workspace.revealInFileManager(path); });
    connect(delegate_, &AppFileRow::Delegate::remove, this,
            [this](const QString& path) { requestSingleRemoval(path); });
    listColumn->addWidget(list_, 1);
    listColumn->addWidget(new Design::Divider(0, listPane_));
    bar_ = new QGridLayout;
    bar_->setContentsMargins(12, 10, 12, 12);
    bar_->setSpacing(8);
    // Column 2 stays empty and takes the spare width, which pushes the removal button in column 3
    // to the right.
    bar_->setColumnStretch(2, 1);
    selectAll_ = new Design::Button(Localizable::tr("Select All"), {.size = Design::Button::Size::small}, listPane_);
    selectAll_->setObjectName(QStringLiteral("appFiles.selectAll"));
    deselectAll_ = new Design::Button(Localizable::tr("Deselect All"), {.size = Design::Button::Size::small}, listPane_);
    deselectAll_->setObjectName(QStringLiteral("appFiles.deselectAll"));
    remove_ = new Design::GlowProminentButton(QString(), Design::GlowProminentButton::Kind::destructive, false, false,
                                              listPane_);
    remove_->setObjectName(QStringLiteral("appFiles.remove"));
    connect(selectAll_, &QPushButton::clicked, this, [this] {
        // This selects the files found so far as a set, whatever was selected before.
        const QStringList& files = state_.discoveredFiles();
        state_.setSelectedFiles(QSet<QString>(files.begin(), files.end()));
    });
    connect(deselectAll_, &QPushButton::clicked, this, [this] { state_.setSelectedFiles({}); });
    connect(remove_, &QPushButton::clicked, this, [this] { requestBulkRemoval(); });
    bar_->addWidget(selectAll_, 0, 0);
    bar_->addWidget(deselectAll_, 0, 1);
    bar_->addWidget(remove_, 0, 3);
    listColumn->addLayout(bar_);
    // The filter sits on the pane because arrangeBar() compares the pane's width with what the
    // buttons need.
    listPane_->installEventFilter(this);
    content_->setListPane(listPane_);
    content_->addEmptyState({QStringLiteral("No Related Files"), QStringLiteral("checkmark.circle"),
                             noFilesText(app_), {}, std::nullopt, Design::Tint::green},
                            QStringLiteral("appFiles.empty"));

    using F = AppState::Field;
    // The watch is a child of the page, so it ends with the page and cannot call refresh() on a
    // deleted one.
    new StateWatch(state_,
                   {F::discoveredFiles, F::selectedFiles, F::isScanningAppFiles, F::isRemovingAppFiles,
                    F::appFileScanLocationCount, F::removalError, F::removalNeedsFullDiskAccess},
                   [this] { refresh(); }, this);
    // The argument is app_ itself, so the call serves to fill the icon, the name and the texts
    // that were created empty above.
    setApp(app_);
    // The state object may already hold files or a running scan, so the page is filled once
    // without waiting for a change.
    refresh();
}

AppFilesView::~AppFilesView() = default;

// Changes only what names the application. The file list, selection and sizes come from the state
// object through refresh(), so the caller must see to it that the state object turns to the same
// application.
void AppFilesView::setApp(const InstalledApp& app)
{
    app_ = app;
    icon_->setPixmap(appIcon(app_).pixmap(52, 52));
    name_->setText(app_.appName);
    identifier_->setText(appSubtitle(app_));
    content_->emptyState()->descriptionLabel()->setText(noFilesText(app_));
}

Design::Alert* AppFilesView::failureAlert() const
{
    return alert_;
}

QLabel* AppFilesView::scanningDetail() const
{
    return scanningDetail_;
}

// A file without a measured size counts as 0, so the total can rise when the measurement comes in:
// with one file of 1000 bytes measured and another not yet, it is 1000.
qint64 AppFilesView::totalSelectedSize() const
{
    qint64 total = 0;
    for (const QString& path : state_.selectedFiles())
        total += sizeCache_.value(path, 0);
    return total;
}

QString AppFilesView::removeFilesLabel(qsizetype count, qint64 bytes)
{
    // The plural form is chosen by an int, so the count is capped at INT_MAX for that choice
    // alone; the number printed is the full count. A count of 3 takes the second form and reads
    // "Remove 3 files", with the formatted size in the brackets.
    return Localizable::tr("Remove %lld file (%@)", "Remove %lld files (%@)", int(std::min<qsizetype>(count, INT_MAX)))
        .replace(QStringLiteral("%lld"), QString::number(qint64(count)))
        .replace(QStringLiteral("%@"), ByteCountFormatter::string(bytes));
}

// The removal button stays beside the selection buttons while the pane is
// wide enough for the three, and goes to a line of its own below them when
// it is not, so that its label (whose length follows the count and the size)
// is never cut.
void AppFilesView::arrangeBar()
{
    const QMargins margins = bar_->contentsMargins();
    const int spacing = bar_->horizontalSpacing();
    // Size hints are used rather than current widths, so the answer does not depend on where the
    // button now stands. With hints of 80, 90 and 200, margins of 12 and 12 and two gaps of 8, the
    // sum is 410: a pane 400 wide stacks the button, one 410 wide does not.
    const int wide = margins.left() + selectAll_->sizeHint().width() + spacing + deselectAll_->sizeHint().width()
                     + spacing + remove_->sizeHint().width() + margins.right();
    const bool stacked = listPane_->width() < wide;
    // Resizes come in quick succession, so the layout is touched only when the arrangement
    // changes. barStacked_ starts false, which matches the first row where the constructor puts
    // the button.
    if (stacked == barStacked_)
        return;
    barStacked_ = stacked;
    // The button leaves its old cell before it gets the new one. Stacked, it spans all four
    // columns of the second row, so its width is not bound to a single column.
    bar_->removeWidget(remove_);
    if (stacked)
        bar_->addWidget(remove_, 1, 0, 1, 4, Qt::AlignRight);
    else
        bar_->addWidget(remove_, 0, 3);
}

bool AppFilesView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == listPane_ && event->type() == QEvent::Resize)
        arrangeBar();
    // The resize is only observed here; passing it on lets the pane handle it as usual.
    return QWidget::eventFilter(watched, event);
}

// Only folded groups are stored, so a group that has never been touched is open.
void AppFilesView::setGroupExpanded(LeftoverGroup group, bool expanded)
{
    if (expanded)
        collapsed_.remove(group);
    else
        collapsed_.insert(group);
    applyExpansion();
}

void AppFilesView::applyExpansion()
{
    // The model and the view each hold the folding, so both are set from collapsed_. A folded
    // group missing from the current files stays in the set and is folded again when it returns.
    model_->setCollapsed(collapsed_);
    for (const auto& [group, paths] : model_->groups())
        list_->setExpanded(model_->groupIndex(group), !collapsed_.contains(group));
}

void AppFilesView::refresh()
{
    const bool removing = state_.isRemovingAppFiles();
    // The whole page is disabled while a removal runs, so the selection cannot be changed from it
    // and no second removal started.
    setEnabled(!removing);

    model_->setFiles(state_.discoveredFiles());
    model_->setSelection(state_.selectedFiles());
    measureSizes();

    content_->showState(
        Design::ListPage::stateOf(state_.isScanningAppFiles(), state_.discoveredFiles().isEmpty()));
    // The count of locations is meant for the busy pane, so the text is left alone when no scan
    // runs.
    if (state_.isScanningAppFiles())
        scanningDetail_->setText(filled("Checking %lld locations...", QStringLiteral("%lld"),
                                        QString::number(state_.currentAppFileSearchLocationCount())));
    refreshHeader();

    // The hand-off runs when the flag turns on, and when the page finds it on.
    const bool needsAccess = state_.removalNeedsFullDiskAccess();
    if (needsAccess && !neededAccess_)
        handOffToFullDiskAccess();
    // The flag is read again instead of reusing needsAccess, because the hand-off switches it off.
    // Remembering the old true would make the next failure look like one already handled; after
    // the second read, the next switch to on counts as new.
    neededAccess_ = state_.removalNeedsFullDiskAccess();
    // This comes after the hand-off, which clears the error, so a failure that leads to the access
    // request does not open an alert as well.
    showFailure();
}

// Runs from refresh() and again when sizes arrive, since the total and the button's text both
// depend on the size cache. The size covers the selected files, while the count covers all the
// files found.
void AppFilesView::refreshHeader()
{
    const bool any = !state_.discoveredFiles().isEmpty();
    totals_->setVisible(any);
    selectedSize_->setBytes(totalSelectedSize());
    fileCount_->setText(filled("%lld files", QStringLiteral("%lld"), QString::number(state_.discoveredFiles().size())));
    remove_->setVisible(!state_.selectedFiles().isEmpty());
    remove_->setText(removeFilesLabel(state_.selectedFiles().size(), totalSelectedSize()));
    // The new text changes the button's size hint, so the bar is arranged after it is set; a
    // longer label can need the second row without any resize.
    arrangeBar();
}

void AppFilesView::measureSizes()
{
    sizes_.measure(state_.discoveredFiles(), services_.sizeOf, this, [this](QHash<QString, qint64> sizes) {
        // The map is stored first, because refreshHeader() reads sizeCache_ for the total.
        sizeCache_ = std::move(sizes);
        model_->setSizes(sizeCache_);
        refreshHeader();
    });
}

void AppFilesView::requestBulkRemoval()
{
    // The selection is fixed at the moment of asking, so the question's count and text describe
    // the same set that is removed on a yes, even if the selection changes meanwhile.
    pendingRemoval_ = state_.selectedFiles();
    // The answer can come after the page is deleted; the guarded pointer is then null and the
    // callback stops.
    QPointer<AppFilesView> self(this);
    services_.confirmer.ask(this,
                   RemovalQuestion::appFiles(pendingRemoval_.size(), removalMessage(app_, pendingRemoval_)),
                   [self](bool confirmed) {
                       if (!self)
                           return;
                       // The pending set is emptied on either answer, so a refused removal leaves
                       // nothing behind.
                       const QSet<QString> pending = std::exchange(self->pendingRemoval_, {});
                       if (confirmed)
                           self->state_.removeSelectedFiles(pending);
                   });
}

void AppFilesView::requestSingleRemoval(const QString& path)
{
    QPointer<AppFilesView> self(this);
    services_.confirmer.ask(this,
                   {filled("Remove %@?", QStringLiteral("%@"), Paths::lastComponent(path)),
                    Localizable::tr("This will permanently delete this file. This action cannot be undone."),
                    Localizable::tr("Remove"), Localizable::tr("Cancel"), true},
                   [self, path](bool confirmed) {
                       if (!self || !confirmed)
                           return;
                       // removeSelectedFiles() without an argument works on the state's selection,
                       // so that must first be narrowed to this one path. Other files selected
                       // before are no longer selected afterwards.
                       self->state_.setSelectedFiles({path});
                       self->state_.removeSelectedFiles();
                   });
}

void AppFilesView::handOffToFullDiskAccess()
{
    // The failed paths are turned into items before the list is cleared below; clearing it first
    // would leave nothing to retry.
    QList<CleanableItem> items;
    for (const QString& path : state_.lastFailedRemovalURLs())
        items.append(AppState::cleanableUninstallItem(path));
    // The error, the flag and the list are cleared before the request starts, so that whatever the
    // retry reports is not mixed with the failure being handed over.
    state_.setRemovalError(std::nullopt);
    state_.setRemovalNeedsFullDiskAccess(false);
    state_.setLastFailedRemovalURLs({});
    state_.requestFullDiskAccessAndRetry(items, PermissionCoordinator::PromptContext::uninstall(
                                                    app_.appName, qint64(items.size())));
}

void AppFilesView::showFailure()
{
    const std::optional<QString>& error = state_.removalError();
    // An error that comes with the access flag is left to the hand-off and not shown here.
    const bool shows = error.has_value() && !state_.removalNeedsFullDiskAccess();
    Design::showErrorAlert(alert_, shows ? error : std::nullopt, QStringLiteral("Removal Failed"),
                           QStringLiteral("appFiles.failure"), this, [this] {
                               // Closing the alert clears the error in the state object; otherwise
                               // the next refresh() would find it and show the alert again.
                               state_.setRemovalError(std::nullopt);
                               state_.setRemovalNeedsFullDiskAccess(false);
                           });
}
