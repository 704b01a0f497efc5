#pragma once

#include "models/MaintenanceTask.h"

#include <QFuture>
#include <QList>

#include <memory>

class MaintenanceService;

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
    explicit MaintenanceServiceSource(std::unique_ptr<MaintenanceService> service);
    ~MaintenanceServiceSource() override;

    QFuture<QList<MaintenanceTask>> tasks() override;
    QFuture<MaintenanceResult> run(const MaintenanceTask& task) override;

private:
    std::unique_ptr<MaintenanceService> service_;
};
