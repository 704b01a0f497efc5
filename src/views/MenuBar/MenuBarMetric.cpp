/*
 * Turns the sampled figures into the short text shown beside the gauge, and the stored preference
 * into the choice of figure. The strings of `rawValue` are what the settings hold, so renaming one
 * would send a saved choice back to `cpu`.
 */
#include "views/MenuBar/MenuBarMetric.h"

#include "platform/Preferences.h"
#include "services/SystemMonitor/SystemMonitor.h"

#include <cmath>
#include <limits>

namespace MenuBarMetrics {

QString rawValue(MenuBarMetric metric)
{
    switch (metric) {
    case MenuBarMetric::cpu:
        return QStringLiteral("cpu");
    case MenuBarMetric::ram:
        return QStringLiteral("ram");
    case MenuBarMetric::net:
        return QStringLiteral("net");
    case MenuBarMetric::none:
        break;
    }
    return QStringLiteral("none");
}

MenuBarMetric current(const Preferences& preferences)
{
    // A missing value becomes an empty string, which matches no raw value and so reaches the
    // fallback below the loop.
    const QString stored = preferences.stringValue(preferenceKey).value_or(QString());
    for (MenuBarMetric metric : {MenuBarMetric::cpu, MenuBarMetric::ram, MenuBarMetric::net, MenuBarMetric::none}) {
        if (stored == rawValue(metric))
            return metric;
    }
    return MenuBarMetric::cpu;
}

qint64 roundedPercent(double fraction)
{
    const double percent = std::round(fraction * 100.0);
    // Tested before the cast, because converting NaN, an infinity or an out-of-range double to an
    // integer is undefined. So 0.375 gives 37.5, then 38, while NaN gives 0.
    if (!std::isfinite(percent) || std::abs(percent) > 1e15)
        return 0;
    return qint64(percent);
}

QString title(MenuBarMetric metric, const Figures& figures)
{
    switch (metric) {
    case MenuBarMetric::cpu:
        return QLatin1Char(' ') + QString::number(roundedPercent(figures.cpuUsage)) + QLatin1Char('%');
    case MenuBarMetric::ram:
        return QLatin1Char(' ') + QString::number(roundedPercent(figures.memoryFraction)) + QLatin1Char('%');
    case MenuBarMetric::net:
        return QStringLiteral(" ↓") + SystemMonitor::rateText(figures.networkDownBytesPerSec);
    case MenuBarMetric::none:
        break;
    }
    return QString();
}

}  // namespace MenuBarMetrics
