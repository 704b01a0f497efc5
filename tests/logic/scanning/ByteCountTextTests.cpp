/*
 * Checks ByteCountText::parse with one table of texts and the byte counts expected from them,
 * where an empty optional means the text is refused. One loop runs the whole table, so a further
 * case needs just a row. The rows pin down decimal units in exact letter case, truncation toward
 * zero and the limits of a signed 64-bit count.
 */
#include "logic/scanning/ByteCountText.h"

#include <limits>

#include <gtest/gtest.h>

TEST(ByteCountText, ReadsDecimalUnitsInTheCLocale)
{
    // Taken from numeric_limits because the literal cannot be written: the minus applies to
    // 9223372036854775808, which is already too large for qint64.
    const qint64 min = std::numeric_limits<qint64>::min();
    // The range is judged after scaling: 9000000TB is 9 × 10^18 and fits below 2^63, about 9.22 ×
    // 10^18, while 10000000TB is 10^19 and is refused.
    const struct {
        QString text;
        std::optional<qint64> bytes;
    } cases[] = {
        {"1.5GB", 1'500'000'000},
        {"512kB", 512'000},
        {"512KB", 512'000},
        {"3TB", 3'000'000'000'000},
        {"2.5MB", 2'500'000},
        {"0B", 0},
        {"17B", 17},
        {" 2MB ", 2'000'000},
        {"\t2MB\t", 2'000'000},
        {QStringLiteral("\u00a02MB\u2003"), 2'000'000},  // space separators are trimmed too
        {"1.9B", 1},                                     // truncated toward zero
        {"-1.9B", -1},
        {"-2GB", -2'000'000'000},
        {"+5kB", 5'000},
        {"1e3B", 1'000},
        {"0x10B", 16},  // the C library reads hexadecimal numbers
        {"1e-400B", 0},
        {"9000000TB", 9'000'000'000'000'000'000},
        {"-9223372036854775808B", min},
        {"9223372036854774784B", 9'223'372'036'854'774'784},  // the largest double below 2^63
        // absent
        {"9223372036854775807B", std::nullopt},  // rounds to 2^63 as a double
        {"9.3EB", std::nullopt},  // no such unit
        {"10000000TB", std::nullopt},
        {"1e400B", std::nullopt},
        {"1e10TB", std::nullopt},
        {"-1e400GB", std::nullopt},
        {"NaNB", std::nullopt},
        {"nanGB", std::nullopt},
        {"infGB", std::nullopt},
        {"-infinityB", std::nullopt},
        {"12", std::nullopt},
        {"GB", std::nullopt},
        {"B", std::nullopt},
        {"1.5XB", std::nullopt},
        {"1.5 GB", std::nullopt},
        {"1.5gb", std::nullopt},
        {"1.5Gb", std::nullopt},
        {"1,5GB", std::nullopt},
        {"1.5GB\n", std::nullopt},  // line breaks are not trimmed
        {"\n1.5GB", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1.5GiB", std::nullopt},
        {QStringLiteral("1\u00a0GB"), std::nullopt},
        {QStringLiteral("\uff11GB"), std::nullopt},  // a full-width digit
        {QString::fromUtf8("1\0GB", 4), std::nullopt},
        {"GB5", std::nullopt},
    };
    for (const auto& c : cases) {
        // Names the text in a failure message, since the rows share a single EXPECT_EQ.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ByteCountText::parse(c.text), c.bytes);
    }
}
