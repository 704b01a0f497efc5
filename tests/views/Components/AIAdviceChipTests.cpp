/*
 * Checks that a chip's label and tint depend on the verdict together with the page it appears on.
 * Each case goes through aiAdviceChipLook() and then through a chip built from the same pair, so
 * the widget cannot drift from the function.
 */
#include "views/Components/AIAdviceChip.h"

#include <gtest/gtest.h>

using namespace Design;
using Verdict = AIAdvice::Verdict;

TEST(AIAdviceChipLook, ReadsByVerdictAndPage)
{
    // The page can reverse a colour: `remove` is red for malware but green for cleanup, and `keep`
    // is green for malware but orange for developer items. `review` stays neutral.
    const struct {
        Verdict verdict;
        AIAdvisorContext context;
        const char* label;
        AdaptiveColor tint;
    } cases[] = {
        {Verdict::remove, AIAdvisorContext::malware, "AI: looks unwanted", Tint::red},
        {Verdict::keep, AIAdvisorContext::malware, "AI: looks legitimate", Tint::green},
        {Verdict::review, AIAdvisorContext::malware, "AI: check first", Tint::neutral},
        {Verdict::remove, AIAdvisorContext::cleanup, "AI: safe to remove", Tint::green},
        {Verdict::keep, AIAdvisorContext::developer, "AI: keep", Tint::orange},
        {Verdict::review, AIAdvisorContext::browserPrivacy, "AI: check first", Tint::neutral},
        {Verdict::remove, AIAdvisorContext::systemPrivacy, "AI: safe to remove", Tint::green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const AIAdviceChipLook look = aiAdviceChipLook(c.verdict, c.context);
        // The label is a C string, so its characters are compared; EXPECT_EQ would compare the
        // pointers.
        EXPECT_STREQ(look.label, c.label);
        EXPECT_EQ(look.tint.light, c.tint.light);
        EXPECT_EQ(look.tint.dark, c.tint.dark);
        const AIAdviceChip chip({c.verdict, QStringLiteral("why")}, c.context);
        EXPECT_EQ(chip.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(chip.accessibleName(), QString::fromUtf8(c.label));
    }
}
