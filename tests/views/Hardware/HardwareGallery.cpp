/*
 * Builds two gallery pages of the hardware view, one with a battery and live figures and one
 * without a battery. Both take fixed facts from sampleHardware, while the live figures of the
 * first come from sensor and processor files written below the fixture's system root. The order
 * matters: files and facts are in place before the sheet is shown, because showing it starts the
 * load and the sampling.
 */
#include "views/Hardware/HardwarePageSupport.h"
#include "views/gallery/Gallery.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// Sensors on the fixture's hardware monitors, and two CPU samples, so that
// the live card shows figures.
SystemMonitor::Options liveFixtureSensors()
{
    // The kernel gives hwmon temperatures in thousandths of a degree, so 47000 is 47°C.
    Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/sys/class/hwmon/hwmon0/name")), "coretemp\n");
    Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/sys/class/hwmon/hwmon0/temp1_input")), "47000\n");
    Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/sys/class/hwmon/hwmon1/fan1_input")), "1850\n");
    Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/proc/stat")), "cpu  100 0 100 800 0 0 0 0 0 0\n");
    return {};
}

}  // namespace

SORVANE_GALLERY_PAGE(QStringLiteral("hardware"), [] {
    auto sheet = std::make_unique<HardwareSheet>(QStringLiteral("gallery"), liveFixtureSensors());
    sheet->bundle().hardware->autoFacts = sampleHardware(true);
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->resize(1000, 1000);
    sheet->show();
    flushEvents();
    // Load is the difference between two samples. The total goes from 1000 to 1100 ticks and idle
    // from 800 to 863, so 37 of 100 ticks were busy: 37%.
    Fixture::writeFile(SystemRoot::resolve(QStringLiteral("/proc/stat")), "cpu  137 0 100 863 0 0 0 0 0 0\n");
    sheet->monitor().sample();
    QElapsedTimer waited;
    waited.start();
    // The fan reading may arrive later than sample() returns. After five seconds the page is taken
    // as it is.
    while (!sheet->monitor().fanRPM() && waited.elapsed() < 5000) {
        flushEvents();
        QThread::msleep(5);
    }
    flushEvents();
    return sheet;
}, QSize(1000, 1000), AppSection::Kind::hardware);

SORVANE_GALLERY_PAGE(QStringLiteral("hardware-no-battery"), [] {
    auto sheet = std::make_unique<HardwareSheet>(QStringLiteral("gallery-no-battery"),
                                                 SystemMonitor::Options{.sampleAction = [] {}});
    sheet->bundle().hardware->autoFacts = sampleHardware(false);
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->show();
    flushEvents();
    return sheet;
}, QSize(1000, 900));
