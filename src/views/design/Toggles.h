#pragma once

#include "views/design/Tokens.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QWidget>

class QButtonGroup;
class QVariantAnimation;

// The on/off and one-of-several controls of forms: the switch, the radio
// button and the segmented control. Each draws from the tokens as it is
// painted, so it follows the appearance, and shows the focus ring while it
// has the keyboard focus.
namespace Design {

// A form's on/off setting: its label at the leading edge, the switch at the
// trailing edge; a click anywhere on the row flips it, as does Space. The
// knob slides with the snappy spring (at once under Reduce Motion).
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double trackWidth = 34;
    static constexpr double trackHeight = 20;

    explicit Switch(const QString& text = {}, AdaptiveColor tint = Tint::accent, QWidget* parent = nullptr);

    // The track, at the trailing edge and centred vertically.
    QRectF trackRect() const;
    // Where the knob is drawn: 0 off, 1 on (between while it slides).
    double knobPosition() const { return position_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slideTo(double target);

    AdaptiveColor tint_;
    double position_ = 0;
    QVariantAnimation* slide_;
};

// A radio button of a one-of-several choice: a 15-point circle, filled with
// the tint and dotted in white when chosen, 8 points from its label.
class RadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit RadioButton(const QString& text, AdaptiveColor tint = Tint::accent, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    AdaptiveColor tint_;
};

// Draws the circle of a radio button into `circle`.
void paintRadio(QPainter& painter, const QRectF& circle, bool on, AdaptiveColor tint, Appearance appearance);

// A row of exclusive segments on one track, each with a title and an optional
// symbol; the chosen one is a raised pill. One stop in the Tab order: the
// left and right arrow keys choose the neighbouring segment.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    // Adds a segment with `id` (its position when negative); the segment is
    // a checkable button that tests and pages may click.
    QAbstractButton* addSegment(const QString& title, const QString& symbol = {}, int id = -1);
    QAbstractButton* segment(int id) const;
    QButtonGroup* group() const { return group_; }
    // The chosen segment's id, -1 when none.
    int current() const;
    // Chooses a segment without announcing it.
    void setCurrent(int id);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The person chose a segment (a click or an arrow key).
    void segmentChosen(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSegments();

    QButtonGroup* group_;
    QList<QAbstractButton*> segments_;
};

}  // namespace Design
