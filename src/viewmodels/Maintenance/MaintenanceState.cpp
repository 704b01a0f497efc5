#include "viewmodels/Maintenance/MaintenanceState.h"

#include "platform/Continuations.h"
#include "services/MaintenanceService/MaintenanceService.h"
#include "services/MaintenanceService/MaintenanceSource.h"

MaintenanceState::MaintenanceState(std::unique_ptr<MaintenanceSource> source, Logger& logger, QObject* parent)
    : QObject(parent),
      source_(source ? std::move(source)
                     : std::make_unique<MaintenanceServiceSource>(
                           std::make_unique<MaintenanceService>(MaintenanceService::Options{.logger = &logger})))
{
}

MaintenanceState::~MaintenanceState()
{
    // The service goes first: its running work may still answer here.
    source_.reset();
}

void MaintenanceState::loadMaintenanceTasks()
{
    Continuations::whenFinished(source_->tasks(), this, [this](std::optional<QList<MaintenanceTask>> tasks) {
        // A withdrawn listing keeps the catalog shown.
        if (!tasks)
            return;
        tasks_ = std::move(*tasks);
        Q_EMIT changed(Field::maintenanceTasks);
    });
}

void MaintenanceState::runMaintenanceTask(const MaintenanceTask& task)
{
    const QString id = task.id;
    if (running_.contains(id))
        return;
    running_.insert(id);
    results_.remove(id);
    Q_EMIT changed(Field::runningMaintenanceTaskIDs);
    Q_EMIT changed(Field::maintenanceResults);
    Continuations::whenFinished(source_->run(task), this, [this, id](std::optional<MaintenanceResult> result) {
        // One step: whoever reacts to either change finds both in place. A
        // withdrawn run ends without a result, so the task can run again.
        running_.remove(id);
        if (result)
            results_.insert(id, *result);
        Q_EMIT changed(Field::runningMaintenanceTaskIDs);
        if (result)
            Q_EMIT changed(Field::maintenanceResults);
    });
}
