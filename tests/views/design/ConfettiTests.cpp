/*
 * Tests the confetti from the single piece up to the widget that shows it. Seeded generators make
 * the pieces, whose fields are checked against ranges, and confettiPose turns a piece and a time
 * into a position, width and opacity, or into nothing once it is gone. The view tests drive
 * setTrigger and replace the scheduler, so clean-ups run when a test calls them and no test waits
 * on a timer. Whether a show starts depends on an environment variable, which each view test sets
 * for its own scope.
 */
#include "views/design/Confetti.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Design;

namespace {

// Sets the reduce-motion variable for one scope and puts the old state back at the end, so a test
// can't leak its setting into the next. It must be a named local: a temporary would restore the
// variable before the next statement.
class MotionSetting {
public:
    // The old value is read in the initialiser, before the body overwrites it.
    explicit MotionSetting(bool reduced) : previous_(qgetenv("SORVANE_REDUCE_MOTION"))
    {
        qputenv("SORVANE_REDUCE_MOTION", reduced ? "1" : "0");
    }
    ~MotionSetting()
    {
        // qgetenv gives a null array for a variable that was not set. It is then removed again,
        // not left behind as an empty string.
        if (previous_.isNull())
            qunsetenv("SORVANE_REDUCE_MOTION");
        else
            qputenv("SORVANE_REDUCE_MOTION", previous_);
    }

private:
    QByteArray previous_;
};

void expectShapeAndSize(const ConfettiParticle& piece)
{
    const QSizeF s = piece.size;
    switch (piece.shape) {
    case ConfettiShape::streamer:
        EXPECT_TRUE(s.width() >= 5 && s.width() <= 8 && s.height() >= 11 && s.height() <= 16) << s.width() << "x" << s.height();
        break;
    case ConfettiShape::disc:
        EXPECT_TRUE(s.width() == 9 && s.height() >= 7 && s.height() <= 10) << s.width() << "x" << s.height();
        break;
    case ConfettiShape::ring:
        EXPECT_TRUE(s.width() == 10 && s.height() >= 9 && s.height() <= 13) << s.width() << "x" << s.height();
        break;
    }
    // Sizes are whole numbers although they are drawn from ranges.
    EXPECT_EQ(s.width(), std::floor(s.width()));
    EXPECT_EQ(s.height(), std::floor(s.height()));
    const auto& colours = ConfettiParticle::palette();
    EXPECT_TRUE(std::find(colours.begin(), colours.end(), piece.color) != colours.end()) << piece.color.name().toStdString();
    EXPECT_TRUE(piece.phase >= 0 && piece.phase <= 2 * std::numbers::pi);
    EXPECT_TRUE(piece.swayFreq >= 1.4 && piece.swayFreq <= 3.0);
    EXPECT_TRUE(piece.tumbleSpeed >= 2.5 && piece.tumbleSpeed <= 5.5);
}

// Names its value three times, so pass only expressions without side effects. The stream at the
// end prints the value when the check fails.
#define EXPECT_IN(value, low, high) EXPECT_TRUE((value) >= (low) && (value) <= (high)) << #value " = " << (value)

TEST(ConfettiParticleTest, RainPiecesStayInTheirRanges)
{
    // Fixed seeds make a failure repeatable.
    for (const std::uint32_t seed : {1u, 7u, 2024u}) {
        ConfettiRandom random(seed);
        int shapes[3] = {};
        for (int i = 0; i < 500; ++i) {
            const ConfettiParticle p = ConfettiParticle::random(320, random);
            expectShapeAndSize(p);
            // Uses the enum value as an index, so the shapes must stay numbered 0 to 2.
            ++shapes[static_cast<int>(p.shape)];
            EXPECT_IN(p.x0, 0, 320);
            EXPECT_IN(p.y0, -60, -10);
            EXPECT_IN(p.vy0, 90, 170);
            EXPECT_IN(p.gravity, 130, 210);
            EXPECT_IN(p.drift, -40, 40);
            EXPECT_IN(p.swayAmp, 8, 26);
            EXPECT_IN(p.spin, -5, 5);
            EXPECT_IN(p.fadeStart, 1.3, 1.9);
        }
        // An even split of 500 pieces would be about 167 a shape, so 100 leaves room for chance.
        for (const int count : shapes)
            EXPECT_GT(count, 100) << "seed " << seed;  // every shape comes up
    }
    ConfettiRandom random(3);
    // With no width the range shrinks to the single point 0.
    EXPECT_EQ(ConfettiParticle::random(0, random).x0, 0);
}

TEST(ConfettiParticleTest, BurstPiecesStartAtTheOriginMostlyUpward)
{
    ConfettiRandom random(11);
    int upward = 0;
    for (int i = 0; i < 500; ++i) {
        const ConfettiParticle p = ConfettiParticle::burst(QPointF(150, 80), random);
        expectShapeAndSize(p);
        EXPECT_EQ(p.x0, 150);
        EXPECT_EQ(p.y0, 80);
        // speed in [160, 340] at some angle, less a lift in [140, 220]
        EXPECT_IN(std::hypot(p.drift, p.vy0 + 140), 0, 340 + 220);
        EXPECT_IN(std::abs(p.drift), 0, 340);
        // The extremes are straight up at full speed with the greatest lift, -340 - 220 = -560,
        // and straight down with the least, 340 - 140 = 200.
        EXPECT_IN(p.vy0, -340 - 220, 340 - 140);
        EXPECT_IN(p.gravity, 240, 340);
        EXPECT_IN(p.swayAmp, 4, 14);
        EXPECT_IN(p.spin, -6, 6);
        EXPECT_IN(p.fadeStart, 1.0, 1.5);
        upward += p.vy0 < 0;
        // At t = 0 it is at the origin's height, shifted by at most its sway.
        const auto pose = confettiPose(p, 0, 2.6, 400);
        // Stops here if the piece is already gone, because the next lines read through the
        // optional.
        ASSERT_TRUE(pose);
        EXPECT_EQ(pose->position.y(), 80);
        EXPECT_LE(std::abs(pose->position.x() - 150), 14);
    }
    EXPECT_GT(upward, 350);
}

// Opacity is 1 up to fadeStart and then falls in a line to 0 at the duration, 2.6. With a fade
// from 1.3, t = 1.95 gives 1 - 0.65 / 1.3 = 0.5. At 2.58 about 0.015 is left and the piece still
// counts, while at 2.59 about 0.008 is left and there is no pose. The gravity case falls 100 × 1 +
// 40 × 1² / 2 = 120, which is exactly 40 below a height of 80.
TEST(ConfettiPoseTest, FadeAndCulling)
{
    ConfettiParticle rain;
    rain.shape = ConfettiShape::disc;
    rain.size = QSizeF(9, 8);
    rain.fadeStart = 1.3;
    const struct {
        const char* name;
        double y0, vy0, gravity, t, height;
        std::optional<double> opacity;
    } cases[] = {
        {"full before the fade", 0, 0, 0, 1.3, 500, 1.0},
        {"half way through the fade", 0, 0, 0, 1.95, 500, 0.5},
        {"still just visible", 0, 0, 0, 2.58, 500, 1 - (2.58 - 1.3) / 1.3},
        {"faded out", 0, 0, 0, 2.59, 500, std::nullopt},
        {"culled 40 below the bottom before it fades", 140, 0, 0, 0.5, 100, std::nullopt},
        {"just above the cull line", 139.9, 0, 0, 0.5, 100, 1.0},
        {"falls by gravity into the cull", 0, 100, 40, 1.0, 80, std::nullopt},  // y = 120
    };
    for (const auto& c : cases) {
        ConfettiParticle p = rain;
        p.y0 = c.y0;
        p.vy0 = c.vy0;
        p.gravity = c.gravity;
        const auto pose = confettiPose(p, c.t, 2.6, c.height);
        // Asserts that both sides agree, so that one check of pose covers both dereferences below.
        ASSERT_EQ(pose.has_value(), c.opacity.has_value()) << c.name;
        if (pose) {
            EXPECT_NEAR(pose->opacity, *c.opacity, 1e-9) << c.name;
        }
    }
}

TEST(ConfettiPoseTest, AStreamerNarrowsAndWidensAsItTumbles)
{
    ConfettiParticle p;
    p.shape = ConfettiShape::streamer;
    p.size = QSizeF(8, 14);
    p.fadeStart = 2;
    p.tumbleSpeed = std::numbers::pi;  // half a turn a second
    EXPECT_NEAR(confettiPose(p, 0, 2.6, 500)->drawnWidth, 8, 1e-9);
    // After a quarter turn the streamer is edge-on, yet it keeps a width of 2 instead of
    // vanishing.
    EXPECT_NEAR(confettiPose(p, 0.5, 2.6, 500)->drawnWidth, 2, 1e-9);
    EXPECT_NEAR(confettiPose(p, 1, 2.6, 500)->drawnWidth, 8, 1e-9);
    p.shape = ConfettiShape::ring;
    // The same moment and the same tumble leave a ring at its full width.
    EXPECT_EQ(confettiPose(p, 0.5, 2.6, 500)->drawnWidth, 8);
}

// Keeps each scheduled clean-up with its delay in a list, so a test can run them in the order it
// wants.
class ConfettiViewTest : public ::testing::Test {
protected:
    ConfettiViewTest()
    {
        view.resize(400, 300);
        view.setRandom(ConfettiRandom(5));
        view.setScheduler([this](int ms, std::function<void()> action) { scheduled.push_back({ms, std::move(action)}); });
    }

    // Starts with the trigger at false and without an origin, so its pieces rain over the width.
    ConfettiView view{false, {}, 2.6};
    std::vector<std::pair<int, std::function<void()>>> scheduled;
};

TEST_F(ConfettiViewTest, ASecondShowReplacesTheFirstAndOutlivesItsCleanUp)
{
    const MotionSetting moving(false);
    view.setTrigger(true);
    ASSERT_TRUE(view.isShowing());
    ASSERT_EQ(view.particles().size(), 90u);
    const double firstX = view.particles().front().x0;
    view.setTrigger(false);  // either direction fires
    ASSERT_EQ(scheduled.size(), 2u);
    // The clean-up comes 100 ms after the 2.6 seconds of the show: 2600 + 100 = 2700.
    EXPECT_EQ(scheduled[0].first, 2700);
    EXPECT_EQ(scheduled[1].first, 2700);
    EXPECT_NE(view.particles().front().x0, firstX);

    // This clean-up belongs to a show that has been replaced, so it must leave the second show's
    // pieces alone.
    scheduled[0].second();  // the first show's clean-up
    EXPECT_TRUE(view.isShowing());
    EXPECT_EQ(view.particles().size(), 90u);
    scheduled[1].second();
    EXPECT_FALSE(view.isShowing());
    EXPECT_TRUE(view.particles().empty());
}

TEST_F(ConfettiViewTest, NothingFiresWithoutAChangeUnderReduceMotionOrWithoutWidth)
{
    {
        const MotionSetting moving(false);
        view.setTrigger(false);  // the value it started with
        EXPECT_FALSE(view.isShowing());
    }
    {
        const MotionSetting reduced(true);
        view.setTrigger(true);
        EXPECT_FALSE(view.isShowing());
    }
    {
        const MotionSetting moving(false);
        view.resize(0, 300);
        view.setTrigger(false);
        EXPECT_FALSE(view.isShowing());
        // The height may be anything.
        view.resize(200, 0);
        view.setTrigger(true);
        EXPECT_TRUE(view.isShowing());
    }
    // Only the last change started a show, so only one clean-up was scheduled. The refused ones
    // left none behind.
    EXPECT_EQ(scheduled.size(), 1u);
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(ConfettiViewBurstTest, PiecesStartAtTheUnitOriginScaledToTheArea)
{
    const MotionSetting moving(false);
    // The origin is in fractions of the area: 0.5 × 400 = 200 across and 0.25 × 200 = 50 down.
    ConfettiView view(false, {QPointF(0.5, 0.25)}, 2.6);
    // Drops the clean-up, as this test only looks at the starting positions.
    view.setScheduler([](int, std::function<void()>) {});
    view.resize(400, 200);
    view.setTrigger(true);
    ASSERT_EQ(view.particles().size(), 90u);
    for (const ConfettiParticle& p : view.particles())
        EXPECT_EQ(QPointF(p.x0, p.y0), QPointF(200, 50));
}

}  // namespace
