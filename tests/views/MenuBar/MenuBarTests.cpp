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
#include "views/design/ThemeManager.h"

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

namespace {

// How many rows from `top` to before `bottom` hold pixels drawn in `ink`
// (nearly opaque and close to it), first to last.
int inkHeight(const QImage& image, const QColor& ink, int top, int bottom)
{
    int first = -1;
    int last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() >= 230 && std::abs(pixel.lightness() - ink.lightness()) < 40) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

}  // namespace

TEST(MenuBarIconTest, FiguresSplitIntoANumberAndItsUnit)
{
    EXPECT_EQ(MenuBarController::figureLines(QString()), QStringList());
    EXPECT_EQ(MenuBarController::figureLines(QStringLiteral(" 37%")), QStringList{QStringLiteral("37%")});
    EXPECT_EQ(MenuBarController::figureLines(QStringLiteral(" ↓1.2 MB/s")),
              (QStringList{QStringLiteral("↓1.2"), QStringLiteral("MB/s")}));
}

// Dark ink for a light panel and light ink for a dark one, outlined in the
// other colour; at the 32 pixels of a tray the figure is at least 10
// pixels high.
TEST(MenuBarIconTest, DrawnForThePanelAndReadableAtTraySize)
{
    for (const Design::Appearance appearance : {Design::Appearance::light, Design::Appearance::dark}) {
        const bool dark = appearance == Design::Appearance::dark;
        const QColor ink = Design::primaryText(appearance);
        const QColor other = dark ? QColor(Qt::black) : QColor(Qt::white);
        for (const QString& title : {QStringLiteral(" 37%"), QStringLiteral(" ↓1.2 MB/s"), QString()}) {
            SCOPED_TRACE((dark ? "dark " : "light ") + title.toStdString());
            const QImage icon = MenuBarController::drawIcon(title, appearance);
            ASSERT_EQ(icon.size(), QSize(64, 64));
            int inkPixels = 0;
            int outlinePixels = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    const QColor pixel = icon.pixelColor(x, y);
                    if (pixel.alpha() < 60)
                        continue;
                    if (std::abs(pixel.lightness() - ink.lightness()) < 40)
                        ++inkPixels;
                    else if (std::abs(pixel.lightness() - other.lightness()) < 40)
                        ++outlinePixels;
                }
            }
            EXPECT_GT(inkPixels, 150);
            EXPECT_GT(outlinePixels, 50);
            if (title.isEmpty())
                continue;
            // The figure lies below the gauge, or fills the icon in two
            // lines; halved, the rows are those of a 32-pixel tray.
            if (MenuBarController::figureLines(title).size() == 1) {
                EXPECT_GE(inkHeight(icon, ink, 24, 64) / 2, 10);
            } else {
                EXPECT_GE(inkHeight(icon, ink, 0, 32) / 2, 9);
                EXPECT_GE(inkHeight(icon, ink, 32, 64) / 2, 9);
            }
        }
    }
}

TEST_F(MenuBarTest, TheTrayIconFollowsTheAppearance)
{
    std::unique_ptr<MenuBarController> bar = controller(true);
    Preferences store(scratch() + QStringLiteral("/appearance.json"));
    Design::ThemeManager theme(store);
    for (const Design::AppearanceMode mode : {Design::AppearanceMode::dark, Design::AppearanceMode::light}) {
        theme.setAppearance(mode);
        flushEvents();
        const Design::Appearance appearance =
            mode == Design::AppearanceMode::dark ? Design::Appearance::dark : Design::Appearance::light;
        EXPECT_EQ(bar->trayIcon()->icon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  MenuBarController::drawIcon(bar->title(), appearance));
    }
    theme.setAppearance(Design::AppearanceMode::system);
}

// A long Quick Clean says where it is, as the model reports it: the category
// being scanned, then the share of the items removed.
TEST_F(MenuBarTest, QuickCleanSaysWhereItIs)
{
    auto scanFake = std::make_unique<FakeScanService>();
    auto cleanFake = std::make_unique<FakeCleaningService>();
    FakeScanService* scanner = scanFake.get();
    FakeCleaningService* cleaner = cleanFake.get();
    MenuBarActionsModel::Options actions;
    actions.scanService = std::move(scanFake);
    actions.cleaningService = std::move(cleanFake);
    actions.homeDirectory = home();
    MenuBarMonitorView panel({.monitor = &monitor, .actions = MenuBarActionsModel::make(std::move(actions)),
                              .preferences = preferences.get(), .openMainWindow = [] {}, .quit = [] {}});
    panel.show();
    QTest::mouseClick(panel.quickCleanButton(), Qt::LeftButton);

    const QList<QList<CleanableItem>> found = {
        {makeItem(home() + QStringLiteral("/Library/Logs/a.log"), 1000, CleaningCategory::systemJunk)},
        {makeItem(home() + QStringLiteral("/Library/Caches/b"), 2000, CleaningCategory::userCache)},
        {}};
    const QStringList scanning = {QStringLiteral("Scanning System Junk (1 of 3)…"),
                                  QStringLiteral("Scanning User Cache (2 of 3)…"),
                                  QStringLiteral("Scanning Trash Bins (3 of 3)…")};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(scanner->calls.size(), size_t(i + 1));
        EXPECT_TRUE(panel.statusLabel()->isVisible());
        EXPECT_EQ(panel.statusLabel()->text(), scanning[i]);
        auto& call = scanner->calls[size_t(i)];
        call.promise->addResult(CategoryResult::summing(call.category, found[i]));
        call.promise->finish();
        flushEvents();
    }
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Removing 2 items… 0%"));
    cleaner->cleanCalls[0].progress(0.5);
    flushEvents();
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Removing 2 items… 50%"));
    CleaningResult result;
    result.freedSpace = 3000;
    result.itemsCleaned = 2;
    FakeCleaningService::complete(cleaner->cleanCalls[0].promise, result);
    flushEvents();
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Freed 3 KB."));
    EXPECT_TRUE(panel.quickCleanButton()->isEnabled());
}
