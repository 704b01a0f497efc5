/*
 * Measures and paints the design's shared widgets. Free functions turn a style flag or enum into
 * numbers, and the widgets read those functions both when they report or set their size and when
 * they paint, so room reserved and room drawn agree. A shadow is the clearest case: its margins
 * inset a card's content in the constructor and its outline in paintEvent. Colours are resolved
 * from the palette on each paint rather than stored. The layout helpers at the end build plain Qt
 * layouts and the busy pane.
 */
#include "views/design/Components.h"

#include "views/design/FocusRing.h"
#include "views/design/Icons.h"
#include "views/design/ToneLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Design {

namespace {

// A rounded rectangle whose stroke of `width` lies inside `rect`.
QRectF strokedInside(const QRectF& rect, double width)
{
    // A pen straddles its path, so moving the path in by half the pen keeps the stroke's outer
    // edge on the rectangle: a width of 0.5 insets each side by 0.25.
    const double half = width / 2;
    return rect.adjusted(half, half, -half, -half);
}

}  // namespace

// `vivid` wins over `glow`: a vivid tile is filled with the full tint, and `glow` only strengthens
// the faint fill of the other kind, from 0.12 to 0.20.
TileLook iconTileLook(bool vivid, bool glow)
{
    if (vivid)
        return {1.0, 0.22, true};
    return {glow ? 0.20 : 0.12, 0.16, false};
}

double iconTileSymbolPoints(double size)
{
    return size * 0.48;
}

// An opacity of 0 switches a shadow off in both paintShadow and shadowMargins, whatever its radius
// and offset. Flat and standard cards therefore reach the edges of their widget, and only a raised
// card gives up space around itself.
CardShadow cardShadow(CardElevation elevation)
{
    switch (elevation) {
    case CardElevation::flat:
        return {0, 0, {0, 0}};
    case CardElevation::standard:
        return {0, 6, {0, 2}};
    case CardElevation::raised:
        // Leaves the switch for the return below it, which also gives the function a result for a
        // value outside the enum.
        break;
    }
    return {0.07, 16, {0, 7}};
}

// Stacks filled rounded rectangles, the largest first. They overlap, so the darkness adds up
// towards the shape and thins out at the rim. Antialiasing is left as the caller set it.
void paintShadow(QPainter& painter, const QRectF& shape, double cornerRadius, const CardShadow& shadow)
{
    if (shadow.opacity <= 0)
        return;
    painter.save();
    // One ring for each whole unit of radius, and at least one, so that a radius below 1 neither
    // skips the loop nor divides by zero.
    const int steps = std::max(1, static_cast<int>(shadow.radius));
    painter.setPen(Qt::NoPen);
    for (int i = steps; i >= 1; --i) {
        const double spread = i;
        // Dividing by steps + 1 keeps the outermost ring's weight above zero. With 16 steps it is
        // (1/17) squared, about 0.003, for the largest ring and (16/17) squared, about 0.89, for
        // the smallest.
        const double weight = std::pow(1.0 - double(i) / (steps + 1), 2);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(shadow.opacity * weight * 2.0 / steps)));
        // Each side grows by half the spread, so a radius of 16 reaches 8 beyond the offset shape,
        // inside what shadowMargins reserves. The corner radius grows by the same half, which
        // keeps the rings concentric.
        painter.drawRoundedRect(shape.translated(shadow.offset).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                                cornerRadius + spread / 2, cornerRadius + spread / 2);
    }
    painter.restore();
}

QRectF cardAccentBar(const QRectF& card)
{
    return QRectF(card.center().x() - 18, card.top() + 1, 36, 2);
}

QMarginsF cardShadowMargins(CardElevation elevation)
{
    return shadowMargins(cardShadow(elevation));
}

QMarginsF shadowMargins(const CardShadow& shadow)
{
    if (shadow.opacity <= 0)
        return {};
    const double r = shadow.radius;
    // The offset takes space from the side the shadow moves away from and adds it to the opposite
    // one. The raised card, radius 16 and offset (0, 7), gets 16 left and right, 9 on top and 23
    // below.
    return QMarginsF(r - shadow.offset.x(), r - shadow.offset.y(), r + shadow.offset.x(), r + shadow.offset.y());
}

// Used by both sizeHint and paintEvent of GlowProminentButton; a different padding in either would
// clip the text or leave it loose.
QMarginsF glowButtonPadding(bool large)
{
    return large ? QMarginsF(20, 10, 20, 10) : QMarginsF(16, 8, 16, 8);
}

double glowButtonOpacity(bool pressed)
{
    return pressed ? 0.84 : 1.0;
}

double glowButtonFontPoints(bool large)
{
    return large ? 14 : 13;
}

// --- AmbientBackdrop ---

AmbientBackdrop::AmbientBackdrop(QWidget* parent) : QWidget(parent) {}

void AmbientBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surface::window.resolve(palette()));
}

// --- IconTile ---

IconTile::IconTile(QString systemName, Style style, QWidget* parent)
    : QWidget(parent), systemName_(std::move(systemName)), style_(style)
{
    // Rounds up so that a fractional size still fits; paintEvent centres the exact square in the
    // widget. A size of 32.5 gives a widget of 33 with 0.25 free on each side.
    const int side = static_cast<int>(std::ceil(style_.size));
    setFixedSize(side, side);
}

QSize IconTile::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(style_.size));
    return {side, side};
}

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    const TileLook look = iconTileLook(style_.vivid, style_.glow);
    const QRectF tile((width() - style_.size) / 2, (height() - style_.size) / 2, style_.size, style_.size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style_.tint.withOpacity(look.fillOpacity, appearance));
    painter.drawRoundedRect(tile, style_.corner, style_.corner);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(style_.tint.withOpacity(look.edgeOpacity, appearance), 0.5));
    painter.drawRoundedRect(strokedInside(tile, 0.5), style_.corner, style_.corner);
    // The symbol's drawing fills its box; a glyph of that size is about 1.2 times its points.
    const double symbol = iconTileSymbolPoints(style_.size) * 1.2;
    // The symbol is centred on the tile. For a size of 32 it is 32 * 0.48 * 1.2, about 18.4 on
    // each side.
    const QRectF box(tile.center().x() - symbol / 2, tile.center().y() - symbol / 2, symbol, symbol);
    // A vivid tile is already filled with the opaque tint, so a symbol in that same tint would
    // vanish; it is drawn white instead.
    Icons::paint(painter, box, systemName_, look.whiteSymbol ? QColor(Qt::white) : style_.tint.resolve(appearance));
}

// --- CardSurface ---

CardSurface::CardSurface(Style style, QWidget* parent) : QWidget(parent), style_(style), content_(new QVBoxLayout(this))
{
    // The content has to clear the shadow's space as well as the padding. A raised card with
    // padding 16 gets margins of 32, 25, 32 and 39 (left, top, right, bottom). They are computed
    // only here, from a style that no method changes later.
    const QMarginsF shadow = cardShadowMargins(style_.elevation);
    const double p = style_.padding;
    content_->setContentsMargins(static_cast<int>(std::lround(shadow.left() + p)),
                                 static_cast<int>(std::lround(shadow.top() + p)),
                                 static_cast<int>(std::lround(shadow.right() + p)),
                                 static_cast<int>(std::lround(shadow.bottom() + p)));
}

void CardSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    // Takes off the same margins the constructor added to the padding, so the content sits exactly
    // `padding` inside the drawn card.
    const QRectF card = QRectF(rect()) - cardShadowMargins(style_.elevation);
    const double radius = style_.cornerRadius;

    // The order matters from here on: the opaque parts of the card must cover the middle of the
    // shadow, the tint lies over the fill, and the edge and accent bar come last so that nothing
    // veils them.
    paintShadow(painter, card, radius, cardShadow(style_.elevation));

    painter.setPen(Qt::NoPen);
    painter.setBrush(Surface::card.resolve(appearance));
    painter.drawRoundedRect(card, radius, radius);
    if (style_.tint) {
        painter.setBrush(style_.tint->withOpacity(0.035, appearance));
        painter.drawRoundedRect(card, radius, radius);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(primaryText(appearance), 0.075), 0.5));
    painter.drawRoundedRect(strokedInside(card, 0.5), radius, radius);
    if (style_.accent) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style_.accent->withOpacity(0.72, appearance));
        painter.drawRoundedRect(cardAccentBar(card), 1, 1);
    }
}

// --- StatusChip ---

StatusChip::StatusChip(QString label, std::optional<QString> systemImage, AdaptiveColor tint, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), systemImage_(std::move(systemImage)), tint_(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusChip::setLabel(const QString& label)
{
    // The size hint depends on the label, so the layout must be told to ask for it again. The
    // repaint is requested separately because a new label of the same width changes no geometry.
    label_ = label;
    updateGeometry();
    update();
}

// Shared by sizeHint and paintEvent, so the label is drawn in the font it was measured in.
QFont StatusChip::labelFont() const
{
    return Design::font(10.5, QFont::DemiBold);
}

double tabularDigitWidth(const QFontMetricsF& metrics)
{
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

// Text between digits is measured as whole runs, which keeps its kerning, while each digit adds
// one fixed slot. With a slot of 7, "12%" is 7 + 7 plus the width of "%".
double tabularTextWidth(const QFontMetricsF& metrics, const QString& text)
{
    const double digit = tabularDigitWidth(metrics);
    double width = 0;
    QString run;
    for (const QChar c : text) {
        // QChar::isDigit also accepts digits of other scripts. The second test leaves those in the
        // run, since the slot is measured from 0 to 9 only.
        if (c.isDigit() && c.unicode() < 128) {
            width += metrics.horizontalAdvance(run) + digit;
            run.clear();
        } else {
            run += c;
        }
    }
    return width + metrics.horizontalAdvance(run);
}

// Splits the text exactly as tabularTextWidth does, so what is drawn fills the measured width. A
// change to the split in one of them must be made in the other.
void drawTabularText(QPainter& painter, QPointF baseline, const QString& text)
{
    const QFontMetricsF metrics(painter.font());
    const double digit = tabularDigitWidth(metrics);
    QString run;
    for (const QChar c : text) {
        if (c.isDigit() && c.unicode() < 128) {
            painter.drawText(baseline, run);
            baseline.rx() += metrics.horizontalAdvance(run);
            run.clear();
            const double own = metrics.horizontalAdvance(c);
            // A digit narrower than the slot is centred in it: 5 wide in a slot of 7 starts 1 to
            // the right. The pen position then moves on by the full slot, not by the digit's own
            // width.
            painter.drawText(baseline + QPointF((digit - own) / 2, 0), QString(c));
            baseline.rx() += digit;
        } else {
            run += c;
        }
    }
    painter.drawText(baseline, run);
}

QSize StatusChip::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // The 8 at each end, and the 11 for the symbol plus 5 for its gap, are repeated as x positions
    // in paintEvent and must stay in step with it.
    double width = 8 + tabularTextWidth(metrics, label_) + 8;
    if (systemImage_)
        width += 11 + 5;
    const double height = 4 + std::max(metrics.height(), 11.0) + 4;
    // toSize rounds to the nearest integer and may round down; the extra pixel of width makes up
    // for that. A width of 50.4 becomes 50 and then 51.
    return QSizeF(width, height).toSize().grownBy(QMargins(0, 0, 1, 0));
}

void StatusChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    const QColor tint = tint_.resolve(appearance);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint_.withOpacity(0.09, appearance));
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    double x = 8;
    if (systemImage_) {
        const QRectF box(x, (height() - 11) / 2.0, 11, 11);
        Icons::paint(painter, box, *systemImage_, tint);
        x += 11 + 5;
    }
    painter.setFont(labelFont());
    painter.setPen(tint);
    const QFontMetricsF metrics(painter.font());
    // drawText at a point expects the baseline, so the line's height is centred first and the
    // ascent added to its top.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    drawTabularText(painter, QPointF(x, baseline), label_);
}

// --- SectionHeader ---

SectionHeader::SectionHeader(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title))
{
    setFont(Design::font(15, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SectionHeader::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(title_) + 1, metrics.height()};
}

void SectionHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(primaryText(appearanceOf(palette())));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

// --- GlowProminentButton ---

GlowProminentButton::GlowProminentButton(const QString& text, Kind kind, bool large, bool breathes, QWidget* parent)
    : QPushButton(text, parent), kind_(kind), large_(large), breathes_(breathes)
{
    setFont(Design::font(glowButtonFontPoints(large_), QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The button takes over its focus ring, which paintEvent draws at its end when showsFocusRing
    // says so.
    drawsOwnFocusRing(this);
}

QSize GlowProminentButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const QMarginsF padding = glowButtonPadding(large_);
    return QSizeF(padding.left() + metrics.horizontalAdvance(text()) + padding.right(),
                  padding.top() + metrics.height() + padding.bottom())
        .toSize()
        .grownBy(QMargins(0, 0, 1, 0));
}

void GlowProminentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything painted after it, so a pressed button dims as a whole: fill, edge and
    // text.
    painter.setOpacity(glowButtonOpacity(isDown()));
    const Appearance appearance = appearanceOf(palette());
    const QRectF capsule(rect());
    const double radius = capsule.height() / 2;
    const QLinearGradient gradient = kind_ == Kind::destructive
                                         ? TintGradient::destructive(capsule, appearance)
                                         : TintGradient::accent(capsule, appearance, layoutDirection());
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 0.5));
    // The edge is inset by 0.25, and its radius shrinks by as much to stay parallel to the
    // capsule's ends.
    painter.drawRoundedRect(strokedInside(capsule, 0.5), radius - 0.25, radius - 0.25);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect() - glowButtonPadding(large_).toMargins(), Qt::AlignCenter, text());
    if (showsFocusRing(this)) {
        // Brings back full opacity, so the ring does not fade while the button is pressed.
        painter.setOpacity(1);
        paintFocusRing(painter, capsule, radius, appearance);
    }
}

// --- AnimatedCheckbox ---

AnimatedCheckbox::AnimatedCheckbox(const QString& text, AdaptiveColor tint, QWidget* parent)
    : QCheckBox(text, parent), tint_(tint)
{
    setFont(Design::font(13));
    drawsOwnFocusRing(this);
}

QSize AnimatedCheckbox::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Box, gap and label, plus one spare pixel of width. The height never drops below the box,
    // even with a small font.
    return {15 + 8 + metrics.horizontalAdvance(text()) + 1, std::max(15, metrics.height())};
}

// Decides whether a press toggles the box. Because it tests the whole widget, a row stretched
// wider than its label also reacts in the empty part.
bool AnimatedCheckbox::hitButton(const QPoint& pos) const
{
    // The box, the label and the space between them.
    return rect().contains(pos);
}

double checkboxOffEdgeOpacity(Appearance appearance)
{
    return appearance == Appearance::dark ? 0.45 : 0.50;
}

// Sets its own antialiasing and restores the painter afterwards, so a delegate can call it in the
// middle of painting a row.
void paintCheckbox(QPainter& painter, const QRectF& box, Qt::CheckState state, AdaptiveColor tint,
                   Appearance appearance)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = primaryText(appearance);
    // A partly checked box counts as on for fill and outline; only the white mark tells it from a
    // checked one.
    const bool on = state != Qt::Unchecked;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? tint.resolve(appearance) : withAlpha(primary, 0.04));
    painter.drawRoundedRect(box, 4, 4);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(on ? tint.resolve(appearance) : withAlpha(primary, checkboxOffEdgeOpacity(appearance)), 1));
    painter.drawRoundedRect(strokedInside(box, 1), 3.5, 3.5);
    // Drawn in a 15-point box and scaled to the one given.
    const double s = box.width() / 15.0;
    QPen pen(Qt::white, 1.8 * s);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    if (state == Qt::Checked) {
        // The check mark: 9 points bold, white.
        QPainterPath mark;
        mark.moveTo(box.left() + 4.0 * s, box.top() + 7.8 * s);
        mark.lineTo(box.left() + 6.5 * s, box.top() + 10.3 * s);
        mark.lineTo(box.left() + 11.0 * s, box.top() + 4.8 * s);
        painter.drawPath(mark);
    } else if (state == Qt::PartiallyChecked) {
        const double y = box.center().y();
        painter.drawLine(QPointF(box.left() + 4.0 * s, y), QPointF(box.right() - 4.0 * s, y));
    }
    painter.restore();
}

void AnimatedCheckbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    const QRectF box(0, (height() - 15) / 2.0, 15, 15);
    paintCheckbox(painter, box, checkState(), tint_, appearance);
    painter.setPen(isEnabled() ? primaryText(appearance) : secondaryText(appearance));
    painter.setFont(font());
    painter.drawText(QRectF(15 + 8, 0, width() - 23, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    // Without a label the ring hugs the box, 2 out on each side; with one it goes round the whole
    // widget.
    if (showsFocusRing(this))
        paintFocusRing(painter, text().isEmpty() ? box.adjusted(-2, -2, 2, 2) : QRectF(rect()), 6, appearance);
}

// With a parent the layout is installed on it, so the parent must not have one yet. Without a
// parent the caller has to add the result to another layout or widget, which then owns it. The
// margins are set even when empty because Qt would otherwise use the style's default ones.
// `column` works the same way.
QHBoxLayout* row(int spacing, QWidget* parent, const QMargins& margins)
{
    auto* layout = parent ? new QHBoxLayout(parent) : new QHBoxLayout;
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(int spacing, QWidget* parent, const QMargins& margins)
{
    auto* layout = parent ? new QVBoxLayout(parent) : new QVBoxLayout;
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* busyState(const QString& text, int barWidth, QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* label = new ToneLabel(text, 13, QFont::Normal, TextTone::secondary(), view);
    label->setAlignment(Qt::AlignCenter);
    auto* bar = new QProgressBar(view);
    // A range of 0 to 0 is how QProgressBar shows a busy indicator instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(barWidth);
    bar->setAccessibleName(text);
    centredStack(*view, {label, bar}, 16);
    return view;
}

// Installs a new layout, so `pane` must not have one yet. Equal stretches above and below hold the
// parts in the middle.
void centredStack(QWidget& pane, const QList<QWidget*>& parts, int gap)
{
    auto* column = new QVBoxLayout(&pane);
    column->addStretch(1);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The gap goes in only before the second part, on top of the layout's own spacing; later
        // parts get that spacing alone, and a single part gets no gap.
        if (i == 1)
            column->addSpacing(gap);
        column->addWidget(parts[i], 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

}  // namespace Design
