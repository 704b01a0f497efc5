#pragma once

#include "models/ScheduleConfig.h"
#include "platform/Preferences.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

// Keeps the schedule of the scheduled scan as one stored preference, works out
// when the next run is due and, once started, checks every minute whether that
// moment has come. A due run is recorded (last and next run dates saved) before
// `triggered` is emitted, so one due moment triggers once however long the
// scheduled scan takes. It decides only when; what a run does is up to the
// receiver of `triggered`. Lives on the GUI thread.
class SchedulerService : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // The preference key of the stored schedule.
    static inline const QString configKey = QStringLiteral("Sorvane.ScheduleConfig");
    // How often a started scheduler checks for a due run.
    static constexpr std::chrono::milliseconds defaultCheckInterval{60'000};
    // A stored next run closer than this (or past) is dropped when loading, so
    // a missed run is not made up at start.
    static constexpr qint64 loadMarginSeconds = 60;

    // What the scheduler works with. Pointers are not owned and must outlive
    // the scheduler; an empty member means the standard object.
    struct Options {
        // Where the schedule is stored; the standard store when null.
        Preferences* preferences = nullptr;
        // Answers "now"; the current time when empty.
        Clock clock{};
        std::chrono::milliseconds checkInterval = defaultCheckInterval;
    };

    // Loads the stored schedule (the defaults when nothing is stored or it does
    // not decode) without writing anything back. No check runs until start().
    explicit SchedulerService(QObject* parent = nullptr);
    explicit SchedulerService(Options options, QObject* parent = nullptr);
    ~SchedulerService() override;

    const ScheduleConfig& config() const { return config_; }
    // Replaces the schedule and stores it. Enabling it here does not start the
    // check: that happens at the next start(). Changing the interval leaves the
    // next run date as it is until the next run or start.
    void setConfig(const ScheduleConfig& config);

    // (Re)starts the periodic check when the schedule is enabled: the next run
    // is worked out afresh and the first check comes one interval from now.
    // A disabled schedule leaves the scheduler stopped.
    void start();
    // Whether the periodic check is running.
    bool isRunning() const { return timer_ != nullptr; }

    // One check: when the schedule is enabled and its next run is due (now at
    // or after it), records the run, moves the next run one interval on, saves,
    // and emits `triggered` from the event loop (it does not wait for it).
    void checkAndRun();
    // Next run = last run (or now, when there is none) plus the interval; saved.
    void updateNextRunDate();
    // Writes the schedule to the preference store.
    void saveConfig();

Q_SIGNALS:
    // A scheduled run is due; the dates are already recorded.
    void triggered();
    // The schedule changed (it is stored already).
    void configChanged();

private:
    QDateTime now() const;
    void assign(const ScheduleConfig& config);

    Preferences& preferences_;
    Clock clock_;
    std::chrono::milliseconds checkInterval_;
    ScheduleConfig config_;
    std::unique_ptr<QTimer> timer_;
};
