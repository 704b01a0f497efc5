#pragma once

#include <QDateTime>

#include <cmath>
#include <optional>

// Dates exchanged as seconds (with fraction) since 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {

// The span a stored date may name: 0001-01-01 00:00:00 up to, not including,
// 10000-01-01 00:00:00 (UTC). Within it every millisecond is exact both in a
// QDateTime and as seconds in a JSON double (|ms| < 2^53), so a date read from
// it is written back and read again unchanged.
inline constexpr double earliestSeconds = -63113904000.0;
inline constexpr double endSeconds = 252423993600.0;

inline QDateTime epoch()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

inline double secondsSinceEpoch(const QDateTime& date)
{
    return double(epoch().msecsTo(date)) / 1000.0;
}

// The date `seconds` names, to the nearest millisecond (halves away from
// zero); nothing when it is NaN, infinite or, once rounded, outside the span
// above.
inline std::optional<QDateTime> fromStoredSeconds(double seconds)
{
    // A first, wider bound keeps the conversion to an integer defined.
    if (!(std::fabs(seconds) < 1e12))
        return std::nullopt;
    const qint64 msecs = std::llround(seconds * 1000.0);
    if (msecs < qint64(earliestSeconds) * 1000 || msecs >= qint64(endSeconds) * 1000)
        return std::nullopt;
    return epoch().addMSecs(msecs);
}

// The date of seconds known to lie in the span above (computed ones); values
// read from outside go through fromStoredSeconds.
inline QDateTime fromSeconds(double seconds)
{
    return fromStoredSeconds(seconds).value_or(QDateTime());
}

}  // namespace ReferenceDate
