#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Repeat intervals of the scheduled scan; the raw value is the display name.
enum class ScheduleInterval { hours1, hours3, hours6, hours12, daily, weekly, biweekly, monthly };

namespace ScheduleIntervals {

const QList<ScheduleInterval>& allCases();
QString rawValue(ScheduleInterval interval);
inline QString id(ScheduleInterval interval) { return rawValue(interval); }
std::optional<ScheduleInterval> fromRawValue(const QString& rawValue);
// Fixed length in seconds ("Monthly" is 30 days).
double seconds(ScheduleInterval interval);

}  // namespace ScheduleIntervals

inline size_t qHash(ScheduleInterval interval, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(interval), seed);
}
