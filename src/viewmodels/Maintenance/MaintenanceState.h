#pragma once

#include "models/MaintenanceTask.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class Logger;
class MaintenanceSource;

// The maintenance tasks' part of the state object: the catalog, the tasks
// running and the last result of each. It lives on the GUI thread and is
// owned by AppState, which announces every change as `AppState::changed`
// with the field of the same name. Neither action logs nor words anything:
// the service logs each run, and every failure arrives as a result.
class MaintenanceState : public QObject {
    Q_OBJECT

public:
    enum class Field { maintenanceTasks, runningMaintenanceTaskIDs, maintenanceResults };
    Q_ENUM(Field)

    // A MaintenanceService logging to `logger` when `source` is null.
    MaintenanceState(std::unique_ptr<MaintenanceSource> source, Logger& logger, QObject* parent = nullptr);
    ~MaintenanceState() override;

    // The catalog in its order; empty until loaded.
    const QList<MaintenanceTask>& maintenanceTasks() const { return tasks_; }
    // The ids of the tasks whose run has started and not ended.
    const QSet<QString>& runningMaintenanceTaskIDs() const { return running_; }
    // The result of each task's last finished run, by id.
    const QHash<QString, MaintenanceResult>& maintenanceResults() const { return results_; }

    // Asks the service for the catalog and stores it (no guard: each call
    // stores its own answer).
    void loadMaintenanceTasks();
    // Runs `task` unless it is running already: its old result goes at
    // once, and when the run ends the running mark goes and the new result
    // is stored, both before either is announced.
    void runMaintenanceTask(const MaintenanceTask& task);

Q_SIGNALS:
    void changed(MaintenanceState::Field field);

private:
    QList<MaintenanceTask> tasks_;
    QSet<QString> running_;
    QHash<QString, MaintenanceResult> results_;
    std::unique_ptr<MaintenanceSource> source_;  // last: released first
};
