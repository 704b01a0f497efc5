/*
 * Runs tables of version texts through AppReleaseVersion::parse() and checks the numbers and label
 * it yields, the texts it refuses and the order of the results. A refused text gives an empty
 * optional, so the tests assert that a value is there before using it. SCOPED_TRACE names the row
 * in a failure.
 */
#include "models/AppReleaseVersion.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Turns the result into a word so that a failed comparison is readable. A weak ordering has three
// values, so what is neither less nor greater is equivalent.
std::string orderName(std::weak_ordering order)
{
    if (order == std::weak_ordering::less)
        return "less";
    if (order == std::weak_ordering::greater)
        return "greater";
    return "equivalent";
}

}  // namespace

TEST(AppReleaseVersion, ReadsTheVersionGrammar)
{
    struct Case {
        const char* text;
        std::array<qint64, 3> components;
        std::optional<QString> label;
    };
    // A missing third number counts as 0. The label starts after the first dash, so "1.2.3-rc-1"
    // gives "rc-1", and leading zeros are dropped.
    const Case cases[] = {
        {"1.2.3", {1, 2, 3}, std::nullopt},
        {"v1.2", {1, 2, 0}, std::nullopt},
        {"1.2.3-beta.2", {1, 2, 3}, QStringLiteral("beta.2")},
        {"1.2.3-rc-1", {1, 2, 3}, QStringLiteral("rc-1")},
        {"v2.0-RC.1", {2, 0, 0}, QStringLiteral("RC.1")},
        {"0.0.0", {0, 0, 0}, std::nullopt},
        {"01.002.3", {1, 2, 3}, std::nullopt},
        {"9223372036854775807.0.0", {std::numeric_limits<qint64>::max(), 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<AppReleaseVersion> version = AppReleaseVersion::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(version.has_value());
        EXPECT_EQ(version->components(), c.components);
        EXPECT_EQ(version->prerelease(), c.label);
    }
}

TEST(AppReleaseVersion, RefusesEverythingElse)
{
    // Two or three numbers are required, with at most one lower-case "v" in front.
    // 9223372036854775808 is one more than qint64 can hold and is refused, not wrapped.
    const char* const refused[] = {
        "",
        "v",
        "1",
        "1.2.3.4",
        "1..2",
        ".1.2",
        "1.2.",
        "1.2.x",
        "V1.2",
        " 1.2",
        "1.2 ",
        "vv1.2",
        "1.2.3-",
        "1.2.3-beta_1",
        "1.2.3-beta 1",
        "1.2.3-bêta",
        "-1.2.3",
        "+1.2.3",
        "1.2.3+build.5",
        "9223372036854775808.0.0",
        "99999999999999999999.1",
        "١.٢.٣",  // Arabic-Indic digits are digits, but not ASCII ones
        "１.２.３",  // full-width digits
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(AppReleaseVersion::parse(QString::fromUtf8(text)).has_value());
    }
}

TEST(AppReleaseVersion, OrdersByNumbersThenLabels)
{
    struct Case {
        const char* a;
        const char* b;
        std::weak_ordering order;
    };
    // Numbers inside labels compare by value, so beta.10 comes after beta.2, even when they are
    // too long for 64 bits. A version without a label ranks above the same numbers with one.
    // "rc.01" and "rc.1" are equivalent though their texts differ, which is why the order is weak.
    const Case cases[] = {
        {"1.2.4", "1.2.3", std::weak_ordering::greater},
        {"1.10.0", "1.9.9", std::weak_ordering::greater},
        {"2.0.0", "1.99.99", std::weak_ordering::greater},
        {"2.1", "2.1.0", std::weak_ordering::equivalent},
        {"v2.1", "2.1.0", std::weak_ordering::equivalent},
        {"2.0.0", "2.0.0-beta.1", std::weak_ordering::greater},
        {"2.0.0-beta.10", "2.0.0-beta.2", std::weak_ordering::greater},
        {"2.0.0-beta.2", "2.0.0-beta.10", std::weak_ordering::less},
        {"2.0.0-rc.1", "2.0.0-beta.9", std::weak_ordering::greater},
        {"2.0.0-beta", "2.0.0-beta.1", std::weak_ordering::less},
        {"2.0.0-beta.1", "2.0.0-beta.1", std::weak_ordering::equivalent},
        {"2.0.0-rc.01", "2.0.0-rc.1", std::weak_ordering::equivalent},
        {"2.0.0-Beta", "2.0.0-alpha", std::weak_ordering::less},  // case-sensitive: "B" before "a"
        {"2.0.0-beta.99999999999999999999", "2.0.0-beta.9999", std::weak_ordering::greater},
        {"2.0.0-beta.1", "1.9.9", std::weak_ordering::greater},  // numbers decide before labels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const std::optional<AppReleaseVersion> a = AppReleaseVersion::parse(QString::fromUtf8(c.a));
        const std::optional<AppReleaseVersion> b = AppReleaseVersion::parse(QString::fromUtf8(c.b));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(orderName(*a <=> *b), orderName(c.order));
        // The plain operator has to agree with the three-way result in every row.
        EXPECT_EQ(*a > *b, c.order == std::weak_ordering::greater);
    }
}
