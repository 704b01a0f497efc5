/*
 * Passes both requests straight to the owned MaintenanceService and returns its futures unchanged.
 */
#include "services/MaintenanceService/MaintenanceSource.h"

#include "services/MaintenanceService/MaintenanceService.h"

MaintenanceServiceSource::MaintenanceServiceSource(std::unique_ptr<MaintenanceService> service)
    : service_(std::move(service))
{
}

// Defined here because unique_ptr needs the complete MaintenanceService to delete it.
MaintenanceServiceSource::~MaintenanceServiceSource() = default;

QFuture<QList<MaintenanceTask>> MaintenanceServiceSource::tasks()
{
    return service_->tasks();
}

QFuture<MaintenanceResult> MaintenanceServiceSource::run(const MaintenanceTask& task)
{
    return service_->run(task);
}
