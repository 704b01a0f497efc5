#include "services/SchedulerService/SchedulerService.h"

#include <QMetaObject>
#include <QTimer>

#include <cmath>

SchedulerService::SchedulerService(QObject* parent) : SchedulerService(Options(), parent) {}

SchedulerService::SchedulerService(Options options, QObject* parent)
    : QObject(parent),
      preferences_(options.preferences ? *options.preferences : Preferences::standard()),
      clock_(std::move(options.clock)),
      checkInterval_(options.checkInterval)
{
    // Nothing is written back here: a value that does not decode stays stored
    // as it is until the next save.
    const std::optional<QByteArray> stored = preferences_.dataValue(configKey);
    std::optional<ScheduleConfig> loaded = stored ? ScheduleConfig::fromJson(*stored) : std::nullopt;
    if (!loaded)
        return;  // the defaults
    if (loaded->nextRunDate && now().msecsTo(*loaded->nextRunDate) < loadMarginSeconds * 1000) {
        loaded->nextRunDate.reset();
        loaded->lastRunDate.reset();
    }
    config_ = std::move(*loaded);
}

SchedulerService::~SchedulerService() = default;

QDateTime SchedulerService::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

void SchedulerService::assign(const ScheduleConfig& config)
{
    config_ = config;
    saveConfig();
    Q_EMIT configChanged();
}

void SchedulerService::setConfig(const ScheduleConfig& config)
{
    assign(config);
}

void SchedulerService::start()
{
    timer_.reset();
    if (!config_.isEnabled)
        return;
    updateNextRunDate();
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(checkInterval_);
    connect(timer_.get(), &QTimer::timeout, this, &SchedulerService::checkAndRun);
    timer_->start();
}

void SchedulerService::checkAndRun()
{
    if (!config_.isEnabled || !config_.nextRunDate)
        return;
    const QDateTime current = now();
    if (current < *config_.nextRunDate)
        return;

    ScheduleConfig ran = config_;
    ran.lastRunDate = current;
    assign(ran);
    updateNextRunDate();

    // The receiver runs on its own turn of the event loop, after this check returns.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT triggered(); }, Qt::QueuedConnection);
}

void SchedulerService::updateNextRunDate()
{
    const QDateTime base = config_.lastRunDate.value_or(now());
    const auto intervalMs = qint64(std::llround(ScheduleIntervals::seconds(config_.interval) * 1000.0));
    ScheduleConfig updated = config_;
    updated.nextRunDate = base.addMSecs(intervalMs);
    assign(updated);
}

void SchedulerService::saveConfig()
{
    preferences_.setData(configKey, config_.toJson());
}
