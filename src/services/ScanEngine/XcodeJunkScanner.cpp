// Xcode Junk: the build data, archives, device support files and caches of
// Xcode and its package manager, the build data that the outside build tools
// manage, and the installed simulator runtimes.

#include "services/ScanEngine/ScanEngine.h"

#include "logic/utilities/Logger.h"
#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "platform/MountBoundary.h"
#include "platform/Paths.h"
#include "platform/Places.h"

namespace {

// In the order they are listed.
const char* const kXcodeFolders[] = {
    "~/Library/Developer/Xcode/DerivedData",
    "~/Library/Developer/Xcode/Archives",
    "~/Library/Developer/CoreSimulator/Caches",
    "~/Library/Caches/com.apple.dt.Xcode",
    "~/Library/Developer/Xcode/iOS DeviceSupport",
    "~/Library/Developer/Xcode/watchOS DeviceSupport",
    "~/Library/Developer/Xcode/tvOS DeviceSupport",
    "~/Library/Developer/XCTestDevices",
    "~/Library/Developer/Xcode/UserData/Previews",
    "~/Library/Caches/org.swift.swiftpm",
    "~/Library/org.swift.swiftpm",
};

// Managed build data of this size or less is not listed.
constexpr qint64 kSmallestManagedSize = 1024;

// Without a "/" lastIndexOf gives -1, so the text is returned whole from position 0; a path ending
// in "/" would give an empty name.
QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

}  // namespace

// Collects from three sources in a fixed order: the known folders, preselected; the managed build
// data, unselected; and the simulator runtimes. Each source leaves out what it cannot find or
// measure, so one that gives nothing does not stop the others.
CategoryResult ScanEngine::scanXcodeJunk()
{
    QList<CleanableItem> items;

    for (const char* folder : kXcodeFolders) {
        const std::optional<QString> located = Places::locate(QString::fromUtf8(folder), home());
        if (!located)
            continue;
        const QString& path = *located;
        // When it cannot be told whether the folder is a mount point, value_or(true) treats it as
        // one and passes it over, so that another volume is not measured as junk.
        if (!Paths::exists(path) || MountBoundary::isMountPoint(path).value_or(true))
            continue;
        const qint64 size = directorySize(path);
        if (size <= 0)
            continue;
        items.append(CleanableItem::make(lastComponent(path), path, size, CleaningCategory::xcodeJunk, true));
    }

    for (const auto& managed : XcodeBuildMCPDerivedDataSupport::discoverDerivedDataDirectories(home(), files())) {
        // Reported before the measuring, which can take long on a large tree, so that the path
        // shown is the one being worked on.
        reportPath(managed.path);
        const auto measured = measureFixedPath(managed.path);
        // Absent also covers a place reached through a link below the home. The limit itself is
        // excluded: 1024 bytes are passed over, 1025 are listed.
        if (!measured || measured->size <= kSmallestManagedSize)
            continue;
        // Unlike the fixed folders, these items start unselected and carry the modification date
        // found by the measuring.
        items.append(CleanableItem::make(managed.name, managed.path, measured->size, CleaningCategory::xcodeJunk, false,
                                         measured->lastModified));
    }

    items.append(scanSimulatorRuntimes());
    return CategoryResult::summing(CleaningCategory::xcodeJunk, std::move(items));
}

// Asks xcode-select for the developer folder first and goes on to the runtime list only when that
// exits with 0, so a machine without the tools gets one info line and no attempt at simctl.
QList<CleanableItem> ScanEngine::scanSimulatorRuntimes()
{
    const SimulatorRuntimeSupport::RunLimits statusLimits{toolLimits_.statusTimeout, scanCancel(), toolLimits_.grace};
    if (SimulatorRuntimeSupport::runStatus(QStringLiteral("/usr/bin/xcode-select"), {QStringLiteral("-p")},
                                           statusLimits)
        != 0) {
        // A cancelled check can also end with a status other than 0; logging it would wrongly
        // report the tools as missing.
        if (!scanCancel().isCancelled())
            Logger::shared().log(SimulatorRuntimeSupport::developerToolsMissingMessage(), LogLevel::info,
                                 QStringLiteral("scanSimulatorRuntimes()"));
        return {};
    }

    const std::optional<QList<SimulatorRuntimeSupport::RuntimeInfo>> runtimes = listSimulatorRuntimes();
    // Absent means that the list could not be had, and listSimulatorRuntimes() has done any
    // logging. A list that was read but is empty goes on and gives no items.
    if (!runtimes)
        return {};
    const QList<CleanableItem> items = SimulatorRuntimeSupport::makeCleanableItems(*runtimes);
    // The path callback receives the runtime's name here, so its receiver must not take the text
    // for a file path.
    for (const CleanableItem& item : items)
        reportPath(item.name);
    return items;
}

std::optional<QList<SimulatorRuntimeSupport::RuntimeInfo>> ScanEngine::listSimulatorRuntimes()
{
    const QString source = QStringLiteral("listSimulatorRuntimes()");
    const SimulatorRuntimeSupport::RunLimits statusLimits{toolLimits_.statusTimeout, scanCancel(), toolLimits_.grace};
    // The usual check that the developer tools are there, under this scan's
    // limits and cancellation.
    const auto developerToolsAvailable = [&statusLimits] {
        // Captures statusLimits by reference, so those limits must stay alive while runXcrun may
        // call this check.
        return SimulatorRuntimeSupport::runStatus(QStringLiteral("/usr/bin/xcode-select"), {QStringLiteral("-p")},
                                                  statusLimits)
               == 0;
    };
    const SimulatorRuntimeSupport::XcrunResult result = SimulatorRuntimeSupport::runXcrun(
        {QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("list"), QStringLiteral("-j")},
        developerToolsAvailable, {toolLimits_.xcrunTimeout, scanCancel(), toolLimits_.grace});

    // Status 0 with empty output counts as a failure too and falls through to the error text
    // below, while output that cannot be parsed gets its own warning.
    if (result.status == 0 && !result.standardOutput.isEmpty()) {
        if (auto runtimes = SimulatorRuntimeSupport::parseRuntimeListJSON(result.standardOutput))
            return runtimes;
        Logger::shared().log(QStringLiteral("simctl runtime list: could not parse JSON"), LogLevel::warning, source);
        return std::nullopt;
    }
    // Logged only when the tool left error text and the scan was not cancelled; otherwise the
    // absent answer is the only sign of the failure.
    if (!result.standardError.isEmpty() && !scanCancel().isCancelled())
        Logger::shared().log(QStringLiteral("simctl runtime list failed: ") + result.standardError, LogLevel::warning,
                             source);
    return std::nullopt;
}
