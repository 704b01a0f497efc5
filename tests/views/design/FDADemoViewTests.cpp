/*
 * Checks a looping demonstration of switching on a permission in a list, from its clock down to
 * the widget that plays it. Elapsed seconds select one of five frames, the frame decides what the
 * rows show, and a separate look gives the eased strengths of highlight, switch and check mark.
 * These parts are plain functions of their arguments and are tested without a widget. The last
 * tests show and hide the view under a motion setting, which is created before the view and
 * outlives it.
 */
#include "views/design/FDADemoView.h"
#include "views/design/MotionSetting.h"

#include <gtest/gtest.h>

using namespace Design;

namespace {

TEST(FDADemoFrameTest, OnlyTheFiveIntegerValuesMakeAFrame)
{
    // Tries one value beyond each end of the range 0 to 4, since both have to give no frame.
    const struct {
        int raw;
        std::optional<FDADemoFrame> frame;
    } cases[] = {{-1, std::nullopt},          {0, FDADemoFrame::idle},    {1, FDADemoFrame::highlight},
                 {2, FDADemoFrame::toggleOn}, {3, FDADemoFrame::granted}, {4, FDADemoFrame::hold},
                 {5, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(fdaDemoFrame(c.raw), c.frame) << c.raw;
}

TEST(FDADemoFrameTest, FramesFollowTheClockAndTheLoopRepeats)
{
    // A frame owns its starting moment: 0.59 is still idle and 0.6 is highlight. One pass lasts
    // 4.7 seconds, so 5.7 reads as 1.0 and gives highlight, and 3 * 4.7 + 3.0 reads as 3.0 and
    // gives hold. Negative time stays idle; wrapped round the pass, -1 would have been 3.7 and so
    // hold.
    const struct {
        double seconds;
        FDADemoFrame frame;
    } cases[] = {
        {0, FDADemoFrame::idle},          {0.59, FDADemoFrame::idle},     {0.6, FDADemoFrame::highlight},
        {1.0, FDADemoFrame::highlight},   {1.5, FDADemoFrame::toggleOn},  {2.0, FDADemoFrame::toggleOn},
        {2.3, FDADemoFrame::granted},     {2.69, FDADemoFrame::granted},  {2.7, FDADemoFrame::hold},
        {4.69, FDADemoFrame::hold},       {4.7, FDADemoFrame::idle},      {4.7 + 1.0, FDADemoFrame::highlight},
        {3 * 4.7 + 3.0, FDADemoFrame::hold}, {-1, FDADemoFrame::idle},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fdaDemoFrameAt(c.seconds), c.frame) << c.seconds;
}

TEST(FDADemoRowsTest, OnlyTheProgramsRowChangesWithTheFrame)
{
    // The three flags do not move together. The highlight goes when the switch turns on, and the
    // check mark waits for the granted frame after it.
    const struct {
        FDADemoFrame frame;
        bool on, highlighted, ticked;
    } cases[] = {
        {FDADemoFrame::idle, false, false, false},    {FDADemoFrame::highlight, false, true, false},
        {FDADemoFrame::toggleOn, true, false, false}, {FDADemoFrame::granted, true, false, true},
        {FDADemoFrame::hold, true, false, true},
    };
    for (const auto& c : cases) {
        const std::vector<FDADemoRow> rows = fdaDemoRows(c.frame);
        // Stops the test before the rows are indexed if the list has another length.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].name, QStringLiteral("Finder"));
        EXPECT_EQ(rows[1].name, QStringLiteral("Sorvane"));
        EXPECT_EQ(rows[2].name, QStringLiteral("Terminal"));
        EXPECT_TRUE(rows[1].isSorvane);
        EXPECT_EQ(rows[1].granted, c.on) << int(c.frame);
        EXPECT_EQ(fdaDemoRowHighlighted(rows[1], c.frame), c.highlighted) << int(c.frame);
        EXPECT_EQ(fdaDemoRowTicked(rows[1], c.frame), c.ticked) << int(c.frame);
        // The neighbours are granted in every frame and never highlighted or ticked, so the change
        // in the middle row stands out.
        for (const FDADemoRow& other : {rows[0], rows[2]}) {
            EXPECT_FALSE(other.isSorvane);
            EXPECT_TRUE(other.granted);
            EXPECT_FALSE(fdaDemoRowHighlighted(other, c.frame));
            EXPECT_FALSE(fdaDemoRowTicked(other, c.frame));
        }
    }
}

TEST(FDADemoLookTest, HighlightSwitchAndCheckMarkAtMomentsOfThePass)
{
    // The moments lie well after the latest change, where the easing has finished, so values
    // within 0.01 of 0 or 1 can be expected. 5.2 is half a second into the second pass, by which
    // time the check mark and switch have faded.
    const struct {
        double seconds;
        double highlight, switchOn, tick;
    } cases[] = {
        {0, 0, 0, 0},
        {1.0, 1, 0, 0},      // row highlighted, switch still off
        {2.0, 0, 1, 0},      // highlight gone, switch on, no check mark
        {3.0, 0, 1, 1},      // check mark shown ...
        {4.69, 0, 1, 1},     // ... until the pass ends
        {4.7 + 0.5, 0, 0, 0} // the next pass starts from the list at rest
    };
    for (const auto& c : cases) {
        const FDADemoLook look = fdaDemoLookAt(c.seconds);
        EXPECT_NEAR(look.highlight, c.highlight, 0.01) << c.seconds;
        EXPECT_NEAR(look.switchOn, c.switchOn, 0.01) << c.seconds;
        EXPECT_NEAR(look.tick, c.tick, 0.01) << c.seconds;
    }
}

TEST(FDADemoLookTest, ChangesAreAnimatedNotCut)
{
    // Partway through each change the value lies strictly between its ends.
    const double highlightRising = fdaDemoLookAt(0.6 + 0.175).highlight;
    const double switchTurning = fdaDemoLookAt(1.5 + 0.1).switchOn;
    // Taken in the second pass, where the check mark of the first is still fading. The look
    // therefore depends on whether a pass came before, not just on the position within the loop.
    const double tickFadingOut = fdaDemoLookAt(4.7 + 0.175).tick;
    for (double value : {highlightRising, switchTurning, tickFadingOut}) {
        // The margins keep out values that have barely left one end or nearly reached the other,
        // which a hard cut would give.
        EXPECT_GT(value, 0.05);
        EXPECT_LT(value, 0.95);
    }
    // The first pass starts at rest: nothing fades out at time zero.
    EXPECT_EQ(fdaDemoLookAt(0.1).tick, 0);
    EXPECT_EQ(fdaDemoLookAt(0.1).switchOn, 0);
}

TEST(FDADemoViewTest, UnderReduceMotionShowsTheClosingPictureAtOnceAndStaysStill)
{
    // In force before the view is built and shown, so the view never begins to play. The picture
    // is then the last frame, with the permission granted, and not the idle list.
    MotionSetting reduced(true);
    FDADemoView view;
    view.show();
    EXPECT_EQ(view.frame(), FDADemoFrame::hold);
    EXPECT_FALSE(view.isPlaying());
    const FDADemoLook hold = fdaDemoHoldLook();
    // Compared exactly: the closing look is finished, with no easing left in it.
    EXPECT_EQ(hold.tick, 1);
    EXPECT_EQ(hold.switchOn, 1);
    EXPECT_EQ(hold.highlight, 0);
}

TEST(FDADemoViewTest, LoopsWhileShownAndStopsOnceHidden)
{
    MotionSetting moving(false);
    FDADemoView view;
    // Playing is tied to being shown. A view that exists but was never shown does not run.
    EXPECT_FALSE(view.isPlaying());
    view.show();
    EXPECT_TRUE(view.isPlaying());
    // Idle lasts for the first 0.6 seconds of a pass, so this holds when read right after show().
    EXPECT_EQ(view.frame(), FDADemoFrame::idle);
    view.hide();
    EXPECT_FALSE(view.isPlaying());
    view.show();  // back on screen, a new pass starts from the beginning
    EXPECT_TRUE(view.isPlaying());
    // Were the clock kept across hiding, the pass would go on from where it stopped; idle here is
    // the start of a new one.
    EXPECT_EQ(view.frame(), FDADemoFrame::idle);
}

}  // namespace
