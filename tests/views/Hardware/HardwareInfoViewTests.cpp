/*
 * Tests the hardware page in two layers: the text and tint functions on plain values, and the page
 * itself on a HardwareSheet with a fake source of facts. A load either stays open until the test
 * calls finish, which lets the state in between be checked, or is answered at once from autoFacts.
 * The sampler is replaced by a counter, so the tests see when the page asks for a sample without
 * reading sensors.
 */
#include "views/Hardware/HardwarePageSupport.h"
#include "views/Hardware/HardwareInfoText.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace HardwareInfoText;

// The sheet is made after the base fixture is set up and dropped before that is torn down. The
// sampler's lambda captures the fixture, so the sheet must not outlive it.
class HardwareInfoViewTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        sheet = std::make_unique<HardwareSheet>(QStringLiteral("test"), SystemMonitor::Options{.sampleAction = [this] { ++samples; }});
        sheet->resize(1000, 900);
    }
    void TearDown() override
    {
        // Does nothing when a test has already reset the sheet itself.
        sheet.reset();
        FixtureTest::TearDown();
    }

    HardwareInfoView& page() { return sheet->page(); }
    AppState& state() { return *sheet->bundle().state; }
    FakeHardwareInfo& source() { return *sheet->bundle().hardware; }
    // Tells a missing row from a row without a figure: the first gives "<no row>", the second the
    // dash that the page shows.
    QString value(const char* label)
    {
        QLabel* shown = page().valueOf(QString::fromUtf8(label));
        return shown ? shown->text() : QStringLiteral("<no row>");
    }

    std::unique_ptr<HardwareSheet> sheet;
    int samples = 0;
};

}  // namespace

TEST(HardwareInfoTextTest, Durations)
{
    struct Case {
        std::optional<int> minutes;
        const char* text;
    };
    // An unknown time gives the dash, while zero is a real value and gives "0m". Hours appear from
    // 60 minutes on: 125 is 2 × 60 + 5.
    for (const Case& c : {Case{std::nullopt, "—"}, Case{0, "0m"}, Case{59, "59m"}, Case{60, "1h 0m"}, Case{125, "2h 5m"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(timeRemainingText(c.minutes), QString::fromUtf8(c.text));
    }
    struct Uptime {
        double seconds;
        const char* text;
    };
    // Uptime is cut off and not rounded, so 3599.9 seconds is still 59m. From one day on the
    // minutes are dropped: ten days and 7199 seconds is one second short of two hours and reads
    // "10d 1h".
    for (const Uptime& c : {Uptime{59.9, "0m"}, Uptime{3599.9, "59m"}, Uptime{3600, "1h 0m"}, Uptime{86399, "23h 59m"},
                            Uptime{86400 + 3600 + 1, "1d 1h"}, Uptime{10 * 86400 + 7199, "10d 1h"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(uptimeText(c.seconds), QString::fromUtf8(c.text));
    }
}

TEST(HardwareInfoTextTest, FiguresAndTints)
{
    MachineInfo machine;
    machine.osName = QStringLiteral("macOS 14.5.0");
    EXPECT_EQ(storageText(machine), QStringLiteral("—"));
    EXPECT_EQ(systemText(machine), QStringLiteral("macOS 14.5.0"));
    // Sizes are decimal, with 1 GB as 10^9 bytes, and trailing zeros are left out: 123.45 GB but
    // 500 GB. The build number adds its parentheses only when it is set.
    machine.storageTotal = 500000000000;
    machine.storageFree = 123450000000;
    machine.osBuild = QStringLiteral("23F79");
    EXPECT_EQ(storageText(machine), QStringLiteral("123.45 GB free of 500 GB"));
    EXPECT_EQ(systemText(machine), QStringLiteral("macOS 14.5.0 (23F79)"));

    BatteryInfo battery;
    EXPECT_EQ(chargingStatus(battery), QStringLiteral("On Battery"));
    battery.isPluggedIn = true;
    EXPECT_EQ(chargingStatus(battery), QStringLiteral("Plugged In"));
    // Both flags are now set, and charging wins over plugged in.
    battery.isCharging = true;
    EXPECT_EQ(chargingStatus(battery), QStringLiteral("Charging"));

    struct Health {
        std::optional<int> percent;
        Design::AdaptiveColor tint;
        const char* text;
    };
    // The cases sit on both sides of the limits: green from 80, orange from 50 to 79, red below
    // 50, blue when unknown. A value above 100 is shown as it is, not capped.
    for (const Health& c : {Health{std::nullopt, Design::Tint::blue, "—"}, Health{80, Design::Tint::green, "80%"},
                            Health{102, Design::Tint::green, "102%"}, Health{79, Design::Tint::orange, "79%"},
                            Health{50, Design::Tint::orange, "50%"}, Health{49, Design::Tint::red, "49%"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(healthTint(c.percent).light, c.tint.light);
        EXPECT_EQ(healthText(c.percent), QString::fromUtf8(c.text));
    }

    // The page's temperature is printf's "%.0f" (halves to even); the load
    // rounds halves away from zero.
    EXPECT_EQ(temperatureText(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(temperatureText(26.5), QStringLiteral("26°C"));
    EXPECT_EQ(temperatureText(27.5), QStringLiteral("28°C"));
    // 36.5 becomes 37 and 0.5 becomes 1; halves to even would give 36 and 0.
    EXPECT_EQ(loadText(0.365), QStringLiteral("37%"));
    EXPECT_EQ(loadText(0.005), QStringLiteral("1%"));
    EXPECT_EQ(fanText(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(fanText(1234), QStringLiteral("1234 RPM"));
}

TEST_F(HardwareInfoViewTest, FirstLoadShowsNoBatteryCardOnlyWhenItEnds)
{
    sheet->show();
    flushEvents();
    // autoFacts is not set, so the load is still open here. The no-battery card has to wait,
    // because until the load ends it is not known whether there is a battery.
    EXPECT_EQ(source().loads, 1);
    EXPECT_FALSE(page().refreshButton()->isEnabled());
    EXPECT_FALSE(page().noBatteryCard());
    EXPECT_FALSE(page().batteryCard());
    EXPECT_FALSE(page().machineCard());
    // Without sensor readings the live rows show the dash.
    EXPECT_EQ(value("CPU Load"), QStringLiteral("0%"));
    EXPECT_EQ(value("CPU Temperature"), QStringLiteral("—"));
    EXPECT_EQ(value("Fan Speed"), QStringLiteral("—"));

    HardwareFacts facts = sampleHardware(false);
    // A missing serial removes the whole row, unlike a missing reading, which leaves a dash.
    facts.machine.serial.reset();
    // The index names the load to answer, counted from zero in the order of the requests.
    source().finish(0, facts);
    flushEvents();
    EXPECT_TRUE(page().refreshButton()->isEnabled());
    EXPECT_TRUE(page().noBatteryCard());
    ASSERT_TRUE(page().machineCard());
    EXPECT_EQ(value("Model"), QStringLiteral("ThinkPad X1 Carbon Gen 11"));
    EXPECT_EQ(value("Memory"), QStringLiteral("32 GB"));
    EXPECT_EQ(value("macOS"), QStringLiteral("macOS 14.5.0 (23F79)"));
    EXPECT_EQ(value("Uptime"), QStringLiteral("3d 5h"));
    EXPECT_EQ(value("Serial"), QStringLiteral("<no row>"));

    // A refresh keeps the machine card, hides the no-battery card until it ends.
    QTest::mouseClick(page().refreshButton(), Qt::LeftButton);
    flushEvents();
    // This second load is left open on purpose for the checks below, which look at the page during
    // a refresh.
    EXPECT_EQ(source().loads, 2);
    EXPECT_FALSE(page().refreshButton()->isEnabled());
    EXPECT_FALSE(page().noBatteryCard());
    EXPECT_TRUE(page().machineCard());
}

TEST_F(HardwareInfoViewTest, ShowsTheBattery)
{
    HardwareFacts facts = sampleHardware(true);
    // The two figures are cleared one by one to show that a battery with gaps still gets its card,
    // with dashes in those rows and its other values intact.
    facts.battery->healthPercent.reset();
    facts.battery->cycleCount.reset();
    source().autoFacts = facts;
    sheet->show();
    flushEvents();
    ASSERT_TRUE(page().batteryCard());
    EXPECT_FALSE(page().noBatteryCard());
    EXPECT_EQ(page().batteryCard()->findChild<QLabel*>(QStringLiteral("hardware.health"))->text(), QStringLiteral("—"));
    EXPECT_EQ(value("Cycle Count"), QStringLiteral("—"));
    EXPECT_EQ(value("Charge"), QStringLiteral("76%"));
    EXPECT_EQ(value("Status"), QStringLiteral("Plugged In"));
    EXPECT_EQ(value("Time Remaining"), QStringLiteral("2h 5m"));
    EXPECT_EQ(value("Serial"), QStringLiteral("PF-4Z9KQ1"));
}

TEST_F(HardwareInfoViewTest, SamplesWhileShownAndLoadsOnlyWithoutFacts)
{
    sheet->show();
    flushEvents();
    // Showing the page asks for an interval of two seconds and takes a first sample at once,
    // without waiting for the interval to pass.
    EXPECT_EQ(sheet->monitor().samplingInterval(), 2.0);
    EXPECT_EQ(samples, 1);

    // Leaving the page withdraws its request while the load still runs; the
    // load publishes anyway.
    sheet->hide();
    flushEvents();
    EXPECT_FALSE(sheet->monitor().isRunning());
    source().finish(0, sampleHardware(true));
    flushEvents();
    EXPECT_TRUE(state().machineInfo());

    // A later visit with the facts loaded reads nothing again.
    sheet->show();
    flushEvents();
    // The facts came in while the page was hidden, so showing it again starts no second load.
    // Sampling does start again, with one sample for the new visit.
    EXPECT_EQ(source().loads, 1);
    EXPECT_TRUE(sheet->monitor().isRunning());
    EXPECT_EQ(samples, 2);
    sheet.reset();
}
