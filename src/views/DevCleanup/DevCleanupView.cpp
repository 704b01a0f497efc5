/*
 * Puts the found developer items on screen, lets the user tick them and sends the ticked ones to
 * be cleaned after a confirmation. Data flows one way: buttons call the developer cleanup state, a
 * StateWatch answers its changes with refresh(), and refresh() copies the items into the row
 * model. Ticks live in selected_, a set of ids that belongs to the page; whatever alters it must
 * call refreshSelection() afterwards, which brings the model, clean button, row heights and advice
 * banner into line. New advice takes that shorter path too. Callbacks from choosers, questions and
 * menus can arrive late, so they hold the page through a QPointer.
 */
#include "views/DevCleanup/DevCleanupView.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/SystemWords.h"
#include "platform/Workspace.h"
#include "services/AIAdvisor/AIAdvisorItems.h"
#include "services/DevCleanupService/DevCleanupService.h"
#include "viewmodels/AIAdvisor/AIAdvisor.h"
#include "viewmodels/AppState.h"
#include "views/Components/AIAdvisorBanner.h"
#include "views/Components/AskAIButton.h"
#include "views/Components/Confirmer.h"
#include "views/Components/FolderDialog.h"
#include "views/DevCleanup/DevCleanupRow.h"
#include "views/Components/StateWatch.h"
#include "views/design/Alert.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/EmptyStateView.h"
#include "views/design/FeatureHeaderCard.h"
#include "views/design/ListPage.h"
#include "views/design/Icons.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace Design;

namespace {

QPushButton* toolbarButton(const QString& text, const QString& symbol, QWidget* parent)
{
    return new Design::Button(text, {.symbol = symbol}, parent);
}

}  // namespace

// Several folders at once, from the first default project folder. The
// request goes under the list: a title bar is too narrow for it.
void DevCleanupView::chooseFoldersWithDialog(QWidget* parent, const QString& startFolder,
                                             std::function<void(const QStringList&)> chosen)
{
    // The chooser's answer comes through `chosen`, which is moved into the dialog's setup. open()
    // returns at once, so nothing after it may count on folders having been picked.
    QFileDialog* dialog = FolderDialog::make(
        parent,
        {.title = Localizable::tr("Choose developer folders"),
         .acceptLabel = Localizable::tr("Scan"),
         .note = Localizable::tr("Choose one or more developer folders to scan for node_modules and build output."),
         .startFolder = startFolder,
         .multiple = true},
        std::move(chosen));
    dialog->setObjectName(QStringLiteral("devJunk.folderChooser"));
    dialog->open();
}

DevCleanupView::DevCleanupView(AppState& state, QWidget* parent) : DevCleanupView(state, Options{}, parent) {}

// Each missing option falls back to its standard object. The workspace, advisor and confirmer are
// kept as references, so whatever is passed in has to outlive the page; the chooser function is
// moved in and belongs to the page.
DevCleanupView::DevCleanupView(AppState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state),
      workspace_(options.workspace ? *options.workspace : Workspace::standard()),
      advisor_(options.advisor ? *options.advisor : AIAdvisor::shared()),
      confirmer_(options.confirmer ? *options.confirmer : Confirmer::standard()),
      chooseFolders_(options.chooseFolders ? std::move(options.chooseFolders) : FolderChooser(&DevCleanupView::chooseFoldersWithDialog))
{
    setObjectName(QStringLiteral("page.devCleanup"));
    auto* column = Design::column(0, this);

    // Toolbar: Rescan, Ask AI and the clean button. The page's title with
    // its count is the window title; the header card names the page and
    // holds the one Scan Projects button.
    rescan_ = toolbarButton(Localizable::tr("Rescan"), QStringLiteral("arrow.clockwise"), this);
    rescan_->setObjectName(QStringLiteral("devJunk.toolbar.rescan"));
    connect(rescan_, &QPushButton::clicked, this, [this] { state_.devCleanup().scanDevCleanup(); });
    // The button gets a function rather than a list, so the items are read from the state whenever
    // it asks and not frozen as they were when the page was built.
    askAI_ = new AskAIButton(
        AIAdvisorContext::developer, [this] { return advisorItems(state_.devCleanup().devCleanupItems()); }, advisor_,
        nullptr, this);
    askAI_->setObjectName(QStringLiteral("devJunk.toolbar.askAI"));
    clean_ = new TintedButton(QString(), Tint::red, QStringLiteral("trash"), this);
    clean_->setObjectName(QStringLiteral("devJunk.toolbar.clean"));
    connect(clean_, &QPushButton::clicked, this, [this] { confirmClean(); });
    ListPage::addToolbar(*column, {rescan_, askAI_, clean_});

    // Header card.
    auto* card = new FeatureHeaderCard(QStringLiteral("chevron.left.forwardslash.chevron.right"), Tint::cyan,
                                       Localizable::tr("Developer Junk"),
                                       Localizable::tr("Reclaim space from Xcode caches, package-manager caches, "
                                                       "unavailable simulators and stale project build folders."),
                                       this);
    reclaimable_ = card->reclaimableLabel();
    reclaimable_->setObjectName(QStringLiteral("devJunk.reclaimable"));
    scanProjects_ = toolbarButton(Localizable::tr("Scan Projects"), QStringLiteral("folder.badge.plus"), card);
    scanProjects_->setObjectName(QStringLiteral("devJunk.scanProjects"));
    scanProjects_->setFont(Design::font(12.5, QFont::DemiBold));
    scanProjects_->setMinimumHeight(32);
    connect(scanProjects_, &QPushButton::clicked, this, [this] { chooseProjectFolder(); });
    card->addTrailing(scanProjects_);
    FeatureHeaderCard::addToPage(*column, card);

    // Content: scanning, list or empty.
    content_ = new ListPage(this);
    content_->setContentsMargins(16, 0, 16, 8);
    column->addWidget(content_, 1);

    auto* scanning = new QWidget(content_);
    scanning->setObjectName(QStringLiteral("devJunk.scanning"));
    progress_ = new QProgressBar(scanning);
    // QProgressBar counts in whole numbers, so the scan's share is spread over a thousand steps;
    // refresh() multiplies by the same 1000, and the two must change together.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(300);
    progress_->setMinimumWidth(300);
    auto* scanningLabel = new ToneLabel(Localizable::tr("Scanning developer caches and projects..."), 13,
                                        QFont::Normal, TextTone::secondary(), scanning);
    progress_->setAccessibleName(scanningLabel->text());
    centredStack(*scanning, {progress_, scanningLabel}, 16);
    content_->setBusyPane(scanning);
    content_->addEmptyState(
        {QStringLiteral("No Developer Junk Found"), QStringLiteral("hammer"),
         QStringLiteral("No reclaimable Xcode, package-manager or project caches were found."),
         [this] { state_.devCleanup().scanDevCleanup(); }, QStringLiteral("Scan Again"), Tint::green},
        QStringLiteral("devJunk.empty"));
    // Row heights differ: a group header is 34 high and an item 60, or 78 with room for a reason.
    // Uniform rows would give them all one height.
    list_ = content_->addList(QStringLiteral("devJunk.list"), {.uniformRows = false});
    model_ = new DevCleanupRow::Model(list_);
    delegate_ = new DevCleanupRow::Delegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    // The delegate reports just the id that was clicked. The new state is the opposite of what
    // selected_ holds, so the page's set decides and not what the row last painted.
    connect(delegate_, &DevCleanupRow::Delegate::toggle, this,
            [this](const QUuid& id) { setItemSelected(id, !selected_.contains(id)); });
    ListPage::openMenus(*list_, [this](int row) { return menuFor(row); });

    // The banner's action unticks what the advisor wants kept. keepAdvisedSelection() returns a
    // set of its own, so subtracting it does not disturb a set that is being walked.
    banner_ = new AIAdvisorBanner(
        advisor_,
        [this] {
            selected_.subtract(keepAdvisedSelection());
            refreshSelection();
        },
        this);
    banner_->setObjectName(QStringLiteral("devJunk.banner"));
    banner_->setBusy(false);
    column->addWidget(banner_);

    // Taking the present count first makes the refresh() below see no change in it. A page built
    // over an already filled list therefore opens with nothing ticked, while a later change in the
    // count ticks the caches.
    shownCount_ = state_.devCleanup().devCleanupItems().size();
    new StateWatch(state_,
                   {AppState::Field::devCleanupItems, AppState::Field::isScanningDevCleanup,
                    AppState::Field::devCleanupScanProgress, AppState::Field::devCleanupError},
                   [this] { refresh(); }, this);
    // Advice changes neither the items nor the scan, so the cheaper refreshSelection() is enough
    // to bring in verdicts, reasons and the keep count.
    connect(&advisor_, &AIAdvisor::changed, this, [this](AIAdvisor::Field field) {
        if (field == AIAdvisor::Field::advice)
            refreshSelection();
    });
    refresh();
}

DevCleanupView::~DevCleanupView() = default;

// ---- texts ----

QString DevCleanupView::title(qsizetype count)
{
    return ListPage::counted("Developer Junk (%lld)", count);
}

QString DevCleanupView::cleanLabel(qsizetype count)
{
    return ListPage::counted("Clean Selected (%lld)", count);
}

QString DevCleanupView::confirmationTitle(qsizetype count)
{
    return ListPage::counted("Clean %lld item(s)?", count);
}

QString DevCleanupView::confirmationMessage(const QList<DevCleanupItem>& items)
{
    // One simulator among the items is enough for the stronger wording, because its deletion
    // cannot be taken back from the Trash. An empty list gets the plain wording.
    const bool simulators = std::any_of(items.begin(), items.end(),
                                        [](const DevCleanupItem& item) { return item.simulatorUDID.has_value(); });
    if (simulators)
        return Localizable::tr("Files will be moved to the Trash. Selected unavailable simulators will be deleted "
                               "with simctl (this cannot be undone).");
    return Localizable::tr("Selected items will be moved to the Trash.");
}

QString DevCleanupView::reclaimableText(qint64 bytes)
{
    // The placeholder is filled after translation, so a translation may put the amount anywhere in
    // the sentence.
    return Localizable::tr("%@ reclaimable").replace(QStringLiteral("%@"), ByteCountFormatter::string(bytes));
}

QList<AIAdvisorItem> DevCleanupView::advisorItems(const QList<DevCleanupItem>& items)
{
    QList<AIAdvisorItem> result;
    for (const DevCleanupItem& item : items)
        result.append(AIAdvisorItems::fromDevCleanupItem(item));
    return result;
}

// ---- selection ----

void DevCleanupView::setItemSelected(const QUuid& id, bool selected)
{
    ListPage::setTicked(selected_, id, selected);
    refreshSelection();
}

QList<DevCleanupItem> DevCleanupView::selectedItems() const
{
    // Walking the state's items instead of the set gives list order and leaves out ids that are no
    // longer listed.
    QList<DevCleanupItem> items;
    for (const DevCleanupItem& item : state_.devCleanup().devCleanupItems()) {
        if (selected_.contains(item.id))
            items.append(item);
    }
    return items;
}

QSet<QUuid> DevCleanupView::keepAdvisedSelection() const
{
    // Ids without advice are passed over, so silence from the advisor does not count as a wish to
    // keep. This walks the raw set, including ids that may have left the list.
    QSet<QUuid> keep;
    for (const QUuid& id : selected_) {
        const auto advice = advisor_.advice().constFind(id);
        if (advice != advisor_.advice().constEnd() && advice->verdict == AIAdvice::Verdict::keep)
            keep.insert(id);
    }
    return keep;
}

void DevCleanupView::autoSelectCaches()
{
    // Builds a new set and replaces the old one, so ticks the user made by hand are lost. An item
    // qualifies when it can be recreated and is in the Xcode or package cache group; an item of
    // another group stays unticked even if it regenerates.
    QSet<QUuid> caches;
    for (const DevCleanupItem& item : state_.devCleanup().devCleanupItems()) {
        if (item.regenerates && (item.group == DevCleanupGroup::xcode || item.group == DevCleanupGroup::packageCaches))
            caches.insert(item.id);
    }
    selected_ = caches;
    refreshSelection();
}

// ---- actions ----

void DevCleanupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the page is on screen, as its own turn of the event loop.
    QTimer::singleShot(0, this, [this] { startAutomaticScan(); });
}

void DevCleanupView::startAutomaticScan()
{
    // The flag is raised only when a scan really starts here. A page first shown over a filled
    // list keeps it false, so a later showing with an empty list can still start the one automatic
    // scan.
    DevCleanupState& dev = state_.devCleanup();
    if (didAutoScan_ || !dev.devCleanupItems().isEmpty() || dev.isScanningDevCleanup())
        return;
    didAutoScan_ = true;
    dev.scanDevCleanup();
    // Ticks whatever caches are listed at this moment. Items that arrive later change the count,
    // and refresh() then ticks the caches again.
    autoSelectCaches();
}

void DevCleanupView::chooseProjectFolder()
{
    // value(0) yields an empty string when there is no default folder, which the chooser accepts
    // as having no preferred start.
    const QStringList defaults = DevCleanupService::defaultProjectFolders();
    const QPointer<DevCleanupView> self(this);
    chooseFolders_(this, defaults.value(0), [self](const QStringList& folders) {
        if (self && !folders.isEmpty())
            self->state_.devCleanup().scanProjectArtifacts(folders);
    });
}

void DevCleanupView::revealInFinder(const DevCleanupItem& item)
{
    // Only the first path stands for the item. If it has gone from the disk since the scan,
    // nothing happens, even when later paths still exist.
    if (item.paths.isEmpty() || !QFileInfo::exists(item.paths.first()))
        return;
    workspace_.revealInFileManager(item.paths.first());
}

void DevCleanupView::confirmClean()
{
    // This list supplies the question's count and wording: with a simulator among the items, the
    // message warns that its deletion is final.
    const QList<DevCleanupItem> items = selectedItems();
    const QPointer<DevCleanupView> self(this);
    confirmer_.ask(this,
                   {confirmationTitle(items.size()), confirmationMessage(items), Localizable::tr("Clean Selected"),
                    Localizable::tr("Cancel"), true},
                   [self](bool confirmed) {
                       if (!self || !confirmed)
                           return;
                       // The selection is read again when the answer comes, so items that left the
                       // list while the question was open are not passed on.
                       const QList<DevCleanupItem> chosen = self->selectedItems();
                       self->state_.devCleanup().cleanDevCleanup(chosen);
                       // Clearing comes after the call, so ticks set by a refresh that runs inside
                       // it are dropped as well. `chosen` is a separate list and is not touched by
                       // this.
                       self->selected_.clear();
                       self->refreshSelection();
                   });
}

std::unique_ptr<QMenu> DevCleanupView::menuFor(int row)
{
    // Headers share the row numbers with items but have no item behind them, so the kind must be
    // checked before item() is called. The range check comes first because kind() reads the row
    // directly.
    if (row < 0 || row >= model_->rowCount() || model_->kind(row) != DevCleanupRow::Model::Kind::item)
        return nullptr;
    // A copy, because the model may be updated while the menu is open; the action below captures
    // this copy too.
    const DevCleanupItem item = model_->item(row);
    if (item.paths.isEmpty())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    const QPointer<DevCleanupView> self(this);
    menu->addAction(SystemWords::tr("Reveal in Finder"), this, [self, item] {
        if (self)
            self->revealInFinder(item);
    });
    return menu;
}

// ---- drawing ----

void DevCleanupView::refresh()
{
    // Runs for a change in any of the four watched fields, so it must be harmless to repeat. The
    // count test keeps it so for the ticks: a progress step leaves 12 items at 12 and the user's
    // choice stays, while a drop to 9 selects the caches anew.
    const DevCleanupState& dev = state_.devCleanup();
    const QList<DevCleanupItem>& items = dev.devCleanupItems();
    // A change of the number of items ticks the caches afresh.
    if (items.size() != shownCount_) {
        shownCount_ = items.size();
        autoSelectCaches();
    }

    setWindowTitle(title(items.size()));
    qint64 total = 0;
    for (const DevCleanupItem& item : items)
        total += item.size;
    // The total covers every listed item, ticked or not, and the label disappears at zero.
    reclaimable_->setText(reclaimableText(total));
    reclaimable_->setVisible(total > 0);

    const bool scanning = dev.isScanningDevCleanup();
    scanProjects_->setEnabled(!scanning);
    rescan_->setEnabled(!scanning);
    askAI_->setVisible(!items.isEmpty());
    // Clamping comes before scaling, so a share of 0.4567 gives 456 and an overshoot such as 1.2
    // gives 1000 and not a value outside the bar's range.
    progress_->setValue(int(std::clamp(dev.devCleanupScanProgress(), 0.0, 1.0) * 1000));

    model_->setItems(items);
    content_->showState(ListPage::stateOf(scanning, items.isEmpty()));
    // Has to follow setItems(): the call made inside autoSelectCaches() still met the old rows,
    // and the row height depends on the model's current contents.
    refreshSelection();
    showError();
}

void DevCleanupView::refreshSelection()
{
    // Visibility goes by the items that are both ticked and listed, so ids whose rows have gone
    // cannot keep the button on screen.
    const qsizetype listed = selectedItems().size();
    clean_->setText(cleanLabel(selected_.size()));
    clean_->setVisible(listed > 0);
    model_->setSelection(selected_);
    model_->setAdvice(advisor_.advice());
    // The order matters: the advice must be in the model before anyReason() is asked, and the list
    // must be laid out again after the delegate's height changes, because the view keeps the
    // positions it worked out earlier. One reason anywhere switches the delegate to tall rows.
    delegate_->setTallRows(model_->anyReason());
    list_->doItemsLayout();
    banner_->setKeepCount(int(keepAdvisedSelection().size()));
}

void DevCleanupView::showError()
{
    // Dismissing the alert clears the error in the state, so later refreshes do not find it again.
    // alert_ is a QPointer and turns null by itself once the alert is deleted.
    showErrorAlert(alert_, state_.devCleanup().devCleanupError(), Localizable::tr("Couldn't clean some items"),
                   QStringLiteral("devJunk.alert"), this,
                   [this] { state_.devCleanup().setDevCleanupError(std::nullopt); });
}
