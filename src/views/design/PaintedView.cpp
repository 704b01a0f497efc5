/*
 * Forwards each paint event to the function given at construction, which must not be empty:
 * calling an empty std::function throws.
 */
#include "views/design/PaintedView.h"

#include <QPainter>

namespace Design {

PaintedView::PaintedView(Paint paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint)) {}

void PaintedView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_(painter, QRectF(rect()), appearanceOf(palette()));
}

}  // namespace Design
