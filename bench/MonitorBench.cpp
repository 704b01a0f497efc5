// Drives the system sampler and the hardware facts service on this machine
// (or on a fixture through SORVANE_SYSTEM_ROOT and HOME) and prints JSON.
//
//   sorvane_monitor_bench system --samples N --interval-ms M
//     one owner at M ms; after every change signal one flushed line holding
//     the nine published figures (MonitorLine.h); after N - 0.5 intervals
//     the owner withdraws and a last line gives the process CPU time (all
//     threads, user and system) from the first sample to the end divided by
//     N - 1. bench/monitor_bench.py sets that beside the CPU of one refresh
//     of `top -b -d 0.1`.
//   sorvane_monitor_bench hardware
//     {"battery": {...} or null, "machine": {...}}

#include "MonitorLine.h"
#include "services/HardwareInfoService/HardwareInfoService.h"
#include "services/SystemMonitor/SystemMonitor.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <unistd.h>

namespace {

double processCpuMicroseconds()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1e6 + double(spent.tv_nsec) / 1e3;
}

template <typename T>
QJsonValue optional(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

void printLine(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The line and its break in one write, straight to the descriptor (nothing
// of it waits in a buffer); standard output's buffer is empty here, as every
// line printed through it is flushed.
void writeLine(std::string_view line)
{
    char text[600];
    if (line.size() + 1 > sizeof text)
        return;
    std::memcpy(text, line.data(), line.size());
    text[line.size()] = '\n';
    std::size_t written = 0;
    while (written < line.size() + 1) {
        const ssize_t count = ::write(STDOUT_FILENO, text + written, line.size() + 1 - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        written += std::size_t(count);
    }
}

int usage()
{
    std::fputs("usage: sorvane_monitor_bench system --samples N --interval-ms M\n"
               "       sorvane_monitor_bench hardware\n",
               stderr);
    return 2;
}

int system(const QStringList& arguments)
{
    int samples = 0;
    int intervalMs = 0;
    for (qsizetype i = 2; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QStringLiteral("--samples"))
            samples = arguments[i + 1].toInt();
        else if (arguments[i] == QStringLiteral("--interval-ms"))
            intervalMs = arguments[i + 1].toInt();
        else
            return usage();
    }
    if (samples < 2 || intervalMs <= 0)
        return usage();

    SystemMonitor monitor;
    MonitorLineWriter writer;
    QObject::connect(&monitor, &SystemMonitor::changed, [&monitor, &writer] {
        const std::string_view line = writer.line({monitor.cpuUsage(), monitor.memoryUsed(), monitor.memoryTotal(),
                                                   monitor.diskUsed(), monitor.diskTotal(),
                                                   monitor.networkDownBytesPerSec(), monitor.networkUpBytesPerSec(),
                                                   monitor.cpuTemperature(), monitor.fanRPM()});
        writeLine(line);
    });

    const QUuid owner = QUuid::createUuid();
    monitor.start(owner, intervalMs / 1000.0);
    const double startCpu = processCpuMicroseconds();
    QTimer::singleShot(int((samples - 0.5) * intervalMs), Qt::PreciseTimer, [&] {
        monitor.stop(owner);
        const double spent = processCpuMicroseconds() - startCpu;
        QJsonObject summary;
        summary.insert(QStringLiteral("samples"), samples);
        summary.insert(QStringLiteral("cpuMicrosecondsPerSample"), spent / (samples - 1));
        printLine(summary);
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

int hardware()
{
    QJsonObject result;
    if (const std::optional<BatteryInfo> battery = HardwareInfoService::batteryInfo()) {
        QJsonObject object;
        object.insert(QStringLiteral("cycleCount"), optional(battery->cycleCount));
        object.insert(QStringLiteral("healthPercent"), optional(battery->healthPercent));
        object.insert(QStringLiteral("condition"), battery->condition);
        object.insert(QStringLiteral("isCharging"), battery->isCharging);
        object.insert(QStringLiteral("isPluggedIn"), battery->isPluggedIn);
        object.insert(QStringLiteral("chargePercent"), optional(battery->chargePercent));
        object.insert(QStringLiteral("timeRemainingMinutes"), optional(battery->timeRemainingMinutes));
        object.insert(QStringLiteral("designCapacity"), optional(battery->designCapacity));
        object.insert(QStringLiteral("currentMaxCapacity"), optional(battery->currentMaxCapacity));
        result.insert(QStringLiteral("battery"), object);
    } else {
        result.insert(QStringLiteral("battery"), QJsonValue::Null);
    }
    const MachineInfo machine = HardwareInfoService::machineInfo();
    QJsonObject object;
    object.insert(QStringLiteral("modelIdentifier"), machine.modelIdentifier);
    object.insert(QStringLiteral("chip"), machine.chip);
    object.insert(QStringLiteral("coreCount"), machine.coreCount);
    object.insert(QStringLiteral("totalRAM"), machine.totalRAM);
    object.insert(QStringLiteral("osName"), machine.osName);
    object.insert(QStringLiteral("osBuild"), machine.osBuild);
    object.insert(QStringLiteral("uptime"), machine.uptime);
    object.insert(QStringLiteral("serial"), optional(machine.serial));
    object.insert(QStringLiteral("storageTotal"), machine.storageTotal);
    object.insert(QStringLiteral("storageFree"), machine.storageFree);
    result.insert(QStringLiteral("machine"), object);
    printLine(result);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 2 && arguments[1] == QStringLiteral("system"))
        return system(arguments);
    if (arguments.size() == 2 && arguments[1] == QStringLiteral("hardware"))
        return hardware();
    return usage();
}
