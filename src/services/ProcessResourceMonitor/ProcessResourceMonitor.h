#pragma once

#include "models/Performance.h"
#include "platform/SerialExecutor.h"
#include "services/ProcessResourceMonitor/ProcessResourceSampler.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// The per-app process list's live rows: while active, one sampling pass,
// then a rest (2 s), then the next, each pass on the monitor's own executor
// and applied on the GUI thread. Application rows are named after their
// bundle's file name without ".app" (there is no list of running
// applications here) and carry the icon file the installed-apps reader finds
// in the bundle; the page makes the picture.
//
// A GUI-thread object; `changed` follows every applied pass.
class ProcessResourceMonitor : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Makes the sampler of a new activation; a standard one when empty.
        std::function<std::unique_ptr<ProcessResourceSampler>()> makeSampler{};
        // The rest between two passes.
        std::chrono::milliseconds rest{2000};
        // The icon file of a bundle; AppInfoFetcher::iconFile when empty.
        std::function<QString(const QString& bundle)> iconFile{};
    };

    explicit ProcessResourceMonitor(QObject* parent = nullptr);
    explicit ProcessResourceMonitor(Options options, QObject* parent = nullptr);
    ~ProcessResourceMonitor() override;

    const QList<ProcessResourceConsumer>& consumers() const { return consumers_; }
    int protectedProcessCount() const { return protectedProcessCount_; }
    int changedProcessCount() const { return changedProcessCount_; }
    bool isWarmingUp() const { return isWarmingUp_; }
    bool isSampling() const { return isSampling_; }
    bool samplingFailed() const { return samplingFailed_; }
    // Passes applied since the monitor was made.
    int appliedPasses() const { return appliedPasses_; }

    // Starts a fresh sampling loop, or stops the running one; the rows and
    // counters stay as they are when it stops.
    void setActive(bool active);

    // The icon file of an application row, when its bundle names one.
    std::optional<QString> iconFile(const ProcessResourceConsumer& consumer) const;

Q_SIGNALS:
    void changed();

private:
    void runPass();
    void apply(ProcessResourceSample sample);

    Options options_;
    QList<ProcessResourceConsumer> consumers_;
    int protectedProcessCount_ = 0;
    int changedProcessCount_ = 0;
    bool isWarmingUp_ = true;
    bool isSampling_ = false;
    bool samplingFailed_ = false;
    int appliedPasses_ = 0;
    QHash<QString, QString> icons_;
    QHash<QString, QString> names_;

    quint64 generation_ = 0;
    std::shared_ptr<ProcessResourceSampler> sampler_;
    std::stop_source passStop_;
    QTimer rest_;
    SerialExecutor executor_{QStringLiteral("process-resources")};  // last: destroyed first
};
