/*
 * Checks how design tokens turn into concrete colours, gradients and spring curves, and how stored
 * choices decide the application's appearance and whether animations run. The colour, gradient and
 * spring tests compute values and compare them, with no state carried between them. The theme
 * tests write a preference, build a manager on the same store and then read the palette that the
 * whole application shares. The motion tests set a process-wide environment variable beside a
 * stored preference. Because palette and variable outlive a single test, both fixtures undo their
 * changes in TearDown.
 */
#include "platform/Preferences.h"
#include "support/Fixture.h"
#include "views/design/Motion.h"
#include "views/design/ThemeManager.h"
#include "views/design/Tokens.h"

#include <QApplication>
#include <QDir>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Design;

namespace {

// Joins the name to the directory in XDG_CONFIG_HOME, so the tests' stores land wherever the test
// environment points that variable. With the variable unset the directory is empty and the path
// becomes relative to the working directory.
QString storePath(const char* name)
{
    return QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))).filePath(QString::fromLatin1(name));
}

TEST(AdaptiveColorTest, ResolvesEachVariantAndIgnoresTheTopByte)
{
    // The last two rows carry top bytes 0xAB and 0xFF to show that neither reaches the result:
    // 0xAB123456 has to come out as 0x123456 with full opacity, not as a translucent colour.
    const struct {
        AdaptiveColor colour;
        Appearance appearance;
        QRgb expected;
    } cases[] = {
        {Surface::card, Appearance::light, 0xFFFFFF},
        {Surface::card, Appearance::dark, 0x202227},
        {Tint::accent, Appearance::light, 0xDD3120},
        {Tint::accent, Appearance::dark, 0xF2503C},
        {AdaptiveColor{0xAB123456, 0xFF000001}, Appearance::light, 0x123456},
        {AdaptiveColor{0xAB123456, 0xFF000001}, Appearance::dark, 0x000001},
    };
    for (const auto& c : cases) {
        const QColor colour = c.colour.resolve(c.appearance);
        // QColor::rgb() fills the top byte with 0xFF, so it is masked off before the comparison
        // with a 24-bit value. Opacity gets its own check on the next line.
        EXPECT_EQ(colour.rgb() & 0xFFFFFF, c.expected) << std::hex << c.expected;
        EXPECT_EQ(colour.alpha(), 255);
    }
}

TEST(AdaptiveColorTest, AppearanceFollowsThePalettesWindowLightness)
{
    // A QPalette built from one colour uses it for both button and window, so these two lines feed
    // a near-black and a near-white window straight into the decision.
    EXPECT_EQ(appearanceOf(QPalette(QColor(0x16, 0x17, 0x1B))), Appearance::dark);
    EXPECT_EQ(appearanceOf(QPalette(QColor(0xF7, 0xF5, 0xF3))), Appearance::light);
    // Round trip: the palette made for an appearance has to be classified as that same appearance,
    // or a window given the dark palette would go on resolving light colours.
    EXPECT_EQ(appearanceOf(paletteFor(Appearance::dark)), Appearance::dark);
    EXPECT_EQ(appearanceOf(paletteFor(Appearance::light)), Appearance::light);
}

TEST(TintGradientTest, DestructiveRunsFromOpaqueRedAtTheTopToRedAt86PercentAtTheBottom)
{
    // In a rectangle 100 wide and 40 high the gradient line runs down the middle, from (50, 0) to
    // (50, 40), so the colour varies with height alone.
    const QLinearGradient gradient = TintGradient::destructive(QRectF(0, 0, 100, 40), Appearance::light);
    EXPECT_EQ(gradient.start(), QPointF(50, 0));
    EXPECT_EQ(gradient.finalStop(), QPointF(50, 40));
    // An assertion that ends the test, because the lines below index both stops.
    ASSERT_EQ(gradient.stops().size(), 2);
    EXPECT_EQ(gradient.stops()[0].second, QColor(0xBE, 0x12, 0x3C));
    EXPECT_EQ(gradient.stops()[1].second.rgb() & 0xFFFFFF, 0xBE123Cu);
    // The tolerance leaves room for alpha rounded to eight bits: 0.86 of 255 rounds to 219, and
    // 219 / 255 is about 0.859.
    EXPECT_NEAR(gradient.stops()[1].second.alphaF(), 0.86, 0.005);
}

TEST(TintGradientTest, AccentRunsFromTheTopTrailingToTheBottomLeadingCorner)
{
    const QRectF rect(0, 0, 100, 40);
    // With no direction given, the trailing edge is expected on the right: the warm stop sits at
    // (100, 0) and the plain accent at (0, 40).
    const QLinearGradient leftToRight = TintGradient::accent(rect, Appearance::dark);
    EXPECT_EQ(leftToRight.start(), rect.topRight());
    EXPECT_EQ(leftToRight.finalStop(), rect.bottomLeft());
    EXPECT_EQ(leftToRight.stops()[0].second, Tint::accentWarm.resolve(Appearance::dark));
    EXPECT_EQ(leftToRight.stops()[1].second, Tint::accent.resolve(Appearance::dark));
    // Right to left mirrors the line horizontally, from (0, 0) to (100, 40). Top and bottom keep
    // their roles.
    const QLinearGradient rightToLeft = TintGradient::accent(rect, Appearance::dark, Qt::RightToLeft);
    EXPECT_EQ(rightToLeft.start(), rect.topLeft());
    EXPECT_EQ(rightToLeft.finalStop(), rect.bottomRight());
}

TEST(SpringTest, StartsAtZeroSettlesAtOneAndOvershootsOnlySlightly)
{
    for (const Spring spring : {MotionTokens::snappy, MotionTokens::gentle}) {
        SCOPED_TRACE(spring.response);
        const QEasingCurve curve = spring.easingCurve();
        // Both ends are compared exactly. A curve ending at 0.999 would leave an animated property
        // just short of its end value.
        EXPECT_EQ(curve.valueForProgress(0), 0);
        EXPECT_EQ(curve.valueForProgress(1), 1);
        double peak = 0;
        for (int i = 0; i <= 100; ++i)
            peak = std::max(peak, curve.valueForProgress(i / 100.0));
        EXPECT_GT(peak, 0.999);
        EXPECT_LT(peak, 1.02);  // damping above 0.8: a barely visible overshoot
        // The settle time has to be long enough that the spring itself is within a thousandth of
        // its target; otherwise ending there would show as a small jump.
        EXPECT_NEAR(spring.value(spring.settleSeconds()), 1, 0.001);
    }
    EXPECT_LT(MotionTokens::snappy.durationMs(), MotionTokens::gentle.durationMs());
}

// Shares one store between a test and the managers it builds. Each test gets a new Preferences
// object, but on the same path, so what one test leaves stored can matter to the next.
class ThemeManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Leave the application in the platform's appearance for the next test.
        ThemeManager(store).setAppearance(AppearanceMode::system);
    }

    Preferences store{storePath("theme.json")};
};

TEST_F(ThemeManagerTest, ReadsOnlyTheExactRawValues)
{
    const struct {
        // No value means the key is removed for that case, which is different from storing a text
        // that is not recognised.
        std::optional<QString> stored;
        AppearanceMode expected;
    } cases[] = {
        {std::nullopt, AppearanceMode::system},
        {QStringLiteral("light"), AppearanceMode::light},
        {QStringLiteral("dark"), AppearanceMode::dark},
        {QStringLiteral("system"), AppearanceMode::system},
        {QStringLiteral("Dark"), AppearanceMode::system},
        {QStringLiteral(""), AppearanceMode::system},
        {QStringLiteral(" light"), AppearanceMode::system},
    };
    // A new manager is built after each write, so the mode it reports comes from the store and not
    // from an earlier case. Matching is exact: "dark" gives dark, while "Dark" and " light" fall
    // back to system.
    for (const auto& c : cases) {
        if (c.stored)
            store.setString(QString::fromLatin1(ThemeManager::preferenceKey), *c.stored);
        else
            store.remove(QString::fromLatin1(ThemeManager::preferenceKey));
        EXPECT_EQ(ThemeManager(store).appearance(), c.expected) << c.stored.value_or(QStringLiteral("<none>")).toStdString();
    }
    // A value of the wrong type under the same key counts like an unknown text: the mode is
    // system.
    store.setBool(QString::fromLatin1(ThemeManager::preferenceKey), true);
    EXPECT_EQ(ThemeManager(store).appearance(), AppearanceMode::system);
}

TEST_F(ThemeManagerTest, AnUnknownStoredValueLeavesThePlatformsPalette)
{
    // Taken before the manager exists, since constructing one already applies the stored choice to
    // the application.
    const QPalette platform = QApplication::palette();
    store.setString(QString::fromLatin1(ThemeManager::preferenceKey), QStringLiteral("Dark"));
    ThemeManager theme(store);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
}

TEST_F(ThemeManagerTest, DarkThenSystemChangesOpenWindowsAtOnceAndRestoresThePlatformsPalette)
{
    const QPalette platform = QApplication::palette();
    // The platform has to start out light. On a dark one, switching to dark and back would change
    // nothing that the checks below could see.
    ASSERT_EQ(appearanceOf(platform), Appearance::light);
    QWidget window;
    // Lets the widget count as shown, and so receive palette changes like an open window, without
    // appearing on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    ThemeManager theme(store);

    theme.setAppearance(AppearanceMode::dark);
    // Delivers pending events before the window's palette is read, so the check sees the state
    // after the change has reached open widgets.
    QApplication::processEvents();
    EXPECT_EQ(store.stringValue(QString::fromLatin1(ThemeManager::preferenceKey)), QStringLiteral("dark"));
    EXPECT_EQ(appearanceOf(window.palette()), Appearance::dark);
    // Without an argument, resolve() follows the appearance now in force: the card colour is
    // 0x202227 here and white again after the return to system.
    EXPECT_EQ(Surface::card.resolve(), QColor(0x20, 0x22, 0x27));

    theme.setAppearance(AppearanceMode::system);
    QApplication::processEvents();
    EXPECT_EQ(appearanceOf(window.palette()), Appearance::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
    EXPECT_EQ(Surface::card.resolve(), QColor(0xFF, 0xFF, 0xFF));
}

TEST_F(ThemeManagerTest, SettingTheStoredModeAgainStillAnnouncesAndApplies)
{
    ThemeManager theme(store);
    theme.setAppearance(AppearanceMode::dark);
    // The spy is attached after the first switch to dark, so the count of one belongs to the
    // repeated call alone.
    QSignalSpy changes(&theme, &ThemeManager::appearanceChanged);
    theme.setAppearance(AppearanceMode::dark);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(currentAppearance(), Appearance::dark);
}

TEST_F(ThemeManagerTest, CreatingAManagerAppliesTheStoredChoice)
{
    store.setString(QString::fromLatin1(ThemeManager::preferenceKey), QStringLiteral("dark"));
    // Construction is the step under test; no setter is called before the appearance is checked.
    ThemeManager theme(store);
    EXPECT_EQ(currentAppearance(), Appearance::dark);
}

TEST(AppearanceModeTest, RawValuesLabelsAndSymbols)
{
    const struct {
        AppearanceMode mode;
        const char* raw;
        const char* label;
        const char* symbol;
    } cases[] = {
        {AppearanceMode::system, "system", "System", "circle.lefthalf.filled"},
        {AppearanceMode::light, "light", "Light", "sun.max.fill"},
        {AppearanceMode::dark, "dark", "Dark", "moon.fill"},
    };
    // Goes through the raw text in both directions, so what is written for a mode reads back as
    // the same mode.
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.mode), QLatin1String(c.raw));
        EXPECT_EQ(appearanceModeFromRaw(QLatin1String(c.raw)), c.mode);
        EXPECT_EQ(label(c.mode), QLatin1String(c.label));
        EXPECT_EQ(symbolName(c.mode), QLatin1String(c.symbol));
    }
    // The label "System" is not a raw value. The parser reports no mode for it and leaves the
    // choice of a fallback to its caller.
    EXPECT_EQ(appearanceModeFromRaw(QStringLiteral("System")), std::nullopt);
}

class ReduceMotionTest : public ::testing::Test {
protected:
    // The variable belongs to the process, so a value left behind would decide about motion in
    // later tests too.
    void TearDown() override { qunsetenv(Motion::environmentVariable); }

    Preferences store{storePath("motion.json")};
};

TEST_F(ReduceMotionTest, TheEnvironmentOverridesThePreference)
{
    // "1" over a stored false gives true, and "0" over a stored true gives false, so either one
    // beats the preference. With the variable unset the stored value decides, and with nothing
    // stored motion is not reduced.
    const struct {
        const char* environment;  // nullptr: unset
        std::optional<bool> stored;
        bool expected;
    } cases[] = {
        {nullptr, std::nullopt, false}, {nullptr, true, true}, {"1", false, true},
        {"0", true, false},             {"yes", true, true},   {"", false, false},
    };
    for (const auto& c : cases) {
        // The unset case has to clear the variable actively, because the value from the previous
        // row would otherwise still be in force.
        if (c.environment)
            qputenv(Motion::environmentVariable, c.environment);
        else
            qunsetenv(Motion::environmentVariable);
        if (c.stored)
            store.setBool(QString::fromLatin1(Motion::preferenceKey), *c.stored);
        else
            store.remove(QString::fromLatin1(Motion::preferenceKey));
        EXPECT_EQ(Motion::reduced(&store), c.expected)
            << (c.environment ? c.environment : "<unset>") << " " << c.stored.value_or(false);
    }
}

TEST_F(ReduceMotionTest, AnAnimationShowsItsFinalStateAtOnceWhenReduced)
{
    QWidget target;
    QPropertyAnimation animation(&target, "windowOpacity");
    animation.setStartValue(0.0);
    animation.setEndValue(0.5);
    // A minute is far longer than the test runs, so an opacity of 0.5 right after the start can
    // only come from jumping to the end. The target has no parent because Qt applies window
    // opacity to top-level widgets.
    animation.setDuration(60'000);

    qputenv(Motion::environmentVariable, "1");
    Motion::start(animation, &store);
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_NEAR(target.windowOpacity(), 0.5, 0.01);

    // The same animation is started again with motion allowed and has to be running this time,
    // which shows that the setting is read at each start.
    qputenv(Motion::environmentVariable, "0");
    Motion::start(animation, &store);
    EXPECT_EQ(animation.state(), QAbstractAnimation::Running);
    animation.stop();
}

}  // namespace
