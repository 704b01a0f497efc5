// Times the uninstaller's related-file search for one application bundle,
// or runs the uninstaller's whole road for it.
//
//   sorvane_related_files_bench [--repeat N] <bundle>
//   sorvane_related_files_bench --remove <bundle>
//
// Reads the bundle as the uninstaller does (AppInfoFetcher::fetchApp), then
// runs the default search (a fresh Locations catalog, `enhanced`) N times
// (default 1) with HOME, SORVANE_SYSTEM_ROOT and TMPDIR as the program reads
// them, and prints one JSON object on one line:
//
//   {"app": {"name", "identifier", "path"}, "catalog": [paths in order],
//    "found": [paths, ascending code-point order], "runs": N,
//    "seconds": [...], "median_seconds": m}
//
// With --remove it builds the state object without its start-up work (the
// real Trash mover and access probe; the administrator pass through a runner
// that answers "cancelled", so no prompt opens), lists the installed
// applications, chooses the bundle's entry (or the bundle read on its own),
// searches, removes what the search preselected and waits for the outcome.
// The search's object then ends with
//
//   "removal": {"removalError": text or null, "removalNeedsFullDiskAccess": b,
//               "selectedApp": name or null, "installedApps": [names],
//               "seconds": s}
//
// A bundle that cannot be read is one line on standard error and exit
// status 2; so is a command line of another form.

#include "JsonText.h"
#include "RemovalRoad.h"
#include "logic/scanning/AppInfoFetcher.h"
#include "logic/scanning/AppPathFinder.h"
#include "logic/scanning/Locations.h"
#include "platform/Paths.h"
#include "services/CleaningEngine/CleaningEngine.h"
#include "services/CleaningService/CleaningService.h"
#include "viewmodels/AppState.h"

#include <QCoreApplication>

#include <QElapsedTimer>
#include "platform/Home.h"
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: sorvane_related_files_bench [--repeat N] <bundle>\n"
                         "       sorvane_related_files_bench --remove <bundle>\n");
    return 2;
}

using JsonText::json;
using JsonText::number;

std::string jsonOrNull(const std::optional<QString>& text)
{
    return text ? json(*text) : std::string("null");
}

int removeRoad(int argc, char** argv, const QString& bundle)
{
    QCoreApplication application(argc, argv);
    RemovalRoad::DismissingRunner runner;
    CleaningEngine::Options engineOptions;
    engineOptions.administratorRunner = &runner;
    AppState::Options options;
    options.performStartupTasks = false;
    options.cleaningService = std::make_unique<CleaningEngineService>(
        std::make_unique<CleaningEngine>(Home::path(), std::move(engineOptions)));
    AppState state(std::move(options));

    state.loadInstalledApps();
    RemovalRoad::waitUntil(state, [&] { return !state.isLoadingApps(); });
    std::optional<InstalledApp> app;
    for (const InstalledApp& candidate : state.installedApps()) {
        if (Paths::standardize(candidate.path) == Paths::standardize(bundle)) {
            app = candidate;
            break;
        }
    }
    if (!app)
        app = AppInfoFetcher::shared().fetchApp(bundle);
    if (!app) {
        std::fprintf(stderr, "sorvane_related_files_bench: not an application bundle that can be read: %s\n",
                     bundle.toLocal8Bit().constData());
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    const QStringList catalog = Locations().appSearch.paths;
    state.setSelectedApp(app);
    state.scanForAppFiles(*app);
    RemovalRoad::waitUntil(state, [&] { return !state.isScanningAppFiles(); });
    const double searchSeconds = double(timer.nsecsElapsed()) / 1e9;
    const QStringList found = state.discoveredFiles();

    timer.restart();
    state.removeSelectedFiles();
    RemovalRoad::waitUntil(state, [&] { return !state.isRemovingAppFiles(); });
    const double removalSeconds = double(timer.nsecsElapsed()) / 1e9;

    QStringList installed;
    for (const InstalledApp& listed : state.installedApps())
        installed.append(listed.appName);
    std::string out = "{\"app\": {\"name\": " + json(app->appName) + ", \"identifier\": " +
                      json(app->bundleIdentifier) + ", \"path\": " + json(app->path) + "}";
    out += ", \"catalog\": " + json(catalog);
    out += ", \"found\": " + json(found);
    out += ", \"runs\": 1, \"seconds\": [" + number(searchSeconds) + "], \"median_seconds\": " +
           number(searchSeconds);
    out += ", \"removal\": {\"removalError\": " + jsonOrNull(state.removalError());
    out += ", \"removalNeedsFullDiskAccess\": " + std::string(state.removalNeedsFullDiskAccess() ? "true" : "false");
    out += ", \"selectedApp\": " +
           jsonOrNull(state.selectedApp() ? std::optional(state.selectedApp()->appName) : std::nullopt);
    out += ", \"installedApps\": " + json(installed);
    out += ", \"seconds\": " + number(removalSeconds) + "}}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    long repeat = 1;
    bool remove = false;
    QString bundle;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--remove") == 0) {
            remove = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0) {
            if (i + 1 >= argc)
                return usage();
            char* end = nullptr;
            repeat = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || repeat < 1)
                return usage();
        } else if (bundle.isEmpty()) {
            bundle = QString::fromLocal8Bit(argv[i]);
        } else {
            return usage();
        }
    }
    if (bundle.isEmpty() || (remove && repeat != 1))
        return usage();
    if (remove)
        return removeRoad(argc, argv, bundle);

    const std::optional<InstalledApp> app = AppInfoFetcher::shared().fetchApp(bundle);
    if (!app) {
        std::fprintf(stderr, "sorvane_related_files_bench: not an application bundle that can be read: %s\n",
                     bundle.toLocal8Bit().constData());
        return 2;
    }
    const AppPathFinder::AppInfo info{app->appName, app->bundleIdentifier, app->path, std::nullopt, std::nullopt, {}, {}, true};

    QStringList catalog;
    QStringList found;
    std::vector<double> seconds;
    for (long run = 0; run < repeat; ++run) {
        QElapsedTimer timer;
        timer.start();
        const Locations locations;
        const AppPathFinder finder(info, locations, AppPathFinder::Sensitivity::enhanced);
        const QSet<QString> result = finder.search().result();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        catalog = locations.appSearch.paths;
        found = QStringList(result.begin(), result.end());
    }
    // UTF-8 byte order is code-point order.
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    const double median = sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;

    std::string out = "{\"app\": {\"name\": " + json(info.appName) + ", \"identifier\": " +
                      json(info.bundleIdentifier) + ", \"path\": " + json(info.path) + "}";
    out += ", \"catalog\": " + json(catalog);
    out += ", \"found\": " + json(found);
    out += ", \"runs\": " + std::to_string(repeat);
    out += ", \"seconds\": [";
    for (size_t i = 0; i < seconds.size(); ++i)
        out += (i ? ", " : "") + number(seconds[i]);
    out += "], \"median_seconds\": " + number(median) + "}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
