/*
 * Presents the maintenance tasks grouped by category and takes a press of Run through an optional
 * question to the state object. A StateWatch calls refresh, which rebuilds the list only if the
 * tasks themselves changed and otherwise passes running flags and results to the existing rows. A
 * row's callback leads to requestRun, which runs the task at once or stores it as pending until
 * the confirmer answers. The resulting progress comes back through the state and refresh, not from
 * requestRun.
 */
#include "views/Maintenance/MaintenanceView.h"

#include "models/Localizable.h"
#include "platform/SystemWords.h"
#include "viewmodels/AppState.h"
#include "views/Components/Confirmer.h"
#include "views/Maintenance/MaintenancePresentation.h"
#include "views/Maintenance/MaintenanceTaskRow.h"
#include "views/Components/StateWatch.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Components.h"
#include "views/design/FeatureHeaderCard.h"
#include "views/design/ListPage.h"
#include "views/design/SymbolView.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>

MaintenanceView::MaintenanceView(AppState& state, QWidget* parent) : MaintenanceView(state, Options{}, parent) {}

// Keeps references to the state object and to the confirmer, given or standard, so both must
// outlive the page.
MaintenanceView::MaintenanceView(AppState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state), confirmer_(options.confirmer ? *options.confirmer : Confirmer::standard())
{
    setObjectName(QStringLiteral("page.maintenance"));
    setWindowTitle(Localizable::tr("Maintenance"));
    auto* column = Design::column(0, this);

    Design::FeatureHeaderCard::addToPage(*column, makeHeaderCard());

    content_ = new QStackedWidget(this);
    column->addWidget(content_, 1);

    loading_ = new QWidget(content_);
    loading_->setObjectName(QStringLiteral("maintenance.loading"));
    auto* loadingLayout = new QVBoxLayout(loading_);
    auto* spinner = new Design::ActivitySpinner(loading_);
    spinner->setAccessibleName(Localizable::tr("Loading"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    content_->addWidget(loading_);

    list_ = Design::ListPage::scrollArea(QStringLiteral("maintenance.list"), content_);
    content_->addWidget(list_);

    // Names the values refresh reads: the tasks, the ids of running ones and the results. Another
    // value used there has to be added here, or the rows would go stale.
    new StateWatch(state_,
                   {AppState::Field::maintenanceTasks, AppState::Field::runningMaintenanceTaskIDs,
                    AppState::Field::maintenanceResults},
                   [this] { refresh(); }, this);
    refresh();
}

MaintenanceView::~MaintenanceView() = default;

QWidget* MaintenanceView::makeHeaderCard()
{
    auto* card = new Design::FeatureHeaderCard(
        QStringLiteral("wrench.and.screwdriver.fill"), Design::Tint::blue, Localizable::tr("Maintenance Scripts"),
        SystemWords::tr("Run standard, reversible macOS maintenance operations on demand. Each task runs only when "
                        "you tap Run; admin tasks ask for your password."),
        this);
    card->setObjectName(QStringLiteral("maintenance.header"));
    card->titleLabel()->setObjectName(QStringLiteral("maintenance.title"));
    card->subtitleLabel()->setObjectName(QStringLiteral("maintenance.subtitle"));
    return card;
}

// Tasks are requested when the page is shown without any; a list that is already there is kept.
void MaintenanceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (state_.maintenanceTasks().isEmpty())
        state_.loadMaintenanceTasks();
}

void MaintenanceView::refresh()
{
    // No tasks counts as still loading, so the spinner shows whether or not a load is under way.
    // Existing rows are kept and serve again if the same tasks come back.
    if (state_.maintenanceTasks().isEmpty()) {
        content_->setCurrentWidget(loading_);
        return;
    }
    // Comparing with the list the rows were built from avoids a rebuild for each start or finish
    // of a task, which would replace all rows and their hover state.
    if (builtTasks_ != state_.maintenanceTasks())
        rebuildList();
    for (MaintenanceTaskRow* row : std::as_const(rows_)) {
        const QString& id = row->task().id;
        // An id without an entry has no result yet, which the row receives as an empty optional.
        const auto result = state_.maintenanceResults().constFind(id);
        row->setState(state_.runningMaintenanceTaskIDs().contains(id),
                      result == state_.maintenanceResults().constEnd() ? std::nullopt
                                                                       : std::optional<MaintenanceResult>(*result));
    }
    // Switches last, when the rows already show their current state.
    content_->setCurrentWidget(list_);
}

// Builds a complete new content widget and hands it to the scroll area at the end. The order of
// tasks within a category is that of the state's list.
void MaintenanceView::rebuildList()
{
    using namespace Design;
    builtTasks_ = state_.maintenanceTasks();
    // The old rows are deleted with the former content below, so their pointers are dropped first.
    rows_.clear();
    listContent_ = new QWidget;
    listContent_->setAutoFillBackground(false);
    auto* column = Design::column(6, listContent_, {20, 0, 20, 20});
    for (MaintenanceTask::Category category : MaintenancePresentation::categoriesPresent(builtTasks_)) {
        auto* header = Design::row(8, nullptr, {4, 10, 0, 2});
        header->addWidget(new SymbolView(MaintenancePresentation::symbol(category), Tint::blue, 13, listContent_));
        auto* title = new ToneLabel(MaintenanceTaskCategories::displayName(category), 12, QFont::DemiBold,
                                    TextTone::secondary(), listContent_);
        title->setObjectName(QStringLiteral("maintenance.section"));
        header->addWidget(title);
        header->addStretch(1);
        column->addLayout(header);

        auto* card = new CardSurface({.padding = 8, .elevation = CardElevation::flat, .cornerRadius = 10}, listContent_);
        card->setObjectName(QStringLiteral("maintenance.section.") + MaintenanceTaskCategories::rawValue(category));
        card->contentLayout()->setSpacing(2);
        // Goes through all tasks once per category: for network, caches, network the network card
        // gets the first and third task and the caches card the second.
        for (const MaintenanceTask& task : std::as_const(builtTasks_)) {
            if (task.category != category)
                continue;
            // The callback keeps its own copy of the task and checks that the page still exists
            // before using it.
            QPointer<MaintenanceView> self(this);
            auto* row = new MaintenanceTaskRow(task, [self, task] { if (self) self->requestRun(task); }, card);
            card->contentLayout()->addWidget(row);
            // Keyed by task id, the same id refresh uses to look up running flags and results.
            rows_.insert(task.id, row);
        }
        column->addWidget(card);
    }
    column->addStretch(1);
    list_->setWidget(listContent_);  // deletes the former list
    // The backdrop shows through (setWidget turns filling on).
    listContent_->setAutoFillBackground(false);
}

// Finds the headers by their exact object name, so the cards, whose names add a category after a
// dot, do not match. Before the first build the list is empty.
QStringList MaintenanceView::sectionTitles() const
{
    QStringList titles;
    if (!listContent_)
        return titles;
    for (const QLabel* label : listContent_->findChildren<QLabel*>(QStringLiteral("maintenance.section")))
        titles.append(label->text());
    return titles;
}

// Entry point for every Run press. It checks again that the task is available and not already
// running, so a call that does not come from an enabled button is held to the same rule.
void MaintenanceView::requestRun(const MaintenanceTask& task)
{
    if (state_.runningMaintenanceTaskIDs().contains(task.id) || !task.isAvailable())
        return;
    if (!MaintenancePresentation::needsConfirmation(task)) {
        state_.runMaintenanceTask(task);
        return;
    }
    // Stored before the question is built, as its title, message and button label are all derived
    // from the pending task.
    pendingTask_ = task;
    Confirmer::Question question{MaintenancePresentation::confirmationTitle(pendingTask_),
                                 MaintenancePresentation::confirmationMessage(pendingTask_),
                                 MaintenancePresentation::confirmationRunLabel(pendingTask_),
                                 Localizable::tr("Cancel")};
    // Only an interruption marks the question as destructive; a task that just needs administrator
    // rights gets a normal one.
    question.destructive = task.isDisruptive;
    // The answer may come after the page has been deleted, so the callback holds a guarded pointer
    // instead of the page itself.
    QPointer<MaintenanceView> self(this);
    confirmer_.ask(this, question, [self](bool confirmed) {
        if (!self)
            return;
        // The state object, not requestRun again: the question was asked.
        if (confirmed && self->pendingTask_)
            self->state_.runMaintenanceTask(*self->pendingTask_);
        // Cleared after either answer, so a cancelled task does not stay pending.
        self->pendingTask_.reset();
    });
}
