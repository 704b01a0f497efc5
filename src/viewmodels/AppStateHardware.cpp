#include "viewmodels/AppState.h"

#include "platform/Continuations.h"

// The Battery & Hardware facts: one reading at a time, both records published
// together, then the flag. A reading is never withdrawn: it publishes also
// when the page that asked for it has gone.

void AppState::loadHardwareInfo()
{
    if (isLoadingHardware_)
        return;
    assign(isLoadingHardware_, true, Field::isLoadingHardware);
    Continuations::whenFinished(hardwareInfoService_->load(), this, [this](std::optional<HardwareFacts> facts) {
        if (facts) {
            batteryInfo_ = facts->battery;
            machineInfo_ = facts->machine;
            Q_EMIT changed(Field::batteryInfo);
            Q_EMIT changed(Field::machineInfo);
        }
        assign(isLoadingHardware_, false, Field::isLoadingHardware);
    });
}
