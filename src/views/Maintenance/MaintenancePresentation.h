#pragma once

#include "models/MaintenanceTask.h"

#include <QList>
#include <QString>

#include <optional>

// What the Maintenance Scripts page derives from the state object's values,
// free of widgets.
namespace MaintenancePresentation {

// The categories, in declaration order, that at least one task has.
QList<MaintenanceTask::Category> categoriesPresent(const QList<MaintenanceTask>& tasks);
// The symbol of a category's section header and of its rows' tiles.
QString symbol(MaintenanceTask::Category category);

// A task that neither needs administrator rights nor interrupts anything
// runs at once; every other one asks first.
bool needsConfirmation(const MaintenanceTask& task);
// "Run “%@”?" with the pending task's name; empty without one.
QString confirmationTitle(const std::optional<MaintenanceTask>& pending);
// The message for the pending task's flags; empty without one.
QString confirmationMessage(const std::optional<MaintenanceTask>& pending);
// "Run (Admin)" for a task that needs administrator rights, else "Run".
QString confirmationRunLabel(const std::optional<MaintenanceTask>& pending);

// The output as the result badge shows it: at most its first three lines, the
// last one marked with "…" when more were left out.
QString outputPreview(const QString& output);

}  // namespace MaintenancePresentation
