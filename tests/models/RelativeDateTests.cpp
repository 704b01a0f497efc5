/*
 * Checks the wording of a date relative to a given moment, in full and abbreviated style, for past
 * and future. Passing "now" explicitly keeps the results independent of the clock.
 */
#include "models/RelativeDate.h"

#include <gtest/gtest.h>

using RelativeDate::Style;

TEST(RelativeDate, LargestWholeUnitInBothStylesAndDirections)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    // Only the largest whole unit is named and the rest is cut off, not rounded: 2.5 hours give 2
    // hours, 13 days give 1 week, and 90 seconds ahead give 1 minute.
    const struct {
        qint64 secondsAgo;  // negative: ahead
        const char* full;
        const char* abbreviated;
    } cases[] = {
        {0, "0 seconds ago", "0 sec. ago"},
        {1, "1 second ago", "1 sec. ago"},
        {59, "59 seconds ago", "59 sec. ago"},
        {60, "1 minute ago", "1 min. ago"},
        {2 * 3600 + 1800, "2 hours ago", "2 hr. ago"},
        {86400, "1 day ago", "1 day ago"},
        {13 * 86400, "1 week ago", "1 wk. ago"},
        {45 * 86400, "1 month ago", "1 mo. ago"},
        {800 * 86400, "2 years ago", "2 yr. ago"},
        {-90, "in 1 minute", "in 1 min."},
        {-3 * 86400, "in 3 days", "in 3 days"},
    };
    for (const auto& c : cases) {
        // The sign is flipped so that a positive secondsAgo lands before now.
        const QDateTime date = now.addSecs(-c.secondsAgo);
        EXPECT_EQ(RelativeDate::string(date, now, Style::full), QLatin1String(c.full)) << c.secondsAgo;
        EXPECT_EQ(RelativeDate::string(date, now, Style::abbreviated), QLatin1String(c.abbreviated)) << c.secondsAgo;
    }
}
