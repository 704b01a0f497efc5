/*
 * Paints one symbol in the middle of a fixed-size widget. The colour is resolved at each paint
 * from the widget's palette, so a change of appearance needs no more than a repaint. A tint, while
 * set, wins over the tone.
 */
#include "views/design/SymbolView.h"

#include "views/design/Icons.h"

#include <QPainter>

#include <cmath>

namespace Design {

SymbolView::SymbolView(QString symbol, double points, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), points_(points), boxWidth_(points)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SymbolView::SymbolView(QString symbol, AdaptiveColor tint, double points, QWidget* parent)
    : SymbolView(std::move(symbol), points, parent)
{
    tint_ = tint;
}

void SymbolView::setTint(std::optional<AdaptiveColor> tint)
{
    tint_ = tint;
    update();
}

void SymbolView::setTone(TextTone tone)
{
    // The tint has to go, or paintEvent would go on preferring it to the new tone.
    tint_.reset();
    tone_ = tone;
    update();
}

void SymbolView::setBoxWidth(double width)
{
    boxWidth_ = width;
    // The box width feeds sizeHint, so the layout must ask for it again.
    updateGeometry();
}

QSize SymbolView::sizeHint() const
{
    // The box is at least as wide as the symbol: 13 points in a box of 20 gives 20 by 13.
    return {int(std::ceil(std::max(boxWidth_, points_))), int(std::ceil(points_))};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    const QColor colour = tint_ ? tint_->resolve(appearance) : tone_.resolve(appearance);
    const QRectF box(QRectF(rect()).center() - QPointF(points_ / 2, points_ / 2), QSizeF(points_, points_));
    Icons::paint(painter, box, symbol_, colour);
}

}  // namespace Design
