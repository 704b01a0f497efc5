/*
 * Tests the menu bar from its title text up to a Quick Clean that empties a Trash folder on disk.
 * Controllers and panels are built on the fixture's monitor and a preferences file in its scratch
 * folder. A click on Quick Clean runs three scans one after another, then asks if the preferences
 * say so, then removes. The fake services record each call, and the test completes it by hand or
 * sets its answer beforehand; flushEvents() or a wait then lets the next step begin.
 */
#include "views/MenuBar/MenuBarController.h"
#include "views/MenuBar/MenuBarMetric.h"
#include "views/MenuBar/MenuBarMonitorView.h"

#include "platform/Notifier.h"
#include "platform/Preferences.h"
#include "platform/SystemRoot.h"
#include "platform/Trash.h"
#include "services/SystemMonitor/SystemMonitor.h"
#include "support/DesktopHome.h"
#include "support/Fixture.h"
#include "viewmodels/AppStateTestSupport.h"
#include "viewmodels/MenuBar/MenuBarActionsModel.h"
#include "views/Components/FakeConfirmer.h"
#include "views/design/Alert.h"
#include "views/design/ThemeManager.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Holds what a controller or panel borrows by pointer. The tests create those as locals, so they
// are gone before the monitor and the preferences are.
class MenuBarTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
    }
    // Builds a controller on fake services. Whether there is a tray is passed in, so both cases
    // can be tested on any machine.
    std::unique_ptr<MenuBarController> controller(bool tray)
    {
        MenuBarController::Options options;
        options.monitor = &monitor;
        options.preferences = preferences.get();
        options.trayAvailable = [tray] { return tray; };
        options.makeActions = [this] {
            // The options own their services through unique pointers, so each call makes a new set
            // and moves it into the model.
            MenuBarActionsModel::Options actions;
            actions.scanService = std::make_unique<FakeScanService>();
            actions.cleaningService = std::make_unique<FakeCleaningService>();
            actions.homeDirectory = home();
            return MenuBarActionsModel::make(std::move(actions));
        };
        return std::make_unique<MenuBarController>(std::move(options));
    }

    // Declared before the monitor, whose sample action counts into it. The action takes no
    // readings, which is why the titles and panel figures in these tests are zeros.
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
        // The figures are the load, the share of memory in use and the download rate in bytes a
        // second, and each metric reads its own one.
        MenuBarMetrics::Figures figures;
        QString title;
    };
    // A load of 0.375 is 37.5%, shown as 38%, and 1536 bytes a second is 1.5 units of 1024, shown
    // as 2 KB/s. A title that is not empty begins with a space. The icon-only metric ignores its
    // figures.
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
        // No value means the key is removed. That differs from a stored "none": a missing or
        // unknown value still gives a percentage, while "none" gives an empty title.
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
        // With an empty title the tooltip would have nothing to say, so it falls back to a fixed
        // name.
        EXPECT_EQ(bar->trayIcon()->toolTip(), c.title.isEmpty() ? QStringLiteral("System Monitor") : c.title);
    }
}

TEST_F(MenuBarTest, SamplesForItsWholeLifeWithOrWithoutATray)
{
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        // The monitor and its counter belong to the fixture and serve both rounds, so the count
        // starts again here.
        samples = 0;
        std::unique_ptr<MenuBarController> bar = controller(tray);
        EXPECT_EQ(bar->trayIcon() != nullptr, tray);
        EXPECT_EQ(monitor.samplingInterval(), 2.0);
        // The first sample is taken while the controller is being built, without waiting for the
        // two-second interval.
        EXPECT_EQ(samples, 1);
        bar->togglePopover();
        ASSERT_TRUE(bar->popover());
        EXPECT_TRUE(bar->popover()->isVisible());
        EXPECT_EQ(bar->popover()->size(), QSize(248, 476));
        // The second toggle hides the popup but keeps it, so popover() can still be asked.
        bar->togglePopover();
        EXPECT_FALSE(bar->popover()->isVisible());

        // The monitor outlives the controller, so teardown has to end its sampling. The second
        // round relies on that to start from a stopped monitor.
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
    // The fill is the share of the width, kept between 2 pixels and the full width: 0.5 of 200
    // gives 100, while 0 and -1 both give 2, and 1.7 gives 200.
    EXPECT_EQ(meterFillWidth(200, 0), 2);
    EXPECT_EQ(meterFillWidth(200, 0.5), 100);
    EXPECT_EQ(meterFillWidth(200, 1.7), 200);
    EXPECT_EQ(meterFillWidth(200, -1), 2);
    EXPECT_EQ(temperatureDetail(std::nullopt), QStringLiteral("—"));
    // Temperatures are rounded to whole degrees, so 26.5 becomes 27 and 26.4 becomes 26. A missing
    // reading is a dash, not a zero.
    EXPECT_EQ(temperatureDetail(26.5), QStringLiteral("27°C"));
    EXPECT_EQ(temperatureDetail(26.4), QStringLiteral("26°C"));
    EXPECT_EQ(fanDetail(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(fanDetail(1234), QStringLiteral("1234 RPM"));
    // 2048 bytes a second is 2 KB/s in units of 1024, and a negative rate is shown as zero.
    EXPECT_EQ(networkDetail(2048, -3), QStringLiteral("↓ 2 KB/s  ↑ Zero KB/s"));

    // A stored value that is none of the four leaves the picker empty.
    preferences->setString(MenuBarMetrics::preferenceKey, QStringLiteral("disk"));
    int notices = 0;
    QObject::connect(&Notifier::shared(), &Notifier::menuBarMetricChanged, [&] { ++notices; });
    // The panel gets neither an actions model nor a confirmer here, as the figures and the picker
    // do without them.
    MenuBarMonitorView panel({.monitor = &monitor, .actions = {}, .preferences = preferences.get(),
                              .openMainWindow = [] {}, .quit = [] {}});
    EXPECT_EQ(panel.width(), 252);
    EXPECT_EQ(panel.metricPicker()->currentIndex(), -1);
    EXPECT_EQ(panel.detailOf(QStringLiteral("Fan")), QStringLiteral("—"));
    EXPECT_EQ(panel.detailOf(QStringLiteral("CPU")), QStringLiteral("0%"));
    EXPECT_EQ(panel.detailOf(QStringLiteral("Memory")), QStringLiteral("Zero KB / Zero KB"));

    // Emits the signal a person's choice would send; setting the index from code does not emit it.
    // Index 3 is the last of the four entries, and choosing it stores the value and sends one
    // notice.
    panel.metricPicker()->activated(3);
    EXPECT_EQ(preferences->stringValue(MenuBarMetrics::preferenceKey), QStringLiteral("none"));
    EXPECT_EQ(notices, 1);
}

TEST_F(MenuBarTest, ButtonsFollowTheActions)
{
    auto scanFake = std::make_unique<FakeScanService>();
    // The fake is about to move into the model, so a plain pointer is kept to reach its calls. It
    // is valid as long as the panel holds the model.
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
    // A running clean locks both buttons, so memory cannot be freed from the panel at the same
    // time.
    EXPECT_FALSE(panel.freeRamButton()->isEnabled());
    EXPECT_FALSE(panel.quickCleanButton()->isEnabled());
    for (int i = 0; i < 3; ++i) {
        // One more call each time round shows that a scan starts only after the one before it has
        // finished and the events have been handled.
        ASSERT_EQ(scanner->calls.size(), size_t(i + 1));
        scanner->calls[size_t(i)].promise->addResult(CategoryResult::summing(scanner->calls[size_t(i)].category, {}));
        scanner->calls[size_t(i)].promise->finish();
        flushEvents();
    }
    EXPECT_TRUE(panel.quickCleanButton()->isEnabled());
    EXPECT_TRUE(panel.statusLabel()->isVisible());
    // Three empty scans end the clean with a message of its own, and the buttons come back without
    // a question.
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Already clean — nothing to remove."));
}

namespace {

// How many rows from `top` to before `bottom` hold pixels drawn in `ink`
// (nearly opaque and close to it), first to last.
int inkHeight(const QImage& image, const QColor& ink, int top, int bottom)
{
    // Minus one stands for no row found yet, and a picture without ink gives a height of 0.
    int first = -1;
    int last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The alpha limit leaves out soft edges, and the lightness limit, on a scale up to
            // 255, tells the ink from its outline.
            if (pixel.alpha() >= 230 && std::abs(pixel.lightness() - ink.lightness()) < 40) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    // Counts from the first inked row to the last, with both included and gaps counted in: ink on
    // rows 30 and 49 alone gives 20.
    return first < 0 ? 0 : last - first + 1;
}

}  // namespace

// The leading space is dropped, and the text is split at the space before the unit. A percentage
// has no such space and stays on one line, and an empty title gives no lines at all.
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
            // Without a size the icon is drawn at 64 pixels, twice the tray size the heights below
            // are about.
            const QImage icon = MenuBarController::drawIcon(title, appearance);
            ASSERT_EQ(icon.size(), QSize(64, 64));
            int inkPixels = 0;
            int outlinePixels = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    const QColor pixel = icon.pixelColor(x, y);
                    // Faint pixels are blends at the edges of shapes, and their lightness says
                    // nothing about which colour was meant.
                    if (pixel.alpha() < 60)
                        continue;
                    if (std::abs(pixel.lightness() - ink.lightness()) < 40)
                        ++inkPixels;
                    else if (std::abs(pixel.lightness() - other.lightness()) < 40)
                        ++outlinePixels;
                }
            }
            // These are low limits out of 4096 pixels. They show that both ink and outline are
            // present, including for the icon without a figure.
            EXPECT_GT(inkPixels, 150);
            EXPECT_GT(outlinePixels, 50);
            if (title.isEmpty())
                continue;
            // The figure lies below the gauge, or fills the icon in two
            // lines; halved, the rows are those of a 32-pixel tray.
            if (MenuBarController::figureLines(title).size() == 1) {
                // The search starts at row 24 to leave the gauge out. The division drops the
                // remainder, so the figure needs at least 20 rows at 64 pixels to count as 10.
                EXPECT_GE(inkHeight(icon, ink, 24, 64) / 2, 10);
            } else {
                // Two lines share the height of the icon, so each is measured in its own half and
                // may be a little lower: 18 rows, halved to 9.
                EXPECT_GE(inkHeight(icon, ink, 0, 32) / 2, 9);
                EXPECT_GE(inkHeight(icon, ink, 32, 64) / 2, 9);
            }
        }
    }
}

TEST_F(MenuBarTest, TheTrayIconFollowsTheAppearance)
{
    std::unique_ptr<MenuBarController> bar = controller(true);
    // A separate file keeps the appearance out of the fixture's own preferences.
    Preferences store(scratch() + QStringLiteral("/appearance.json"));
    Design::ThemeManager theme(store);
    for (const Design::AppearanceMode mode : {Design::AppearanceMode::dark, Design::AppearanceMode::light}) {
        theme.setAppearance(mode);
        // The controller is not handed the theme manager. It learns of the change through the
        // application, so the events have to be handled before its icon is compared.
        flushEvents();
        const Design::Appearance appearance =
            mode == Design::AppearanceMode::dark ? Design::Appearance::dark : Design::Appearance::light;
        // Images in different formats do not compare as equal, so the tray's picture is converted
        // before the pixels are compared.
        EXPECT_EQ(bar->trayIcon()->icon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  MenuBarController::drawIcon(bar->title(), appearance));
    }
    // The appearance applies to the whole application, so it is put back for the tests that run
    // after this one.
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
    // Straight from the scans to the removal, without the question.
    preferences->setBool(MenuBarActionsModel::confirmBeforeDeleteKey, false);
    // The model reads the setting from here, so without this line switching the question off would
    // not reach it.
    actions.preferences = preferences.get();
    MenuBarMonitorView panel({.monitor = &monitor, .actions = MenuBarActionsModel::make(std::move(actions)),
                              .preferences = preferences.get(), .openMainWindow = [] {}, .quit = [] {}});
    panel.show();
    QTest::mouseClick(panel.quickCleanButton(), Qt::LeftButton);

    // The unequal sizes tell a share of bytes from a share of items: after the first item 1000 of
    // 3000 bytes are done, which is 33.3% and not 50%. The empty Trash is why the removal counts
    // two items.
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
        // The text is read while the scan is still open, so it names the category in progress and
        // counts from 1.
        EXPECT_EQ(panel.statusLabel()->text(), scanning[i]);
        auto& call = scanner->calls[size_t(i)];
        call.promise->addResult(CategoryResult::summing(call.category, found[i]));
        call.promise->finish();
        flushEvents();
    }
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Removing 2 items… 0.0%"));
    // The first of the two items done: a third of the scanned bytes.
    cleaner->cleanCalls[0].progress(0.5);
    flushEvents();
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Removing 2 items… 33.3%"));
    CleaningResult result;
    result.freedSpace = 3000;
    result.itemsCleaned = 2;
    FakeCleaningService::complete(cleaner->cleanCalls[0].promise, result);
    flushEvents();
    // Sizes are counted in thousands, so 3000 bytes are 3 KB, unlike the rates, which go by 1024.
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Freed 3 KB."));
    EXPECT_TRUE(panel.quickCleanButton()->isEnabled());
}

// The question names what goes for good, per category, and its size; an
// emptied Trash is said in so many words.
TEST(MenuBarQuickCleanQuestionTest, NamesWhatIsDeletedForGood)
{
    const auto made = [](const char* name, qint64 size, CleaningCategory category) {
        return makeItem(QStringLiteral("/fixture/") + QLatin1String(name), size, category);
    };
    struct Case {
        const char* what;
        QList<CleanableItem> items;
        QString title;
        QString message;
    };
    // The two User Cache items are not next to each other in the list, yet they are joined in one
    // line: 1 MB and 2 MB make 3 MB. With the 500 KB from the Trash the title says 3.5 MB. The
    // sentence about the Trash appears only if the list has an item from it, and a single item is
    // written in the singular.
    const Case cases[] = {
        {"caches and the Trash",
         {made("a", 1'000'000, CleaningCategory::userCache), made("b", 500'000, CleaningCategory::trashBins),
          made("c", 2'000'000, CleaningCategory::userCache)},
         QStringLiteral("Permanently delete 3.5 MB?"),
         QStringLiteral("Quick Clean will permanently delete:\n"
                        "User Cache — 2 items, 3 MB\n"
                        "Trash Bins — 1 item, 500 KB\n"
                        "The Trash will be emptied; files in it can't be recovered.")},
        {"no Trash", {made("log", 4'000, CleaningCategory::systemJunk)}, QStringLiteral("Permanently delete 4 KB?"),
         QStringLiteral("Quick Clean will permanently delete:\nSystem Junk — 1 item, 4 KB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Confirmer::Question question = MenuBarPanel::quickCleanQuestion(c.items);
        EXPECT_EQ(question.title, c.title);
        EXPECT_EQ(question.message, c.message);
        EXPECT_EQ(question.confirm, QStringLiteral("Delete Permanently"));
        EXPECT_EQ(question.cancel, QStringLiteral("Cancel"));
        EXPECT_TRUE(question.destructive);
    }
}

// What the Duplicate Finder has just moved to the Trash is recoverable: a
// Quick Clean from the tray deletes it for good only after the person said
// so, unless "Confirm before deleting files" is off. The real scanner and
// engine, on the desktop's Trash.
TEST_F(MenuBarTest, QuickCleanAsksBeforeItEmptiesTheTrash)
{
    const DesktopHome desktop(home());
    struct Case {
        const char* what;
        std::optional<bool> setting;  // absent: never set
        std::optional<bool> answer;   // absent: not asked
        bool removed;
    };
    const Case cases[] = {
        {"never set: asks, and Cancel leaves the Trash", std::nullopt, false, false},
        {"on: asks, and the answer deletes", true, true, true},
        {"off: deletes without asking", false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the home folder, so nothing left in the Trash by one case is counted in the
        // next.
        Fixture::resetDir(home());
        const QString copy = home() + QStringLiteral("/Pictures/beach copy.jpg");
        Fixture::writeFile(copy, 300'000);
        const Trash trash(home());
        // The file gets into the Trash through the Trash class, not by a plain copy, so the
        // scanner finds it as the application itself would have left it.
        ASSERT_TRUE(trash.moveToTrash(copy).ok());
        const QString trashed = trash.folder() + QStringLiteral("/beach copy.jpg");
        ASSERT_TRUE(Fixture::exists(trashed));
        // The preferences are shared by the cases, so an absent setting has to be removed and not
        // just left alone.
        if (c.setting)
            preferences->setBool(MenuBarActionsModel::confirmBeforeDeleteKey, *c.setting);
        else
            preferences->remove(MenuBarActionsModel::confirmBeforeDeleteKey);

        FakeConfirmer confirmer;
        // No scan or cleaning service is set in these options, so the model works with the real
        // ones on the files in this home folder.
        MenuBarActionsModel::Options actions;
        actions.homeDirectory = home();
        actions.preferences = preferences.get();
        MenuBarMonitorView panel({.monitor = &monitor, .actions = MenuBarActionsModel::make(std::move(actions)),
                                  .preferences = preferences.get(), .openMainWindow = [] {}, .quit = [] {},
                                  .confirmer = &confirmer});
        panel.show();
        QTest::mouseClick(panel.quickCleanButton(), Qt::LeftButton);
        // Waits for whichever comes first, the question or the end of the clean, since the case
        // with the setting off does not ask. The wait handles events, which the clean needs to get
        // on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return confirmer.asked > 0 || !panel.actions()->isQuickCleaning(); }, 30000));
        EXPECT_EQ(confirmer.asked, c.answer ? 1 : 0);
        if (c.answer) {
            // The first 19 characters are the words up to the size. The size itself is left out of
            // the comparison.
            EXPECT_EQ(confirmer.last.title.left(19), QStringLiteral("Permanently delete "));
            EXPECT_TRUE(confirmer.last.message.contains(QStringLiteral("Trash Bins — 1 item, ")));
            EXPECT_TRUE(confirmer.last.message.endsWith(
                QStringLiteral("The Trash will be emptied; files in it can't be recovered.")));
            EXPECT_TRUE(confirmer.last.destructive);
            EXPECT_TRUE(Fixture::exists(trashed)) << "nothing goes before the answer";
            // An open question counts as part of the clean, so a second one cannot be started
            // meanwhile.
            EXPECT_FALSE(panel.quickCleanButton()->isEnabled());
            confirmer.answer(*c.answer);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.actions()->isQuickCleaning(); }, 30000));
        }
        EXPECT_EQ(Fixture::exists(trashed), !c.removed);
        // A cancelled clean leaves no status line behind, while a finished one says what it freed.
        EXPECT_EQ(panel.statusLabel()->isVisible(), c.removed);
        if (c.removed) {
            EXPECT_TRUE(panel.statusLabel()->text().startsWith(QStringLiteral("Freed ")));
        }
        EXPECT_TRUE(panel.quickCleanButton()->isEnabled());
    }
}

// A popup takes every click while it is open: the question closes it and
// stands on its own, Cancel its default button.
TEST_F(MenuBarTest, TheQuestionLeavesThePopupAndCancelIsItsDefault)
{
    // Both pointers stay null until the controller calls makeActions. They are declared before the
    // controller because the lambda refers to them.
    FakeScanService* scanner = nullptr;
    FakeCleaningService* cleaner = nullptr;
    MenuBarController::Options options;
    options.monitor = &monitor;
    options.preferences = preferences.get();
    options.trayAvailable = [] { return false; };
    options.makeActions = [&] {
        auto scanFake = std::make_unique<FakeScanService>();
        auto cleanFake = std::make_unique<FakeCleaningService>();
        scanner = scanFake.get();
        cleaner = cleanFake.get();
        // With the answers set beforehand the scans finish by themselves. The Trash item is the
        // one thing found, so the title below says 2 KB.
        scanner->answers[CleaningCategory::systemJunk] = {};
        scanner->answers[CleaningCategory::userCache] = {};
        scanner->answers[CleaningCategory::trashBins] = {
            makeItem(home() + QStringLiteral("/.Trash/report.pdf"), 2000, CleaningCategory::trashBins)};
        MenuBarActionsModel::Options actions;
        actions.scanService = std::move(scanFake);
        actions.cleaningService = std::move(cleanFake);
        actions.homeDirectory = home();
        actions.preferences = preferences.get();
        return MenuBarActionsModel::make(std::move(actions));
    };
    MenuBarController bar(std::move(options));
    bar.togglePopover();
    ASSERT_TRUE(bar.panel());
    ASSERT_TRUE(bar.popover()->isVisible());
    QTest::mouseClick(bar.panel()->quickCleanButton(), Qt::LeftButton);
    // Lets the three scans run through, up to the point where the question is shown.
    flushEvents();

    EXPECT_FALSE(bar.popover()->isVisible());
    Design::Alert* alert = nullptr;
    // The alert has no parent, so it cannot be found under the popup or the panel. It is looked
    // for among the application's top-level windows, and a hidden one does not count.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Design::Alert*>(window); found && found->isVisible())
            alert = found;
    }
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->parentWidget(), nullptr);
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Permanently delete 2 KB?"));
    ASSERT_EQ(alert->buttons().size(), 2);
    EXPECT_EQ(alert->buttons()[0]->text(), QStringLiteral("Delete Permanently"));
    // The first button deletes and the second cancels. The default has to be the second, so that a
    // hasty Return does no harm.
    EXPECT_FALSE(alert->buttons()[0]->isDefault());
    EXPECT_TRUE(alert->buttons()[1]->isDefault());
    // Return presses the default button, so this is the same as choosing Cancel.
    QTest::keyClick(alert, Qt::Key_Return);
    flushEvents();

    // After Cancel the cleaner has not been called, and the model is idle again with no message to
    // show.
    EXPECT_TRUE(cleaner->cleanCalls.empty());
    EXPECT_FALSE(bar.panel()->actions()->isQuickCleaning());
    EXPECT_FALSE(bar.panel()->actions()->statusMessage());
}
