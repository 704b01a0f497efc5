/*
 * Draws a switch, a radio button and a segmented control from the design's tokens, while Qt's
 * button classes keep the checked state, the exclusivity and the mouse handling. Each control
 * takes over its focus ring with drawsOwnFocusRing in its constructor and paints it last in
 * paintEvent when showsFocusRing says so. The switch paints from an animated position that follows
 * its checked state. The segmented control is the one focus stop for its segments: clicks reach it
 * through a button group, arrow keys through its own key handler, and both end in segmentChosen.
 */
#include "views/design/Toggles.h"

#include "views/design/Components.h"
#include "views/design/FocusRing.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"

#include <QButtonGroup>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace Design {

namespace {

constexpr double labelPoints = 13;
constexpr double labelGap = 12;
constexpr double radioSize = 15;
constexpr double radioGap = 8;
constexpr double segmentHeight = 28;
constexpr double segmentPadding = 14;
constexpr double segmentSymbol = 14;
constexpr double segmentGap = 6;
constexpr double trackInset = 3;

// The edge of a control that is off, shared by the switch and the radio button so that they match.
QColor offEdge(Appearance appearance)
{
    return withAlpha(primaryText(appearance), checkboxOffEdgeOpacity(appearance));
}

// One segment of a SegmentedControl: its title and symbol, and the raised
// pill while it is the chosen one.
class Segment : public QAbstractButton {
public:
    Segment(const QString& title, QString symbol, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol))
    {
        setText(title);
        setCheckable(true);
        // The segments stay out of the tab order, so focus rests on the whole control and the
        // arrow keys reach its keyPressEvent.
        setFocusPolicy(Qt::NoFocus);
        // Repaints the segment as the pointer enters or leaves, which the wash under the pointer
        // depends on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
    }

    // Takes the font as a parameter because sizeHint measures in the bold face and paintEvent in
    // the face being drawn.
    double contentWidth(const QFont& font) const
    {
        double width = QFontMetricsF(font).horizontalAdvance(text());
        if (!symbol_.isEmpty())
            width += segmentSymbol + segmentGap;
        return width;
    }

    QSize sizeHint() const override
    {
        // Measured in the chosen segment's heavier weight whether it is chosen or not, so a choice
        // does not change the width. A title 40.2 wide with a symbol gives 40.2 + 20 + 28 = 88.2,
        // rounded up to 89.
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        return QSize(int(std::ceil(contentWidth(bold) + 2 * segmentPadding)), int(segmentHeight - 2 * trackInset));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = appearanceOf(palette());
        const bool dark = appearance == Appearance::dark;
        // The half-pixel inset keeps the thin outline within the widget.
        const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            painter.setPen(QPen(withAlpha(primaryText(appearance), dark ? 0.10 : 0.14), 0.75));
            painter.setBrush(dark ? withAlpha(Qt::white, 0.20) : Surface::card.resolve(appearance));
            painter.drawRoundedRect(pill, 6, 6);
        } else if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(primaryText(appearance), 0.05));
            painter.drawRoundedRect(pill, 6, 6);
        }
        QFont face = font();
        face.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        const QColor ink = isChecked() ? primaryText(appearance) : withAlpha(primaryText(appearance), 0.78);
        // Centred for the current weight, then rounded so that the symbol and text start on a
        // whole pixel.
        double x = std::round((width() - contentWidth(face)) / 2);
        if (!symbol_.isEmpty()) {
            Icons::paint(painter, QRectF(x, (height() - segmentSymbol) / 2.0, segmentSymbol, segmentSymbol), symbol_,
                         isChecked() ? Tint::accent.resolve(appearance) : secondaryText(appearance));
            x += segmentSymbol + segmentGap;
        }
        painter.setFont(face);
        painter.setPen(ink);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text());
    }

private:
    QString symbol_;
};

}  // namespace

// --- Switch ---

Switch::Switch(const QString& text, AdaptiveColor tint, QWidget* parent)
    : QAbstractButton(parent), tint_(tint), slide_(new QVariantAnimation(this))
{
    setText(text);
    setCheckable(true);
    setFont(Design::font(labelPoints));
    setCursor(Qt::PointingHandCursor);
    // With a label the switch takes the row's width, label at the left and track at the right;
    // without one it stays as small as its track.
    setSizePolicy(text.isEmpty() ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    slide_->setDuration(MotionTokens::snappy.durationMs());
    slide_->setEasingCurve(MotionTokens::snappy.easingCurve());
    // The animation reaches the painting solely through position_, where 0 is off and 1 is on.
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        update();
    });
    drawsOwnFocusRing(this);
}

QRectF Switch::trackRect() const
{
    // Set in from the right edge by the ring's width, so that the focus ring around the track is
    // not clipped.
    return QRectF(width() - trackWidth - focusRingWidth, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
}

QSize Switch::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double label = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + labelGap;
    const double height = std::max(trackHeight + 2 * focusRingWidth, metrics.height() + 4);
    return QSize(int(std::ceil(label + trackWidth + 2 * focusRingWidth)), int(std::ceil(height)));
}

QSize Switch::minimumSizeHint() const
{
    // Leaves the label out, since paintEvent shortens it with an ellipsis when space is short.
    return QSize(int(trackWidth + 2 * focusRingWidth), sizeHint().height());
}

bool Switch::hitButton(const QPoint& pos) const
{
    // A click on the label, or between it and the track, flips the switch as well.
    return rect().contains(pos);
}

// Called by setChecked, when code sets the state. A visible switch slides to the new state; a
// hidden one jumps there, so it does not animate when its page opens.
void Switch::checkStateSet()
{
    QAbstractButton::checkStateSet();
    const double target = isChecked() ? 1 : 0;
    if (!isVisible()) {
        // Loading a stored value: in place at once.
        slide_->stop();
        position_ = target;
        update();
        return;
    }
    slideTo(target);
}

void Switch::nextCheckState()
{
    // A click or Space: QAbstractButton does not call checkStateSet for it.
    QAbstractButton::nextCheckState();
    // The base call has already flipped the state, so this is the new one.
    slideTo(isChecked() ? 1 : 0);
}

// Starts from where the knob is now, not from an end: a click while it stands at 0.6 on its way to
// 1 sends it from 0.6 back to 0 without a jump.
void Switch::slideTo(double target)
{
    slide_->stop();
    slide_->setStartValue(position_);
    slide_->setEndValue(target);
    Motion::start(*slide_);
    update();
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    const bool dark = appearance == Appearance::dark;
    if (!isEnabled())
        painter.setOpacity(0.45);

    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(primaryText(appearance));
        // The label's space ends a gap before the track; longer text is elided to fit.
        const QRectF label(0, 0, trackRect().left() - labelGap, height());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, label.width()));
    }

    const QRectF track = trackRect();
    const double radius = track.height() / 2;
    const QColor off = dark ? withAlpha(Qt::white, 0.20) : withAlpha(Qt::black, 0.14);
    const QColor on = tint_.resolve(appearance);
    // The spring overshoots; the colour stays between its two ends.
    const float mix = float(std::clamp(position_, 0.0, 1.0));
    QColor fill = on;
    // Blends each channel from the off colour to the tint, with the opacity going to full: in
    // dark, halfway across, it is 0.20 + 0.80 * 0.5 = 0.60.
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * mix, off.greenF() + (on.greenF() - off.greenF()) * mix,
                 off.blueF() + (on.blueF() - off.blueF()) * mix, off.alphaF() + (1.0f - off.alphaF()) * mix);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // The off edge fades as the tint comes in, and is gone once the switch is fully on.
    if (mix < 1) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(offEdge(appearance), 1 - mix), 1));
        painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }

    const double knob = track.height() - 2 * trackInset;
    // The distance between the knob's two resting places. A track of 40 by 22 would give a knob of
    // 16 and a travel of 40 - 6 - 16 = 18, so at position 0.5 the knob starts 3 + 9 = 12 from the
    // track's left.
    const double travel = track.width() - 2 * trackInset - knob;
    // Uses the position unclamped, unlike the colour, so the knob shows the spring's overshoot.
    const QRectF knobRect(track.left() + trackInset + travel * position_, track.top() + trackInset, knob, knob);
    painter.setPen(QPen(withAlpha(Qt::black, dark ? 0.30 : 0.12), 0.75));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);

    if (showsFocusRing(this)) {
        // Lifts any dimming set above, so that the ring is drawn at full strength.
        painter.setOpacity(1);
        const double w = focusRingWidth;
        // The radius grows by as much as the rectangle does, which keeps the ring concentric with
        // the track.
        paintFocusRing(painter, track.adjusted(-w, -w, w, w), radius + w, appearance);
    }
}

// --- RadioButton ---

void paintRadio(QPainter& painter, const QRectF& circle, bool on, AdaptiveColor tint, Appearance appearance)
{
    // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint.resolve(appearance));
        painter.drawEllipse(circle);
        // The dot scales with the circle: 15 across gives a dot of 6.
        const double dot = circle.width() * 0.4;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(circle.center().x() - dot / 2, circle.center().y() - dot / 2, dot, dot));
    } else {
        painter.setPen(QPen(offEdge(appearance), 1));
        painter.setBrush(withAlpha(primaryText(appearance), 0.04));
        // Set in by half the pen's width, so the outline stays within the circle's bounds.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.restore();
}

RadioButton::RadioButton(const QString& text, AdaptiveColor tint, QWidget* parent)
    : QRadioButton(text, parent), tint_(tint)
{
    setFont(Design::font(labelPoints));
    setCursor(Qt::PointingHandCursor);
    drawsOwnFocusRing(this);
}

QSize RadioButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Adds up the same parts that paintEvent lays out from the left: ring room, circle, gap and
    // text. A change to one has to be made in the other.
    return QSize(int(std::ceil(focusRingWidth + radioSize + radioGap + metrics.horizontalAdvance(text()) + 1)),
                 int(std::ceil(std::max(radioSize + 2 * focusRingWidth, metrics.height() + 2))));
}

bool RadioButton::hitButton(const QPoint& pos) const
{
    // The whole widget takes the click, the space around the circle and text included.
    return rect().contains(pos);
}

void RadioButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    if (!isEnabled())
        painter.setOpacity(0.45);
    // Starts a ring's width from the left, so that the focus ring around the circle fits.
    const QRectF circle(focusRingWidth, (height() - radioSize) / 2.0, radioSize, radioSize);
    paintRadio(painter, circle, isChecked(), tint_, appearance);
    painter.setFont(font());
    painter.setPen(primaryText(appearance));
    const double left = circle.right() + radioGap;
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
    if (showsFocusRing(this)) {
        painter.setOpacity(1);
        const double w = focusRingWidth;
        const QRectF ring = circle.adjusted(-w, -w, w, w);
        paintFocusRing(painter, ring, ring.width() / 2, appearance);
    }
}

// --- SegmentedControl ---

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this))
{
    group_->setExclusive(true);
    // Tab reaches the control, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setFont(Design::font(12.5));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // idClicked follows a user's click, not setChecked, so setCurrent changes the choice without
    // emitting segmentChosen.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::segmentChosen);
    drawsOwnFocusRing(this);
}

QAbstractButton* SegmentedControl::addSegment(const QString& title, const QString& symbol, int id)
{
    auto* segment = new Segment(title, symbol, this);
    segment->setFont(font());
    // Without an id the segment gets its position, so the third one gets 2. The caller has to keep
    // ids distinct when it mixes given and default ones, as a position may equal an id already in
    // use.
    group_->addButton(segment, id < 0 ? int(segments_.size()) : id);
    segments_ << segment;
    connect(segment, &QAbstractButton::toggled, this, [this] { update(); });
    updateGeometry();
    // Placed at once, because a control whose own size does not change gets no resize event.
    placeSegments();
    return segment;
}

QAbstractButton* SegmentedControl::segment(int id) const
{
    // Null for an id that no segment has.
    return group_->button(id);
}

int SegmentedControl::current() const
{
    // The group answers -1 while no segment is chosen.
    return group_->checkedId();
}

void SegmentedControl::setCurrent(int id)
{
    // An id that no segment has leaves the choice as it is.
    if (QAbstractButton* button = group_->button(id))
        button->setChecked(true);
}

QSize SegmentedControl::sizeHint() const
{
    int widest = 0;
    for (const QAbstractButton* segment : segments_)
        widest = std::max(widest, segment->sizeHint().width());
    const int count = int(segments_.size());
    // Every segment gets the width of the widest: for 60, 80 and 70 that is 3 * 80 + 6 = 246.
    return QSize(widest * count + int(2 * trackInset), int(segmentHeight));
}

void SegmentedControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSegments();
}

void SegmentedControl::placeSegments()
{
    // Also keeps the division by the number of segments below from dividing by zero.
    if (segments_.isEmpty())
        return;
    const double inner = width() - 2 * trackInset;
    const double each = inner / segments_.size();
    for (int i = 0; i < segments_.size(); ++i) {
        // Rounds the edges, not the widths, so each segment starts exactly where the one before it
        // ends. Three segments in a width of 206 have edges at 3, 70, 136 and 203, which makes
        // them 67, 66 and 67 wide.
        const int left = int(std::round(trackInset + i * each));
        const int right = int(std::round(trackInset + (i + 1) * each));
        segments_.at(i)->setGeometry(left, int(trackInset), right - left, int(height() - 2 * trackInset));
    }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Other keys go to the base class, so they can still reach the parent.
    if (step == 0 || segments_.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With no segment chosen this is -1, and either arrow then chooses the first one.
    const int at = int(segments_.indexOf(group_->checkedButton()));
    // Moves one place and stops at the ends without wrapping; in a right-to-left layout the arrows
    // swap, so the choice moves the way the arrow points.
    const int next = at < 0 ? 0 : std::clamp(at + (layoutDirection() == Qt::RightToLeft ? -step : step), 0,
                                             int(segments_.size()) - 1);
    if (next != at) {
        segments_.at(next)->setChecked(true);
        // setChecked does not trigger idClicked, so the choice is announced here, with the
        // segment's id and not its position. It comes after the check, so that a slot reading
        // current() gets the new choice.
        Q_EMIT segmentChosen(group_->id(segments_.at(next)));
    }
    // Accepted even at an end where nothing moved, so the arrow key does not pass on to the
    // parent.
    event->accept();
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    const bool dark = appearance == Appearance::dark;
    // Just the track is painted here; the segments are child widgets and draw themselves on top of
    // it.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withAlpha(primaryText(appearance), dark ? 0.12 : 0.10), 0.75));
    painter.setBrush(withAlpha(primaryText(appearance), dark ? 0.07 : 0.06));
    painter.drawRoundedRect(track, 8, 8);
    if (showsFocusRing(this))
        paintFocusRing(painter, QRectF(rect()), 8, appearance);
}

}  // namespace Design
