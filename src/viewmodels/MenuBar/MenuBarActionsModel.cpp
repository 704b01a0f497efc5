/*
 * Runs one of two actions at a time, freeing memory or a quick clean, and ends both through
 * finish, which clears the run's state and sets the message. A quick clean goes from quickClean
 * through scanNext, once per category, to remove and finishClean; when it has to ask first, it
 * stops after the scans until answerRemoval continues or ends it. While an action runs, the model
 * holds a shared pointer to itself. Progress reports come back through the application's event
 * queue and carry the run's number.
 */
#include "viewmodels/MenuBar/MenuBarActionsModel.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Continuations.h"
#include "platform/Home.h"
#include "platform/Preferences.h"
#include "platform/ThreadHandoff.h"
#include "services/CleaningEngine/CleaningEngine.h"
#include "services/MaintenanceService/MaintenanceService.h"
#include "services/ScanEngine/ScanEngine.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

std::shared_ptr<MenuBarActionsModel> MenuBarActionsModel::make()
{
    return make(Options{});
}

std::shared_ptr<MenuBarActionsModel> MenuBarActionsModel::make(Options options)
{
    std::shared_ptr<MenuBarActionsModel> model(new MenuBarActionsModel(std::move(options)));
    // Can only be set once the shared pointer exists. The actions lock it to hold the model; left
    // empty, running_ would stay null and nothing would keep the model alive during an action.
    model->weakSelf_ = model;
    return model;
}

MenuBarActionsModel::MenuBarActionsModel(Options options)
    : preferences_(options.preferences ? *options.preferences : Preferences::standard()),
      purgeMemory_(std::move(options.purgeMemory))
{
    if (!purgeMemory_) {
        // The maintenance catalog's own "purgeMemory", on a service of this
        // model's, made on the first Free RAM, not at start-up.
        purgeMemory_ = [service = std::shared_ptr<MaintenanceService>()]() mutable
            -> std::optional<QFuture<MaintenanceOutcome>> {
            // The captured pointer lives as long as the stored function, so later calls reuse the
            // service made by the first.
            if (!service)
                service = std::make_shared<MaintenanceService>();
            MaintenanceTask task;
            task.id = QStringLiteral("purgeMemory");
            return service->run(task).then(
                [](const MaintenanceResult& result) { return MaintenanceOutcome{result.success, result.output}; });
        };
    }
    const QString home = options.homeDirectory.isEmpty() ? Home::path() : options.homeDirectory;
    scanService_ = options.scanService ? std::move(options.scanService)
                                       : std::make_unique<ScanEngineService>(std::make_unique<ScanEngine>(home));
    cleaningService_ = options.cleaningService
                           ? std::move(options.cleaningService)
                           : std::make_unique<CleaningEngineService>(std::make_unique<CleaningEngine>(home));
}

MenuBarActionsModel::~MenuBarActionsModel() = default;

const QList<CleaningCategory>& MenuBarActionsModel::quickCleanCategories()
{
    static const QList<CleaningCategory> categories{CleaningCategory::systemJunk, CleaningCategory::userCache,
                                                    CleaningCategory::trashBins};
    return categories;
}

// `flag` refers to the member flag of the action that is ending. The flag, message, progress and
// pending items are all settled before the one signal, so a listener sees the finished state as a
// whole.
void MenuBarActionsModel::finish(bool& flag, std::optional<QString> message)
{
    flag = false;
    statusMessage_ = std::move(message);
    progress_.reset();
    pendingRemoval_.reset();
    Q_EMIT changed();
    // Let go of the action's hold on a later turn, on this thread: the
    // model may be released with it.
    if (running_)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [hold = std::move(running_)] {}, Qt::QueuedConnection);
}

void MenuBarActionsModel::freeRAM()
{
    if (isBusy())
        return;
    isFreeingRAM_ = true;
    statusMessage_.reset();
    running_ = weakSelf_.lock();
    Q_EMIT changed();

    std::optional<QFuture<MaintenanceOutcome>> run = purgeMemory_ ? purgeMemory_() : std::nullopt;
    // Reached both when the function is empty and when it answers that there is no such task; the
    // action then ends within this same call.
    if (!run) {
        finish(isFreeingRAM_, Localizable::tr("Couldn't free memory."));
        return;
    }
    // A failed run shows its own output when it has some. Empty output and an absent answer both
    // get the general message.
    Continuations::whenFinished(*run, this, [this](std::optional<MaintenanceOutcome> outcome) {
        if (outcome && outcome->success)
            finish(isFreeingRAM_, Localizable::tr("Inactive memory freed."));
        else if (outcome && !outcome->output.isEmpty())
            finish(isFreeingRAM_, outcome->output);
        else
            finish(isFreeingRAM_, Localizable::tr("Couldn't free memory."));
    });
}

void MenuBarActionsModel::quickClean()
{
    if (isBusy())
        return;
    isQuickCleaning_ = true;
    statusMessage_.reset();
    // Read once per run, so changing the setting during the scans does not alter this one.
    asksFirst_ = preferences_.boolValue(confirmBeforeDeleteKey, true);
    ++cleanRun_;
    running_ = weakSelf_.lock();
    // No signal here: scanNext sends the first one after it has set the progress, so the busy flag
    // and the first step appear together.
    scanNext(0, {});
}

// Calls itself from each scan's continuation, handing the collected items on. With three
// categories, indexes 0, 1 and 2 each scan one, and index 3 falls through to the decision below.
void MenuBarActionsModel::scanNext(int index, QList<CleanableItem> collected)
{
    if (index < quickCleanCategories().size()) {
        const CleaningCategory category = quickCleanCategories().at(index);
        progress_ = QuickCleanProgress{QuickCleanProgress::Step::scanning, category, index, 0, 0};
        Q_EMIT changed();
        Continuations::whenFinished(
            scanService_->scanCategory(category, {}, {}), this,
            [this, index, collected = std::move(collected)](std::optional<CategoryResult> result) mutable {
                // An absent result counts as a category without items; the remaining categories
                // are still scanned.
                if (result) {
                    for (const CleanableItem& item : result->items) {
                        if (item.isSelected)
                            collected.append(item);
                    }
                }
                scanNext(index + 1, std::move(collected));
            });
        return;
    }
    if (collected.isEmpty()) {
        finish(isQuickCleaning_, Localizable::tr("Already clean — nothing to remove."));
        return;
    }
    if (asksFirst_) {
        // isQuickCleaning_ and running_ stay set while the question is open, so no other action
        // can start and the model stays alive until the answer.
        progress_.reset();
        pendingRemoval_ = std::move(collected);
        Q_EMIT changed();
        return;
    }
    remove(std::move(collected));
}

void MenuBarActionsModel::answerRemoval(bool confirmed)
{
    if (!isQuickCleaning_ || !pendingRemoval_)
        return;
    QList<CleanableItem> items = std::move(*pendingRemoval_);
    // Moving the list out leaves the optional engaged, so it must be reset. Otherwise a second
    // answer would pass the check above and the panel would still see a question.
    pendingRemoval_.reset();
    if (!confirmed) {
        finish(isQuickCleaning_, std::nullopt);
        return;
    }
    remove(std::move(items));
}

void MenuBarActionsModel::remove(QList<CleanableItem> collected)
{
    // The category has no meaning in this step and just keeps its default. The item count is taken
    // here, before the list is moved into the engine.
    progress_ = QuickCleanProgress{QuickCleanProgress::Step::removing, CleaningCategory::systemJunk,
                                   int(quickCleanCategories().size()), collected.size(), 0};
    Q_EMIT changed();
    // The engine reports after every item and, within a long one, as its
    // files go, on its own thread; shown is the share of the scanned bytes,
    // taken here, on this thread, while this clean is still the one running.
    QPointer<MenuBarActionsModel> self(this);
    const quint64 run = cleanRun_;
    // Built from the list before clean takes it over. The pointer to the model is tested only
    // inside the posted call, since the model may be gone by the time that runs.
    const auto report = CleaningService::reportingBytes(collected, [self, run](double share) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), ThreadHandoff::posted([self, run, share] {
                if (self)
                    self->setRemovalShare(run, share);
            }),
            Qt::QueuedConnection);
    });
    Continuations::whenFinished(cleaningService_->clean(std::move(collected), report, this), this,
                                [this](std::optional<CleaningService::CleaningResult> result) {
                                    // An absent result becomes zero bytes and zero items, which
                                    // finishClean words as nothing removed.
                                    finishClean(result ? result->freedSpace : 0, result ? result->itemsCleaned : 0);
                                });
}

void MenuBarActionsModel::setRemovalShare(quint64 run, double fraction)
{
    // Drops reports that come too late: one numbered 1 while run 2 is going, or one of the current
    // run after finish has reset the progress.
    if (run != cleanRun_ || !progress_ || progress_->step != QuickCleanProgress::Step::removing)
        return;
    // Tenths of a percent: fine enough that a long removal moves the text at
    // least every half second, while a report after every one of thousands
    // of items would redraw the panel for nothing.
    const double shown = std::floor(std::clamp(fraction, 0.0, 1.0) * 1000) / 1000;
    // A share of 0.45678 is cut to 0.456, and a following 0.4569 gives 0.456 again, so the second
    // sends no signal.
    if (shown == progress_->fraction)
        return;
    progress_->fraction = shown;
    Q_EMIT changed();
}

void MenuBarActionsModel::finishClean(qint64 freed, int cleaned)
{
    // Decided by the number of items, not by bytes, so removing only empty items still counts as a
    // success.
    if (cleaned < 1) {
        finish(isQuickCleaning_, Localizable::tr("Nothing could be removed."));
        return;
    }
    finish(isQuickCleaning_, Localizable::tr("Freed %@.").replace(QStringLiteral("%@"), ByteCountFormatter::string(freed)));
}
