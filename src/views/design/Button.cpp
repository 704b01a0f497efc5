/*
 * Measures and paints the push buttons. The pure functions metrics() and face() turn a look and a
 * state into sizes and colours; sizeHint() and paintEvent() both build on them and on
 * contentWidth(), so what is measured is what gets drawn. The setters store the look, then ask for
 * a repaint, and for a new layout where the width can change. DisclosureButton keeps the click,
 * font and focus handling but replaces the size and the painting with its own.
 */
#include "views/design/Button.h"

#include "models/Localizable.h"
#include "views/design/FocusRing.h"
#include "views/design/Icons.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Design {

namespace {

constexpr double chevronSize = 8;
constexpr double chevronGap = 5;
constexpr double disabledOpacity = 0.45;

bool filled(Button::Style style)
{
    return style == Button::Style::prominent || style == Button::Style::destructive;
}

// The text as shown: as on every Qt button, "&&" is an ampersand and a single
// "&" marks a mnemonic, which is not drawn.
QString shownText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after an ampersand is copied whatever it is: "Save && Quit" becomes "Save
        // & Quit" and "&Open" becomes "Open". An ampersand at the very end has nothing after it
        // and is kept.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown.append(text.at(i));
    }
    return shown;
}

// The WCAG contrast ratio: 1 for equal colours, 21 for black and white (1.05 / 0.05). The order of
// the arguments does not matter, and alpha is ignored.
double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// White on a filled face, unless the fill is so light (the brighter tints
// of the dark appearance, yellow) that white would not read: then the dark
// window colour.
QColor inkOn(const QColor& fill)
{
    const QColor white(Qt::white);
    // Pure yellow has a luminance of about 0.93, so white reaches just 1.05 / 0.98, about 1.07,
    // and the dark colour is taken.
    return contrastRatio(white, fill) >= 3.0 ? white : Surface::window.resolve(Appearance::dark);
}

}  // namespace

Button::Metrics Button::metrics(Style style, Size size)
{
    const bool small = size == Size::small;
    // Positional, in the order of the fields: height, padding, symbol, gap, fontPoints, radius.
    // Reordering the struct would silently swap sizes here.
    Metrics m{small ? 24.0 : 30.0, small ? 10.0 : 14.0, small ? 12.0 : 14.0, small ? 5.0 : 6.0,
              small ? 11.5 : 13.0, small ? 6.0 : 7.0};
    if (style == Style::plain)
        m.padding = small ? 6 : 8;
    // Without padding a link is as wide as its content and lines up with the text around it.
    if (style == Style::link) {
        m.padding = 0;
        m.height = small ? 18 : 20;
        m.radius = 4;
    }
    return m;
}

// Pressed wins over hovered, and hovering counts only while enabled. The fading of a disabled
// button is not in these colours; paintEvent() applies it as painter opacity.
Button::Face Button::face(const Look& look, Appearance appearance, bool hovered, bool pressed, bool enabled)
{
    const bool dark = appearance == Appearance::dark;
    const QColor primary = primaryText(appearance);
    const QColor clear(Qt::transparent);
    // The starting point is no fill, no edge, primary text and a secondary symbol. Each style
    // overrides what differs, so an untinted bordered button keeps the secondary symbol.
    Face f{clear, clear, primary, secondaryText(appearance)};
    switch (look.style) {
    case Style::prominent:
    case Style::destructive: {
        // A destructive button ignores the tint of its look.
        const AdaptiveColor tint = look.style == Style::destructive ? Tint::red : look.tint.value_or(Tint::accent);
        f.fill = tint.resolve(appearance);
        if (pressed)
            f.fill = f.fill.darker(118);
        else if (hovered && enabled)
            f.fill = f.fill.lighter(108);
        f.edge = QColor::fromRgbF(1, 1, 1, 0.14f);
        // The ink is chosen after the fill has been darkened or lightened, so a press or hover
        // that crosses the contrast limit changes the ink too.
        f.text = f.symbol = inkOn(f.fill);
        break;
    }
    case Style::bordered: {
        const bool hot = hovered && enabled;
        // In the dark appearance the fill is translucent white that gets stronger from rest (0.09)
        // to hover (0.12) to press (0.16). In the light one it switches between surface colours.
        if (dark)
            f.fill = withAlpha(Qt::white, pressed ? 0.16 : hot ? 0.12 : 0.09);
        else
            f.fill = (pressed ? Surface::sidebar : hot ? Surface::window : Surface::card).resolve(appearance);
        f.edge = withAlpha(primary, dark ? 0.16 : 0.18);
        if (look.tint)
            f.text = f.symbol = look.tint->resolve(appearance);
        break;
    }
    case Style::plain:
        if (pressed || (hovered && enabled))
            f.fill = withAlpha(primary, pressed ? 0.10 : 0.06);
        // Untinted, the text darkens on its hover fill.
        f.text = look.tint ? look.tint->resolve(appearance) : hovered && enabled ? primary : secondaryText(appearance);
        f.symbol = f.text;
        break;
    case Style::link:
        f.text = look.tint.value_or(Tint::accent).resolve(appearance);
        // A link has no fill to change, so a press shows in the text itself.
        if (pressed)
            f.text = withAlpha(f.text, 0.7);
        f.symbol = f.text;
        break;
    }
    // Replaces a tint in the text, while the symbol keeps its colour.
    if (!enabled && look.style == Style::bordered)
        f.text = secondaryText(appearance);
    return f;
}

Button::Button(const QString& text, QWidget* parent) : Button(text, Look{}, parent) {}

Button* Button::clearingSearch(QLineEdit& field, QWidget* parent)
{
    auto* button = new Button(
        QString(), {.style = Style::plain, .symbol = QStringLiteral("xmark.circle.fill"), .size = Size::small}, parent);
    // With no text on the button, the tooltip and the accessible name are what tell people its
    // purpose.
    button->setToolTip(Localizable::tr("Clear search"));
    button->setAccessibleName(Localizable::tr("Clear search"));
    // Qt drops the connection when either the button or the field is destroyed, so neither has to
    // outlive the other.
    connect(button, &QPushButton::clicked, &field, &QLineEdit::clear);
    return button;
}

Button::Button(const QString& text, Look look, QWidget* parent) : QPushButton(text, parent), look_(std::move(look))
{
    // Makes Qt repaint when the pointer enters or leaves; without it the hover colours, read from
    // underMouse() while painting, would go stale.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(faceFont());
    drawsOwnFocusRing(this);
}

// Style and size decide font, padding and height, so all three steps are needed. A font set from
// outside is replaced, including the one DisclosureButton sets in its constructor.
void Button::setLook(Look look)
{
    look_ = std::move(look);
    setFont(faceFont());
    updateGeometry();
    update();
}

// A tint changes colours but no measurement, so a repaint is enough.
void Button::setTint(std::optional<AdaptiveColor> tint)
{
    look_.tint = tint;
    update();
}

void Button::setSymbol(const QString& symbol)
{
    if (look_.symbol == symbol)
        return;
    look_.symbol = symbol;
    // A symbol adds to the width, and gaining or losing one can switch a textless button to or
    // from the square form.
    updateGeometry();
    update();
}

QFont Button::faceFont() const
{
    const Metrics m = metrics(look_.style, look_.size);
    return Design::font(m.fontPoints, filled(look_.style) ? QFont::DemiBold : QFont::Medium);
}

// The width of symbol, text and chevron without padding. At regular size, a text 60 wide with a
// symbol gives 60 + 14 + 6 = 80, and a menu adds 5 + 8 for 93. paintEvent() must advance by the
// same steps or the run drifts off centre.
double Button::contentWidth() const
{
    const Metrics m = metrics(look_.style, look_.size);
    double width = text().isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(shownText(text()));
    if (!look_.symbol.isEmpty())
        width += m.symbol + (text().isEmpty() ? 0 : m.gap);
    if (menu())
        width += chevronGap + chevronSize;
    return width;
}

QSize Button::sizeHint() const
{
    const Metrics m = metrics(look_.style, look_.size);
    // A menu rules out the square, since its chevron needs room beside the symbol.
    if (text().isEmpty() && !look_.symbol.isEmpty() && !menu())
        return QSize(int(m.height), int(m.height));
    // Rounded up, because losing a fraction of a point could elide the text.
    return QSize(int(std::ceil(m.padding * 2 + contentWidth())), int(m.height));
}

QSize Button::minimumSizeHint() const
{
    return sizeHint();
}

void Button::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    const Metrics m = metrics(look_.style, look_.size);
    const bool hovered = underMouse();
    // A checked button looks like one held down.
    const Face f = face(look_, appearance, hovered, isDown() || isChecked(), isEnabled());
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);

    // The fill is inset by half a point. The edge below is inset by another half, so its 1-point
    // stroke stays within the fill's outline, and its radius shrinks by the same half to keep the
    // corners parallel.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // While held down, the flat darkened red from face() replaces the gradient.
    if (look_.style == Style::destructive && !isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TintGradient::destructive(shape, appearance));
        painter.drawRoundedRect(shape, m.radius, m.radius);
    } else if (f.fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(f.fill);
        painter.drawRoundedRect(shape, m.radius, m.radius);
    }
    if (f.edge.alpha() > 0) {
        painter.setPen(QPen(f.edge, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), m.radius - 0.5, m.radius - 0.5);
    }

    // Symbol, text and menu chevron, centred as one run.
    const QFontMetricsF metrics(font());
    // A button 108 wide with content of 80 starts at 14, which is exactly the regular padding.
    // Rounding keeps the symbol and text on whole points.
    double x = std::round((width() - contentWidth()) / 2);
    if (!look_.symbol.isEmpty()) {
        Icons::paint(painter, QRectF(x, (height() - m.symbol) / 2.0, m.symbol, m.symbol), look_.symbol, f.symbol);
        x += m.symbol + (text().isEmpty() ? 0 : m.gap);
    }
    if (!text().isEmpty()) {
        const QString label = shownText(text());
        const double textWidth = metrics.horizontalAdvance(label);
        painter.setFont(font());
        painter.setPen(f.text);
        // The extra point keeps rounding from eliding a text that fits; the second bound elides it
        // when the button is too narrow.
        const QRectF box(x, 0, std::min(textWidth + 1, width() - x), height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(label, Qt::ElideRight, box.width()));
        if (look_.style == Style::link && hovered && isEnabled()) {
            // The text is centred vertically, so its baseline is the top of the centred line plus
            // the ascent; the underline sits underlinePos() below that.
            const double baseline = (height() - metrics.height()) / 2 + metrics.ascent() + metrics.underlinePos();
            painter.setPen(QPen(f.text, std::max(1.0, metrics.lineWidth())));
            painter.drawLine(QPointF(x, baseline), QPointF(x + textWidth, baseline));
        }
        x += textWidth;
    }
    if (menu())
        Icons::paint(painter, QRectF(x + chevronGap, (height() - chevronSize) / 2.0, chevronSize, chevronSize),
                     QStringLiteral("chevron.down"), f.text);

    // Full opacity is restored first, so the ring is not faded along with a disabled face.
    if (showsFocusRing(this)) {
        painter.setOpacity(1);
        paintFocusRing(painter, QRectF(rect()), m.radius + 1, appearance);
    }
}

// --- DisclosureButton ---

namespace {
constexpr double disclosureChevron = 12;
constexpr double disclosureGap = 6;
constexpr double disclosureHeight = 22;
}  // namespace

DisclosureButton::DisclosureButton(const QString& text, QWidget* parent)
    : Button(text, {.style = Style::plain, .size = Size::small}, parent)
{
    // A click then toggles isChecked(), which is the open state that paintEvent() reads.
    setCheckable(true);
    // Runs after the base constructor has set its own font, and so replaces it.
    setFont(Design::font(12));
}

// Without text 4 + 12 + 4 = 20 wide; a title 50 wide gives 20 + 6 + 50 + 2 = 78. The inherited
// minimumSizeHint() calls this override, so it is the minimum too.
QSize DisclosureButton::sizeHint() const
{
    double width = 4 + disclosureChevron + 4;
    if (!text().isEmpty())
        width += disclosureGap + QFontMetricsF(font()).horizontalAdvance(shownText(text())) + 2;
    return QSize(int(std::ceil(width)), int(disclosureHeight));
}

void DisclosureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    if (underMouse() && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(primaryText(appearance), isDown() ? 0.10 : 0.05));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    const QRectF chevron(4, (height() - disclosureChevron) / 2.0, disclosureChevron, disclosureChevron);
    painter.save();
    painter.translate(chevron.center());
    // The symbol points right, and 90 degrees clockwise turns it down. Open is tested first, so it
    // points down in both layout directions; closed, it is flipped to the left in a right-to-left
    // layout. The two translations make it turn about its own centre, and restore() keeps the
    // title upright.
    painter.rotate(isChecked() ? 90 : layoutDirection() == Qt::RightToLeft ? 180 : 0);
    painter.translate(-chevron.center());
    Icons::paint(painter, chevron, QStringLiteral("chevron.right"), secondaryText(appearance));
    painter.restore();
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(secondaryText(appearance));
        const double left = chevron.right() + disclosureGap;
        painter.drawText(QRectF(left, 0, width() - left, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText(text()));
    }
    if (showsFocusRing(this)) {
        painter.setOpacity(1);
        paintFocusRing(painter, QRectF(rect()), 5, appearance);
    }
}

}  // namespace Design
