/*
 * Turns battery, machine and sensor values into display strings and a tint, holding no state
 * between calls. Most of the numeric texts go through format(), which translates an English
 * pattern and then fills its placeholders from left to right. Missing optional values end as a
 * dash, or as blue for the tint.
 */
#include "views/Hardware/HardwareInfoText.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"

#include <cmath>
#include <cstdio>

namespace HardwareInfoText {

namespace {

const QString dash = QStringLiteral("—");

// Each pass replaces the first placeholder still left, so a translation must keep the numbers in
// the given order. Surplus numbers are dropped and surplus placeholders stay in the text.
QString format(const char* english, std::initializer_list<qint64> numbers)
{
    QString text = Localizable::tr(english);
    for (const qint64 number : numbers) {
        const qsizetype at = text.indexOf(QStringLiteral("%lld"));
        if (at < 0)
            break;
        text.replace(at, 4, QString::number(number));
    }
    return text;
}

}  // namespace

QString chargingStatus(const BatteryInfo& battery)
{
    if (battery.isCharging)
        return Localizable::tr("Charging");
    if (battery.isPluggedIn)
        return Localizable::tr("Plugged In");
    return Localizable::tr("On Battery");
}

QString timeRemainingText(std::optional<int> minutes)
{
    if (!minutes)
        return dash;
    if (*minutes < 60)
        return format("%lldm", {*minutes});
    // 125 minutes gives 2 and 5, so "2h 5m"; exactly 60 gives "1h 0m".
    return format("%lldh %lldm", {*minutes / 60, *minutes % 60});
}

QString uptimeText(double seconds)
{
    // NaN, infinite and negative uptimes count as 0 and read "0m". 93784 seconds is 1 day with
    // 7384 left over, so "1d 2h".
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    if (whole >= 86400)
        return format("%lldd %lldh", {whole / 86400, whole % 86400 / 3600});
    if (whole >= 3600)
        return format("%lldh %lldm", {whole / 3600, whole % 3600 / 60});
    return format("%lldm", {whole / 60});
}

QString storageText(const MachineInfo& machine)
{
    if (machine.storageTotal < 1)
        return dash;
    // Free space is filled in first, then the total, so a translation must keep that order.
    QString text = Localizable::tr("%@ free of %@");
    for (const qint64 bytes : {machine.storageFree, machine.storageTotal}) {
        const qsizetype at = text.indexOf(QStringLiteral("%@"));
        if (at >= 0)
            text.replace(at, 2, ByteCountFormatter::string(bytes));
    }
    return text;
}

QString systemText(const MachineInfo& machine)
{
    if (machine.osBuild.isEmpty())
        return machine.osName;
    return machine.osName + QStringLiteral(" (") + machine.osBuild + QLatin1Char(')');
}

QString healthText(std::optional<int> healthPercent)
{
    return healthPercent ? QString::number(*healthPercent) + QLatin1Char('%') : dash;
}

Design::AdaptiveColor healthTint(std::optional<int> healthPercent)
{
    if (!healthPercent)
        return Design::Tint::blue;
    if (*healthPercent >= 80)
        return Design::Tint::green;
    if (*healthPercent < 50)
        return Design::Tint::red;
    return Design::Tint::orange;
}

QString loadText(double fraction)
{
    // 0.375 becomes 37.5 and then 38. The finite test comes before the integer conversion, which
    // is undefined for NaN or infinity.
    const double percent = std::round(fraction * 100.0);
    return QString::number(std::isfinite(percent) ? qint64(percent) : 0) + QLatin1Char('%');
}

QString temperatureText(std::optional<double> celsius)
{
    if (!celsius)
        return dash;
    // The C library's "%.0f", which rounds halves to even.
    char buffer[64];
    // 62.5 gives "62°C". The degree sign is not ASCII, hence fromUtf8() below.
    std::snprintf(buffer, sizeof buffer, "%.0f°C", *celsius);
    return QString::fromUtf8(buffer);
}

QString fanText(std::optional<int> rpm)
{
    if (!rpm)
        return dash;
    return format("%lld RPM", {*rpm});
}

}  // namespace HardwareInfoText
