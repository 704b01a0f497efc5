/*
 * Words the distance between two moments as a count of one unit. `string` walks a table ordered
 * from years down to seconds, stops at the first unit that fits into the distance, and picks one
 * of that row's texts by direction and count before translating. The remainder is dropped, so 90
 * seconds read as one minute.
 */
#include "models/RelativeDate.h"

#include "models/Localizable.h"

#include <cstdlib>

namespace RelativeDate {

namespace {

// English picks the singular or the plural source text; translations key on both.
struct Unit {
    qint64 seconds;
    const char* past;
    const char* pastPlural;
    const char* future;
    const char* futurePlural;
};

// The order matters: the first row that fits wins, so a smaller unit placed earlier would hide the
// larger ones. The row of 1 second has to stay last as the catch-all.
constexpr Unit abbreviatedUnits[] = {
    {365LL * 86400, "%n yr. ago", "%n yr. ago", "in %n yr.", "in %n yr."},
    {30LL * 86400, "%n mo. ago", "%n mo. ago", "in %n mo.", "in %n mo."},
    {7LL * 86400, "%n wk. ago", "%n wk. ago", "in %n wk.", "in %n wk."},
    {86400, "%n day ago", "%n days ago", "in %n day", "in %n days"},
    {3600, "%n hr. ago", "%n hr. ago", "in %n hr.", "in %n hr."},
    {60, "%n min. ago", "%n min. ago", "in %n min.", "in %n min."},
    {1, "%n sec. ago", "%n sec. ago", "in %n sec.", "in %n sec."},
};

constexpr Unit fullUnits[] = {
    {365LL * 86400, "%n year ago", "%n years ago", "in %n year", "in %n years"},
    {30LL * 86400, "%n month ago", "%n months ago", "in %n month", "in %n months"},
    {7LL * 86400, "%n week ago", "%n weeks ago", "in %n week", "in %n weeks"},
    {86400, "%n day ago", "%n days ago", "in %n day", "in %n days"},
    {3600, "%n hour ago", "%n hours ago", "in %n hour", "in %n hours"},
    {60, "%n minute ago", "%n minutes ago", "in %n minute", "in %n minutes"},
    {1, "%n second ago", "%n seconds ago", "in %n second", "in %n seconds"},
};

}  // namespace

QString string(const QDateTime& date, const QDateTime& now, Style style)
{
    const qint64 delta = date.secsTo(now);  // positive: in the past
    const qint64 span = std::llabs(delta);
    // Both tables need the same number of rows, or the conditional would no longer yield an array
    // to loop over.
    for (const Unit& unit : style == Style::full ? fullUnits : abbreviatedUnits) {
        // The second test lets a span of 0 through, which is shorter than every unit.
        if (span >= unit.seconds || unit.seconds == 1) {
            const int count = int(span / unit.seconds);
            const char* text = delta >= 0 ? (count == 1 ? unit.past : unit.pastPlural)
                                         : (count == 1 ? unit.future : unit.futurePlural);
            return Localizable::tr(text, count);
        }
    }
    return {};
}

}  // namespace RelativeDate
