#include "views/MenuBar/MenuBarController.h"
#include "views/MenuBar/MenuBarMetric.h"
#include "views/MenuBar/MenuBarMonitorView.h"

#include "platform/Notifier.h"
#include "platform/Preferences.h"
#include "platform/SystemRoot.h"
#include "services/SystemMonitor/SystemMonitor.h"
#include "support/Fixture.h"
#include "viewmodels/AppStateTestSupport.h"
#include "viewmodels/MenuBar/MenuBarActionsModel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MenuBarTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
    }
    std::unique_ptr<MenuBarController> controller(bool tray)
    {
        MenuBarController::Options options;
        options.monitor = &monitor;
        options.preferences = preferences.get();
        options.trayAvailable = [tray] { return tray; };
        options.makeActions = [this] {
            MenuBarActionsModel::Options actions;
            actions.scanService = std::make_unique<FakeScanService>();
            actions.cleaningService = std::make_unique<FakeCleaningService>();
            actions.homeDirectory = home();
            return MenuBarActionsModel::make(std::move(actions));
        };
        return std::make_unique<MenuBarController>(std::move(options));
    }

    int samples = 0;
    SystemMonitor monitor{SystemMonitor::Options{.sampleAction = [this] { ++samples; }}};
    std::unique_ptr<Preferences> preferences;
};

}  // namespace

TEST(MenuBarMetricTest, Titles)
{
    using M = MenuBarMetric;
    struct Case {
        const char* what;
        M metric;
        MenuBarMetrics::Figures figures;
        QString title;
    };
    const Case cases[] = {
        {"load rounds halves away from zero", M::cpu, {0.375, 0, 0}, QStringLiteral(" 38%")},
        {"a load of 0.37", M::cpu, {0.37, 0, 0}, QStringLiteral(" 37%")},
        {"memory with no total is 0%", M::ram, {0, 0, 0}, QStringLiteral(" 0%")},
        {"memory above its total is not clamped", M::ram, {0, 1.25, 0}, QStringLiteral(" 125%")},
        {"download in units of 1024", M::net, {0, 0, 1536}, QStringLiteral(" ↓2 KB/s")},
        {"a negative rate is 0", M::net, {0, 0, -5}, QStringLiteral(" ↓Zero KB/s")},
        {"icon only", M::none, {0.5, 0.5, 100}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MenuBarMetrics::title(c.metric, c.figures), c.title);
    }
}

TEST_F(MenuBarTest, TheStoredMetricPicksTheTitle)
{
    std::unique_ptr<MenuBarController> bar = controller(true);
    const QString key = MenuBarMetrics::preferenceKey;
    struct Case {
        std::optional<QString> stored;
        QString title;
    };
    for (const Case& c : {Case{std::nullopt, QStringLiteral(" 0%")}, Case{QStringLiteral("disk"), QStringLiteral(" 0%")},
                          Case{QStringLiteral("CPU"), QStringLiteral(" 0%")}, Case{QStringLiteral("net"), QStringLiteral(" ↓Zero KB/s")},
                          Case{QStringLiteral("none"), QString()}}) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<missing>")).toStdString());
        if (c.stored)
            preferences->setString(key, *c.stored);
        else
            preferences->remove(key);
        // The picker's notice recomputes the title at once.
        Q_EMIT Notifier::shared().menuBarMetricChanged();
        EXPECT_EQ(bar->title(), c.title);
        ASSERT_TRUE(bar->trayIcon());
        EXPECT_EQ(bar->trayIcon()->toolTip(), c.title.isEmpty() ? QStringLiteral("System Monitor") : c.title);
    }
}

TEST_F(MenuBarTest, SamplesForItsWholeLifeWithOrWithoutATray)
{
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        samples = 0;
        std::unique_ptr<MenuBarController> bar = controller(tray);
        EXPECT_EQ(bar->trayIcon() != nullptr, tray);
        EXPECT_EQ(monitor.samplingInterval(), 2.0);
        EXPECT_EQ(samples, 1);
        bar->togglePopover();
        ASSERT_TRUE(bar->popover());
        EXPECT_TRUE(bar->popover()->isVisible());
        EXPECT_EQ(bar->popover()->size(), QSize(248, 476));
        bar->togglePopover();
        EXPECT_FALSE(bar->popover()->isVisible());

        bar->teardown();
        EXPECT_FALSE(monitor.isRunning());
        EXPECT_FALSE(bar->trayIcon());
        bar->togglePopover();  // nothing after teardown
        EXPECT_FALSE(bar->popover());
    }
}

TEST_F(MenuBarTest, PanelFiguresAndPicker)
{
    using namespace MenuBarPanel;
    EXPECT_EQ(meterFillWidth(200, 0), 2);
    EXPECT_EQ(meterFillWidth(200, 0.5), 100);
    EXPECT_EQ(meterFillWidth(200, 1.7), 200);
    EXPECT_EQ(meterFillWidth(200, -1), 2);
    EXPECT_EQ(temperatureDetail(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(temperatureDetail(26.5), QStringLiteral("27°C"));
    EXPECT_EQ(temperatureDetail(26.4), QStringLiteral("26°C"));
    EXPECT_EQ(fanDetail(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(fanDetail(1234), QStringLiteral("1234 RPM"));
    EXPECT_EQ(networkDetail(2048, -3), QStringLiteral("↓ 2 KB/s  ↑ Zero KB/s"));

    // A stored value that is none of the four leaves the picker empty.
    preferences->setString(MenuBarMetrics::preferenceKey, QStringLiteral("disk"));
    int notices = 0;
    QObject::connect(&Notifier::shared(), &Notifier::menuBarMetricChanged, [&] { ++notices; });
    MenuBarMonitorView panel({.monitor = &monitor, .actions = {}, .preferences = preferences.get(),
                              .openMainWindow = [] {}, .quit = [] {}});
    EXPECT_EQ(panel.width(), 252);
    EXPECT_EQ(panel.metricPicker()->currentIndex(), -1);
    EXPECT_EQ(panel.detailOf(QStringLiteral("Fan")), QStringLiteral("—"));
    EXPECT_EQ(panel.detailOf(QStringLiteral("CPU")), QStringLiteral("0%"));
    EXPECT_EQ(panel.detailOf(QStringLiteral("Memory")), QStringLiteral("Zero KB / Zero KB"));

    panel.metricPicker()->activated(3);
    EXPECT_EQ(preferences->stringValue(MenuBarMetrics::preferenceKey), QStringLiteral("none"));
    EXPECT_EQ(notices, 1);
}

TEST_F(MenuBarTest, ButtonsFollowTheActions)
{
    auto scanFake = std::make_unique<FakeScanService>();
    FakeScanService* scanner = scanFake.get();
    MenuBarActionsModel::Options actions;
    actions.scanService = std::move(scanFake);
    actions.cleaningService = std::make_unique<FakeCleaningService>();
    actions.homeDirectory = home();
    MenuBarMonitorView panel({.monitor = &monitor, .actions = MenuBarActionsModel::make(std::move(actions)),
                              .preferences = preferences.get(), .openMainWindow = [] {}, .quit = [] {}});
    panel.show();
    EXPECT_TRUE(panel.freeRamButton()->isEnabled());
    EXPECT_FALSE(panel.statusLabel()->isVisible());
    QTest::mouseClick(panel.quickCleanButton(), Qt::LeftButton);
    EXPECT_FALSE(panel.freeRamButton()->isEnabled());
    EXPECT_FALSE(panel.quickCleanButton()->isEnabled());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(scanner->calls.size(), size_t(i + 1));
        scanner->calls[size_t(i)].promise->addResult(CategoryResult::summing(scanner->calls[size_t(i)].category, {}));
        scanner->calls[size_t(i)].promise->finish();
        flushEvents();
    }
    EXPECT_TRUE(panel.quickCleanButton()->isEnabled());
    EXPECT_TRUE(panel.statusLabel()->isVisible());
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Already clean — nothing to remove."));
}
