#pragma once

#include "models/DevCleanupItem.h"
#include "platform/SerialExecutor.h"
#include "platform/TerminationGrace.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FileOperations;
class Logger;
class Preferences;

// Regenerable developer data in the user's home folder (Xcode's build data,
// archives, device support and caches, eleven package-manager caches,
// simulators whose runtime is gone), build-artifact folders in project
// folders the user picks, and their removal: folders go to the Trash after
// the shared protection checks, simulators are deleted with
// `xcrun simctl delete`.
//
// The home folder is `Home::path()`, read on every operation. "/usr/bin/xcrun"
// resolves under the system root; every run of it is bounded (list 60 s,
// delete 120 s, SIGTERM then SIGKILL), its standard error is drained and
// dropped and its standard output capped at 16 MiB.
//
// Operations run one at a time on the service's own thread and never fail.
// Going away never waits for them: a running `xcrun` is stopped, a search
// ends at once and a removal between two items, on the service's thread.
class DevCleanupService {
public:
    using RemovalOutcome = DevCleanupRemovalOutcome;
    // The user's exclusion list; called once per operation, on the service's thread.
    using ExclusionProvider = std::function<QStringList()>;
    // A fraction from 0 to 1, called on the service's thread.
    using ProgressHandler = std::function<void(double)>;

    static constexpr std::chrono::seconds defaultListTimeout{60};
    static constexpr std::chrono::seconds defaultDeleteTimeout{120};
    static constexpr qsizetype xcrunOutputCap = 16 * 1024 * 1024;
    // The word the simulator tool writes into "availability" for a device
    // that cannot be used.
    static constexpr const char* unavailableMarker = "unavailable";
    static constexpr const char* excludedPathsKey = "settings.cleaning.excludedPaths";

    // Pointers are not owned and must outlive the service and any run it
    // started; null or empty means the standard object.
    struct Options {
        FileOperations* files = nullptr;    // FileOperations::standard(); the moves to the Trash
        Logger* logger = nullptr;           // Logger::shared()
        Preferences* preferences = nullptr; // Preferences::standard(); read by the default exclusions
        ExclusionProvider exclusions{};     // empty: "settings.cleaning.excludedPaths" of `preferences`
        std::chrono::nanoseconds listTimeout = defaultListTimeout;
        std::chrono::nanoseconds deleteTimeout = defaultDeleteTimeout;
        ChildProcess::TerminationGrace grace{};
    };

    DevCleanupService();
    explicit DevCleanupService(Options options);
    ~DevCleanupService();

    DevCleanupService(const DevCleanupService&) = delete;
    DevCleanupService& operator=(const DevCleanupService&) = delete;

    // The Xcode locations, the package caches and the unavailable simulators
    // that the cleanup rules allow, in that order.
    QFuture<QList<DevCleanupItem>> scan();
    // The build-artifact folders below `folders`, largest first (stable).
    // Progress gets i/n before folder i and 1.0 at the end.
    QFuture<QList<DevCleanupItem>> scanProjectArtifacts(QStringList folders, ProgressHandler progress = {});
    // Deletes the simulators and moves every path of the other items to the
    // Trash, in order, each checked again just before.
    QFuture<RemovalOutcome> remove(QList<DevCleanupItem> items);

    // The places of "~/Developer", "~/Projects", "~/Documents" (the user's
    // documents folder), those that exist (links followed).
    static QStringList defaultProjectFolders();
    // The place of "~/Library/Developer/CoreSimulator/Devices/<udid>", none
    // where this system keeps no simulators; no existence test.
    static std::optional<QString> simulatorDeviceURL(const QString& udid);
    // Eight, four, four, four and twelve hexadecimal digits joined by "-".
    static bool isSimulatorUDID(const QString& udid);
    // The stored exclusion list; empty when absent or not a list of text.
    static QStringList storedExclusions(Preferences& preferences);

private:
    // What the work uses. Each run shares it, so that a run the service no
    // longer waits for never reaches into the service.
    struct Work {
        FileOperations& files_;
        Logger& logger_;
        ExclusionProvider exclusions_;
        std::chrono::nanoseconds listTimeout_;
        std::chrono::nanoseconds deleteTimeout_;
        ChildProcess::TerminationGrace grace_;

        QList<DevCleanupItem> scanNow(const CancelToken& cancel) const;
        QList<DevCleanupItem> locationItems(const QString& home, const CancelToken& cancel) const;
        QList<DevCleanupItem> unavailableSimulatorItems(const CancelToken& cancel) const;
        QList<DevCleanupItem> scanProjectArtifactsNow(const QStringList& folders, const ProgressHandler& progress,
                                                      const CancelToken& cancel) const;
        RemovalOutcome removeNow(const QList<DevCleanupItem>& items, const CancelToken& cancel) const;
        std::optional<QByteArray> runXcrunOutput(const QStringList& arguments, const CancelToken& cancel) const;
        bool runXcrun(const QStringList& arguments, const CancelToken& cancel) const;
    };

    std::shared_ptr<const Work> work_;
    // Last: destroyed first. Going away stops the running work (a running
    // `xcrun` is ended) and does not wait for it.
    SerialExecutor executor_;
};
