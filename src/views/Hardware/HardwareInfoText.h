#pragma once

#include "models/HardwareInfo.h"
#include "views/design/Tokens.h"

#include <QString>

#include <optional>

// The texts and tints of the Battery & Hardware page, as pure functions of
// the values it shows.
namespace HardwareInfoText {

// "Charging", else "Plugged In" on external power, else "On Battery".
QString chargingStatus(const BatteryInfo& battery);
// "—"; "%lldm" below an hour; else "%lldh %lldm".
QString timeRemainingText(std::optional<int> minutes);
// Whole seconds: "%lldd %lldh" from a day, "%lldh %lldm" from an hour, else "%lldm".
QString uptimeText(double seconds);
// "—" below 1 byte of capacity; else "%@ free of %@" (file style).
QString storageText(const MachineInfo& machine);
// osName, and " (build)" when there is a build.
QString systemText(const MachineInfo& machine);
// The health figure: "87%" or "—".
QString healthText(std::optional<int> healthPercent);
// Blue when unknown, green from 80, red below 50, orange between.
Design::AdaptiveColor healthTint(std::optional<int> healthPercent);
// A fraction as a whole percent, halves away from zero: "37%".
QString loadText(double fraction);
// "%.0f°C", or "—".
QString temperatureText(std::optional<double> celsius);
// "%lld RPM", or "—".
QString fanText(std::optional<int> rpm);

}  // namespace HardwareInfoText
