#pragma once

#include "models/LeftoverAlert.h"
#include "platform/SerialExecutor.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <stop_token>

class FileOperations;
class Logger;

// Watches the home Trash's items (Trash::folder()) for application bundles
// (on the desktop: AppImages and desktop entries) that arrive there and, for
// each new one, finds what the application left behind outside the Trash
// and hands it over as an alert. Lives on the GUI
// thread; the search and the sizes run elsewhere. Bundles already in the
// Trash when it starts are never reported; one that leaves and comes back
// is reported again.
class LeftoversWatcherService : public QObject {
    Q_OBJECT
public:
    // `program` is what the application's entry started (desktop; empty
    // when unknown): an autostart entry that starts it is the application's.
    using Search = std::function<void(const QString& appName, const QString& bundleIdentifier,
                                      const QString& bundlePath, const QString& program,
                                      std::function<void(const QSet<QString>&)> done)>;

    struct Options {
        std::chrono::milliseconds pollInterval{5000};
        FileOperations* files = nullptr;  // FileOperations::standard(): the Trash listing
        Logger* logger = nullptr;         // Logger::shared()
        // The related-file search, its completion on the GUI thread; a fresh
        // AppPathFinder at `enhanced` when empty.
        Search search;
        // The size of one item, off the GUI thread; FileSizeCalculator when
        // empty. It stops when the token turns (the watcher goes).
        std::function<std::optional<qint64>(const QString&, const CancelToken&)> sizeOf;
    };

    LeftoversWatcherService(QString homeDirectory, Options options, QObject* parent = nullptr);
    ~LeftoversWatcherService() override;

    void start();
    void stop();
    bool isRunning() const { return timer_.isActive(); }
    // One look at the Trash (the timer's work).
    void poll();
    // The ".app" entries (exact case) directly in the Trash, hidden ones
    // left out; none when it cannot be listed. Desktop: the ".AppImage" and
    // ".desktop" entries (any case) of the Trash's "files/".
    QStringList currentTrashedApps() const;
    const QSet<QString>& knownTrashedApps() const { return known_; }

    // Called on the GUI thread with every alert.
    std::function<void(const LeftoverAlert&)> onAlert;

private:
    void resolveLeftovers(const QString& bundlePath);
    void resolveLeftovers(const QString& name, const QString& identifier, const QString& bundlePath,
                          const QString& program);

    QString home_;
    QString trash_;
    FileOperations& files_;
    Logger& logger_;
    Search search_;
    std::function<std::optional<qint64>(const QString&, const CancelToken&)> sizeOf_;
    QSet<QString> known_;
    QTimer timer_;
    // Requested when the watcher goes: the measurement under way stops.
    std::stop_source stop_;
    // The filter and the sizes of each alert. Last: destroyed first, it
    // waits for the measurement, stopped by then.
    SerialExecutor executor_{QStringLiteral("LeftoversWatcherService")};
};
