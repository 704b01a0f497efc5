#pragma once

#include <QColor>
#include <QString>
#include <QEasingCurve>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QRectF>

class QWidget;

// The colour and motion vocabulary every page draws with. Pages name a token;
// they never write a raw colour for these roles. A token is resolved each time
// it is drawn, against the appearance in force then (see ThemeManager), so
// nothing holds a resolved colour across a change of appearance.
namespace Design {

enum class Appearance { light, dark };

// The appearance a palette stands for: dark when its window colour is dark.
Appearance appearanceOf(const QPalette& palette);
// The appearance of the application's palette now.
Appearance currentAppearance();

// A colour with a light and a dark variant, each 0xRRGGBB (the top byte is
// ignored). Opaque sRGB.
struct AdaptiveColor {
    quint32 light;
    quint32 dark;

    QColor resolve(Appearance appearance) const;
    QColor resolve(const QPalette& palette) const { return resolve(appearanceOf(palette)); }
    // Against the application's palette.
    QColor resolve() const { return resolve(currentAppearance()); }
    // Resolved, with the given opacity.
    QColor withOpacity(double opacity, Appearance appearance = currentAppearance()) const;
};

namespace Tint {
inline constexpr AdaptiveColor accent{0xDD3120, 0xF2503C};
inline constexpr AdaptiveColor accentWarm{0xF0621F, 0xFF7A3D};
inline constexpr AdaptiveColor teal{0x12908A, 0x2FB8AE};
inline constexpr AdaptiveColor blue{0x2B6FD6, 0x5B9BF5};
inline constexpr AdaptiveColor green{0x23966A, 0x3FC48E};
inline constexpr AdaptiveColor orange{0xC98A0A, 0xF0B429};
inline constexpr AdaptiveColor purple{0x7556C2, 0x9D82E8};
inline constexpr AdaptiveColor pink{0xB24AA6, 0xD67BCB};
inline constexpr AdaptiveColor cyan{0x1F8FB0, 0x45B9D9};
inline constexpr AdaptiveColor red{0xBE123C, 0xF43F6B};
inline constexpr AdaptiveColor yellow{0xB89B0E, 0xE8CB3A};
inline constexpr AdaptiveColor neutral{0x5B5F6B, 0xAEB2BD};
}  // namespace Tint

// The colour of a standard colour name as the models give them
// (CleaningCategories::color: "accent", "purple", "mint", …): the tint of
// that name, the system colours "mint", "indigo", "brown" and "gray" beside
// them, and Tint::neutral for a name it does not know.
AdaptiveColor namedColor(const QString& name);

namespace Surface {
inline constexpr AdaptiveColor window{0xF7F5F3, 0x16171B};
inline constexpr AdaptiveColor card{0xFFFFFF, 0x202227};
inline constexpr AdaptiveColor sidebar{0xEFECE9, 0x101114};
}  // namespace Surface

// `colour` with its opacity multiplied by `opacity`.
QColor withAlpha(QColor colour, double opacity);

// The text colours of the appearance: primary and secondary.
QColor primaryText(Appearance appearance = currentAppearance());
QColor secondaryText(Appearance appearance = currentAppearance());

// A damped spring: `response` is the period of the undamped oscillation in
// seconds, `damping` the damping fraction (1 is critically damped).
struct Spring {
    double response;
    double damping;

    // Displacement towards the target at `seconds`: 0 at the start, 1 at rest.
    double value(double seconds) const;
    // How long the spring takes to come within 0.1 % of its target.
    double settleSeconds() const;
    int durationMs() const;
    // The spring as an easing curve over durationMs(); it ends exactly at 1.
    QEasingCurve easingCurve() const;
};

namespace MotionTokens {
inline constexpr Spring snappy{0.28, 0.82};
inline constexpr Spring gentle{0.46, 0.88};
}  // namespace MotionTokens

namespace TintGradient {
// Accent warm at the top trailing corner to accent at the bottom leading one.
QLinearGradient accent(const QRectF& rect, Appearance appearance = currentAppearance(),
                       Qt::LayoutDirection direction = Qt::LeftToRight);
// Red at the top centre to red at opacity 0.86 at the bottom centre.
QLinearGradient destructive(const QRectF& rect, Appearance appearance = currentAppearance());
}  // namespace TintGradient

// A palette drawn from the tokens, for the forced appearances.
QPalette paletteFor(Appearance appearance);

// Sets one role of `widget`'s palette and leaves the others following the
// application, so the widget still follows a change of appearance. (A colour
// resolved from the appearance must not be set this way: it would stay.)
void setPaletteRole(QWidget& widget, QPalette::ColorRole role, const QColor& colour);
// Lets what lies behind `widget` show through its own background (a text
// field on a tinted box).
void setClearBackground(QWidget& widget);

// A font of the system family at a size in the design's points (one point is
// one device-independent pixel).
QFont font(double points, QFont::Weight weight = QFont::Normal);

}  // namespace Design
