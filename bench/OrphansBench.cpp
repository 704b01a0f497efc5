// Times the orphan search, and runs the orphan removal end to end.
//
//   sorvane_orphans_bench [--repeat N] [--remove]
//
// With HOME, SORVANE_SYSTEM_ROOT and XDG_CONFIG_HOME as the program reads
// them, lists the installed applications (AppInfoFetcher), runs the search
// body N times (default 1) over the stored ignore list and prints one JSON
// object on one line:
//
//   {"installed": [{"name", "identifier"}], "orphans": [paths in result order],
//    "runs": N, "seconds": [...], "median_seconds": m}
//
// With --remove it then removes every orphan through the state object (the
// administrator prompt answered "cancelled", so none opens) and adds
//
//   "removal": {"remaining": [orphanedFiles afterwards], "failureMessage": text or null}

#include "JsonText.h"
#include "RemovalRoad.h"
#include "logic/scanning/AppInfoFetcher.h"
#include "logic/scanning/OrphanSearch.h"
#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Preferences.h"
#include "services/CleaningEngine/CleaningEngine.h"
#include "services/CleaningService/CleaningService.h"
#include "viewmodels/AppState.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: sorvane_orphans_bench [--repeat N] [--remove]\n");
    return 2;
}

using JsonText::json;
using JsonText::number;

}  // namespace

int main(int argc, char** argv)
{
    long repeat = 1;
    bool remove = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--remove") == 0) {
            remove = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            char* end = nullptr;
            repeat = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || repeat < 1)
                return usage();
        } else {
            return usage();
        }
    }
    QCoreApplication application(argc, argv);

    const QList<InstalledApp> installed = AppInfoFetcher::shared().fetchInstalledApps();
    const QStringList stored =
        Preferences::standard().stringListValue(AppState::ignoredOrphansKey).value_or(QStringList());
    const QSet<QString> ignored(stored.begin(), stored.end());
    QStringList orphans;
    std::vector<double> seconds;
    for (long run = 0; run < repeat; ++run) {
        QElapsedTimer timer;
        timer.start();
        orphans = OrphanSearch::run(installed, ignored, Home::path(), FileOperations::standard());
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    const double median = sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;

    std::string out = "{\"installed\": [";
    for (qsizetype i = 0; i < installed.size(); ++i)
        out += std::string(i ? ", " : "") + "{\"name\": " + json(installed[i].appName) +
               ", \"identifier\": " + json(installed[i].bundleIdentifier) + "}";
    out += "], \"orphans\": " + json(orphans);
    out += ", \"runs\": " + std::to_string(repeat) + ", \"seconds\": [";
    for (size_t i = 0; i < seconds.size(); ++i)
        out += (i ? ", " : "") + number(seconds[i]);
    out += "], \"median_seconds\": " + number(median);

    if (remove) {
        RemovalRoad::DismissingRunner runner;
        CleaningEngine::Options engineOptions;
        engineOptions.administratorRunner = &runner;
        AppState::Options options;
        options.performStartupTasks = false;
        options.installedAppsReader = [installed] { return installed; };
        options.cleaningService = std::make_unique<CleaningEngineService>(
            std::make_unique<CleaningEngine>(Home::path(), std::move(engineOptions)));
        AppState state(std::move(options));
        state.loadInstalledApps();
        RemovalRoad::waitUntil(state, [&] { return !state.isLoadingApps(); });
        state.findOrphans();
        RemovalRoad::waitUntil(state, [&] { return !state.isSearchingOrphans(); });
        state.removeOrphans(state.orphanedFiles());
        RemovalRoad::waitUntil(state, [&] { return !state.isRemovingOrphans(); });
        out += ", \"removal\": {\"remaining\": " + json(state.orphanedFiles()) + ", \"failureMessage\": " +
               (state.orphanRemovalError() ? json(*state.orphanRemovalError()) : std::string("null")) + "}";
    }
    out += "}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
