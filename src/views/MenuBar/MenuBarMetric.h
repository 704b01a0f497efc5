#pragma once

#include <QString>

class Preferences;

// What the menu-bar monitor shows beside its gauge, stored by raw value in
// "settings.general.menuBarMetric".
enum class MenuBarMetric { cpu, ram, net, none };

namespace MenuBarMetrics {

inline const QString preferenceKey = QStringLiteral("settings.general.menuBarMetric");

QString rawValue(MenuBarMetric metric);
// The metric stored; a missing or unknown value is `cpu`.
MenuBarMetric current(const Preferences& preferences);

// The figures a title is made of.
struct Figures {
    double cpuUsage = 0;
    double memoryFraction = 0;
    qint64 networkDownBytesPerSec = 0;
};
// " 37%" (load, halves away from zero), " 62%" (memory), " ↓1.2 MB/s"
// (download, memory style), or "" (icon only).
QString title(MenuBarMetric metric, const Figures& figures);

// A fraction as a whole percent, halves away from zero.
qint64 roundedPercent(double fraction);

}  // namespace MenuBarMetrics
