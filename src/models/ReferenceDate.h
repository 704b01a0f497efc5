#pragma once

#include <QDateTime>

// Dates exchanged as seconds (with fraction) since 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {

inline QDateTime epoch()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

inline double secondsSinceEpoch(const QDateTime& date)
{
    return double(epoch().msecsTo(date)) / 1000.0;
}

inline QDateTime fromSeconds(double seconds)
{
    return epoch().addMSecs(qint64(seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5)));
}

}  // namespace ReferenceDate
