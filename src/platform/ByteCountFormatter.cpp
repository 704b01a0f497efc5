/*
 * Turns a signed byte count into localized text, with one routine serving both the 1000 and the
 * 1024 base. It works on the magnitude, climbs the units until the rounded value fits, and puts
 * the sign back in front.
 */
#include "platform/ByteCountFormatter.h"

#include "models/Localizable.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace ByteCountFormatter {

namespace {

QString format(qint64 bytes, double base)
{
    if (bytes == 0)
        return Localizable::tr("Zero KB");

    const QLocale locale;
    const bool negative = bytes < 0;
    // |INT64_MIN| does not fit in qint64; a double holds every magnitude we print.
    const double magnitude = negative ? -double(bytes) : double(bytes);
    const QString sign = negative ? locale.negativeSign() : QString();

    // Below one unit the count is exact and small enough for int; the sign is kept apart, so -1
    // takes the singular text.
    if (magnitude < base) {
        const int count = int(magnitude);
        return sign + Localizable::tr(count == 1 ? "%n byte" : "%n bytes", count);
    }

    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr std::array<Unit, 6> units{{
        {"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

    size_t index = 0;
    double value = magnitude / base;
    while (true) {
        // Rounding comes before the unit is settled. In base 1000, 999500 bytes give 999.5, which
        // rounds to 1000, so the unrounded value is divided again and 0.9995 prints as "1 MB".
        const double scale = std::pow(10.0, units[index].decimals);
        const double rounded = std::round(value * scale) / scale;
        // A value that rounds up to 1000 moves to the next unit ("1 MB", not "1,000 KB").
        if (rounded >= base && index + 1 < units.size()) {
            value /= base;
            ++index;
            continue;
        }
        QString number = locale.toString(rounded, 'f', units[index].decimals);
        if (units[index].decimals > 0) {
            const QString point = locale.decimalPoint();
            // Only zeros after the decimal point go: "1.50" becomes "1.5", while "10.00" stops at
            // "10." and then loses the point.
            while (number.endsWith(QLatin1Char('0')) && number.contains(point))
                number.chop(1);
            if (number.endsWith(point))
                number.chop(point.size());
        }
        return sign + number + QLatin1Char(' ') + Localizable::tr(units[index].name);
    }
}

}  // namespace

QString string(qint64 bytes)
{
    return format(bytes, 1000.0);
}

QString memoryString(qint64 bytes)
{
    return format(bytes, 1024.0);
}

}  // namespace ByteCountFormatter
