/*
 * Tests how SMCReader turns a controller's raw key values into a CPU temperature and a fan speed.
 * The first tests give it a TableTransport, which answers from a table in memory, so types, sizes
 * and limits can be checked byte by byte. The others use the HwmonSMCTransport over device folders
 * written by the test, and check which sensor and which fan are picked. A reader has to be opened
 * before it reads, and each operation returns a future that the tests wait for. A reading that is
 * absent or implausible comes back as an empty optional, whereas a fan speed of 0 is a real value.
 */
#include "services/SystemMonitor/SMCReader.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <QMap>

#include <cstring>

namespace {

// A controller that knows a few keys, each with a type and value bytes.
class TableTransport : public SMCTransport {
public:
    // Types are four characters long, padded with a space where needed, as in "ui8 " and "flt ".
    // Size is set only to report a length that differs from the bytes held.
    struct Entry {
        QByteArray type;
        QByteArray bytes;
        std::uint32_t size = 0;  // reported size; the byte count when 0
    };
    explicit TableTransport(QMap<QByteArray, Entry> keys, bool opens = true) : keys_(std::move(keys)), opens_(opens) {}

    bool open() override { return opens_; }
    void close() override {}
    // A lookup takes two calls: one with the readKeyInfo command for size and type, another for
    // the value. A nonzero return means the call itself failed; an unknown key returns 0 and is
    // flagged in the output's result byte instead.
    int callStructMethod(std::uint32_t selector, const Record& input, Record& output) override
    {
        if (selector != 2)
            return -1;
        // Clears what an earlier call may have left, so bytes past a short value read as 0 and the
        // result byte starts without an error.
        output.fill(0);
        const std::uint32_t key = readWord(input, keyOffset);
        for (auto it = keys_.cbegin(); it != keys_.cend(); ++it) {
            if (fourCharCode(it.key()) != key)
                continue;
            if (input[commandOffset] == readKeyInfo) {
                writeWord(output, dataSizeOffset, it->size ? it->size : std::uint32_t(it->bytes.size()));
                writeWord(output, dataTypeOffset, fourCharCode(it->type));
            } else {
                // Copies at most 32 bytes and never more than the entry holds, whatever size was
                // reported: an entry of 2 bytes that claims 40 still copies 2.
                std::memcpy(output.data() + bytesOffset, it->bytes.constData(), std::min<qsizetype>(32, it->bytes.size()));
            }
            return 0;
        }
        output[resultOffset] = 0x84;
        return 0;
    }

private:
    QMap<QByteArray, Entry> keys_;
    bool opens_;
};

// Copies the float as it lies in memory, so the bytes are little-endian on a little-endian host.
QByteArray littleEndianFloat(float value)
{
    QByteArray bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// The outcome of open() is deliberately not looked at: with opens false the read still takes
// place, and the caller sees what a refused connection yields.
SMCReader::Readings readWith(QMap<QByteArray, TableTransport::Entry> keys, bool opens = true)
{
    SMCReader reader(std::make_unique<TableTransport>(std::move(keys), opens));
    reader.open().waitForFinished();
    QFuture<SMCReader::Readings> readings = reader.read();
    return readings.result();
}

class HwmonSensorsTest : public FixtureTest {
protected:
    // The content is written as given, so callers add the line end themselves.
    void writeMonitor(const QString& device, const QString& file, const QByteArray& content)
    {
        Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/sys/class/hwmon/") + device + QLatin1Char('/') + file),
                           content);
    }
    // Makes a new reader and connection for each call, so devices or labels changed between two
    // calls are seen by the second.
    SMCReader::Readings read()
    {
        SMCReader reader(std::make_unique<HwmonSMCTransport>());
        reader.open().waitForFinished();
        QFuture<SMCReader::Readings> readings = reader.read();
        return readings.result();
    }
};

}  // namespace

TEST(SMCReaderTest, DecodesTheControllersTypes)
{
    using E = TableTransport::Entry;
    struct Case {
        const char* what;
        QMap<QByteArray, E> keys;
        std::optional<double> temperature;
        std::optional<int> fan;
    };
    // sp78 is signed with 8 fraction bits: 0x1A80 = 6784, / 256 = 26.5, and 0xFF00 is -1, which is
    // skipped like 0 and 130. fpe2 has 2 fraction bits: 0x1F40 = 8000, / 4 = 2000. Byte strings
    // carry an explicit length because some contain zero bytes, where a plain literal would end.
    // 129.9 is expected as a widened float, since the double 129.9 is a slightly different number.
    const Case cases[] = {
        {"sp78 1A80 is 26.5, fpe2 1F40 is 2000",
         {{"TC0P", E{"sp78", QByteArray("\x1A\x80", 2)}}, {"FNum", E{"ui8 ", QByteArray("\x01", 1)}},
          {"F0Ac", E{"fpe2", QByteArray("\x1F\x40", 2)}}},
         26.5, 2000},
        {"a key reading 0 or 130 is skipped for the next; 129.9 is kept",
         {{"TC0P", E{"flt ", littleEndianFloat(0)}}, {"TC0D", E{"flt ", littleEndianFloat(130)}},
          {"TC0E", E{"sp78", QByteArray("\xFF\x00", 2)}}, {"TC0F", E{"flt ", littleEndianFloat(129.9f)}}},
         double(129.9f), std::nullopt},
        {"unknown types and short values are passed over",
         {{"TC0P", E{"ui16", QByteArray("\x00\x30", 2)}}, {"TC0D", E{"flt ", QByteArray("\x00\x00", 2)}},
          {"Tp09", E{"sp78", QByteArray("\x30\x00", 2)}}},
         48.0, std::nullopt},
        {"no fans: no speed, however F0Ac reads",
         {{"FNum", E{"ui8 ", QByteArray("\x00", 1)}}, {"F0Ac", E{"fpe2", QByteArray("\x1F\x40", 2)}}},
         std::nullopt, std::nullopt},
        {"flt fan speeds round half away from zero; 0 is a stopped fan",
         {{"FNum", E{"ui8 ", QByteArray("\x02", 1)}}, {"F0Ac", E{"flt ", littleEndianFloat(0.5f)}}},
         std::nullopt, 1},
        {"100000 rpm is not plausible",
         {{"FNum", E{"ui8 ", QByteArray("\x01", 1)}}, {"F0Ac", E{"flt ", littleEndianFloat(100000)}}},
         std::nullopt, std::nullopt},
        {"a reported size above 32 decodes the first 32 bytes",
         {{"TC0P", E{"sp78", QByteArray("\x1A\x80", 2), 40}}}, 26.5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SMCReader::Readings readings = readWith(c.keys);
        // Comparing the optionals covers both sides: an empty one equals only another empty one,
        // so an unexpected reading fails as well as a missing one.
        EXPECT_EQ(readings.cpuTemperature, c.temperature);
        EXPECT_EQ(readings.fanRPM, c.fan);
    }
}

TEST(SMCReaderTest, AClosedReaderReadsNothing)
{
    using E = TableTransport::Entry;
    const QMap<QByteArray, E> keys{{"TC0P", E{"sp78", QByteArray("\x1A\x80", 2)}}};
    const SMCReader::Readings refused = readWith(keys, false);
    EXPECT_FALSE(refused.cpuTemperature);

    SMCReader reader(std::make_unique<TableTransport>(keys));
    EXPECT_FALSE(reader.read().result().cpuTemperature);  // never opened
    EXPECT_TRUE(reader.open().result());
    // Opening a reader that is already open succeeds and leaves it usable, as the read after it
    // shows.
    EXPECT_TRUE(reader.open().result());
    EXPECT_EQ(reader.read().result().cpuTemperature, 26.5);
    EXPECT_TRUE(reader.close().result());
    // The same reader gave 26.5 a moment ago, so closing must also keep it from handing out the
    // earlier reading.
    EXPECT_FALSE(reader.read().result().cpuTemperature);
}

// The hardware monitors as the controller: the CPU package sensor of the
// first CPU device, and the fans of every device.
TEST_F(HwmonSensorsTest, ReadsThePackageTemperatureAndTheFirstFan)
{
    struct Case {
        const char* what;
        QByteArray milliDegrees;
        QByteArray fan;  // empty: no fan at all
        std::optional<double> temperature;
        std::optional<int> fan_;
    };
    const Case cases[] = {
        {"0 °C is no reading", "0", "1200", std::nullopt, 1200},
        {"130 °C is no reading", "130000", "1200", std::nullopt, 1200},
        {"129.9 °C is kept", "129900", "0", double(129.9f), 0},
        {"no fan files: FNum 0", "45000", "", 45.0, std::nullopt},
        {"100000 rpm is not plausible", "45000", "100000", 45.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the fan files of one case would still be there in the case that wants no
        // fans.
        Fixture::resetDir(SystemRoot::resolve(QStringLiteral("/sys/class/hwmon")));
        // hwmon2 is an unrelated device that holds no temperature we want.
        writeMonitor(QStringLiteral("hwmon2"), QStringLiteral("name"), "acpitz\n");
        writeMonitor(QStringLiteral("hwmon2"), QStringLiteral("temp1_input"), "99000\n");
        // The sensor wanted is neither on the lowest numbered device nor the first of its own
        // device: 99 degrees on hwmon2 and 20 degrees for "Core 0" are decoys, and only the
        // package label on temp2 marks the right one.
        writeMonitor(QStringLiteral("hwmon10"), QStringLiteral("name"), "coretemp\n");
        writeMonitor(QStringLiteral("hwmon10"), QStringLiteral("temp1_input"), "20000\n");
        writeMonitor(QStringLiteral("hwmon10"), QStringLiteral("temp1_label"), "Core 0\n");
        writeMonitor(QStringLiteral("hwmon10"), QStringLiteral("temp2_label"), "Package id 0\n");
        writeMonitor(QStringLiteral("hwmon10"), QStringLiteral("temp2_input"), c.milliDegrees + "\n");
        if (!c.fan.isEmpty()) {
            // A second device with a fan at 777 rpm. In text order hwmon11 comes before hwmon3, so
            // 777 would show a wrong choice. It is not a substitute either: with 100000 on the
            // first fan the speed stays empty.
            writeMonitor(QStringLiteral("hwmon11"), QStringLiteral("name"), "thinkpad\n");
            writeMonitor(QStringLiteral("hwmon11"), QStringLiteral("fan2_input"), "777\n");
            writeMonitor(QStringLiteral("hwmon3"), QStringLiteral("name"), "nct6775\n");
            writeMonitor(QStringLiteral("hwmon3"), QStringLiteral("fan1_input"), c.fan + "\n");
        }
        const SMCReader::Readings readings = read();
        EXPECT_EQ(readings.cpuTemperature, c.temperature);
        EXPECT_EQ(readings.fanRPM, c.fan_);
    }
}

// "The first fan" is the lowest numbered fan of the lowest numbered device
// that has fans, numbers compared as numbers: fan2 before fan10, hwmon2
// before hwmon10, whatever order the folder lists them in.
TEST_F(HwmonSensorsTest, TheFirstFanGoesByNumberNotByName)
{
    struct Fan {
        const char* device;
        const char* file;
        QByteArray rpm;
    };
    struct Case {
        const char* what;
        QList<Fan> fans;
        int expected;
    };
    // The expected fan is never the one that text order would put first: "fan10_input" sorts
    // before "fan2_input", and "hwmon10" before "hwmon2". In the last case hwmon1 has only a
    // temperature, so hwmon11 is used, and there fan9 with 850 comes before fan12.
    const Case cases[] = {
        {"fan10 after fan1", {{"hwmon0", "fan10_input", "900"}, {"hwmon0", "fan1_input", "1200"}}, 1200},
        {"fan10 after fan2", {{"hwmon0", "fan10_input", "900"}, {"hwmon0", "fan2_input", "1300"}}, 1300},
        {"hwmon10 after hwmon2", {{"hwmon10", "fan1_input", "500"}, {"hwmon2", "fan3_input", "700"}}, 700},
        {"a device without fans is passed over",
         {{"hwmon1", "temp1_input", "40000"}, {"hwmon11", "fan12_input", "800"}, {"hwmon11", "fan9_input", "850"}},
         850},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture::resetDir(SystemRoot::resolve(QStringLiteral("/sys/class/hwmon")));
        for (const Fan& fan : c.fans)
            writeMonitor(QLatin1String(fan.device), QLatin1String(fan.file), fan.rpm + "\n");
        EXPECT_EQ(read().fanRPM, c.expected);
    }
}

TEST_F(HwmonSensorsTest, FallsBackToTheFirstTemperatureAndFollowsLinks)
{
    // Devices are links into the device tree, as the kernel makes them.
    const QString device = SystemRoot::resolve(QStringLiteral("/sys/devices/platform/k10temp.0/hwmon/hwmon0"));
    Fixture::writeFile(device + QStringLiteral("/name"), "k10temp\n");
    Fixture::writeFile(device + QStringLiteral("/temp1_input"), "51250\n");
    Fixture::writeFile(device + QStringLiteral("/temp3_input"), "70000\n");
    Fixture::writeFile(device + QStringLiteral("/temp3_label"), "Tccd1\n");
    Fixture::makeLink(device, SystemRoot::resolve(QStringLiteral("/sys/class/hwmon/hwmon0")));
    // No label here marks a preferred sensor, so the lowest numbered input is taken: 51250
    // thousandths of a degree are 51.25. The device is reachable under the class folder only
    // through the link.
    EXPECT_EQ(read().cpuTemperature, 51.25);

    // Only the label changes, and the choice moves to temp3 although temp1 has the lower number.
    Fixture::writeFile(device + QStringLiteral("/temp3_label"), "Tctl\n");
    EXPECT_EQ(read().cpuTemperature, 70.0);
}

// One connection serves many samples: its inputs are read again each time.
TEST_F(HwmonSensorsTest, AnOpenConnectionReadsTheInputsAgain)
{
    writeMonitor(QStringLiteral("hwmon0"), QStringLiteral("name"), "zenpower\n");
    writeMonitor(QStringLiteral("hwmon0"), QStringLiteral("temp1_input"), "40000\n");
    writeMonitor(QStringLiteral("hwmon1"), QStringLiteral("name"), "it87\n");
    writeMonitor(QStringLiteral("hwmon1"), QStringLiteral("fan1_input"), "900\n");
    SMCReader reader(std::make_unique<HwmonSMCTransport>());
    ASSERT_TRUE(reader.open().result());

    struct Step {
        QByteArray milliDegrees;
        QByteArray fan;
        std::optional<double> temperature;
        std::optional<int> fan_;
    };
    // The third step makes both inputs unusable, and the fourth shows that the connection recovers
    // without being reopened. It also separates text that is no number, which gives no speed, from
    // "0", which gives a speed of 0.
    const Step steps[] = {
        {"40000\n", "900\n", 40.0, 900},
        {"42500\n", "1350\n", 42.5, 1350},
        {"0\n", "garbage\n", std::nullopt, std::nullopt},
        {"41000\n", "0\n", 41.0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.milliDegrees.constData());
        writeMonitor(QStringLiteral("hwmon0"), QStringLiteral("temp1_input"), step.milliDegrees);
        writeMonitor(QStringLiteral("hwmon1"), QStringLiteral("fan1_input"), step.fan);
        const SMCReader::Readings readings = reader.read().result();
        EXPECT_EQ(readings.cpuTemperature, step.temperature);
        EXPECT_EQ(readings.fanRPM, step.fan_);
    }

    // Closed and opened again: the folders are listed anew.
    ASSERT_TRUE(reader.close().result());
    // A fan numbered below the existing fan1 appears while the reader is closed. Getting 700 after
    // reopening shows that the choice of fan was made again; the old choice would give the 0 left
    // by the last step.
    writeMonitor(QStringLiteral("hwmon1"), QStringLiteral("fan0_input"), "700\n");
    ASSERT_TRUE(reader.open().result());
    EXPECT_EQ(reader.read().result().fanRPM, 700);
}

TEST_F(HwmonSensorsTest, NoMonitorsGiveNoReadings)
{
    // No device is written beforehand. Opening and reading must still finish normally and leave
    // both values empty.
    const SMCReader::Readings readings = read();
    EXPECT_FALSE(readings.cpuTemperature);
    EXPECT_FALSE(readings.fanRPM);
}
