/*
 * Scales a fraction to percent, with not-a-number as 0, bounds it and writes it with the default
 * locale's digits and percent sign.
 */
#include "platform/PercentFormatter.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace PercentFormatter {

QString string(double fraction)
{
    double percent = std::isnan(fraction) ? 0 : fraction * 100;
    // std::nearbyint rounds halves to even under the default rounding mode.
    percent = std::nearbyint(percent);
    // Infinities and huge values stop here, since converting a double outside the range of qint64
    // is undefined.
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 2);
    if (!(percent < limit))
        percent = limit;
    if (!(percent > -limit))
        percent = -limit;
    const QLocale locale;
    return locale.toString(qint64(percent)) + locale.percent();
}

QString tenths(double fraction)
{
    const double percent = std::isnan(fraction) ? 0 : std::clamp(fraction * 100, -1e15, 1e15);
    const QLocale locale;
    return locale.toString(percent, 'f', 1) + locale.percent();
}

}  // namespace PercentFormatter
