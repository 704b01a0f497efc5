/*
 * Draws a ring of ticks whose bright end travels round as an endless animation advances an integer
 * step. TurningTicks keeps the animation and the step, and asks its owner to repaint when the step
 * changes; the owner's paintEvent then calls paint. ActivitySpinner is such an owner and runs the
 * animation between its show and hide events.
 */
#include "views/design/ActivitySpinner.h"

#include "views/design/Motion.h"
#include "views/design/Tokens.h"

#include <QPainter>
#include <QPen>

namespace Design {

TurningTicks::TurningTicks(QWidget* owner)
{
    turn_.setStartValue(0);
    // Ending at 8 rather than 7 gives each of the eight steps 800 / 8 = 100 ms. The modulo below
    // folds the end value 8 onto step 0, so the wrap from 8 to 0 causes no extra repaint.
    turn_.setEndValue(ticks);
    turn_.setDuration(800);
    turn_.setLoopCount(-1);
    QObject::connect(&turn_, &QVariantAnimation::valueChanged, owner, [this, owner](const QVariant& value) {
        if (value.toInt() % ticks != step_) {
            step_ = value.toInt() % ticks;
            owner->update();
        }
    });
}

void TurningTicks::start()
{
    Motion::start(turn_);
}

void TurningTicks::stop()
{
    turn_.stop();
}

void TurningTicks::paint(QPainter& painter, const QPointF& centre, const QColor& colour) const
{
    painter.save();
    painter.translate(centre);
    for (int i = 0; i < ticks; ++i) {
        // Counts steps back from the newest tick; adding ticks keeps the value from going
        // negative. With step_ at 2, tick 2 has age 0 and is opaque, tick 1 has age 1 and alpha
        // 0.89, and tick 3 has age 7 and alpha 0.23.
        const int age = (step_ - i + ticks) % ticks;
        painter.setPen(QPen(withAlpha(colour, 1.0 - age * 0.11), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 360.0 / ticks);
        painter.drawLine(QPointF(0, -3.2), QPointF(0, -6.2));
        painter.restore();
    }
    painter.restore();
}

ActivitySpinner::ActivitySpinner(QWidget* parent) : QWidget(parent), ticks_(this)
{
    // A tick reaches 6.2 from the centre and its round cap adds half the 1.6 pen, 0.8, which makes
    // 7: exactly half of this side.
    setFixedSize(14, 14);
}

void ActivitySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ticks_.start();
}

void ActivitySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ticks_.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ticks_.paint(painter, QPointF(width() / 2.0, height() / 2.0), secondaryText(appearanceOf(palette())));
}

}  // namespace Design
