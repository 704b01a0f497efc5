#pragma once

#include "models/CleaningCategory.h"
#include "models/ScheduleInterval.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Settings of the scheduled scan, stored as one JSON value.
struct ScheduleConfig {
    bool isEnabled = false;
    ScheduleInterval interval = ScheduleInterval::daily;
    bool autoClean = false;
    bool autoPurge = false;
    QList<CleaningCategory> categoriesToScan = CleaningCategories::scannable();
    std::optional<QDateTime> lastRunDate;
    std::optional<QDateTime> nextRunDate;
    bool notifyOnCompletion = true;
    qint64 minimumCleanSize = 104857600;

    ScheduleConfig() = default;
    ScheduleConfig(bool isEnabled, ScheduleInterval interval, bool autoClean, bool autoPurge,
                   QList<CleaningCategory> categoriesToScan, std::optional<QDateTime> lastRunDate,
                   std::optional<QDateTime> nextRunDate, bool notifyOnCompletion,
                   qint64 minimumCleanSize)
        : isEnabled(isEnabled), interval(interval), autoClean(autoClean), autoPurge(autoPurge),
          categoriesToScan(std::move(categoriesToScan)), lastRunDate(std::move(lastRunDate)),
          nextRunDate(std::move(nextRunDate)), notifyOnCompletion(notifyOnCompletion),
          minimumCleanSize(minimumCleanSize)
    {
    }

    // "Never", or how long ago the last run was, abbreviated ("3 hr. ago").
    QString formattedLastRun(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // Compact JSON with the field names as keys; absent dates are left out.
    QByteArray toJson() const;
    // All or nothing: any missing, mistyped or unknown value fails the whole decode.
    static std::optional<ScheduleConfig> fromJson(const QByteArray& json, QString* error = nullptr);

    friend bool operator==(const ScheduleConfig&, const ScheduleConfig&) = default;
};
