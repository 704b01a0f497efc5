#pragma once

#include <QDateTime>
#include <QString>

// How long ago (or how far ahead) a date is, counted in the largest whole
// unit that fits: years (365 days), months (30 days), weeks, days, hours,
// minutes, seconds. The one relative-date text of the program.
namespace RelativeDate {

enum class Style {
    // "5 min. ago", "in 2 hr."
    abbreviated,
    // "5 minutes ago", "in 2 hours"
    full,
};

// `date` as seen from `now`; a date equal to `now` is "0 seconds ago".
QString string(const QDateTime& date, const QDateTime& now, Style style);

}  // namespace RelativeDate
