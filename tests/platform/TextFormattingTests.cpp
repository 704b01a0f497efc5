/*
 * Pins down how sizes, percentages, names and padded columns come out as text, mostly by tables of
 * input and expected result. The names are ordered in two ways, by number value and by plain
 * characters, and the sort keys have to agree with the first of them.
 */
#include "platform/ByteCountFormatter.h"
#include "platform/NameOrder.h"
#include "platform/PercentFormatter.h"
#include "platform/TextMetrics.h"

#include <QStringList>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

TEST(ByteCountFormatter, FileStyleTable)
{
    // Units step by 1000, and rounding can carry into the next one: 999499 is 999 KB, while 999500
    // would round to 1000 KB and so reads 1 MB. KB shows no decimals, MB up to one, GB up to two,
    // and a trailing zero is dropped, as in 1.5 GB.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999499, "999 KB"},
        {999500, "1 MB"},
        {1000000, "1 MB"},
        {1234567, "1.2 MB"},
        {104857600, "104.9 MB"},
        {1500000000, "1.5 GB"},
        {1234567890, "1.23 GB"},
        {1000000000000, "1 TB"},
        {-2000, "-2 KB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByteCountFormatter::string(c.bytes), QLatin1String(c.text)) << c.bytes;
}

TEST(PercentFormatter, WholePercentHalvesToEven)
{
    // A half goes to the even neighbour: 42.5 gives 42, 43.5 gives 44. A small negative fraction
    // loses its sign, and NaN reads as zero.
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {0, "0%"},     {1, "100%"},   {0.42, "42%"},  {0.425, "42%"}, {0.435, "44%"},
        {0.999, "100%"}, {0.004, "0%"}, {-0.004, "0%"}, {std::numeric_limits<double>::quiet_NaN(), "0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentFormatter::string(c.fraction), QLatin1String(c.text)) << c.fraction;
}

TEST(NameOrder, NumbersByValueAndCaseInsensitive)
{
    QStringList names{QStringLiteral("file 10"), QStringLiteral("File 2"), QStringLiteral("file 1"),
                      QStringLiteral("apple"), QStringLiteral("Banana")};
    std::sort(names.begin(), names.end(), NameOrder::lessThan);
    EXPECT_EQ(names, (QStringList{QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("file 1"),
                                  QStringLiteral("File 2"), QStringLiteral("file 10")}));
    // Names that differ only in case still get a fixed order, so sorting does not depend on the
    // input's order.
    EXPECT_NE(NameOrder::compare(QStringLiteral("a"), QStringLiteral("A")), 0);
}

TEST(NameOrder, SortKeysOrderLikeCompare)
{
    const QStringList names{QStringLiteral("/p/file 10"), QStringLiteral("/p/File 2"), QStringLiteral("/p/file 1"),
                            QStringLiteral("/p/a"),       QStringLiteral("/p/A"),      QStringLiteral("/p/a/b"),
                            QStringLiteral("/p/a-b"),     QStringLiteral("/p/Zo\u00eb"), QStringLiteral("/p/Zoe"),
                            QStringLiteral("/p/.hidden"), QStringLiteral("/p/x2y10"),  QStringLiteral("/p/x2y9")};
    // Both orders of each pair are tried, and each name against itself. Only the signs are
    // compared, since the size of a comparison's result carries no meaning.
    for (const QString& a : names) {
        for (const QString& b : names) {
            const int expected = NameOrder::compare(a, b);
            const int byKey = NameOrder::sortKey(a).compare(NameOrder::sortKey(b));
            EXPECT_EQ(expected < 0, byKey < 0) << qPrintable(a + " / " + b);
            EXPECT_EQ(expected == 0, byKey == 0) << qPrintable(a + " / " + b);
        }
    }
}

TEST(NameOrder, CaseInsensitiveCompareKeepsDigitsAsTextAndCaseOnlyNamesEqual)
{
    EXPECT_EQ(NameOrder::caseInsensitiveCompare(QStringLiteral("Alpha"), QStringLiteral("alpha")), 0);
    EXPECT_LT(NameOrder::caseInsensitiveCompare(QStringLiteral("alpha"), QStringLiteral("Beta")), 0);
    // Digits compare as characters here: "1" sorts before "2", so "App 10" comes first, the
    // reverse of the order by value above.
    EXPECT_LT(NameOrder::caseInsensitiveCompare(QStringLiteral("App 10"), QStringLiteral("App 2")), 0);
    EXPECT_NE(NameOrder::caseInsensitiveCompare(QStringLiteral("Zoe"), QStringLiteral("Zo\u00eb")), 0);
}

TEST(TextMetrics, CountsAndCutsUserPerceivedCharacters)
{
    const QString decomposed = QStringLiteral("e\u0301");  // one character, two code units
    EXPECT_EQ(TextMetrics::graphemeCount(decomposed), 1);
    EXPECT_EQ(TextMetrics::graphemeCount(QString()), 0);
    // The cut at 35 characters keeps 36 code units; counting code units would have split the
    // accent from its letter.
    const QString name = QString(34, QLatin1Char('a')) + decomposed + QStringLiteral("xyz");
    EXPECT_EQ(TextMetrics::leftGraphemes(name, 35), QString(34, QLatin1Char('a')) + decomposed);
    EXPECT_EQ(TextMetrics::fitted(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
    EXPECT_EQ(TextMetrics::fitted(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    // Padding leaves a text that is too long whole, where fitting cuts it.
    EXPECT_EQ(TextMetrics::paddedRight(QStringLiteral("123456"), 5), QStringLiteral("123456"));
    EXPECT_EQ(TextMetrics::paddedRight(decomposed, 3), decomposed + QStringLiteral("  "));
}
