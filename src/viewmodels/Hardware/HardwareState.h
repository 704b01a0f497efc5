#pragma once

#include "models/HardwareInfo.h"

#include <QObject>

#include <memory>
#include <optional>

class HardwareInfoSource;

// The Battery & Hardware facts' part of the state object. It lives on the GUI
// thread and is owned by AppState, which announces every change as
// `AppState::changed` with the field of the same name. One reading at a
// time; both records are published together, then the flag. A reading is
// never withdrawn: it publishes also when the page that asked has gone.
class HardwareState : public QObject {
    Q_OBJECT

public:
    enum class Field { batteryInfo, machineInfo, isLoadingHardware };
    Q_ENUM(Field)

    // A HardwareInfoService when `source` is null.
    explicit HardwareState(std::unique_ptr<HardwareInfoSource> source, QObject* parent = nullptr);
    ~HardwareState() override;

    // The last reading of the battery (absent without one) and the machine.
    const std::optional<BatteryInfo>& batteryInfo() const { return battery_; }
    const std::optional<MachineInfo>& machineInfo() const { return machine_; }
    bool isLoadingHardware() const { return isLoading_; }
    // Reads both again and publishes them together; nothing while a reading
    // runs.
    void loadHardwareInfo();

Q_SIGNALS:
    void changed(HardwareState::Field field);

private:
    std::optional<BatteryInfo> battery_;
    std::optional<MachineInfo> machine_;
    bool isLoading_ = false;
    std::unique_ptr<HardwareInfoSource> source_;  // last: released first
};
