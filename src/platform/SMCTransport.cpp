/*
 * Answers the sensor controller's key-data records from the kernel's hardware monitor files.
 * open() scans the monitor folders once and keeps a temperature input, a fan input and a fan
 * count; callStructMethod() then reads the key and command out of a record and answers from that
 * state, fetching current values through valueOf(). Until open() has succeeded, and again after
 * close(), calls fail outright. The static word helpers are what both sides of a record use to
 * place keys, sizes and types at their offsets.
 */
#include "platform/SMCTransport.h"

#include "platform/SystemRoot.h"

#include <QDir>

#include <algorithm>
#include <cstring>

// Shifts each character in from the right, so the first of four ends in the top byte: "FNum" gives
// 0x464E756D. A shorter key is not padded ("F" gives 0x46), and characters past the fourth are
// ignored.
std::uint32_t SMCTransport::fourCharCode(const QByteArray& key)
{
    std::uint32_t code = 0;
    for (int i = 0; i < std::min<int>(4, int(key.size())); ++i)
        code = (code << 8) | std::uint8_t(key[i]);
    return code;
}

std::uint32_t SMCTransport::readWord(const Record& record, int offset)
{
    std::uint32_t value = 0;
    // Copied bytewise because the record is a plain byte array with no alignment promise for
    // words. Nothing checks the offset: offset + 4 must stay within the 76 bytes.
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

void SMCTransport::writeWord(Record& record, int offset, std::uint32_t value)
{
    std::memcpy(record.data() + offset, &value, sizeof value);
}

namespace {

constexpr std::uint8_t keyNotFound = 0x84;

// The number right after the first `prefix` characters of a name:
// "hwmon10" and "fan10_input" both give 10, so the kernel's numbering
// decides the order (hwmon2 before hwmon10, fan2 before fan10).
int numberAfter(const QString& name, qsizetype prefix)
{
    qsizetype end = prefix;
    while (end < name.size() && name[end] >= QLatin1Char('0') && name[end] <= QLatin1Char('9'))
        ++end;
    // For "fan10_input" and prefix 3, `end` stops at 5 and "10" is converted. No digits, or a
    // number too large for int, gives 0 and sorts first.
    return name.mid(prefix, end - prefix).toInt();
}

// Names of one kind ("fan*_input", "temp*_label", "hwmon*") in number order.
void sortByNumber(QStringList& names, qsizetype prefix)
{
    std::stable_sort(names.begin(), names.end(), [prefix](const QString& a, const QString& b) {
        return numberAfter(a, prefix) < numberAfter(b, prefix);
    });
}

}  // namespace

bool HwmonSMCTransport::open()
{
    // A repeated open keeps the earlier scan, so a device that appears later is only found after
    // close() and another open().
    if (open_)
        return true;
    const QDir folder(SystemRoot::resolve(QStringLiteral("/sys/class/hwmon")));
    if (!folder.exists())
        return false;
    QStringList devices = folder.entryList({QStringLiteral("hwmon*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    devices.removeIf([](const QString& name) {
        bool ok = false;
        name.mid(5).toInt(&ok);
        return !ok;
    });
    sortByNumber(devices, 5);

    static const QStringList cpuDevices{QStringLiteral("coretemp"), QStringLiteral("k10temp"),
                                        QStringLiteral("zenpower"), QStringLiteral("cpu_thermal")};
    temperatureInput_ = {};
    firstFanInput_ = {};
    fanCount_ = 0;
    for (const QString& device : devices) {
        const QString base = folder.filePath(device) + QLatin1Char('/');
        const QDir deviceFolder(base);
        // Once an input is chosen, later devices are no longer considered for the temperature, but
        // the loop goes on because their fans still count.
        if (!temperatureInput_.hasPath()
            && cpuDevices.contains(SystemReadings::firstLine(base + QStringLiteral("name")).value_or(QString()))) {
            QString chosen = base + QStringLiteral("temp1_input");
            QStringList labels = deviceFolder.entryList({QStringLiteral("temp*_label")}, QDir::Files);
            sortByNumber(labels, 4);
            for (const QString& label : labels) {
                const QString text = SystemReadings::firstLine(base + label).value_or(QString());
                if (text == QStringLiteral("Package id 0") || text == QStringLiteral("Tctl")) {
                    // "temp3_label" loses its last five characters and becomes "temp3_input". The
                    // labels are in number order, so the lowest-numbered match wins.
                    chosen = base + label.chopped(int(sizeof("label") - 1)) + QStringLiteral("input");
                    break;
                }
            }
            temperatureInput_ = SystemReadings::RereadableFile(chosen);
        }
        QStringList fans = deviceFolder.entryList({QStringLiteral("fan*_input")}, QDir::Files);
        sortByNumber(fans, 3);
        // Must run before the count below grows: a count of 0 means no earlier device had fans.
        // With none on hwmon0, two on hwmon1 and one on hwmon2, the input comes from hwmon1 and
        // the count ends at 3.
        if (fanCount_ == 0 && !fans.isEmpty())
            firstFanInput_ = SystemReadings::RereadableFile(base + fans.front());
        fanCount_ += std::size_t(fans.size());
    }
    // Open even when no sensor was found; "FNum" then answers 0 and the other two keys are
    // unknown.
    open_ = true;
    return true;
}

void HwmonSMCTransport::close()
{
    open_ = false;
    temperatureInput_ = {};
    firstFanInput_ = {};
    fanCount_ = 0;
}

std::optional<float> HwmonSMCTransport::valueOf(std::uint32_t key)
{
    if (key == fourCharCode("FNum"))
        return float(fanCount_);
    if (key == fourCharCode("TC0P")) {
        const std::optional<qint64> milli = temperatureInput_.integer();
        if (!milli)
            return std::nullopt;
        // The kernel reports thousandths of a degree: 45500 becomes 45.5.
        return float(double(*milli) / 1000.0);
    }
    if (key == fourCharCode("F0Ac")) {
        const std::optional<qint64> speed = firstFanInput_.integer();
        if (!speed)
            return std::nullopt;
        return float(*speed);
    }
    return std::nullopt;
}

int HwmonSMCTransport::callStructMethod(std::uint32_t selector, const Record& input, Record& output)
{
    // Clears the result byte to success before anything is decided. `input` must be a different
    // record, or its key and command would be lost here.
    output.fill(0);
    if (!open_ || selector != 2)
        return -1;
    const std::uint32_t key = readWord(input, keyOffset);
    writeWord(output, keyOffset, key);
    const bool known = key == fourCharCode("FNum") || (key == fourCharCode("TC0P") && temperatureInput_.hasPath())
                       || (key == fourCharCode("F0Ac") && firstFanInput_.hasPath());
    if (!known) {
        // An unknown key is still a completed call: the return value is 0 and the refusal travels
        // in the record's result byte. Only a closed connection or another selector returns -1.
        output[resultOffset] = keyNotFound;
        return 0;
    }
    switch (input[commandOffset]) {
    case readKeyInfo:
        writeWord(output, dataSizeOffset, 4);
        writeWord(output, dataTypeOffset, fourCharCode("flt "));
        return 0;
    case readBytes: {
        const std::optional<float> value = valueOf(key);
        // A known key can still fail here when its input yields no number at this moment; the
        // caller sees the same code as for an unknown key.
        if (!value) {
            output[resultOffset] = keyNotFound;
            return 0;
        }
        std::memcpy(output.data() + bytesOffset, &*value, sizeof(float));
        return 0;
    }
    default:
        output[resultOffset] = keyNotFound;
        return 0;
    }
}

namespace SMCTransports {

std::unique_ptr<SMCTransport> makeDefault()
{
    return std::make_unique<HwmonSMCTransport>();
}

}  // namespace SMCTransports
