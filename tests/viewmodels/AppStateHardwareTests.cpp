/*
 * Checks how AppState loads hardware facts and publishes them as a battery record, a machine
 * record and a loading flag. One test uses a fake service whose loads finish when the test says
 * so, which makes the order of changes visible. The other lets the real service read the fixture
 * machine.
 */
#include "viewmodels/AppStateTestSupport.h"

#include <QTest>

namespace {

class AppStateHardwareTest : public AppStateTest {
protected:
    AppState& makeHardwareState()
    {
        AppState::Options options = fakeOptions();
        auto fake = std::make_unique<FakeHardwareInfo>();
        // The plain pointer is taken before the service moves into the options. The state owns the
        // fake from then on, so the pointer is good only as long as the service lives.
        hardware = fake.get();
        options.hardwareInfoService = std::move(fake);
        return makeState(std::move(options));
    }
    FakeHardwareInfo* hardware = nullptr;
};

// Without a cycle count the battery record stays unset, which stands for a machine that has no
// battery.
HardwareFacts facts(std::optional<int> cycles, const QString& model)
{
    HardwareFacts result;
    if (cycles)
        result.battery = BatteryInfo{.cycleCount = cycles, .condition = QStringLiteral("Unknown")};
    result.machine.modelIdentifier = model;
    return result;
}

}  // namespace

TEST_F(AppStateHardwareTest, OneLoadAtATimePublishesBothRecordsThenTheFlag)
{
    AppState& state = makeHardwareState();
    EXPECT_FALSE(state.batteryInfo());
    EXPECT_FALSE(state.machineInfo());
    EXPECT_FALSE(state.isLoadingHardware());

    state.loadHardwareInfo();
    // Ignored because a load is already running, so the service is still asked once.
    state.loadHardwareInfo();
    EXPECT_EQ(hardware->loads, 1);
    EXPECT_TRUE(state.isLoadingHardware());

    // Whoever hears the flag fall finds both records in place.
    std::optional<QString> modelWhenDone;
    bool batteryWhenDone = false;
    QObject::connect(&state, &AppState::changed, [&](AppState::Field field) {
        if (field == AppState::Field::isLoadingHardware && !state.isLoadingHardware()) {
            modelWhenDone = state.machineInfo() ? state.machineInfo()->modelIdentifier : QString();
            batteryWhenDone = state.batteryInfo().has_value();
        }
    });
    hardware->finish(0, facts(3, QStringLiteral("First")));
    flushEvents();
    EXPECT_FALSE(state.isLoadingHardware());
    EXPECT_EQ(modelWhenDone, QStringLiteral("First"));
    EXPECT_TRUE(batteryWhenDone);
    EXPECT_EQ(state.batteryInfo()->cycleCount, 3);

    // A refresh replaces both; a machine without a battery publishes none.
    state.loadHardwareInfo();
    EXPECT_EQ(hardware->loads, 2);
    // The old record stays readable while the refresh is under way.
    EXPECT_EQ(state.machineInfo()->modelIdentifier, QStringLiteral("First"));
    hardware->finish(1, facts(std::nullopt, QStringLiteral("Second")));
    flushEvents();
    EXPECT_FALSE(state.batteryInfo());
    EXPECT_EQ(state.machineInfo()->modelIdentifier, QStringLiteral("Second"));
    // Losing the battery is announced too: one change for the first record and one for its
    // removal.
    EXPECT_EQ(count(AppState::Field::batteryInfo), 2u);
    EXPECT_EQ(count(AppState::Field::machineInfo), 2u);
}

TEST_F(AppStateHardwareTest, TheRealServiceReadsTheFixtureMachine)
{
    AppState& state = makeState();
    state.loadHardwareInfo();
    // Nothing finishes this load by hand, so the test runs the event loop until the flag falls.
    QTRY_VERIFY(!state.isLoadingHardware());
    EXPECT_FALSE(state.batteryInfo());
    ASSERT_TRUE(state.machineInfo());
    EXPECT_EQ(state.machineInfo()->osName, QStringLiteral("—"));
}
