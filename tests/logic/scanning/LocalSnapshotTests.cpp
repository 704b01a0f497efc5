/*
 * Checks that a snapshot's date is taken from its name, as local time. A date must fill a whole
 * dot-separated component, so five or seven time digits or a leading space rule it out.
 */
#include "logic/scanning/LocalSnapshot.h"

#include <gtest/gtest.h>

namespace {

QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

}  // namespace

TEST(LocalSnapshot, DatesComeFromTheName)
{
    // A component of the right shape must also be a real date: 30 February gives nothing, and
    // after month 13 the search moves on to the next component.
    const struct {
        const char* name;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"com.apple.TimeMachine.2024-01-15-123456.local", local(2024, 1, 15, 12, 34, 56)},
        {"2024-01-15-123456", local(2024, 1, 15, 12, 34, 56)},
        {"a.2024-13-01-000000.2023-12-31-235959.b", local(2023, 12, 31, 23, 59, 59)},  // the first that parses
        {"com.apple.TimeMachine.2024-02-30-000000.local", std::nullopt},
        {"com.apple.TimeMachine.2024-01-15-12345.local", std::nullopt},
        {"com.apple.TimeMachine.2024-01-15-1234567.local", std::nullopt},
        {"com.apple.TimeMachine. 2024-01-15-123456.local", std::nullopt},
        {"com.apple.TimeMachine.local", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalSnapshot::dateFromName(QString::fromUtf8(c.name)), c.expected) << c.name;
}
