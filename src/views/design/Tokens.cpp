/*
 * Turns the design's constants into what Qt paints and animates with: colours, gradients,
 * palettes, fonts and easing curves. A tint or surface is a light/dark pair that becomes a QColor
 * once an Appearance is known, and that appearance is read back from the lightness of a palette's
 * window colour. Whatever paletteFor() puts in the Window role therefore decides how later token
 * lookups against that palette resolve. Springs are solved in closed form and stretched over their
 * settling time to serve as easing curves.
 */
#include "views/design/Tokens.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

#include <cmath>

namespace Design {

Appearance appearanceOf(const QPalette& palette)
{
    // HSL lightness runs from 0 to 255. The dark window token 0x16171B gives 24 and the light one
    // 0xF7F5F3 gives 245, so both lie far from the threshold.
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

Appearance currentAppearance()
{
    return appearanceOf(QGuiApplication::palette());
}

QColor AdaptiveColor::resolve(Appearance appearance) const
{
    const quint32 value = appearance == Appearance::dark ? dark : light;
    // 0xDD3120 splits into red 221, green 49 and blue 32. The masks drop the top byte, so the
    // result is opaque whatever that byte holds.
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

AdaptiveColor namedColor(const QString& name)
{
    static const struct {
        const char* name;
        AdaptiveColor colour;
    } named[] = {
        {"accent", Tint::accent},
        {"teal", Tint::teal},
        {"blue", Tint::blue},
        {"green", Tint::green},
        {"orange", Tint::orange},
        {"purple", Tint::purple},
        {"pink", Tint::pink},
        {"cyan", Tint::cyan},
        {"red", Tint::red},
        {"yellow", Tint::yellow},
        {"mint", {0x00A89F, 0x63E6E2}},
        {"indigo", {0x5856D6, 0x7D7AFF}},
        {"brown", {0x8F6F4A, 0xB4976E}},
        {"gray", {0x7A7A80, 0x98989F}},
    };
    // The match is exact and case-sensitive: "Accent" falls through to neutral.
    for (const auto& entry : named)
        if (name == QLatin1String(entry.name))
            return entry.colour;
    return Tint::neutral;
}

QColor withAlpha(QColor colour, double opacity)
{
    // Multiplying keeps transparency the colour already has: 0.5 scaled by 0.7 becomes 0.35.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QColor AdaptiveColor::withOpacity(double opacity, Appearance appearance) const
{
    QColor colour = resolve(appearance);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QColor primaryText(Appearance appearance)
{
    return appearance == Appearance::dark ? QColor(0xF2, 0xF2, 0xF4) : QColor(0x1D, 0x1D, 0x1F);
}

QColor secondaryText(Appearance appearance)
{
    return appearance == Appearance::dark ? QColor(0xA1, 0xA3, 0xAB) : QColor(0x6B, 0x6D, 0x75);
}

double Spring::value(double seconds) const
{
    // The target has not pulled yet at time zero; the formulas below hold only for positive times.
    if (seconds <= 0)
        return 0;
    const double omega = 2 * M_PI / response;
    const double zeta = damping;
    // At a damping of 1 the underdamped form would divide by zero, and above 1 it would take the
    // root of a negative number. Larger values therefore move exactly as 1 does.
    if (zeta >= 1) {
        const double decay = std::exp(-omega * seconds);
        return 1 - decay * (1 + omega * seconds);
    }
    // Below critical damping the spring swings past its target, so results can exceed 1: snappy
    // peaks about 1.1 % over. The sine term makes the motion start with zero speed.
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * seconds);
    return 1 - decay * (std::cos(omegaD * seconds) + zeta * omega / omegaD * std::sin(omegaD * seconds));
}

double Spring::settleSeconds() const
{
    const double omega = 2 * M_PI / response;
    // The critical curve decays as exp(-omega t) times (1 + omega t), so ln(1000) / omega alone
    // would still leave about 0.8 %. Half as long again brings the remainder to about 0.04 %.
    if (damping >= 1)
        return std::log(1000.0) / omega * 1.5;
    // The underdamped swing stays within exp(-zeta omega t) / sqrt(1 - zeta^2).
    return std::log(1000.0 / std::sqrt(1 - damping * damping)) / (damping * omega);
}

int Spring::durationMs() const
{
    // Rounded to the nearest millisecond: snappy lasts 406 ms and gentle 637 ms.
    return static_cast<int>(std::lround(settleSeconds() * 1000));
}

namespace {

// QEasingCurve takes a plain function: one per token.
qreal snappyCurve(qreal progress)
{
    // Progress 0.5 samples the spring at about 0.2 s, half its settling time. At the end the
    // spring may still be up to 0.1 % off, so 1 is returned outright and the animation lands on
    // its end value.
    return progress >= 1 ? 1 : MotionTokens::snappy.value(progress * MotionTokens::snappy.settleSeconds());
}

qreal gentleCurve(qreal progress)
{
    return progress >= 1 ? 1 : MotionTokens::gentle.value(progress * MotionTokens::gentle.settleSeconds());
}

}  // namespace

QEasingCurve Spring::easingCurve() const
{
    QEasingCurve curve;
    // A custom easing function is a bare pointer and cannot carry the spring's numbers, so each
    // token is recognised by its exact values. A new token needs its own function and branch here,
    // or it gets the generic OutBack shape.
    if (response == MotionTokens::snappy.response && damping == MotionTokens::snappy.damping)
        curve.setCustomType(snappyCurve);
    else if (response == MotionTokens::gentle.response && damping == MotionTokens::gentle.damping)
        curve.setCustomType(gentleCurve);
    else
        curve.setType(QEasingCurve::OutBack);
    return curve;
}

namespace TintGradient {

QLinearGradient accent(const QRectF& rect, Appearance appearance, Qt::LayoutDirection direction)
{
    // Any direction other than left-to-right takes the mirrored corners.
    const bool leftToRight = direction == Qt::LeftToRight;
    QLinearGradient gradient(leftToRight ? rect.topRight() : rect.topLeft(),
                             leftToRight ? rect.bottomLeft() : rect.bottomRight());
    gradient.setColorAt(0, Tint::accentWarm.resolve(appearance));
    gradient.setColorAt(1, Tint::accent.resolve(appearance));
    return gradient;
}

QLinearGradient destructive(const QRectF& rect, Appearance appearance)
{
    QLinearGradient gradient(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
    gradient.setColorAt(0, Tint::red.resolve(appearance));
    gradient.setColorAt(1, Tint::red.withOpacity(0.86, appearance));
    return gradient;
}

}  // namespace TintGradient

QPalette paletteFor(Appearance appearance)
{
    const QColor window = Surface::window.resolve(appearance);
    const QColor card = Surface::card.resolve(appearance);
    const QColor text = primaryText(appearance);
    const QColor secondary = secondaryText(appearance);
    const bool dark = appearance == Appearance::dark;
    // This constructor derives the roles not set below, such as the bevel shades, from the window
    // colour.
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, card);
    palette.setColor(QPalette::AlternateBase, dark ? QColor(0x26, 0x28, 0x2E) : QColor(0xF2, 0xF0, 0xEE));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, card);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::ToolTipBase, card);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, Tint::accent.resolve(appearance));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, Tint::blue.resolve(appearance));
    // Setting a role without a group writes all groups, so the disabled colours must come after
    // the general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, secondary);
    palette.setColor(QPalette::Disabled, QPalette::Text, secondary);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, secondary);
    return palette;
}

void setPaletteRole(QWidget& widget, QPalette::ColorRole role, const QColor& colour)
{
    // A widget's palette carries as set only the roles set on the widget
    // itself; every other role keeps following its parent and the application.
    QPalette own = widget.palette();
    own.setColor(role, colour);
    widget.setPalette(own);
}

void setClearBackground(QWidget& widget)
{
    // Text fields fill with Base and plain widgets with Window, so both are cleared.
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
        setPaletteRole(widget, role, Qt::transparent);
}

// Starts from the application's font and changes only size and weight. A design size of 13 becomes
// 9.75 Qt points; sizes must be above zero.
QFont font(double points, QFont::Weight weight)
{
    QFont result = QApplication::font();
    // Qt's point is 1/72 inch at 96 logical dots per inch: 0.75 of a pixel.
    result.setPointSizeF(points * 0.75);
    result.setWeight(weight);
    return result;
}

}  // namespace Design
