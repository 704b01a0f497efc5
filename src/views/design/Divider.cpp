/*
 * Paints a one-point line whose colour is resolved from the palette at each paint rather than
 * stored.
 */
#include "views/design/Divider.h"

#include <QPainter>

namespace Design {

Divider::Divider(double inset, QWidget* parent) : QWidget(parent), inset_(inset)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

Divider* Divider::vertical(int height, QWidget* parent)
{
    auto* divider = new Divider(0, parent);
    divider->vertical_ = true;
    // Replaces the height of 1 that the constructor fixed.
    divider->setFixedSize(1, height);
    divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return divider;
}

void Divider::setTone(TextTone tone, double opacity)
{
    tone_ = tone;
    opacity_ = opacity;
    update();
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor line = withAlpha(tone_.resolve(appearanceOf(palette())), opacity_);
    if (vertical_) {
        painter.fillRect(rect(), line);
        return;
    }
    // In a right-to-left layout the gap falls on the right: at width 200 and inset 46 the line
    // covers 0 to 154, not 46 to 200.
    const double start = layoutDirection() == Qt::LeftToRight ? inset_ : 0;
    painter.fillRect(QRectF(start, 0, width() - inset_, 1), line);
}

}  // namespace Design
