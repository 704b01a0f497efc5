/*
 * Gathers battery and machine facts from Linux's sysfs and procfs, and the system version from a
 * property list, with file paths resolved through `SystemRoot`. `load` runs both readers in one
 * job on the executor. The battery takes two steps: `batteryProperties` turns the kernel's files
 * into a map of named values, and the `batteryInfo` overload that takes a map derives percentages,
 * remaining time and condition from it. A missing or malformed source leaves its field absent or
 * at a fallback instead of failing the load.
 */
#include "services/HardwareInfoService/HardwareInfoService.h"

#include "models/Localizable.h"
#include "platform/PropertyList.h"
#include "platform/SystemReadings.h"
#include "platform/SystemRoot.h"
#include "platform/SystemWords.h"
#include "platform/VolumeSpace.h"

#include <QDir>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Accepts only the two integer types, so a double or numeric text is not converted. A number
// outside the range of int, such as 3000000000, is absent rather than cut down to a wrong one.
std::optional<int> integerOf(const QVariantMap& properties, const QString& key)
{
    const QVariant value = properties.value(key);
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        return std::nullopt;
    const qint64 number = value.toLongLong();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

// A missing key and a value of another type, even the integer 1, both read as false.
bool boolOf(const QVariantMap& properties, const QString& key)
{
    const QVariant value = properties.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// a ÷ b × 100, rounded half away from zero; absent when it does not fit.
std::optional<int> percent(int a, int b)
{
    // The range is tested on the double because converting one that doesn't fit to int is
    // undefined. A divisor of 0 gives infinity or NaN, which the finite test turns away; 2 of 3
    // gives 67.
    const double value = std::round(double(a) / double(b) * 100.0);
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

std::optional<qint64> supplyValue(const QString& supply, const char* name)
{
    return SystemReadings::integer(supply + QLatin1String(name));
}

// An unreadable file becomes empty text, which simply matches none of the words it is compared
// with.
QString supplyText(const QString& supply, const char* name)
{
    return SystemReadings::firstLine(supply + QLatin1String(name)).value_or(QString());
}

void putInteger(QVariantMap& properties, const QString& key, std::optional<qint64> value)
{
    if (value)
        properties.insert(key, *value);
}

}  // namespace

HardwareInfoService::HardwareInfoService()
    : executor_(QStringLiteral("HardwareInfoService"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
}

HardwareInfoService::~HardwareInfoService() = default;

QFuture<HardwareFacts> HardwareInfoService::load()
{
    // The job captures nothing, so it depends on no state of this object. It doesn't look at the
    // token either: once started, it reads both parts.
    return executor_.run([](const CancelToken&) {
        HardwareFacts facts;
        facts.battery = batteryInfo();
        facts.machine = machineInfo();
        return facts;
    });
}

std::optional<QVariantMap> HardwareInfoService::batteryProperties()
{
    const QDir folder(SystemRoot::resolve(QStringLiteral("/sys/class/power_supply")));
    // Sorting by name makes the choice of battery repeatable: with BAT0 and BAT1 present, BAT0 is
    // the one described.
    const QStringList supplies = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::optional<QString> battery;
    bool externalPower = false;
    for (const QString& name : supplies) {
        const QString supply = folder.filePath(name) + QLatin1Char('/');
        const QString type = supplyText(supply, "type");
        if (type == QStringLiteral("Battery")) {
            // The kernel gives the scope "Device" to batteries that power only a peripheral, such
            // as a wireless mouse; they must not pass for the computer's own.
            if (!battery && supplyText(supply, "scope") != QStringLiteral("Device"))
                battery = supply;
        } else if (type == QStringLiteral("Mains") || type == QStringLiteral("USB")) {
            // One supply that is online is enough, and a later one that is offline doesn't take
            // the answer back.
            if (supplyValue(supply, "online").value_or(0) == 1)
                externalPower = true;
        }
    }
    if (!battery)
        return std::nullopt;

    const QString& supply = *battery;
    QVariantMap properties;
    putInteger(properties, QStringLiteral("CycleCount"), supplyValue(supply, "cycle_count"));
    // Charge in µAh where the supply reports it, else energy in µWh.
    const bool charge = supplyValue(supply, "charge_full").has_value();
    // All three names come from the same family, chosen by `charge_full` alone. Mixing them would
    // divide µAh by µWh and make the percentages meaningless.
    const char* design = charge ? "charge_full_design" : "energy_full_design";
    const char* full = charge ? "charge_full" : "energy_full";
    const char* now = charge ? "charge_now" : "energy_now";
    putInteger(properties, QStringLiteral("DesignCapacity"), supplyValue(supply, design));
    putInteger(properties, QStringLiteral("MaxCapacity"), supplyValue(supply, full));
    putInteger(properties, QStringLiteral("CurrentCapacity"), supplyValue(supply, now));
    properties.insert(QStringLiteral("IsCharging"), supplyText(supply, "status") == QStringLiteral("Charging"));
    properties.insert(QStringLiteral("ExternalConnected"), externalPower);

    std::optional<qint64> seconds = supplyValue(supply, "time_to_empty_now");
    if (!seconds)
        seconds = supplyValue(supply, "time_to_full_now");
    // The kernel reports seconds and the map holds whole minutes: 5400 becomes 90. The value may
    // be the time to full, since that is read when no time to empty exists.
    if (seconds)
        properties.insert(QStringLiteral("TimeRemaining"), *seconds / 60);

    // Hours of the present draw, as minutes.
    std::optional<qint64> stored = supplyValue(supply, "energy_now");
    std::optional<qint64> draw = supplyValue(supply, "power_now");
    // Stored amount and draw are replaced as a pair, so energy is never divided by a current.
    // 30000000 µWh at 10000000 µW is 3 hours, stored as 180 minutes. A draw of zero or below gives
    // no estimate.
    if (!stored || !draw || *draw <= 0) {
        stored = supplyValue(supply, "charge_now");
        draw = supplyValue(supply, "current_now");
    }
    if (stored && draw && *draw > 0) {
        // Figures whose minutes lie beyond the 64-bit range (the largest
        // energy over a draw of 1 gives 5.5 × 10^20) are no time to show.
        const double minutes = double(*stored) / double(*draw) * 60.0;
        if (minutes > -9223372036854775808.0 && minutes < 9223372036854775808.0)
            properties.insert(QStringLiteral("AvgTimeToEmpty"), qint64(minutes));
    }
    return properties;
}

BatteryInfo HardwareInfoService::batteryInfo(const QVariantMap& properties)
{
    BatteryInfo info;
    info.cycleCount = integerOf(properties, QStringLiteral("CycleCount"));
    info.designCapacity = integerOf(properties, QStringLiteral("DesignCapacity"));
    // The raw figures win when the map has them. `batteryProperties` doesn't write these keys, so
    // its maps use the plain capacities.
    std::optional<int> full = integerOf(properties, QStringLiteral("AppleRawMaxCapacity"));
    if (!full)
        full = integerOf(properties, QStringLiteral("MaxCapacity"));
    std::optional<int> current = integerOf(properties, QStringLiteral("AppleRawCurrentCapacity"));
    if (!current)
        current = integerOf(properties, QStringLiteral("CurrentCapacity"));
    info.currentMaxCapacity = full;
    info.isCharging = boolOf(properties, QStringLiteral("IsCharging"));
    info.isPluggedIn = boolOf(properties, QStringLiteral("ExternalConnected"));

    // Requiring at least 1 keeps zero and negative capacities out of the division. Health is not
    // capped: 5100 of a designed 5000 shows as 102.
    if (info.designCapacity && *info.designCapacity >= 1 && full)
        info.healthPercent = percent(*full, *info.designCapacity);
    if (full && *full >= 1 && current) {
        // Charge, unlike health, is capped, because the present reading can exceed the full one:
        // 5050 of 5000 gives 101 and is shown as 100.
        info.chargePercent = percent(*current, *full);
        if (info.chargePercent)
            info.chargePercent = std::min(*info.chargePercent, 100);
    }

    // Zero, negative values and anything from 65535 up count as no estimate.
    const auto inRange = [](std::optional<int> minutes) { return minutes && *minutes >= 1 && *minutes <= 65534; };
    const std::optional<int> remaining = integerOf(properties, QStringLiteral("TimeRemaining"));
    const std::optional<int> average = integerOf(properties, QStringLiteral("AvgTimeToEmpty"));
    // `TimeRemaining` is used whether or not power is connected. The average only describes
    // running empty, so it is used on battery power alone.
    if (inRange(remaining))
        info.timeRemainingMinutes = remaining;
    else if (inRange(average) && !info.isPluggedIn)
        info.timeRemainingMinutes = average;

    info.condition = condition(info.healthPercent);
    return info;
}

QString HardwareInfoService::condition(std::optional<int> healthPercent)
{
    if (!healthPercent)
        return Localizable::tr("Unknown");
    // The limits are inclusive at 80 and 50: 80 is normal, 79 down to 50 recommends service, and
    // 49 or less asks for a battery service.
    if (*healthPercent >= 80)
        return Localizable::tr("Normal");
    if (*healthPercent < 50)
        return Localizable::tr("Service Battery");
    return Localizable::tr("Service Recommended");
}

std::optional<BatteryInfo> HardwareInfoService::batteryInfo()
{
    const std::optional<QVariantMap> properties = batteryProperties();
    if (!properties)
        return std::nullopt;
    return batteryInfo(*properties);
}

MachineInfo HardwareInfoService::machineInfo()
{
    MachineInfo info;

    std::optional<QString> model = SystemReadings::firstLine(SystemRoot::resolve(QStringLiteral("/sys/class/dmi/id/product_name")));
    // Machines described by a device tree, as many ARM boards are, often have no DMI entry, so its
    // absence leads to the second source.
    if (!model || model->isEmpty()) {
        // The device tree's model ends in a NUL byte.
        model = SystemReadings::firstLine(SystemRoot::resolve(QStringLiteral("/proc/device-tree/model")));
        if (model)
            model = model->section(QChar(0), 0, 0).trimmed();
    }
    info.modelIdentifier = model && !model->isEmpty() ? *model : SystemWords::tr("Unknown Mac");

    info.chip = Localizable::tr("Unknown");
    {
        // Only the first 8192 bytes are looked at. Each processor's block repeats the name, so the
        // first block is enough and a machine with many cores costs no more.
        char buffer[8192];
        const std::ptrdiff_t count = SystemReadings::readInto(SystemRoot::resolve(QStringLiteral("/proc/cpuinfo")),
                                                              buffer, sizeof buffer);
        if (count > 0) {
            // `fromRawData` wraps the buffer without copying it, so the buffer has to outlive the
            // work on these lines.
            const QList<QByteArray> lines = QByteArray::fromRawData(buffer, qsizetype(count)).split('\n');
            for (const QByteArray& line : lines) {
                const qsizetype colon = line.indexOf(':');
                if (colon < 0 || line.left(colon).trimmed() != "model name")
                    continue;
                const QString name = QString::fromUtf8(line.mid(colon + 1).trimmed());
                if (!name.isEmpty())
                    info.chip = name;
                // Stops at the first "model name" line even if its value is empty; the chip then
                // stays "Unknown".
                break;
            }
        }
    }

    info.coreCount = SystemReadings::processorsOnline();
    if (const std::optional<SystemReadings::MemoryFigures> memory = SystemReadings::memory())
        info.totalRAM = memory->total;

    info.osName = QStringLiteral("—");
    const std::optional<QVariantMap> version = PropertyList::readDictionary(
        SystemRoot::resolve(QStringLiteral("/System/Library/CoreServices/SystemVersion.plist")));
    if (version) {
        const QVariant product = version->value(QStringLiteral("ProductVersion"));
        if (product.typeId() == QMetaType::QString) {
            const QStringList parts = product.toString().split(QLatin1Char('.'));
            QList<int> numbers;
            bool valid = !parts.isEmpty() && parts.size() <= 3;
            for (const QString& part : parts) {
                bool ok = false;
                const int number = part.toInt(&ok);
                valid = valid && ok && number >= 0;
                numbers.append(number);
            }
            if (valid) {
                // Missing parts are filled with zeros, so "14.5" is shown as "macOS 14.5.0" and
                // the three indexes below are valid.
                while (numbers.size() < 3)
                    numbers.append(0);
                info.osName = QStringLiteral("macOS %1.%2.%3").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]);
            }
        }
        // Read independently of the version, so the build is kept even when the version text was
        // refused.
        const QVariant build = version->value(QStringLiteral("ProductBuildVersion"));
        if (build.typeId() == QMetaType::QString)
            info.osBuild = build.toString();
    }

    if (const std::optional<QString> uptime = SystemReadings::firstLine(SystemRoot::resolve(QStringLiteral("/proc/uptime")))) {
        bool ok = false;
        const double seconds = uptime->section(QLatin1Char(' '), 0, 0).toDouble(&ok);
        if (ok && std::isfinite(seconds) && seconds >= 0)
            info.uptime = seconds;
    }

    const std::optional<QString> serial = SystemReadings::firstLine(SystemRoot::resolve(QStringLiteral("/sys/class/dmi/id/product_serial")));
    // Linux normally lets only root read this file, so for an ordinary user the serial usually
    // keeps its default.
    if (serial && !serial->isEmpty())
        info.serial = *serial;

    const QString root = SystemRoot::path();
    const VolumeSpace::Reading<VolumeSpace::FileSystemSize> size = VolumeSpace::fileSystemSize(root);
    const VolumeSpace::Reading<VolumeSpace::Capacities> capacities = VolumeSpace::capacities(root);
    // Total and free space are set together or not at all, so one is not shown without the other's
    // reading. A figure missing inside a successful reading becomes 0.
    if (size.value && capacities.value) {
        info.storageTotal = size.value->size.value_or(0);
        info.storageFree = capacities.value->importantUsage.value_or(0);
    }
    return info;
}
