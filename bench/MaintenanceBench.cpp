// Lists the maintenance catalog and runs tasks with the real service and the
// real runners, printing one JSON object:
//
//   sorvane_maintenance_bench [--run <id>]...
//
// "tasks" is the catalog as `tasks()` gives it; "results" holds, for each
// --run in order, the id and the result of `run()`. An id outside the catalog
// is passed as a task with that id; a task that cannot run here carries its
// "unavailable" reason. Without SORVANE_SYSTEM_ROOT this is the desktop's
// catalog with its tools where this system has them; with it, the macOS
// catalog with the tools under that root. pkexec is the system's own.

#include "services/MaintenanceService/MaintenanceService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: sorvane_maintenance_bench [--run <id>]...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList ids;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != QLatin1String("--run") || i + 1 >= arguments.size())
            return usage();
        ids.append(arguments[++i]);
    }

    MaintenanceService service;
    const QList<MaintenanceTask> tasks = service.tasks().result();
    QJsonArray catalog;
    for (const MaintenanceTask& task : tasks) {
        catalog.append(QJsonObject{
            {QStringLiteral("id"), task.id},
            {QStringLiteral("name"), task.name},
            {QStringLiteral("detail"), task.detail},
            {QStringLiteral("category"), MaintenanceTaskCategories::rawValue(task.category)},
            {QStringLiteral("needsAdmin"), task.needsAdmin},
            {QStringLiteral("isDisruptive"), task.isDisruptive},
            {QStringLiteral("unavailable"), task.isAvailable() ? QJsonValue() : QJsonValue(task.unavailableReason)},
        });
    }

    QJsonArray results;
    for (const QString& id : std::as_const(ids)) {
        MaintenanceTask task;
        task.id = id;
        for (const MaintenanceTask& known : tasks) {
            if (known.id == id)
                task = known;
        }
        const MaintenanceResult result = service.run(task).result();
        results.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("success"), result.success},
            {QStringLiteral("output"), result.output},
        });
    }

    const QJsonObject report{{QStringLiteral("tasks"), catalog}, {QStringLiteral("results"), results}};
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}
