#pragma once

#include "services/MaintenanceService/MaintenanceService.h"

#include <QFuture>
#include <QList>

#include <memory>

// What the state object asks of the maintenance runner. Answers come back as
// futures, so that tests can hand in a source whose answers they complete in
// the order they choose.
class MaintenanceSource {
public:
    virtual ~MaintenanceSource() = default;

    virtual QFuture<QList<MaintenanceTask>> tasks() = 0;
    virtual QFuture<MaintenanceResult> run(const MaintenanceTask& task) = 0;
};

// The program's source: a MaintenanceService, owned.
class MaintenanceServiceSource : public MaintenanceSource {
public:
    explicit MaintenanceServiceSource(std::unique_ptr<MaintenanceService> service) : service_(std::move(service)) {}

    QFuture<QList<MaintenanceTask>> tasks() override { return service_->tasks(); }
    QFuture<MaintenanceResult> run(const MaintenanceTask& task) override { return service_->run(task); }

private:
    std::unique_ptr<MaintenanceService> service_;
};
