#include "viewmodels/AppState.h"

#include "platform/Continuations.h"

// The maintenance actions. Neither logs nor words anything: the service logs
// each run, and every failure arrives as a result.

void AppState::loadMaintenanceTasks()
{
    Continuations::whenFinished(maintenanceService_->tasks(), this,
                                [this](std::optional<QList<MaintenanceTask>> tasks) {
                                    // A withdrawn listing keeps the catalog shown.
                                    if (tasks)
                                        assign(maintenanceTasks_, std::move(*tasks), Field::maintenanceTasks);
                                });
}

void AppState::runMaintenanceTask(const MaintenanceTask& task)
{
    const QString id = task.id;
    if (runningMaintenanceTaskIDs_.contains(id))
        return;
    runningMaintenanceTaskIDs_.insert(id);
    maintenanceResults_.remove(id);
    Q_EMIT changed(Field::runningMaintenanceTaskIDs);
    Q_EMIT changed(Field::maintenanceResults);
    Continuations::whenFinished(maintenanceService_->run(task), this, [this, id](std::optional<MaintenanceResult> result) {
        // One step: whoever reacts to either change finds both in place. A
        // withdrawn run ends without a result, so the task can run again.
        runningMaintenanceTaskIDs_.remove(id);
        if (result)
            maintenanceResults_.insert(id, *result);
        Q_EMIT changed(Field::runningMaintenanceTaskIDs);
        if (result)
            Q_EMIT changed(Field::maintenanceResults);
    });
}
