/*
 * Runs a reading through the source and publishes its outcome, with `isLoading_` closing the door
 * to a second one meanwhile.
 */
#include "viewmodels/Hardware/HardwareState.h"

#include "platform/Continuations.h"
#include "services/HardwareInfoService/HardwareInfoService.h"

HardwareState::HardwareState(std::unique_ptr<HardwareInfoSource> source, QObject* parent)
    : QObject(parent), source_(source ? std::move(source) : std::make_unique<HardwareInfoService>())
{
}

HardwareState::~HardwareState()
{
    // The service goes first: its running work may still answer here.
    source_.reset();
}

void HardwareState::loadHardwareInfo()
{
    if (isLoading_)
        return;
    isLoading_ = true;
    Q_EMIT changed(Field::isLoadingHardware);
    Continuations::whenFinished(source_->load(), this, [this](std::optional<HardwareFacts> facts) {
        if (facts) {
            // Both records are stored before either signal, so a slot for the battery already sees
            // the matching machine.
            battery_ = facts->battery;
            machine_ = facts->machine;
            Q_EMIT changed(Field::batteryInfo);
            Q_EMIT changed(Field::machineInfo);
        }
        // Cleared also when no facts came; otherwise every later call would stop at the guard
        // above.
        isLoading_ = false;
        Q_EMIT changed(Field::isLoadingHardware);
    });
}
