/*
 * Compares the numbers the design code gives for tiles, cards and buttons with fixed tables, then
 * checks that real widgets keep to them. The pure functions are called directly, so those cases
 * need no window. The widget cases compare size hints before and after a change of state or text,
 * or send clicks and read the checked state. The widgets live on the stack and are not shown.
 */
#include "views/design/Components.h"

#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

using namespace Design;

namespace {

TEST(IconTileTest, FillEdgeAndSymbolColourByVividAndGlow)
{
    const struct {
        bool vivid, glow;
        double fill, edge;
        bool white;
    } cases[] = {
        {false, false, 0.12, 0.16, false},
        {false, true, 0.20, 0.16, false},
        {true, false, 1.0, 0.22, true},
        {true, true, 1.0, 0.22, true},  // vivid ignores glow
    };
    for (const auto& c : cases) {
        const TileLook look = iconTileLook(c.vivid, c.glow);
        EXPECT_DOUBLE_EQ(look.fillOpacity, c.fill) << c.vivid << c.glow;
        EXPECT_DOUBLE_EQ(look.edgeOpacity, c.edge) << c.vivid << c.glow;
        EXPECT_EQ(look.whiteSymbol, c.white) << c.vivid << c.glow;
    }
    // At this size the symbol comes to 0.48 of the tile: 32 × 0.48 = 15.36.
    EXPECT_DOUBLE_EQ(iconTileSymbolPoints(32), 15.36);
}

TEST(CardSurfaceTest, OnlyARaisedCardCastsAVisibleShadow)
{
    // The standard card has a radius and an offset but zero opacity. It therefore tells apart
    // margins that follow the opacity from margins that follow the radius: its margins must still
    // be null.
    const struct {
        CardElevation elevation;
        double opacity, radius, y;
    } cases[] = {
        {CardElevation::flat, 0, 0, 0},
        {CardElevation::standard, 0, 6, 2},
        {CardElevation::raised, 0.07, 16, 7},
    };
    for (const auto& c : cases) {
        const CardShadow shadow = cardShadow(c.elevation);
        EXPECT_DOUBLE_EQ(shadow.opacity, c.opacity);
        EXPECT_DOUBLE_EQ(shadow.radius, c.radius);
        EXPECT_EQ(shadow.offset, QPointF(0, c.y));
        // The layout leaves room only for a shadow that shows.
        EXPECT_EQ(cardShadowMargins(c.elevation).isNull(), c.opacity == 0);
    }
}

TEST(CardSurfaceTest, TheAccentBarIs36By2CentredBelowTheTopWhateverTheWidth)
{
    // The second card is narrower than the bar. Its centre is x = 25, so the bar runs from 7 to 43
    // and overhangs the card (10 to 40) by 3 on each side instead of shrinking.
    for (const QRectF card : {QRectF(0, 0, 400, 100), QRectF(10, 20, 30, 50), QRectF(-5, 3, 1000, 8)}) {
        const QRectF bar = cardAccentBar(card);
        EXPECT_EQ(bar.size(), QSizeF(36, 2));
        EXPECT_DOUBLE_EQ(bar.center().x(), card.center().x());
        EXPECT_DOUBLE_EQ(bar.top(), card.top() + 1);
    }
}

TEST(GlowButtonTest, PaddingFontAndPressedOpacity)
{
    EXPECT_EQ(glowButtonPadding(false), QMarginsF(16, 8, 16, 8));
    EXPECT_EQ(glowButtonPadding(true), QMarginsF(20, 10, 20, 10));
    EXPECT_EQ(glowButtonFontPoints(false), 13);
    EXPECT_EQ(glowButtonFontPoints(true), 14);
    EXPECT_DOUBLE_EQ(glowButtonOpacity(true), 0.84);
    EXPECT_DOUBLE_EQ(glowButtonOpacity(false), 1.0);

    // Pressing keeps the large button's size.
    GlowProminentButton button(QStringLiteral("Clean"), GlowProminentButton::Kind::accent, true);
    const QSize released = button.sizeHint();
    button.setDown(true);
    EXPECT_EQ(button.sizeHint(), released);
}

TEST(StatusChipTest, AChangingNumberKeepsItsWidth)
{
    // In proportional figures a 1 is often narrower than an 8, so strings of ones and eights would
    // differ in width unless each digit took the same space.
    const QFontMetricsF metrics(font(10.5, QFont::DemiBold));
    EXPECT_DOUBLE_EQ(tabularTextWidth(metrics, QStringLiteral("111 items")),
                     tabularTextWidth(metrics, QStringLiteral("808 items")));
    StatusChip chip(QStringLiteral("1.1 GB"), std::nullopt, Tint::green);
    const QSize narrowDigits = chip.sizeHint();
    chip.setLabel(QStringLiteral("8.8 GB"));
    EXPECT_EQ(chip.sizeHint(), narrowDigits);
    // A symbol adds its width and the gap, and nothing else.
    StatusChip withSymbol(QStringLiteral("8.8 GB"), QStringLiteral("lock.fill"), Tint::green);
    // The label is the same length in tabular digits, so the 16 extra can only come from the
    // symbol and its gap.
    EXPECT_EQ(withSymbol.sizeHint().width(), narrowDigits.width() + 16);
    EXPECT_EQ(withSymbol.sizeHint().height(), narrowDigits.height());
}

TEST(AnimatedCheckboxTest, AClickOnTheLabelFlipsIt)
{
    AnimatedCheckbox box(QStringLiteral("A long label to click on"));
    box.resize(box.sizeHint());
    // Four pixels from the right edge is the far end of the label, well away from the box.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 4, box.height() / 2));
    EXPECT_TRUE(box.isChecked());
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(18, box.height() / 2));  // between box and label
    EXPECT_FALSE(box.isChecked());
}

}  // namespace
