// Removes a folder through one of the program's removal roads and times it.
//
//   sorvane_clean_bench <road> <folder>
//
// Builds a scratch home beside the folder ("<folder>.bench/home", with an
// empty system root "<folder>.bench/system" and the XDG folders inside the
// home), moves the folder into the home's user caches (those of the layout
// in force: SORVANE_LAYOUT=desktop takes this desktop's), and removes it:
//
//   engine    the cleaning engine alone, the folder as one user-cache item
//   overview  the state object: a scan of the user caches, then the clean of
//             what it selected, as the Overview's Clean does
//   quick     the menu-bar panel's Quick Clean (no confirmation question)
//
// and prints one line, the seconds those of the removal alone (not the scan):
//
//   {"road":"engine","files":N,"seconds":s}
//
// `files` counts the entries below the folder that were not folders. The
// folder must be gone afterwards, else the exit status is 1; the scratch
// home is then removed. A command line of another form exits with 2. Administrator
// prompts are dismissed (RemovalRoad::DismissingRunner).

#include "JsonText.h"
#include "RemovalRoad.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/Preferences.h"
#include "services/CleaningEngine/CleaningEngine.h"
#include "services/CleaningService/CleaningService.h"
#include "services/ScanEngine/ScanEngine.h"
#include "services/ScanService/ScanService.h"
#include "viewmodels/AppState.h"
#include "viewmodels/MenuBar/MenuBarActionsModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

namespace {

int usage()
{
    std::fputs("usage: sorvane_clean_bench engine|overview|quick <folder>\n", stderr);
    return 2;
}

qint64 countedFiles = 0;
qint64 countedBytes = 0;

int countEntry(const char*, const struct stat* st, int type, struct FTW*)
{
    if (type != FTW_D && type != FTW_DP && type != FTW_DNR)
        ++countedFiles;
    countedBytes += qint64(st->st_blocks) * 512;
    return 0;
}

CleanableItem cacheItem(const QString& path)
{
    return CleanableItem::make(QFileInfo(path).fileName(), path, countedBytes, CleaningCategory::userCache, true);
}

// Seconds of the removal through the road; -1 for an unknown road.
double removeThrough(const QString& road, const QString& home, const QString& folder)
{
    RemovalRoad::DismissingRunner runner;
    const auto engine = [&] {
        CleaningEngine::Options options;
        options.administratorRunner = &runner;
        return std::make_unique<CleaningEngine>(home, std::move(options));
    };
    QElapsedTimer timer;
    if (road == QLatin1String("engine")) {
        std::unique_ptr<CleaningEngine> cleaning = engine();
        timer.start();
        cleaning->cleanItems({cacheItem(folder)}).waitForFinished();
        return double(timer.nsecsElapsed()) / 1e9;
    }
    if (road == QLatin1String("overview")) {
        AppState::Options options;
        options.performStartupTasks = false;
        options.cleaningService = std::make_unique<CleaningEngineService>(engine());
        AppState state(std::move(options));
        state.scanSingleCategory(CleaningCategory::userCache);
        RemovalRoad::waitUntil(state, [&] { return !state.scanState().isScanning(); });
        timer.start();
        state.cleanAll();
        RemovalRoad::waitUntil(state, [&] { return !state.scanState().isCleaning(); });
        return double(timer.nsecsElapsed()) / 1e9;
    }
    if (road == QLatin1String("quick")) {
        Preferences::standard().setBool(MenuBarActionsModel::confirmBeforeDeleteKey, false);
        MenuBarActionsModel::Options options;
        options.cleaningService = std::make_unique<CleaningEngineService>(engine());
        options.homeDirectory = home;
        const std::shared_ptr<MenuBarActionsModel> model = MenuBarActionsModel::make(std::move(options));
        QEventLoop loop;
        QObject::connect(model.get(), &MenuBarActionsModel::changed, &loop, [&] {
            const auto& progress = model->quickCleanProgress();
            if (progress && progress->step == MenuBarActionsModel::QuickCleanProgress::Step::removing &&
                !timer.isValid())
                timer.start();
            if (!model->isQuickCleaning())
                loop.quit();
        });
        model->quickClean();
        if (model->isQuickCleaning())
            loop.exec();
        return timer.isValid() ? double(timer.nsecsElapsed()) / 1e9 : 0;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return usage();
    const QString road = QString::fromLocal8Bit(argv[1]);
    if (road != QLatin1String("engine") && road != QLatin1String("overview") && road != QLatin1String("quick"))
        return usage();
    const QString given = QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());
    if (!QFileInfo(given).isDir() || QFileInfo(given).isSymLink()) {
        std::fprintf(stderr, "sorvane_clean_bench: not a folder: %s\n", argv[2]);
        return 2;
    }

    // The scratch home on the folder's own file system, so that the folder
    // moves into it by a rename.
    const QString scratch = given + QStringLiteral(".bench");
    const QString home = scratch + QStringLiteral("/home");
    const QString system = scratch + QStringLiteral("/system");
    qputenv("HOME", home.toLocal8Bit());
    qputenv("SORVANE_SYSTEM_ROOT", system.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toLocal8Bit());
    // The user caches of the layout in force (SORVANE_LAYOUT=desktop picks
    // this desktop's, still on the empty system root).
    const QString caches = PlatformLayout::isDesktop() ? Places::cacheHome(home)
                                                       : home + QStringLiteral("/Library/Caches");
    if (!QDir().mkpath(caches) || !QDir().mkpath(system)) {
        std::fprintf(stderr, "sorvane_clean_bench: cannot make %s\n", scratch.toLocal8Bit().constData());
        return 1;
    }
    const QString folder = caches + QLatin1Char('/') + QFileInfo(given).fileName();
    if (::rename(given.toLocal8Bit().constData(), folder.toLocal8Bit().constData()) != 0) {
        std::fprintf(stderr, "sorvane_clean_bench: cannot move %s into %s: %s\n", argv[2],
                     caches.toLocal8Bit().constData(), std::strerror(errno));
        return 1;
    }
    ::nftw(folder.toLocal8Bit().constData(), countEntry, 64, FTW_PHYS);
    int status = 0;
    {
        QCoreApplication application(argc, argv);
        const double seconds = removeThrough(road, home, folder);
        if (QFileInfo::exists(folder)) {
            std::fprintf(stderr, "sorvane_clean_bench: %s is still there\n", folder.toLocal8Bit().constData());
            status = 1;
        } else {
            const std::string line = "{\"road\":\"" + road.toStdString() + "\",\"files\":" +
                                     std::to_string(countedFiles) + ",\"seconds\":" + JsonText::number(seconds) +
                                     "}\n";
            std::fputs(line.c_str(), stdout);
        }
    }
    if (status == 0)
        QDir(scratch).removeRecursively();
    return status;
}
