/*
 * Checks the chart maths and the motion of the chart widgets. The plain functions for arcs,
 * opacity, bar widths, delays and texts are run through tables of inputs and expected results. The
 * widget tests then set reduced or normal motion first, show the widget off screen and read the
 * value it displays. Reduced motion must give the final state at once, while normal motion must
 * pass through values in between.
 */
#include "views/design/Charts.h"
#include "views/design/MotionSetting.h"

#include "platform/ByteCountFormatter.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Design;

namespace {


TEST(StorageDonutTest, ArcsTakeTheGapFromTheEndOfEveryArc)
{
    // Arcs are fractions of a full turn. In the last case the values sum to 100, so the shares
    // start at 0, 0.495 and 0.505. Taking 0.02 off each end gives 0.475, 0.485 and 0.98; the
    // middle end would lie before its own start, so it is held at 0.495.
    const struct {
        const char* name;
        std::vector<double> values;
        double gap;
        std::vector<DonutArc> arcs;
    } cases[] = {
        {"no segments", {}, 0.01, {}},
        {"one segment has no gap", {0.0001}, 0.05, {{0, 1}}},
        {"one large segment is a full turn", {42}, 0.05, {{0, 1}}},
        {"zero sum draws nothing", {0, 0, 0}, 0.01, {{0, 0}, {0, 0}, {0, 0}}},
        {"gap before the top too", {1, 1}, 0.01, {{0, 0.49}, {0.5, 0.99}}},
        {"a share below the gap draws nothing but keeps its place",
         {49.5, 1, 49.5},
         0.02,
         {{0, 0.475}, {0.495, 0.495}, {0.505, 0.98}}},
    };
    for (const auto& c : cases) {
        const std::vector<DonutArc> arcs = donutArcs(c.values, c.gap);
        // Stops here on a wrong count, as the loop below indexes both lists with the same number.
        ASSERT_EQ(arcs.size(), c.arcs.size()) << c.name;
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            EXPECT_NEAR(arcs[i].start, c.arcs[i].start, 1e-12) << c.name << " #" << i;
            EXPECT_NEAR(arcs[i].end, c.arcs[i].end, 1e-12) << c.name << " #" << i;
        }
    }
}

TEST(ChartHighlightTest, OnlyTheHighlightedSegmentStaysOpaque)
{
    // No highlight leaves everything opaque, but a highlight that matches no segment dims them
    // all.
    const struct {
        std::optional<QString> highlighted;
        const char* id;
        double expected;
    } cases[] = {
        {std::nullopt, "apps", 1.0},
        {QStringLiteral("apps"), "apps", 1.0},
        {QStringLiteral("apps"), "system", 0.22},
        {QStringLiteral("nothing matches"), "apps", 0.22},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(segmentOpacity(c.highlighted, QString::fromLatin1(c.id), donutDimmedOpacity), c.expected)
            << c.id;
    // The dimmed level is the caller's choice: the meter passes its own, 0.24 against 0.22 for the
    // donut.
    EXPECT_DOUBLE_EQ(segmentOpacity(QStringLiteral("x"), QStringLiteral("y"), meterDimmedOpacity), 0.24);
}

TEST(StackedMeterTest, BarsShareTheWidthLeftAfterTheSpacingWithAThreePointMinimum)
{
    // The widths imply a spacing of 2 between bars. For {1, 1, 2} in 104, two spacings leave 100,
    // split into 25, 25 and 50. The minimum of 3 is applied after the reveal factor and only to
    // values above zero. It is not taken from the other bars, so the tiny bar case adds up to 103
    // in a space of 100.
    const struct {
        const char* name;
        std::vector<double> values;
        double width, reveal;
        std::vector<double> widths;
    } cases[] = {
        {"no segments", {}, 100, 1, {}},
        {"one bar takes the whole width", {5}, 100, 1, {100}},
        {"spacing comes off first", {1, 1, 2}, 104, 1, {25, 25, 50}},
        {"a zero bar has no width but keeps its spacing", {1, 0, 1}, 104, 1, {50, 0, 50}},
        {"a tiny bar is 3 wide", {1e-9, 1}, 102, 1, {3, 100}},
        {"at the start every non-empty bar is a sliver", {3, 0, 1}, 204, 0, {3, 0, 3}},
        {"half revealed", {1, 1}, 102, 0.5, {25, 25}},
        {"zero sum", {0, 0}, 102, 1, {0, 0}},
    };
    for (const auto& c : cases) {
        const std::vector<double> widths = meterBarWidths(c.values, c.width, c.reveal);
        ASSERT_EQ(widths.size(), c.widths.size()) << c.name;
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 1e-6) << c.name << " #" << i;
    }
}

TEST(RevealMotionTest, StaggerAndMedalLooks)
{
    // The first look starts at 0 and 6. A true second argument takes away the 6 and keeps the 0;
    // once the first argument is true, the second changes nothing.
    EXPECT_EQ(staggerLook(false, false), (RevealLook{0, 6}));
    EXPECT_EQ(staggerLook(false, true), (RevealLook{0, 0}));
    EXPECT_EQ(staggerLook(true, false), (RevealLook{1, 0}));
    EXPECT_EQ(staggerLook(true, true), (RevealLook{1, 0}));

    // The delay is index times base, from seconds to milliseconds: 3 x 0.07 s gives 210. Index 0
    // never waits, however long the base is.
    const struct {
        int index;
        double baseDelay;
        int ms;
    } delays[] = {{0, 0.08, 0}, {0, 5.0, 0}, {1, 0.08, 80}, {2, 0.08, 160}, {3, 0.07, 210}};
    for (const auto& d : delays)
        EXPECT_EQ(staggerDelayMs(d.index, d.baseDelay), d.ms) << d.index << " x " << d.baseDelay;

    EXPECT_EQ(medalLook(false), (MedalLook{0.92, 0}));
    EXPECT_EQ(medalLook(true), (MedalLook{1, 1}));
}

TEST(CountUpBytesTest, TextOfARollingValue)
{
    // Expected texts come from the formatter itself, so the table fixes which number is shown and
    // not how it is written. NaN has its own row because converting it to an integer is undefined
    // in C++. The value 3e9 would not fit a signed 32-bit integer.
    const QString zero = ByteCountFormatter::string(0);
    const struct {
        double value;
        QString text;
    } cases[] = {
        {0, zero},
        {-1, zero},
        {-1e12, zero},
        {std::numeric_limits<double>::quiet_NaN(), zero},
        {1'500'000.9, ByteCountFormatter::string(1'500'000)},  // truncated, not rounded
        {999.99, ByteCountFormatter::string(999)},
        {3e9, ByteCountFormatter::string(3'000'000'000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countUpText(c.value), c.text) << c.value;
}

TEST(CountUpBytesTest, UnderReduceMotionJumpsToEachNewValue)
{
    const MotionSetting reduced(true);
    CountUpBytes count(1'000'000);
    EXPECT_EQ(count.shown(), 0);  // nothing before it is on screen
    count.setAttribute(Qt::WA_DontShowOnScreen);
    count.show();
    EXPECT_EQ(count.shown(), 1'000'000);
    count.setBytes(3'000'000);
    EXPECT_EQ(count.shown(), 3'000'000);
    // The negative value is kept as the number shown; just its text is held at zero.
    count.setBytes(-7);
    EXPECT_EQ(count.shown(), -7);
    EXPECT_EQ(count.text(), ByteCountFormatter::string(0));
}

TEST(CountUpBytesTest, ANewTargetRollsOnFromTheValueOnScreen)
{
    const MotionSetting moving(false);
    CountUpBytes count(1'000'000);
    count.setAttribute(Qt::WA_DontShowOnScreen);
    count.show();
    // Waits until the count is under way, so that the next target interrupts a running animation.
    QTRY_VERIFY(count.shown() > 0 && count.shown() < 1'000'000);
    count.setBytes(3'000'000);
    // Read after the new target is set, so a jump caused by setBytes to a lower value would show
    // up in the checks below.
    const double from = count.shown();
    QTRY_VERIFY(count.shown() != from);
    // It moved on from where it was, with no jump back to 0 or to the old target.
    EXPECT_GT(count.shown(), from);
    QTRY_COMPARE_WITH_TIMEOUT(count.shown(), 3'000'000.0, 5000);
}

TEST(ChartRevealTest, UnderReduceMotionChartsAndMedalShowCompleteAtOnce)
{
    const MotionSetting reduced(true);
    const std::vector<ChartSegment> segments{{QStringLiteral("a"), 1, Tint::blue}, {QStringLiteral("b"), 2, Tint::red}};
    StorageDonut donut(segments, 12, 0.01);
    StackedMeter meter(segments, 10);
    SuccessMedal medal(Tint::green, 72);
    QWidget label;
    // With normal motion, index 3 and a base of 0.5 s would mean a delay of 1.5 s. Here the full
    // look must be there right after show, without waiting.
    RevealEffect* effect = staggered(&label, 3, 0.5);
    for (QWidget* widget : std::initializer_list<QWidget*>{&donut, &meter, &medal, &label}) {
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
    }
    EXPECT_EQ(donut.reveal(), 1);
    EXPECT_EQ(meter.reveal(), 1);
    EXPECT_TRUE(medal.isVisibleState());
    EXPECT_EQ(effect->look(), (RevealLook{1, 0}));
}

}  // namespace
