#include "views/Maintenance/MaintenancePageSupport.h"
#include "support/LayoutOverride.h"
#include "views/gallery/Gallery.h"

namespace {

// The desktop's catalog on a machine with its tools but no file indexer: the
// restarts and the index say why they cannot run; one task has run.
std::unique_ptr<QWidget> desktopTasks()
{
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    QList<MaintenanceTask> catalog = maintenanceCatalog();
    for (MaintenanceTask& task : catalog) {
        if (task.unavailableReason.contains(QLatin1String("tool is not on this system")))
            task.unavailableReason.clear();
    }
    auto sheet = std::make_unique<MaintenanceSheet>(QStringLiteral("desktop"));
    StateBundle& bundle = sheet->bundle();
    bundle.maintenance->autoTasks = catalog;
    bundle.state->loadMaintenanceTasks();
    flushEvents();
    bundle.state->runMaintenanceTask(catalog[3]);
    bundle.maintenance->runs[0].finish({true, QStringLiteral("/usr/share/fonts: caching, new cache contents: 0 fonts, "
                                                             "4 dirs\nfc-cache: succeeded")});
    sheet->page().show();
    flushEvents();
    return sheet;
}

}  // namespace

SORVANE_GALLERY_PAGE(QStringLiteral("maintenance-loading"), [] {
    auto sheet = std::make_unique<MaintenanceSheet>(QStringLiteral("loading"));
    sheet->page().show();
    flushEvents();
    return sheet;
});

// The macOS catalog: one task running, one completed with output, one failed
// as a dismissed prompt leaves it, the rest idle. The desktop's in the
// desktop layout.
SORVANE_GALLERY_PAGE(QStringLiteral("maintenance-tasks"), []() -> std::unique_ptr<QWidget> {
    if (PlatformLayout::isDesktop())
        return desktopTasks();
    auto sheet = std::make_unique<MaintenanceSheet>(QStringLiteral("tasks"));
    StateBundle& bundle = sheet->bundle();
    bundle.maintenance->autoTasks = maintenanceCatalog();
    bundle.state->loadMaintenanceTasks();
    flushEvents();
    const QList<MaintenanceTask>& tasks = bundle.state->maintenanceTasks();
    auto byID = [&](const char* id) {
        return *std::find_if(tasks.begin(), tasks.end(), [&](const MaintenanceTask& t) { return t.id == id; });
    };
    bundle.state->runMaintenanceTask(byID("flushDNS"));
    bundle.state->runMaintenanceTask(byID("clearFontCaches"));
    bundle.state->runMaintenanceTask(byID("rebuildSpotlight"));
    bundle.maintenance->runs[0].finish({false, QStringLiteral("Cancelled.")});
    bundle.maintenance->runs[1].finish(
        {true, QStringLiteral("Removing user font caches\nDatabases removed: 3\nRestart apps to see the change")});
    sheet->page().show();
    flushEvents();
    return sheet;
}, AppSection::Kind::maintenance);

SORVANE_GALLERY_PAGE(QStringLiteral("maintenance-desktop"), desktopTasks);
