/*
 * Checks the reason text under a row: hidden when there is nothing to say, cut to two lines when
 * long, and complete in the tooltip.
 */
#include "views/Components/AIAdviceReason.h"

#include <gtest/gtest.h>

TEST(AIAdviceReasonTest, ShowsNothingWithoutAReason)
{
    // Absent advice and advice with an empty reason must look the same. The parent is shown first
    // because a child of a hidden widget is never visible, which would make the check pass for
    // nothing.
    for (const std::optional<AIAdvice>& advice : {std::optional<AIAdvice>(), std::optional(AIAdvice{AIAdvice::Verdict::keep, {}})}) {
        QWidget row;
        auto& reason = *new AIAdviceReason(advice, &row);
        row.show();
        EXPECT_FALSE(reason.isVisible());
        EXPECT_TRUE(reason.shownLines().isEmpty());
        EXPECT_TRUE(reason.toolTip().isEmpty());
    }
}

TEST(AIAdviceReasonTest, CutsALongReasonToTwoLinesAndKeepsItWholeInTheEscapedTooltip)
{
    // 23 characters plus 8 times 27 make 239, too many for two lines at the width of 200 set
    // below.
    const QString text = QStringLiteral("A <cache> & its index, ") + QStringLiteral("rebuilt on the next launch ").repeated(8);
    QWidget row;
    auto& reason = *new AIAdviceReason(AIAdvice{AIAdvice::Verdict::remove, text}, &row);
    row.show();
    reason.resize(200, 40);
    EXPECT_TRUE(reason.isVisible());
    const QStringList lines = reason.shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("A <cache> & its")));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    // The <qt> wrapper makes Qt read the tooltip as rich text, so the escaped "&lt;cache&gt;" is
    // shown as "<cache>" again.
    EXPECT_EQ(reason.toolTip(), QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>"));

    reason.setAdvice(AIAdvice{AIAdvice::Verdict::keep, QStringLiteral("Short.")});
    EXPECT_EQ(reason.shownLines(), QStringList{QStringLiteral("Short.")});
}
