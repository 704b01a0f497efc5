#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The internal battery's state and health, as read once.
struct BatteryInfo {
    std::optional<int> cycleCount{};
    // Full-charge capacity as a percentage of the design capacity; may
    // exceed 100.
    std::optional<int> healthPercent{};
    // "Normal", "Service Recommended", "Service Battery" or "Unknown".
    QString condition{};
    bool isCharging = false;
    bool isPluggedIn = false;
    // Charge as a percentage of the full-charge capacity, at most 100.
    std::optional<int> chargePercent{};
    std::optional<int> timeRemainingMinutes{};
    std::optional<int> designCapacity{};
    std::optional<int> currentMaxCapacity{};

    friend bool operator==(const BatteryInfo&, const BatteryInfo&) = default;
};

// The machine's facts.
struct MachineInfo {
    QString modelIdentifier{};
    QString chip{};
    int coreCount = 0;
    qint64 totalRAM = 0;
    // "macOS " and three numbers, or "—" when the version is unknown.
    QString osName{};
    QString osBuild{};  // empty when unknown
    double uptime = 0;  // seconds
    std::optional<QString> serial{};
    qint64 storageTotal = 0;
    qint64 storageFree = 0;

    friend bool operator==(const MachineInfo&, const MachineInfo&) = default;
};

// One reading of both.
struct HardwareFacts {
    std::optional<BatteryInfo> battery{};
    MachineInfo machine{};
};
