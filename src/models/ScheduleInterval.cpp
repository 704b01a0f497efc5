/*
 * Maps the scan intervals to their display names and lengths in seconds through one constant
 * table. Two functions index the table by enum value, while allCases() and fromRawValue() walk it
 * from the top.
 */
#include "models/ScheduleInterval.h"

#include <array>

namespace {

struct IntervalInfo {
    ScheduleInterval interval;
    const char* rawValue;
    double seconds;
};

// Rows must stay in the order of the enumerators, because the enum value is the index: weekly has
// value 5, so it reads the sixth row and yields 604800 seconds.
constexpr std::array<IntervalInfo, 8> kIntervals{{
    {ScheduleInterval::hours1, "Every Hour", 3600},
    {ScheduleInterval::hours3, "Every 3 Hours", 10800},
    {ScheduleInterval::hours6, "Every 6 Hours", 21600},
    {ScheduleInterval::hours12, "Every 12 Hours", 43200},
    {ScheduleInterval::daily, "Daily", 86400},
    {ScheduleInterval::weekly, "Weekly", 604800},
    {ScheduleInterval::biweekly, "Every 2 Weeks", 1209600},
    {ScheduleInterval::monthly, "Monthly", 2592000},
}};

}  // namespace

namespace ScheduleIntervals {

const QList<ScheduleInterval>& allCases()
{
    static const QList<ScheduleInterval> cases = [] {
        QList<ScheduleInterval> list;
        for (const auto& entry : kIntervals)
            list.append(entry.interval);
        return list;
    }();
    return cases;
}

QString rawValue(ScheduleInterval interval)
{
    return QString::fromLatin1(kIntervals[static_cast<size_t>(interval)].rawValue);
}

std::optional<ScheduleInterval> fromRawValue(const QString& rawValue)
{
    // The comparison is exact, so "Daily" gives daily while "daily" gives nullopt.
    for (const auto& entry : kIntervals) {
        if (rawValue == QLatin1String(entry.rawValue))
            return entry.interval;
    }
    return std::nullopt;
}

double seconds(ScheduleInterval interval)
{
    return kIntervals[static_cast<size_t>(interval)].seconds;
}

}  // namespace ScheduleIntervals
