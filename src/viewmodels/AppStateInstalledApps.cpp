#include "viewmodels/AppState.h"

#include "logic/scanning/AppInfoFetcher.h"

#include <QtConcurrent/QtConcurrentRun>

void AppState::loadInstalledApps()
{
    // The walk blocks for a while: it runs on the pool, the answer comes
    // back here (and is dropped when the object is gone by then).
    QtConcurrent::run([] { return AppInfoFetcher::shared().fetchInstalledApps(); })
        .then(this, [this](const QList<InstalledApp>& apps) { assign(installedApps_, apps, Field::installedApps); });
}
