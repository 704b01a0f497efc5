/*
 * Checks how battery and machine facts are derived from system files laid out under the fixture's
 * root. The tests write sysfs, procfs or property list files through SystemRoot, call the static
 * readers and compare the returned structs; the last test goes through load() and gets both
 * results together. Nothing is cached between calls as far as the tests rely on it: files are
 * rewritten and read again within one test.
 */
#include "services/HardwareInfoService/HardwareInfoService.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <QMap>

namespace {

class HardwareInfoServiceTest : public FixtureTest {
protected:
    // One power supply folder with the given files.
    void writeSupply(const QString& name, const QMap<QString, QByteArray>& files)
    {
        // Writes one file per attribute and ends its value with a newline, so the reader has to
        // strip it. Files already in the folder that are not in the map stay as they are.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/sys/class/power_supply/") + name + QLatin1Char('/')
                                                   + it.key()),
                               it.value() + "\n");
    }
    void writeSystemFile(const QString& path, const QByteArray& content)
    {
        // Unlike writeSupply, this adds no newline; callers put it into the content.
        Fixture::writeFile(SystemRoot::resolve(path), content);
    }
};

}  // namespace

TEST_F(HardwareInfoServiceTest, NoBatteryIsAbsent)
{
    // Asked before any supply has been written, so a missing folder has to give an empty result
    // too.
    EXPECT_FALSE(HardwareInfoService::batteryInfo());
    // A mouse's battery is no battery of this machine; mains power is no battery.
    writeSupply(QStringLiteral("hid-mouse-battery"), {{"type", "Battery"}, {"scope", "Device"}, {"charge_full", "100"}});
    writeSupply(QStringLiteral("AC"), {{"type", "Mains"}, {"online", "1"}});
    EXPECT_FALSE(HardwareInfoService::batteryInfo());
}

TEST_F(HardwareInfoServiceTest, MapsTheFirstSystemBattery)
{
    // One battery and what must be read from it. The text names the case in failure messages;
    // mainsOnline sets the mains adapter and must come back as the plugged flag, while charging
    // follows the battery's own status.
    struct Case {
        const char* what;
        QMap<QString, QByteArray> battery;
        bool mainsOnline;
        BatteryInfo expected;
    };
    // Takes the fields in the order of BatteryInfo. The last four are charge percent, minutes
    // left, design capacity and full capacity; nullopt means the figure must be absent, which
    // differs from 0, as the design 0 case shows.
    const auto info = [](std::optional<int> cycles, std::optional<int> health, const char* condition, bool charging,
                         bool plugged, std::optional<int> charge, std::optional<int> minutes,
                         std::optional<int> design, std::optional<int> full) {
        return BatteryInfo{cycles, health, QString::fromUtf8(condition), charging, plugged, charge, minutes, design, full};
    };
    // Health is full over design: 5100 / 5000 gives 102, and 173 / 200 = 86.5 rounds to 87. Charge
    // is now over full: 5200 / 5100 is capped at 100, 1000 / 4000 gives 25, and 1 / 173 = 0.58
    // percent rounds to 1. From 80 up the condition is Normal, from 50 to 79 Service Recommended,
    // below 50 Service Battery, and Unknown without a health figure. The time is tried in order:
    // time to empty, time to full, then, off external power only, the remaining amount over the
    // draw.
    const Case cases[] = {
        {"health above 100 is kept, charge is capped at 100",
         {{"type", "Battery"}, {"cycle_count", "12"}, {"charge_full_design", "5000"}, {"charge_full", "5100"},
          {"charge_now", "5200"}, {"status", "Full"}},
         true, info(12, 102, "Normal", false, true, 100, std::nullopt, 5000, 5100)},
        {"design 0: no health, the charge still counts",
         {{"type", "Battery"}, {"charge_full_design", "0"}, {"charge_full", "4000"}, {"charge_now", "1000"},
          {"status", "Charging"}},
         false, info(std::nullopt, std::nullopt, "Unknown", true, false, 25, std::nullopt, 0, 4000)},
        {"80 is Normal", {{"type", "Battery"}, {"charge_full_design", "100"}, {"charge_full", "80"}}, false,
         info(std::nullopt, 80, "Normal", false, false, std::nullopt, std::nullopt, 100, 80)},
        {"79 is Service Recommended", {{"type", "Battery"}, {"charge_full_design", "100"}, {"charge_full", "79"}},
         false, info(std::nullopt, 79, "Service Recommended", false, false, std::nullopt, std::nullopt, 100, 79)},
        {"50 is Service Recommended", {{"type", "Battery"}, {"charge_full_design", "100"}, {"charge_full", "50"}},
         false, info(std::nullopt, 50, "Service Recommended", false, false, std::nullopt, std::nullopt, 100, 50)},
        {"49 is Service Battery", {{"type", "Battery"}, {"charge_full_design", "100"}, {"charge_full", "49"}}, false,
         info(std::nullopt, 49, "Service Battery", false, false, std::nullopt, std::nullopt, 100, 49)},
        {"energy figures when there is no charge_full; halves round away from zero",
         {{"type", "Battery"}, {"energy_full_design", "200"}, {"energy_full", "173"}, {"energy_now", "1"}},
         false, info(std::nullopt, 87, "Normal", false, false, 1, std::nullopt, 200, 173)},
        {"time to empty in seconds becomes minutes, even on power",
         {{"type", "Battery"}, {"time_to_empty_now", "5400"}, {"time_to_full_now", "60"}}, true,
         info(std::nullopt, std::nullopt, "Unknown", false, true, std::nullopt, 90, std::nullopt, std::nullopt)},
        {"else time to full",
         {{"type", "Battery"}, {"time_to_full_now", "600"}}, true,
         info(std::nullopt, std::nullopt, "Unknown", false, true, std::nullopt, 10, std::nullopt, std::nullopt)},
        {"under a minute does not count; the average of the draw does, off power",
         {{"type", "Battery"}, {"time_to_empty_now", "59"}, {"energy_now", "40000000"}, {"power_now", "10000000"}},
         false, info(std::nullopt, std::nullopt, "Unknown", false, false, std::nullopt, 240, std::nullopt, std::nullopt)},
        {"the average is left out on external power",
         {{"type", "Battery"}, {"energy_now", "40000000"}, {"power_now", "10000000"}}, true,
         info(std::nullopt, std::nullopt, "Unknown", false, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt)},
        {"charge over current, truncated; no draw, no average",
         {{"type", "Battery"}, {"charge_now", "1000"}, {"current_now", "7000"}, {"power_now", "0"}}, false,
         info(std::nullopt, std::nullopt, "Unknown", false, false, std::nullopt, 8, std::nullopt, std::nullopt)},
        {"a zero draw gives nothing",
         {{"type", "Battery"}, {"charge_now", "1000"}, {"current_now", "0"}}, false,
         info(std::nullopt, std::nullopt, "Unknown", false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt)},
        {"an energy over a draw of 1: minutes beyond 64 bits are no figure",
         {{"type", "Battery"}, {"energy_now", "9223372036854775807"}, {"power_now", "1"}}, false,
         info(std::nullopt, std::nullopt, "Unknown", false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt)},
        {"nor below them",
         {{"type", "Battery"}, {"energy_now", "-9223372036854775808"}, {"power_now", "1"}}, false,
         info(std::nullopt, std::nullopt, "Unknown", false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt)},
        {"65535 minutes never count",
         {{"type", "Battery"}, {"time_to_empty_now", "3932100"}}, false,
         info(std::nullopt, std::nullopt, "Unknown", false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt)},
    };
    // The time cases in numbers: 5400 s / 60 = 90 minutes; 59 s is under a minute, so 40000000 /
    // 10000000 = 4 hours gives 240; 1000 / 7000 of an hour is 8.57 minutes, cut to 8. 3932100 s /
    // 60 is exactly 65535, which is dropped. At a draw of 1, multiplying the largest 64-bit energy
    // by 60 leaves the 64-bit range, so the range must be checked before the result is converted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Supplies are written file by file, so without the reset an attribute of the previous
        // case, such as cycle_count, would remain in BAT0 and turn up in this one.
        Fixture::resetDir(SystemRoot::resolve(QStringLiteral("/sys/class/power_supply")));
        // A device battery sorts first and is passed over.
        writeSupply(QStringLiteral("BAT-keyboard"), {{"type", "Battery"}, {"scope", "Device"}, {"cycle_count", "999"}});
        // The only supply whose figures may reach the result. The cycle counts 999 and 555 of its
        // neighbours match no expected value, so a wrong choice or a sum would show.
        writeSupply(QStringLiteral("BAT0"), c.battery);
        writeSupply(QStringLiteral("BAT1"), {{"type", "Battery"}, {"cycle_count", "555"}});
        // A USB supply that is offline must not count as external power; the plugged flag then
        // depends on the mains adapter alone.
        writeSupply(QStringLiteral("ucsi-source-psy"), {{"type", "USB"}, {"online", "0"}});
        writeSupply(QStringLiteral("ADP1"), {{"type", "Mains"}, {"online", c.mainsOnline ? "1" : "0"}});
        const std::optional<BatteryInfo> battery = HardwareInfoService::batteryInfo();
        // The dereference below needs a value, so the test stops here if no battery was found.
        ASSERT_TRUE(battery);
        EXPECT_EQ(*battery, c.expected);
    }
}

TEST_F(HardwareInfoServiceTest, ReadsTheMachine)
{
    // The trailing newlines here and in the serial must not reach the results.
    writeSystemFile(QStringLiteral("/sys/class/dmi/id/product_name"), "ThinkPad X1\n");
    writeSystemFile(QStringLiteral("/sys/class/dmi/id/product_serial"), "PF-12345\n");
    // Two processors with different model names: the first one is reported as the chip.
    writeSystemFile(QStringLiteral("/proc/cpuinfo"),
                    "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7\n\n"
                    "processor\t: 1\nmodel name\t: Other\n");
    // The figure is in kB and is reported in bytes: 16384 * 1024 = 16777216.
    writeSystemFile(QStringLiteral("/proc/meminfo"), "MemTotal:       16384 kB\nMemAvailable:    1 kB\n");
    // Two numbers stand in this file; the uptime is the first, with its fraction kept.
    writeSystemFile(QStringLiteral("/proc/uptime"), "93784.52 120000.00\n");

    // Read before the property list is written, so the system name is still the dash and the build
    // is empty.
    MachineInfo machine = HardwareInfoService::machineInfo();
    EXPECT_EQ(machine.modelIdentifier, QStringLiteral("ThinkPad X1"));
    EXPECT_EQ(machine.chip, QStringLiteral("Intel(R) Core(TM) i7"));
    // The core count and the storage figures are not set up by this test, so only their bounds are
    // checked.
    EXPECT_GE(machine.coreCount, 1);
    EXPECT_EQ(machine.totalRAM, 16384 * 1024);
    EXPECT_EQ(machine.osName, QStringLiteral("—"));
    EXPECT_EQ(machine.osBuild, QString());
    EXPECT_DOUBLE_EQ(machine.uptime, 93784.52);
    EXPECT_EQ(machine.serial, QStringLiteral("PF-12345"));
    EXPECT_GT(machine.storageTotal, 0);
    EXPECT_GE(machine.storageFree, 0);

    const QString plist = QStringLiteral("/System/Library/CoreServices/SystemVersion.plist");
    struct Case {
        QByteArray version;
        QString osName;
    };
    // The version is filled up to three parts: 14.5 becomes 14.5.0 and 26 becomes 26.0.0. A part
    // that is no number makes the whole name the dash, yet the build next to it is still read.
    const Case cases[] = {
        {"14.5", QStringLiteral("macOS 14.5.0")},
        {"13.6.7", QStringLiteral("macOS 13.6.7")},
        {"26", QStringLiteral("macOS 26.0.0")},
        {"14.x", QStringLiteral("—")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.constData());
        writeSystemFile(plist, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>ProductVersion</key><string>" + c.version + "</string>"
                               "<key>ProductBuildVersion</key><string>23F79</string></dict></plist>\n");
        // Only the property list changes between the rounds; a new call must pick up the rewritten
        // file.
        machine = HardwareInfoService::machineInfo();
        EXPECT_EQ(machine.osName, c.osName);
        EXPECT_EQ(machine.osBuild, QStringLiteral("23F79"));
    }
}

TEST_F(HardwareInfoServiceTest, FallsBackWhereNothingIsKnown)
{
    // No system file has been written in this test, so this shows the value used when a source is
    // missing. The numbers fall back to 0, but the serial is absent.
    MachineInfo machine = HardwareInfoService::machineInfo();
    EXPECT_EQ(machine.modelIdentifier, QStringLiteral("Unknown Mac"));
    EXPECT_EQ(machine.chip, QStringLiteral("Unknown"));
    EXPECT_EQ(machine.totalRAM, 0);
    EXPECT_EQ(machine.uptime, 0);
    EXPECT_FALSE(machine.serial);

    // The device tree names boards without DMI; an empty serial is none.
    writeSystemFile(QStringLiteral("/proc/device-tree/model"), QByteArray("Raspberry Pi 4 Model B\0", 24));
    writeSystemFile(QStringLiteral("/sys/class/dmi/id/product_serial"), "\n");
    // The model was written as 24 bytes: 22 characters and two NULs, the one spelled out and the
    // literal's own terminator. Device tree strings end in NUL, and it must not stay in the name.
    machine = HardwareInfoService::machineInfo();
    EXPECT_EQ(machine.modelIdentifier, QStringLiteral("Raspberry Pi 4 Model B"));
    EXPECT_FALSE(machine.serial);
}

TEST_F(HardwareInfoServiceTest, LoadsBothOnItsExecutor)
{
    writeSupply(QStringLiteral("BAT0"), {{"type", "Battery"}, {"cycle_count", "7"}});
    HardwareInfoService service;
    // result() is read straight after load(), without an event loop being run here.
    const HardwareFacts facts = service.load().result();
    ASSERT_TRUE(facts.battery);
    EXPECT_EQ(facts.battery->cycleCount, 7);
    // No model file was written, so the machine half arrives with its fallback while the battery
    // half has data.
    EXPECT_EQ(facts.machine.modelIdentifier, QStringLiteral("Unknown Mac"));
}
