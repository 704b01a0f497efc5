#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace Design {

// Eight ticks turning round a point, for a widget that paints them: the
// turn runs through Motion::start (so at rest under Reduce Motion) and
// repaints `owner` at each step.
class TurningTicks {
public:
    explicit TurningTicks(QWidget* owner);

    void start();
    void stop();
    // The ticks round `centre` in `colour`, the newest opaque and each
    // older one fainter.
    void paint(QPainter& painter, const QPointF& centre, const QColor& colour) const;

private:
    static constexpr int ticks = 8;
    QVariantAnimation turn_;
    int step_ = 0;
};

// A small indeterminate progress indicator: the turning ticks while on
// screen.
class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySpinner(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TurningTicks ticks_;
};

}  // namespace Design
