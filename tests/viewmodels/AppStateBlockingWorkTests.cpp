#include "viewmodels/AppStateTestSupport.h"

#include "platform/ExternalUninstallBuffer.h"
#include "platform/Notifier.h"
#include "support/GlobalPool.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The feature states' blocking work (the uninstaller's listing and bundle
// reads, the orphan search, the moves of orphans and leftovers to the Trash)
// runs on executors of their own: it ends although every thread of Qt's
// global pool is taken, as other blocking work takes them on two processors.
TEST_F(AppStateTest, FeatureWorkEndsWhileQtsGlobalPoolIsTaken)
{
    ExternalUninstallBuffer::setPendingPath(std::nullopt);
    const QString caches = home() + QStringLiteral("/Library/Caches");
    const QString orphan = caches + QStringLiteral("/com.gone.app");
    const QString leftover = caches + QStringLiteral("/com.example.leftover");
    Fixture::makeDir(orphan);
    Fixture::makeDir(leftover);
    const QString bundle = scratch() + QStringLiteral("/Volume/Other.app");
    appFiles.installed = {makeApp(QStringLiteral("Editor"), scratch() + QStringLiteral("/Editor.app"))};
    appFiles.bundles.insert(bundle, makeApp(QStringLiteral("Other"), bundle));
    const LeftoverAlert alert{QUuid::createUuid(), QStringLiteral("Example"), QStringLiteral("com.example"), now,
                              {{QUuid::createUuid(), leftover, 1000}}};
    AppState& s = makeState();
    s.leftoversWatcher().onAlert(alert);

    const BusyGlobalPool busy;
    ASSERT_TRUE(busy.taken());
    const struct {
        const char* what;
        std::function<void()> start;
        std::function<bool()> ended;
    } cases[] = {
        {"the uninstaller's listing", [&] { s.loadInstalledApps(); }, [&] { return !s.isLoadingApps(); }},
        {"a bundle read for a request from outside", [&] { Q_EMIT Notifier::shared().externalUninstall(bundle); },
         [&] { return s.pendingExternalApp().has_value(); }},
        {"the orphan search", [&] { s.findOrphans(); }, [&] { return !s.isSearchingOrphans(); }},
        {"the move of orphans", [&] { s.removeOrphans({orphan}, {}); }, [&] { return !s.isRemovingOrphans(); }},
        {"the move of leftovers", [&] { s.cleanLeftovers(alert, {leftover}); },
         [&] { return s.leftoverAlerts().isEmpty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.start();
        EXPECT_TRUE(QTest::qWaitFor(c.ended, 10000));
    }
    EXPECT_FALSE(Fixture::exists(orphan));
    EXPECT_FALSE(Fixture::exists(leftover));
}

}  // namespace
