#pragma once

#include "models/HardwareInfo.h"
#include "platform/SerialExecutor.h"
#include "services/HardwareInfoService/HardwareInfoSource.h"

#include <QFuture>
#include <QVariantMap>

#include <optional>

// Reads, without changing anything, the internal battery and the machine's
// facts. Operations run one at a time on the service's own executor.
//
// The battery is the first /sys/class/power_supply entry (name order) of
// type "Battery" whose scope is not "Device" (a mouse's or a headset's),
// mapped onto the battery registry's keys; the machine comes from the DMI
// and device-tree names, /proc and SystemVersion.plist. Every path is under
// SystemRoot.
class HardwareInfoService : public HardwareInfoSource {
public:
    HardwareInfoService();
    ~HardwareInfoService() override;

    // batteryInfo() and then machineInfo(), in one turn of the executor.
    QFuture<HardwareFacts> load() override;

    // The reads themselves, on the caller's thread.
    static std::optional<BatteryInfo> batteryInfo();
    static MachineInfo machineInfo();

    // The battery's registry entry: "CycleCount", "DesignCapacity",
    // "MaxCapacity", "CurrentCapacity", "IsCharging", "ExternalConnected",
    // "TimeRemaining", "AvgTimeToEmpty", as far as the supply reports them;
    // absent without a battery.
    static std::optional<QVariantMap> batteryProperties();
    // The record made from a registry entry.
    static BatteryInfo batteryInfo(const QVariantMap& properties);
    // "Unknown", "Normal" (80 and above), "Service Recommended" (50 to 79)
    // or "Service Battery" (below 50).
    static QString condition(std::optional<int> healthPercent);

private:
    // Going away does not wait for a reading, which uses only static
    // functions.
    SerialExecutor executor_;
};
