/*
 * Checks value equality of scan states and the raw texts of log levels. A state is a case plus its
 * payload, and both take part in comparison.
 */
#include "models/LogEntry.h"
#include "models/ScanState.h"

#include <limits>

#include <gtest/gtest.h>

TEST(ScanState, EqualityComparesCaseAndPayload)
{
    const auto scanning = ScanState::scanning(0.5, QStringLiteral("User Cache"));
    EXPECT_EQ(scanning, scanning);
    EXPECT_EQ(scanning, ScanState::scanning(0.5, QStringLiteral("User Cache")));
    EXPECT_NE(scanning, ScanState::scanning(0.5, QStringLiteral("Trash Bins")));
    EXPECT_NE(scanning, ScanState::scanning(0.25, QStringLiteral("User Cache")));
    // The progress is equal here, so only the case tells the two states apart.
    EXPECT_NE(scanning, ScanState::cleaning(0.5));
    EXPECT_EQ(ScanState::cleaning(0.5), ScanState::cleaning(0.5));
    EXPECT_EQ(ScanState::idle(), ScanState::idle());
    // A default-constructed state is idle, not some separate unset state.
    EXPECT_EQ(ScanState(), ScanState::idle());
    EXPECT_NE(ScanState::idle(), ScanState::completed());
    EXPECT_NE(ScanState::completed(), ScanState::cleaned());
}

TEST(ScanState, NaNProgressIsNeverEqual)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto cleaning = ScanState::cleaning(nan);
    // NaN differs from itself, so a state holding it differs even from the same object. Comparing
    // by address first would break this.
    EXPECT_FALSE(cleaning == cleaning);
    const auto scanning = ScanState::scanning(nan, QStringLiteral("AI Apps"));
    EXPECT_FALSE(scanning == scanning);
}

TEST(LogLevel, RawValues)
{
    EXPECT_EQ(LogLevels::allCases().size(), 4);
    for (LogLevel level : LogLevels::allCases())
        EXPECT_EQ(LogLevels::fromRawValue(LogLevels::rawValue(level)), level);
    EXPECT_EQ(LogLevels::rawValue(LogLevel::warning), QStringLiteral("warning"));
    // Raw values are case-sensitive, so a capitalized level is refused.
    EXPECT_EQ(LogLevels::fromRawValue(QStringLiteral("Warning")), std::nullopt);
}
