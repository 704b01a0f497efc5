#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// One of the fixed maintenance operations, as callers see it (the commands
// stay inside the service). Identified by `id`; equality takes every field.
struct MaintenanceTask {
    // The page's sections, in this order.
    enum class Category { network, indexing, system, caches, interface, memory };

    QString id;      // stable key; also the key of the page's results
    QString name;    // display name, translated when the catalog was built
    QString detail;  // one sentence, translated when the catalog was built
    Category category = Category::system;
    bool needsAdmin = false;    // runs behind the administrator prompt
    bool isDisruptive = false;  // briefly interrupts part of the interface or system
    // Why the task cannot run on this system (no counterpart of its tool, or
    // the tool is not installed); empty when it can.
    QString unavailableReason;

    bool isAvailable() const { return unavailableReason.isEmpty(); }

    friend bool operator==(const MaintenanceTask&, const MaintenanceTask&) = default;
};

inline size_t qHash(const MaintenanceTask& task, size_t seed = 0)
{
    return qHashMulti(seed, task.id, task.name, task.detail, int(task.category), task.needsAdmin, task.isDisruptive,
                      task.unavailableReason);
}

// The outcome of one run: whether it succeeded and at most six lines of
// output, or one short message.
struct MaintenanceResult {
    bool success = false;
    QString output;

    friend bool operator==(const MaintenanceResult&, const MaintenanceResult&) = default;
};

namespace MaintenanceTaskCategories {

// Every category in declaration order.
QList<MaintenanceTask::Category> all();
// "network", "indexing", …
QString rawValue(MaintenanceTask::Category category);
// The category whose raw value is exactly `raw` (a display name is not one).
std::optional<MaintenanceTask::Category> fromRawValue(const QString& raw);
// "Network", "Search & Indexing", … translated.
QString displayName(MaintenanceTask::Category category);

}  // namespace MaintenanceTaskCategories
