/*
 * Checks lookups in a constant array whose rows pair an enum value with its raw text. The same
 * small table serves every test, read by value, by text, or through a caller's own raw-value
 * function. A failed search gives null or nullopt, while row() always yields a usable reference.
 */
#include "models/CaseTable.h"

#include <gtest/gtest.h>

#include <array>

namespace {

enum class Fruit { apple, pear, plum };

struct FruitCase {
    Fruit value;
    const char* raw;
};

constexpr FruitCase fruitCases[] = {
    {Fruit::apple, "apple"},
    {Fruit::pear, "pear"},
    {Fruit::plum, "plum"},
};

TEST(CaseTableTest, ReadsRowsByValueAndByRawText)
{
    EXPECT_EQ(CaseTable::values(fruitCases), (QList<Fruit>{Fruit::apple, Fruit::pear, Fruit::plum}));
    ASSERT_NE(CaseTable::find(fruitCases, Fruit::pear), nullptr);
    EXPECT_STREQ(CaseTable::find(fruitCases, Fruit::pear)->raw, "pear");
    EXPECT_STREQ(CaseTable::row(fruitCases, Fruit::plum).raw, "plum");

    EXPECT_EQ(CaseTable::fromRaw(fruitCases, QStringLiteral("plum")), Fruit::plum);
    // Matching is exact: case, a trailing blank and the empty string each defeat it.
    for (const char* raw : {"Plum", "plum ", "", "peach"})
        EXPECT_EQ(CaseTable::fromRaw(fruitCases, QString::fromLatin1(raw)), std::nullopt) << raw;
}

TEST(CaseTableTest, AValueNoRowHoldsIsNeverReadPastTheTable)
{
    // No enumerator has the value 7, so this stands for a corrupt or unhandled value.
    const auto outside = static_cast<Fruit>(7);
    EXPECT_EQ(CaseTable::find(fruitCases, outside), nullptr);
    // Comparing addresses proves that row() falls back to the first row itself, not to an equal
    // copy.
    EXPECT_EQ(&CaseTable::row(fruitCases, outside), &fruitCases[0]);
}

TEST(CaseTableTest, FindsACaseThroughItsRawValueFunction)
{
    const std::array<Fruit, 2> cases{Fruit::apple, Fruit::plum};
    const auto rawValue = [](Fruit fruit) { return QString::fromLatin1(CaseTable::row(fruitCases, fruit).raw); };
    EXPECT_EQ(CaseTable::withRawValue(cases, rawValue, QStringLiteral("plum")), Fruit::plum);
    // Only the cases handed over count.
    EXPECT_EQ(CaseTable::withRawValue(cases, rawValue, QStringLiteral("pear")), std::nullopt);
}

}  // namespace
