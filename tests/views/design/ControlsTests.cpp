/*
 * Checks the button family, switches, segments and checkboxes by what a user would see and do. The
 * colour tests resolve faces and edges for both appearances, blend them over the surface behind
 * and measure the contrast. The drawing tests render to an image and read its pixels. The
 * interaction tests run on a fixture that puts a control in a shown window, sends clicks and keys,
 * and reads the state and the signals. The fixture reduces motion, and tests about sliding turn it
 * back on for themselves.
 */
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/MotionSetting.h"
#include "views/design/ThemeManager.h"
#include "views/design/Toggles.h"

#include "platform/Preferences.h"
#include "support/Fixture.h"

#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace Design;

namespace {

// WCAG relative luminance and contrast.
double luminance(const QColor& colour)
{
    // Undoes the sRGB curve before weighting: near black it is a straight line, above that a
    // power. The weights add up to 1, so black gives 0 and white gives 1.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The order of the two colours does not matter, because the lighter one always goes on top of the
// fraction. White against black gives 1.05 / 0.05 = 21, and equal colours give 1.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` painted over `bottom` (opaque).
QColor over(const QColor& top, const QColor& bottom)
{
    // At an alpha of 0.5, black over white gives 0.5 in each channel. The result is opaque, so it
    // can serve as the bottom of a further blend.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

const char* name(Appearance appearance)
{
    return appearance == Appearance::dark ? "dark" : "light";
}

TEST(ButtonFamily, TextStaysReadableOnEveryFaceInBothAppearances)
{
    // Buttons sit on cards and on the window; the text must read on both.
    // Semibold text on a filled face and text in a tint (the tokens' own
    // colours) need 3:1, the neutral text of the other faces 4.5:1.
    const struct {
        const char* what;
        Button::Look look;
        double minimum;
    } cases[] = {
        {"prominent", {.style = Button::Style::prominent}, 3.0},
        {"prominent teal", {.style = Button::Style::prominent, .tint = Tint::teal}, 3.0},
        {"prominent yellow", {.style = Button::Style::prominent, .tint = Tint::yellow}, 3.0},
        {"prominent pink", {.style = Button::Style::prominent, .tint = Tint::pink}, 3.0},
        {"destructive", {.style = Button::Style::destructive}, 3.0},
        {"bordered", {.style = Button::Style::bordered}, 4.5},
        {"bordered red", {.style = Button::Style::bordered, .tint = Tint::red}, 3.0},
        {"plain", {.style = Button::Style::plain}, 4.5},
        {"plain accent", {.style = Button::Style::plain, .tint = Tint::accent}, 3.0},
        {"link", {.style = Button::Style::link}, 3.0},
    };
    // Ten looks on two surfaces, in two appearances, hovered and not, make 80 checks. The message
    // names the look, the appearance and the hover state, but not the surface.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const AdaptiveColor surface : {Surface::card, Surface::window}) {
            const QColor ground = surface.resolve(appearance);
            for (const auto& c : cases) {
                for (const bool hovered : {false, true}) {
                    const Button::Face face = Button::face(c.look, appearance, hovered, false, true);
                    // A fill may be translucent, so it is blended with the surface first. The text
                    // is then blended over that result, as its own alpha lowers the contrast too.
                    const QColor fill = over(face.fill, ground);
                    EXPECT_GE(contrast(over(face.text, fill), fill), c.minimum)
                        << c.what << " in " << name(appearance) << (hovered ? ", hovered" : "");
                }
            }
        }
    }
}

TEST(ButtonFamily, OffStatesOfBoxesCirclesAndSwitchesAreVisibleOnTheCard)
{
    // An unticked box's edge is a control's outline: 3:1 against the card.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor card = Surface::card.resolve(appearance);
        // The edge is the primary text colour at reduced opacity, so its real colour depends on
        // the card beneath it.
        const QColor edge = over(withAlpha(primaryText(appearance), checkboxOffEdgeOpacity(appearance)), card);
        EXPECT_GE(contrast(edge, card), 3.0) << name(appearance);
    }
}

// The columns of `image` along its middle row band that hold ink: pixels
// that differ clearly from the button's own fill at its leading padding.
QList<bool> inkColumns(const QImage& image, int padding)
{
    // Half the padding in from the left there is neither symbol nor text, so this pixel shows the
    // plain fill.
    const QColor fill = image.pixelColor(padding / 2, image.height() / 2);
    QList<bool> ink;
    for (int x = 0; x < image.width(); ++x) {
        bool found = false;
        // Looks at 11 rows around the middle and stops at the first ink in the column. The image
        // has to be tall enough to hold them.
        for (int y = image.height() / 2 - 5; y <= image.height() / 2 + 5 && !found; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Adds up the differences of the three channels, at most 765. Needing more than 90
            // keeps faint, smoothed edges from counting as ink.
            found = std::abs(pixel.red() - fill.red()) + std::abs(pixel.green() - fill.green()) +
                        std::abs(pixel.blue() - fill.blue()) > 90;
        }
        ink.append(found);
    }
    return ink;
}

TEST(ButtonFamily, ASymbolKeepsItsDistanceFromTheText)
{
    // A filled circle as the symbol: one solid run of ink, then the gap, then
    // the text.
    for (const Button::Style style : {Button::Style::prominent, Button::Style::bordered, Button::Style::plain}) {
        for (const Button::Size size : {Button::Size::regular, Button::Size::small}) {
            // The disc has no holes, so its columns form one unbroken run. A symbol with gaps
            // would end the run early and the wrong distance would be measured.
            Button button(QStringLiteral("Remove"), {.style = style, .symbol = QStringLiteral("circle.fill"), .size = size});
            button.resize(button.sizeHint());
            const QImage image = button.grab().toImage();
            const QList<bool> ink = inkColumns(image, int(Button::metrics(style, size).padding));
            const int symbolStart = int(ink.indexOf(true));
            // indexOf gives -1 when there is no ink at all, and the searches below start from this
            // index.
            ASSERT_GE(symbolStart, 0);
            const int symbolEnd = int(ink.indexOf(false, symbolStart));
            const int textStart = int(ink.indexOf(true, symbolEnd));
            ASSERT_GT(textStart, symbolEnd) << "no text after the symbol";
            // A range and not one value, because smoothed edges and the space built into a letter
            // move the first inked column a little.
            EXPECT_GE(textStart - symbolEnd, 4) << "style " << int(style) << ", size " << int(size);
            EXPECT_LE(textStart - symbolEnd, 16) << "style " << int(style) << ", size " << int(size);
        }
    }
}

TEST(ButtonFamily, ASymbolAloneMakesASquareButtonAndAMenuAddsItsChevron)
{
    Button symbolOnly(QString(), {.style = Button::Style::plain, .symbol = QStringLiteral("xmark")});
    // Compares the hint with itself, so the test holds whatever the metrics are.
    EXPECT_EQ(symbolOnly.sizeHint().width(), symbolOnly.sizeHint().height());

    Button plainText(QStringLiteral("Ask AI"));
    Button withMenu(QStringLiteral("Ask AI"));
    QMenu menu;
    // The labels are the same, so any extra width comes from the menu.
    withMenu.setMenu(&menu);
    EXPECT_GT(withMenu.sizeHint().width(), plainText.sizeHint().width());
}

// Gives each test a fresh window with a column layout. A test adds its controls to the layout,
// which makes the window their owner, and then calls show() so that they have real sizes before it
// clicks at positions in them.
class Stage : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        window = std::make_unique<QWidget>();
        layout = new QVBoxLayout(window.get());
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, so no widget outlives what the
        // base set up.
        window.reset();
        FixtureTest::TearDown();
    }
    void show()
    {
        window->resize(360, 200);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Reduced motion is the default here, so controls reach their end state at once and tests can
    // read it without waiting. A test that needs movement declares its own setting.
    MotionSetting motion{true};
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
};

using SwitchTest = Stage;

TEST_F(SwitchTest, FlipsOnAClickAnywhereOnItsRowAndOnSpace)
{
    auto* toggle = new Switch(QStringLiteral("Play sound effects"));
    layout->addWidget(toggle);
    show();
    QSignalSpy toggled(toggle, &QAbstractButton::toggled);

    // Each of the three ways to flip the switch is tried once, so it goes on, off and on again,
    // and the spy must count exactly three changes.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(10, toggle->height() / 2));  // on the label
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_DOUBLE_EQ(toggle->knobPosition(), 1) << "at rest under Reduce Motion";
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->trackRect().center().toPoint());
    EXPECT_FALSE(toggle->isChecked());
    toggle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggled.size(), 3);
}

TEST_F(SwitchTest, AStoredValueShowsInPlaceWithoutSliding)
{
    // Motion has to be on here: with it reduced, the knob would be in place at once and the test
    // would prove nothing.
    MotionSetting moving(false);
    auto* toggle = new Switch(QStringLiteral("Launch Sorvane at login"));
    toggle->setChecked(true);  // loading, before the form shows
    layout->addWidget(toggle);
    show();
    EXPECT_DOUBLE_EQ(toggle->knobPosition(), 1);
}

TEST_F(SwitchTest, TheKnobSlidesWhenMotionIsNotReduced)
{
    MotionSetting moving(false);
    auto* toggle = new Switch(QStringLiteral("Notify on completion"));
    layout->addWidget(toggle);
    show();
    toggle->click();
    // Read before the event loop has run again, so the slide can't have finished.
    EXPECT_LT(toggle->knobPosition(), 1) << "still on its way";
    // Runs the event loop until the knob arrives, for at most five seconds. The comparison is
    // exact, so the slide has to end on 1 itself and not just near it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle->knobPosition() == 1; }, 5000));
}

using SegmentedControlTest = Stage;

TEST_F(SegmentedControlTest, ClicksAndArrowKeysChooseASegmentAndSetCurrentAnnouncesNothing)
{
    auto* control = new SegmentedControl;
    for (const char* title : {"System", "Light", "Dark"})
        control->addSegment(QString::fromLatin1(title));
    layout->addWidget(control, 0, Qt::AlignLeft);
    show();
    // Connected before setCurrent, so a signal from that call would be caught.
    QSignalSpy chosen(control, &SegmentedControl::segmentChosen);

    control->setCurrent(0);
    EXPECT_EQ(control->current(), 0);
    EXPECT_TRUE(chosen.isEmpty());

    QTest::mouseClick(control->segment(2), Qt::LeftButton);
    EXPECT_EQ(control->current(), 2);
    control->setFocus(Qt::TabFocusReason);
    // From segment 2, Right stays at 2, then Left goes to 1, Left to 0, and the last Left stays at
    // 0. The ends do not wrap round.
    QTest::keyClick(control, Qt::Key_Right);  // already the last: stays
    QTest::keyClick(control, Qt::Key_Left);
    EXPECT_EQ(control->current(), 1);
    QTest::keyClick(control, Qt::Key_Left);
    QTest::keyClick(control, Qt::Key_Left);
    EXPECT_EQ(control->current(), 0);
    QList<int> ids;
    for (const QList<QVariant>& signal : chosen)
        ids.append(signal.at(0).toInt());
    // One entry for the click and one for each key press that moved the choice. The two presses at
    // the ends add nothing.
    EXPECT_EQ(ids, (QList<int>{2, 1, 0}));
}

TEST(Checkbox, APartlyChosenBoxShowsABarNotAnEmptyBox)
{
    // Paints one box that fills a small image with the card's colour behind it, so that pixels can
    // be compared without a widget.
    const auto draw = [](Qt::CheckState state, Appearance appearance) {
        QImage image(15, 15, QImage::Format_ARGB32);
        image.fill(Surface::card.resolve(appearance));
        QPainter painter(&image);
        paintCheckbox(painter, QRectF(0, 0, 15, 15), state, Tint::accent, appearance);
        // Painting has to be finished before the image is returned.
        painter.end();
        return image;
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage partial = draw(Qt::PartiallyChecked, appearance);
        EXPECT_NE(partial, draw(Qt::Unchecked, appearance)) << name(appearance);
        EXPECT_NE(partial, draw(Qt::Checked, appearance)) << name(appearance);
        // Filled with the tint, a white bar across the middle.
        EXPECT_EQ(partial.pixelColor(7, 7), QColor(Qt::white)) << name(appearance);
        // Pixel (7, 7) is the centre of the 15 by 15 box and lies on the bar, while (7, 3) lies
        // above it, on the fill. The colours are compared by their 8-bit values, which is all the
        // image stores.
        EXPECT_EQ(partial.pixelColor(7, 3).rgb(), Tint::accent.resolve(appearance).rgb()) << name(appearance);
    }
}

}  // namespace
