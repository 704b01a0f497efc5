#include "viewmodels/AppState.h"

// The maintenance actions. Neither logs nor words anything: the service logs
// each run, and every failure arrives as a result.

void AppState::loadMaintenanceTasks()
{
    maintenanceService_->tasks().then(this, [this](const QList<MaintenanceTask>& tasks) {
        assign(maintenanceTasks_, tasks, Field::maintenanceTasks);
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
    maintenanceService_->run(task).then(this, [this, id](const MaintenanceResult& result) {
        // One step: whoever reacts to either change finds both in place.
        runningMaintenanceTaskIDs_.remove(id);
        maintenanceResults_.insert(id, result);
        Q_EMIT changed(Field::runningMaintenanceTaskIDs);
        Q_EMIT changed(Field::maintenanceResults);
    });
}
