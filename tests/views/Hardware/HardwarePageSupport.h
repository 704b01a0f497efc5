/*
 * Shared support for the hardware page's tests and gallery: a fixed set of hardware facts, and a
 * sheet that owns everything the page depends on. The sheet builds state and monitor first, then
 * the page that refers to them, and takes them down in the opposite order.
 */
#pragma once

#include "platform/PlatformLayout.h"
#include "services/SystemMonitor/SystemMonitor.h"
#include "support/TestEnvironment.h"
#include "views/Hardware/HardwareInfoView.h"
#include "views/design/Components.h"
#include "views/Shell/ShellTestSupport.h"

#include <QVBoxLayout>

// The tests compare these values as text, so a change here has to be carried over to their
// expectations.
inline HardwareFacts sampleHardware(bool withBattery)
{
    HardwareFacts facts;
    if (withBattery) {
        BatteryInfo battery;
        battery.cycleCount = 214;
        battery.healthPercent = 87;
        battery.condition = QStringLiteral("Normal");
        battery.isPluggedIn = true;
        battery.chargePercent = 76;
        battery.timeRemainingMinutes = 125;
        // The capacities agree with the health figure: 4350 of 5000 is 87%.
        battery.designCapacity = 5000;
        battery.currentMaxCapacity = 4350;
        facts.battery = battery;
    }
    facts.machine.modelIdentifier = QStringLiteral("ThinkPad X1 Carbon Gen 11");
    facts.machine.chip = QStringLiteral("13th Gen Intel(R) Core(TM) i7-1365U");
    facts.machine.coreCount = 12;
    // The cast makes the product 64-bit; 32 × 1024³ is about 34 billion and does not fit an int.
    facts.machine.totalRAM = qint64(32) * 1024 * 1024 * 1024;
    // The desktop layout finds no macOS version.
    facts.machine.osName = PlatformLayout::isDesktop() ? QStringLiteral("\u2014") : QStringLiteral("macOS 14.5.0");
    facts.machine.osBuild = PlatformLayout::isDesktop() ? QString() : QStringLiteral("23F79");
    // Three days, five hours and two minutes; the page shows "3d 5h".
    facts.machine.uptime = 3 * 86400 + 5 * 3600 + 120;
    facts.machine.serial = QStringLiteral("PF-4Z9KQ1");
    facts.machine.storageTotal = 994662584320;
    facts.machine.storageFree = 412331646976;
    return facts;
}

// The page on a state object and a sampler of its own, on the window's backdrop.
class HardwareSheet : public Design::AmbientBackdrop {
public:
    // The name goes into the state's folder, so sheets with different names in one process do not
    // share stored state.
    explicit HardwareSheet(const QString& name, SystemMonitor::Options monitorOptions = {})
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/hardware-") + name)),
          monitor_(std::make_unique<SystemMonitor>(std::move(monitorOptions)))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new HardwareInfoView(*bundle_->state, {.monitor = monitor_.get()}, this);
        layout->addWidget(page_);
    }
    ~HardwareSheet() override
    {
        // The page refers to the state and the monitor, so it goes first. Left to the base class
        // it would be deleted after both of them.
        delete page_;
        monitor_.reset();
    }

    HardwareInfoView& page() { return *page_; }
    StateBundle& bundle() { return *bundle_; }
    SystemMonitor& monitor() { return *monitor_; }

private:
    std::unique_ptr<StateBundle> bundle_;
    std::unique_ptr<SystemMonitor> monitor_;
    HardwareInfoView* page_;
};
