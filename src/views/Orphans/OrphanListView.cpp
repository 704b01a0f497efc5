/*
 * Shows the list of orphaned paths with its toolbar, row menus, confirmation and failure alert,
 * while the paths, the running flags and the removal error stay in the shared state. User actions
 * call into that state, and a watch on four of its fields runs `refresh()`, which rebuilds what is
 * on screen from it. The ticks are the view's own: `selection_` is a set of paths, and every
 * method that changes it afterwards hands it to the model and updates the toolbar, so rows and
 * button counts agree. Removal goes through a confirmation first, and its result comes back in a
 * callback.
 */
#include "views/Orphans/OrphanListView.h"

#include "models/Localizable.h"
#include "platform/PlatformLayout.h"
#include "platform/Continuations.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "viewmodels/AppState.h"
#include "views/Components/Confirmer.h"
#include "views/Orphans/OrphanRow.h"
#include "views/Components/StateWatch.h"
#include "views/Components/PathSizes.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Alert.h"
#include "views/design/EmptyStateView.h"
#include "views/design/ListPage.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

using Design::ListPage;

OrphanListView::OrphanListView(AppState& state, QWidget* parent) : OrphanListView(state, Options{}, parent) {}

OrphanListView::OrphanListView(AppState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state),
      services_(std::move(options))
{
    setObjectName(QStringLiteral("page.orphans"));
    auto* column = Design::column(16, this, {28, 28, 28, 16});

    // The title, and the toolbar below it, so that both fit the narrowest
    // window.
    auto* header = Design::row(8);
    title_ = new Design::ToneLabel(QString(), 26, QFont::DemiBold, Design::TextTone::primary(), this);
    title_->setObjectName(QStringLiteral("orphans.title"));
    selectAll_ = new Design::Button(QString(), this);
    selectAll_->setObjectName(QStringLiteral("orphans.selectAll"));
    connect(selectAll_, &QPushButton::clicked, this, [this] { toggleAll(); });
    scan_ = new Design::Button(Localizable::tr("Scan for Orphans"), {.symbol = QStringLiteral("magnifyingglass")}, this);
    scan_->setObjectName(QStringLiteral("orphans.scan"));
    connect(scan_, &QPushButton::clicked, this, [this] { state_.findOrphans(); });
    ignore_ = new Design::Button(QString(), this);
    ignore_->setObjectName(QStringLiteral("orphans.ignoreSelected"));
    connect(ignore_, &QPushButton::clicked, this, [this] { ignoreSelected(); });
    remove_ = new Design::TintedButton(QString(), Design::Tint::red, QString(), this);
    remove_->setObjectName(QStringLiteral("orphans.removeSelected"));
    connect(remove_, &QPushButton::clicked, this, [this] { requestRemoval(selection_); });
    column->addWidget(title_);
    header->addWidget(selectAll_);
    header->addStretch(1);
    header->addWidget(scan_);
    header->addWidget(ignore_);
    header->addWidget(remove_);
    column->addLayout(header);

    content_ = new Design::ListPage(this);
    column->addWidget(content_, 1);
    content_->addBusyState(Localizable::tr("Scanning for orphaned files..."), QStringLiteral("orphans.searching"));
    content_->addEmptyState({QStringLiteral("No Orphaned Files"), QStringLiteral("checkmark.circle"),
                             PlatformLayout::isMacOS()
                                 ? QStringLiteral("No leftover files from uninstalled apps were found.")
                                 : QStringLiteral("No data of removed Flatpak applications was found in ~/.var/app."),
                             [this] { state_.findOrphans(); }, QStringLiteral("Scan for Orphans"),
                             Design::Tint::green},
                            QStringLiteral("orphans.empty"));
    list_ = content_->addList(QStringLiteral("orphans.list"), {.takesFocus = false, .clearBase = true});
    model_ = new OrphanRow::Model(list_);
    delegate_ = new OrphanRow::Delegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    // The delegate reports only which path was hit; the new tick is worked out here from
    // `selection_`, which stays the one record of what is ticked.
    connect(delegate_, &OrphanRow::Delegate::toggle, this,
            [this](const QString& path) { setSelected(path, !selection_.contains(path)); });
    connect(delegate_, &OrphanRow::Delegate::reveal, this, [this](const QString& path) { reveal(path); });
    Design::ListPage::openMenus(*list_, [this](int row) { return menuFor(row); });

    using F = AppState::Field;
    new StateWatch(state_, {F::orphanedFiles, F::isSearchingOrphans, F::isRemovingOrphans, F::orphanRemovalError},
                   [this] { refresh(); }, this);
    // The title and three of the buttons were created without text. This first pass fills them and
    // sets which ones show, without waiting for a change in the state.
    refresh();
}

OrphanListView::~OrphanListView() = default;

Design::Alert* OrphanListView::failureAlert() const
{
    return alert_;
}

QString OrphanListView::title(qsizetype count)
{
    return ListPage::counted("Orphaned Files (%lld)", count);
}

QString OrphanListView::ignoreSelectedLabel(qsizetype count)
{
    return ListPage::counted("Ignore Selected (%lld)", count);
}

QString OrphanListView::removeSelectedLabel(qsizetype count)
{
    return ListPage::counted("Remove Selected (%lld)", count);
}

QString OrphanListView::selectAllLabel(qsizetype selected, qsizetype listed)
{
    return Design::ListPage::selectAllLabel(selected, listed);
}

// Tries the entry itself, then its direct parent, and goes no higher. If /a/b/c is gone but /a/b
// exists, the answer is /a/b; if both are gone there is no target, even when /a exists, and
// `reveal()` then does nothing.
std::optional<QString> OrphanListView::revealTarget(const QString& path)
{
    if (Paths::entryExists(path))
        return path;
    const QString parent = Paths::deletingLastComponent(path);
    // A path can be its own parent, as at the root; comparing the two avoids testing the same
    // entry twice.
    if (!parent.isEmpty() && parent != path && Paths::entryExists(parent))
        return parent;
    return std::nullopt;
}

void OrphanListView::setSelected(const QString& path, bool selected)
{
    ListPage::setTicked(selection_, path, selected);
    model_->setSelection(selection_);
    refreshToolbar();
}

void OrphanListView::toggleAll()
{
    const QStringList& listed = state_.orphanedFiles();
    // With 5 listed, 5 ticks clear the set and 3 ticks select all 5. The second branch replaces
    // the set instead of adding to it, so ticks on paths that are no longer listed are dropped.
    if (selection_.size() == listed.size())
        selection_.clear();
    else
        selection_ = QSet<QString>(listed.begin(), listed.end());
    model_->setSelection(selection_);
    refreshToolbar();
}

void OrphanListView::ignoreSelected()
{
    // The order is settled before the state is told, because `ordered()` reads the state's current
    // list. The separate copy also lets the loop below remove from `selection_` without iterating
    // over it.
    const QStringList paths = ordered(selection_);
    state_.ignoreOrphans(paths);
    for (const QString& path : paths)
        selection_.remove(path);
    model_->setSelection(selection_);
    refreshToolbar();
}

void OrphanListView::ignore(const QString& path)
{
    state_.ignoreOrphans({path});
    // An ignored path must lose its tick too, or the toolbar would go on counting it. For a path
    // that was not ticked this changes nothing in the set.
    setSelected(path, false);
}

// With b, a listed and the set {a, b, y, z}, the result is b, a, y, z. No path of the set is lost,
// listed or not.
QStringList OrphanListView::ordered(const QSet<QString>& paths) const
{
    // Listed entries in list order, then the others (from older searches)
    // in code-point order.
    QStringList result;
    for (const QString& path : state_.orphanedFiles()) {
        if (paths.contains(path))
            result.append(path);
    }
    QStringList others;
    for (const QString& path : paths) {
        if (!state_.orphanedFiles().contains(path))
            others.append(path);
    }
    // A QSet has no defined iteration order; sorting gives the same selection the same result each
    // time.
    std::sort(others.begin(), others.end());
    return result + others;
}

// Serves both the toolbar, with the whole selection, and the row menu, with a single path that
// need not be ticked.
void OrphanListView::requestRemoval(const QSet<QString>& paths)
{
    if (paths.isEmpty())
        return;
    // Fixed before the question is asked: the count in the dialog and the paths removed come from
    // this one list, whatever is ticked or found while the dialog is open.
    const QStringList pending = ordered(paths);
    QPointer<OrphanListView> self(this);
    services_.confirmer.ask(
        this,
        {Localizable::tr("Remove selected leftovers?"),
         Localizable::tr("Files will be moved to the Trash. Items requiring administrator authorization may be "
                         "permanently deleted. App matching is a best-effort estimate; review files you recognize "
                         "before removing them."),
         ListPage::counted("Remove %lld items", pending.size()), Localizable::tr("Cancel"), true},
        [self, pending](bool confirmed) {
            // The answer may arrive after the view is destroyed; the guarded pointer is then null
            // and no removal starts.
            if (!self || !confirmed)
                return;
            // A removal already running ignores this one; its entries stay.
            self->state_.removeOrphans(pending, [self](const QStringList& removed) {
                if (!self)
                    return;
                // Only paths reported as removed lose their tick, so those that could not be
                // removed stay selected for another try.
                for (const QString& path : removed)
                    self->selection_.remove(path);
                self->model_->setSelection(self->selection_);
                self->refreshToolbar();
            });
        });
}

void OrphanListView::reveal(const QString& path)
{
    if (const std::optional<QString> target = revealTarget(path))
        services_.workspace.revealInFileManager(*target);
}

void OrphanListView::copyPath(const QString& path)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(path);
}

std::unique_ptr<QMenu> OrphanListView::menuFor(int row)
{
    if (row < 0 || row >= model_->paths().size())
        return nullptr;
    // Copied, and captured by value below, since a refresh may put another entry in this row
    // before a menu action runs.
    const QString path = model_->paths().at(row);
    auto menu = std::make_unique<QMenu>(this);
    QPointer<OrphanListView> self(this);
    OrphanRow::fillMenu(*menu, {
                                   [self, path] { if (self) self->reveal(path); },
                                   [self, path] { if (self) self->copyPath(path); },
                                   [self, path] { if (self) self->ignore(path); },
                                   [self, path] { if (self) self->requestRemoval({path}); },
                               });
    return menu;
}

// Ticks are not pruned here: a path that a later search no longer lists stays in `selection_`,
// still counts on the buttons and is still passed on by `ordered()`.
void OrphanListView::refresh()
{
    const QStringList& listed = state_.orphanedFiles();
    title_->setText(title(listed.size()));
    model_->setPaths(listed);
    model_->setSelection(selection_);
    measureSizes();
    content_->showState(Design::ListPage::stateOf(state_.isSearchingOrphans(), listed.isEmpty()));
    refreshToolbar();
    showFailure();
}

void OrphanListView::refreshToolbar()
{
    const qsizetype listed = state_.orphanedFiles().size();
    const qsizetype selected = selection_.size();
    selectAll_->setVisible(listed > 0);
    selectAll_->setText(selectAllLabel(selected, listed));
    const bool removing = state_.isRemovingOrphans();
    // Depends on the ticks, not on the list: with nothing listed but one older path ticked, Select
    // All is hidden while Ignore and Remove still show.
    ignore_->setVisible(selected > 0);
    ignore_->setText(ignoreSelectedLabel(selected));
    ignore_->setEnabled(!removing);
    remove_->setVisible(selected > 0);
    remove_->setText(removeSelectedLabel(selected));
    remove_->setEnabled(!removing);
    // The new text can change the button's size hint; this tells the layout to ask for it again.
    remove_->updateGeometry();
}

void OrphanListView::measureSizes()
{
    // The sizes arrive through the callback and replace the whole cache.
    sizes_.measure(state_.orphanedFiles(), services_.sizeOf, this, [this](QHash<QString, qint64> sizes) {
        sizeCache_ = std::move(sizes);
        model_->setSizes(sizeCache_);
    });
}

void OrphanListView::showFailure()
{
    // The callback clears the error in the state; if it stayed set, later refreshes would find the
    // same failure again.
    Design::showErrorAlert(alert_, state_.orphanRemovalError(), QStringLiteral("Some files could not be removed"),
                           QStringLiteral("orphans.failure"), this,
                           [this] { state_.setOrphanRemovalError(std::nullopt); });
}
