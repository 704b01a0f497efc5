#include "views/design/ActivitySpinner.h"

#include "views/design/Motion.h"
#include "views/design/Tokens.h"

#include <QPainter>
#include <QPen>

namespace Design {

ActivitySpinner::ActivitySpinner(QWidget* parent) : QWidget(parent)
{
    setFixedSize(14, 14);
    turn_.setStartValue(0);
    turn_.setEndValue(ticks);
    turn_.setDuration(800);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (value.toInt() % ticks != step_) {
            step_ = value.toInt() % ticks;
            update();
        }
    });
}

void ActivitySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Motion::start(turn_);
}

void ActivitySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    turn_.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor colour = secondaryText(appearanceOf(palette()));
    for (int i = 0; i < ticks; ++i) {
        const int age = (step_ - i + ticks) % ticks;
        painter.setPen(QPen(withAlpha(colour, 1.0 - age * 0.11), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 360.0 / ticks);
        painter.drawLine(QPointF(0, -3.2), QPointF(0, -6.2));
        painter.restore();
    }
}

}  // namespace Design
