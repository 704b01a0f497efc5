/*
 * Draws proportional charts, a capsule bar, a success medal, a staggered reveal and a rolling byte
 * count. The animated ones share one path: the first show event starts animate(), each tick stores
 * a progress value and asks for a repaint, and painting derives its geometry from that value
 * through the pure functions. Flags make the entrance run once per widget, so hiding and showing
 * again does not replay it. Later changes, a new highlight or byte count, start their own
 * animation the same way.
 */
#include "views/design/Charts.h"

#include "platform/ByteCountFormatter.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Design {

// Leaves the painter's pen and brush changed, so a caller that needs them must save them.
void paintCapsuleBar(QPainter& painter, const QRectF& track, double fraction, const QColor& fill,
                     const QColor& base, Qt::LayoutDirection direction)
{
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(base);
    painter.drawRoundedRect(track, radius, radius);
    if (fraction <= 0)
        return;
    QRectF part = track;
    // A fill narrower than the track's height could not keep round ends: on a track of 100 by 6, a
    // fraction of 0.02 gives 6 rather than 2. Fractions above 1 fill the whole track.
    part.setWidth(std::max(track.height(), track.width() * std::min(fraction, 1.0)));
    if (direction == Qt::RightToLeft)
        part.moveRight(track.right());
    painter.setBrush(fill);
    painter.drawRoundedRect(part, radius, radius);
}

CapsuleBar::CapsuleBar(Look look, QWidget* parent) : QWidget(parent), look_(look)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CapsuleBar::setValue(double fraction)
{
    // Not-a-number has to be tested first, as std::clamp would pass it through unchanged.
    value_ = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    update();
}

void CapsuleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    paintCapsuleBar(painter, QRectF(rect()), value_, look_.fill.resolve(appearance),
                    withAlpha(primaryText(appearance), look_.trackOpacity),
                    look_.mirrors ? layoutDirection() : Qt::LeftToRight);
}

namespace {

double valueSum(const std::vector<double>& values)
{
    // The floor keeps the shares finite when there are no values or all are zero; every share is
    // then 0 instead of a division by zero.
    return std::max(std::accumulate(values.begin(), values.end(), 0.0), 0.0001);
}

// Keeps the order, so index i of the derived arcs and widths belongs to segment i.
std::vector<double> valuesOf(const std::vector<ChartSegment>& segments)
{
    std::vector<double> values;
    values.reserve(segments.size());
    for (const ChartSegment& segment : segments)
        values.push_back(segment.value);
    return values;
}

// Runs `apply` from `from` to `to` over `ms` with `curve`, through Motion.
QVariantAnimation* animate(QObject* owner, double from, double to, int ms, const QEasingCurve& curve,
                           std::function<void(double)> apply)
{
    // The owner is both parent and receiver, so destroying it ends the animation and the callback
    // cannot run on a dead object.
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply = std::move(apply)](const QVariant& value) { apply(value.toDouble()); });
    // The animation deletes itself after finishing. A caller that keeps the returned pointer must
    // hold it in a QPointer or drop it by then.
    QObject::connect(animation, &QAbstractAnimation::finished, animation, &QObject::deleteLater);
    // Started after both connections are made, so a value or finish signalled during the start is
    // not missed.
    Motion::start(*animation);
    return animation;
}

// The opacity of a segment while the highlight moves from `previous` to `current`.
double blendedOpacity(const std::optional<QString>& previous, const std::optional<QString>& current, double blend,
                      const QString& id, double dimmed)
{
    // With the highlight moving from A to B, a dimmed opacity of 0.22 and a blend of 0.5, A and B
    // both stand at 0.61, while the other segments stay at 0.22.
    const double from = segmentOpacity(previous, id, dimmed);
    const double to = segmentOpacity(current, id, dimmed);
    return from + (to - from) * blend;
}

}  // namespace

// Values 3 and 1 with a gap of 0.02 give the arcs 0 to 0.73 and 0.75 to 0.98.
std::vector<DonutArc> donutArcs(const std::vector<double>& values, double gap)
{
    const double sum = valueSum(values);
    // A single segment has no neighbour to be parted from, so it closes the full ring.
    const double effectiveGap = values.size() >= 2 ? gap : 0;
    std::vector<DonutArc> arcs;
    arcs.reserve(values.size());
    double position = 0;
    for (const double value : values) {
        const double fraction = value / sum;
        // A share smaller than the gap would end before it starts; the bound makes it an empty arc
        // instead.
        arcs.push_back({position, std::max(position, position + fraction - effectiveGap)});
        // Advances by the whole share, not the shortened arc, so the gaps do not add up and shift
        // later segments.
        position += fraction;
    }
    return arcs;
}

double segmentOpacity(const std::optional<QString>& highlightedID, const QString& id, double dimmed)
{
    return !highlightedID || *highlightedID == id ? 1.0 : dimmed;
}

std::vector<double> meterBarWidths(const std::vector<double>& values, double width, double reveal)
{
    const double sum = valueSum(values);
    // Three bars in a width of 204 share 204 - 2 x 2 = 200, so values 1, 1 and 2 become 50, 50 and
    // 100 at full reveal.
    const double available = values.empty() ? width : width - meterSpacing * double(values.size() - 1);
    std::vector<double> widths;
    widths.reserve(values.size());
    for (const double value : values) {
        const double fraction = value / sum;
        // The minimum is not scaled by the reveal, so a bar with a share already has 3 points at
        // reveal 0. A zero share stays at zero width.
        const double minimum = fraction > 0 ? 3 : 0;
        widths.push_back(std::max(minimum, available * fraction * reveal));
    }
    return widths;
}

// The end points of the staggered reveal, from which the animation interpolates. Under Reduce
// Motion the hidden look has no offset, so nothing moves.
RevealLook staggerLook(bool shown, bool reduceMotion)
{
    if (shown)
        return {1, 0};
    return {0, reduceMotion ? 0.0 : 6.0};
}

int staggerDelayMs(int index, double baseDelaySeconds)
{
    // A negative index counts as 0 and starts at once. Index 3 with a base delay of 0.05 s waits
    // 150 ms.
    return static_cast<int>(std::lround(std::max(0, index) * baseDelaySeconds * 1000));
}

MedalLook medalLook(bool visible)
{
    return visible ? MedalLook{1, 1} : MedalLook{0.92, 0};
}

QString countUpText(double value)
{
    const double v = std::isnan(value) || value < 0 ? 0.0 : value;
    // Beyond the signed 64-bit range the count is outside what the view shows.
    const double capped = std::min(v, 9.2e18);
    // The cap lies just below 2^63, about 9.223e18, so the conversion stays defined even for
    // infinity; converting a larger double to qint64 would be undefined behaviour.
    return ByteCountFormatter::string(static_cast<qint64>(std::trunc(capped)));
}

// --- SegmentChart ---

SegmentChart::SegmentChart(std::vector<ChartSegment> segments, std::optional<QString> highlightedID, int revealMs,
                           QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), highlightedID_(std::move(highlightedID)),
      previousHighlight_(highlightedID_), revealMs_(revealMs)
{
}

void SegmentChart::setHighlightedID(std::optional<QString> id)
{
    // Setting the same highlight again, as repeated hover events may do, does not restart the
    // blend.
    if (id == highlightedID_)
        return;
    // The old highlight is kept because opacityOf() blends from it to the new one. Passing no id
    // fades every segment back to full opacity.
    previousHighlight_ = highlightedID_;
    highlightedID_ = std::move(id);
    animate(this, 0, 1, 160, QEasingCurve::OutCubic, [this](double blend) {
        highlightBlend_ = blend;
        update();
    });
}

void SegmentChart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (revealStarted_)
        return;
    revealStarted_ = true;
    // Until the first tick reveal_ is 0, so the ring shows just its track and the meter its
    // minimum bars.
    animate(this, 0, 1, revealMs_, QEasingCurve::OutCubic, [this](double value) {
        reveal_ = value;
        update();
    });
}

// The index is not checked and must be below segments().size().
double SegmentChart::opacityOf(std::size_t index, double dimmed) const
{
    return blendedOpacity(previousHighlight_, highlightedID_, highlightBlend_, segments_[index].id, dimmed);
}

// --- StorageDonut ---

StorageDonut::StorageDonut(std::vector<ChartSegment> segments, double lineWidth, double gap,
                           std::optional<QString> highlightedID, QWidget* parent)
    : SegmentChart(std::move(segments), std::move(highlightedID), 700, parent), lineWidth_(lineWidth), gap_(gap)
{
    // Pointer events go to whatever lies under the ring, so the chart itself gets no hover or
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StorageDonut::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    // A widget cannot draw outside itself: the circle is inset by half the
    // line width so the whole stroke shows.
    const double side = std::max(0.0, std::min(width(), height()) - lineWidth_);
    // In a widget of 120 by 100 with a line of 20, the side is 80 and the circle starts at (20,
    // 10); the stroke then reaches exactly from the top edge to the bottom one.
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);

    painter.setBrush(Qt::NoBrush);
    // A faint full ring goes down first and stays visible in the gaps and where the arcs have not
    // yet reached.
    painter.setPen(QPen(withAlpha(primaryText(appearance), 0.065), lineWidth_));
    painter.drawEllipse(circle);

    const std::vector<DonutArc> arcs = donutArcs(valuesOf(segments()), gap_);
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        // Both ends are scaled, so all arcs unroll together from the top: at half reveal an arc
        // from 0.75 to 0.98 lies at 0.375 to 0.49.
        const double start = arcs[i].start * reveal();
        const double end = arcs[i].end * reveal();
        if (end <= start)
            continue;
        // Flat caps end each arc exactly at its fraction; round or square ones would reach into
        // the gaps.
        QPen pen(segments()[i].color.resolve(appearance), lineWidth_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setOpacity(opacityOf(i, donutDimmedOpacity));
        // Qt's angles run anticlockwise from three o'clock in 1/16 degrees.
        const int startAngle = static_cast<int>(std::lround((90 - start * 360) * 16));
        // Negative, since the ring runs clockwise. An arc from 0.25 to 0.5 starts at angle 0,
        // three o'clock, and spans -90 x 16 = -1440, down to six o'clock.
        const int span = -static_cast<int>(std::lround((end - start) * 360 * 16));
        painter.drawArc(circle, startAngle, span);
    }
}

// --- StackedMeter ---

StackedMeter::StackedMeter(std::vector<ChartSegment> segments, double height, std::optional<QString> highlightedID,
                           QWidget* parent)
    : SegmentChart(std::move(segments), std::move(highlightedID), 650, parent), height_(height)
{
    // A widget's height is a whole number, so 7.5 becomes 8, and painting centres the bar in the
    // 0.5 left over.
    setFixedHeight(static_cast<int>(std::ceil(height_)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StackedMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const Appearance appearance = appearanceOf(palette());
    const std::vector<double> widths = meterBarWidths(valuesOf(segments()), width(), reveal());
    const double radius = height_ * 0.28;
    const double top = (height() - height_) / 2;
    double x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        painter.setOpacity(opacityOf(i, meterDimmedOpacity));
        painter.setBrush(segments()[i].color.resolve(appearance));
        // The horizontal radius is at most half the bar's width, so a 3-point bar gets 1.5 and
        // still has a regular shape.
        if (widths[i] > 0)
            painter.drawRoundedRect(QRectF(x, top, widths[i], height_), std::min(radius, widths[i] / 2), radius);
        // The spacing is added after zero-width bars too, matching meterBarWidths(), which
        // reserves it for every value.
        x += widths[i] + meterSpacing;
    }
}

// --- SuccessMedal ---

SuccessMedal::SuccessMedal(AdaptiveColor tint, double size, QWidget* parent) : QWidget(parent), tint_(tint), size_(size)
{
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
}

void SuccessMedal::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is set once and not cleared, so a medal that is hidden and shown again stays in its
    // final state.
    if (visible_)
        return;
    visible_ = true;
    const Spring spring = MotionTokens::gentle;
    animate(this, 0, 1, spring.durationMs(), spring.easingCurve(), [this](double value) {
        progress_ = value;
        update();
    });
}

void SuccessMedal::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    // Halfway, the medal has scale 0.96 and opacity 0.5.
    const MedalLook from = medalLook(false);
    const MedalLook to = medalLook(true);
    const double scale = from.scale + (to.scale - from.scale) * progress_;
    // A spring curve may overshoot its end. The scale is left to follow it, while opacity has to
    // stay within 0 to 1.
    painter.setOpacity(std::clamp(from.opacity + (to.opacity - from.opacity) * progress_, 0.0, 1.0));
    // With the origin at the centre, scaling grows the medal evenly in all directions, and
    // everything below is placed around (0, 0).
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    const QRectF circle(-size_ / 2, -size_ / 2, size_, size_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint_.withOpacity(0.11, appearance));
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tint_.withOpacity(0.18, appearance), 1));
    // Inset by half the pen width, so the rim stays inside the disc and the widget.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    const double symbol = size_ * 0.34 * 1.2;
    Icons::paint(painter, QRectF(-symbol / 2, -symbol / 2, symbol, symbol), QStringLiteral("checkmark"),
                 tint_.resolve(appearance));
}

// --- StaggeredReveal ---

void RevealEffect::setLook(RevealLook look)
{
    look_ = look;
    // The bounds depend on the offset, so Qt must hear of the change after look_ is stored;
    // otherwise the lowered part could be clipped or left behind.
    updateBoundingRect();
    update();
}

QRectF RevealEffect::boundingRectFor(const QRectF& rect) const
{
    // Extends the bottom alone, since the look moves the widget downward.
    return rect.adjusted(0, 0, 0, std::max(0.0, look_.offsetY));
}

void RevealEffect::draw(QPainter* painter)
{
    // A hidden widget keeps its place in the layout and still gets its events; just the drawing is
    // left out.
    if (look_.opacity <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    painter->save();
    // Multiplied with the opacity already on the painter, so fading from outside is kept.
    painter->setOpacity(painter->opacity() * look_.opacity);
    painter->drawPixmap(QPointF(offset) + QPointF(0, look_.offsetY), pixmap);
    painter->restore();
}

namespace {

// Starts the reveal the first time its widget is shown.
class RevealStarter : public QObject {
public:
    RevealStarter(QWidget* widget, RevealEffect* effect, int index, double baseDelay)
        : QObject(widget), effect_(effect), index_(index), baseDelay_(baseDelay)
    {
        // The starter is a child of the widget it watches, so the two go away together and nobody
        // has to keep a pointer to it.
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        // Removing the filter at the first show makes the reveal run once. Each path returns
        // false, so the widget still receives its events.
        watched->removeEventFilter(this);
        if (Motion::reduced()) {
            effect_->setLook(staggerLook(true, true));
            return false;
        }
        // The effect can be destroyed during the delay, with its widget or when another effect
        // replaces it. It is therefore held weakly and is also the timer's context.
        QPointer<RevealEffect> effect = effect_;
        QTimer::singleShot(staggerDelayMs(index_, baseDelay_), effect_, [effect] {
            if (!effect)
                return;
            const RevealLook from = staggerLook(false, false);
            const RevealLook to = staggerLook(true, false);
            // The effect owns this animation, so the callback cannot outlive it. At t = 0.5 the
            // look is opacity 0.5, 3 points down.
            animate(effect, 0, 1, 280, QEasingCurve::OutCubic, [effect, from, to](double t) {
                effect->setLook({from.opacity + (to.opacity - from.opacity) * t,
                                 from.offsetY + (to.offsetY - from.offsetY) * t});
            });
        });
        return false;
    }

private:
    QPointer<RevealEffect> effect_;
    int index_;
    double baseDelay_;
};

}  // namespace

// Call it before the widget is shown: the reveal waits for a Show event, and a widget already on
// screen would stay invisible until it is hidden and shown again.
RevealEffect* staggered(QWidget* widget, int index, double baseDelaySeconds)
{
    auto* effect = new RevealEffect;
    effect->setLook(staggerLook(false, Motion::reduced()));
    // The widget takes ownership and deletes any effect it had. The hidden look is set beforehand,
    // so the widget does not flash at full opacity.
    widget->setGraphicsEffect(effect);
    new RevealStarter(widget, effect, index, baseDelaySeconds);
    return effect;
}

// --- CountUpBytes ---

CountUpBytes::CountUpBytes(qint64 bytes, QWidget* parent) : QWidget(parent), bytes_(bytes)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CountUpBytes::setColor(std::optional<QColor> color)
{
    // Without a colour, painting falls back to the primary text colour of the current appearance.
    color_ = std::move(color);
    update();
}

void CountUpBytes::setBytes(qint64 bytes)
{
    if (bytes == bytes_)
        return;
    bytes_ = bytes;
    // Before the first show the new count is just stored; showEvent() then rolls from 0 to the
    // latest one.
    if (appeared_)
        animateTo(bytes_);
}

void CountUpBytes::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (appeared_)
        return;
    appeared_ = true;
    animateTo(bytes_);
}

void CountUpBytes::animateTo(qint64 target)
{
    // A new roll starts from the value on screen.
    if (roll_) {
        // Two running rolls would both write shown_, so the old one is stopped. Stopping it midway
        // does not emit finished, so it has to be deleted explicitly here.
        roll_->stop();
        roll_->deleteLater();
    }
    roll_ = animate(this, shown_, double(target), 550, QEasingCurve::OutCubic, [this](double value) {
        shown_ = value;
        // The size hint depends on the text shown, which may grow or shrink with every tick.
        updateGeometry();
        update();
    });
    // If the start has already brought the roll to its end, the animation is just waiting to be
    // deleted, and the next call should not stop it again. Otherwise the QPointer clears itself on
    // deletion.
    if (roll_ && roll_->state() == QAbstractAnimation::Stopped)
        roll_ = nullptr;
}

QSize CountUpBytes::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Room for the target and for the widest text on the way to it.
    const double width = std::max(tabularTextWidth(metrics, countUpText(shown_)),
                                  tabularTextWidth(metrics, countUpText(double(bytes_))));
    // The 8 points are spare width beyond the wider of the two texts.
    return QSizeF(width + 8, metrics.height()).toSize();
}

void CountUpBytes::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_.value_or(primaryText(appearanceOf(palette()))));
    const QFontMetricsF metrics(font());
    // The point given is the baseline: the top of the vertically centred line plus the ascent.
    drawTabularText(painter, QPointF(0, (height() - metrics.height()) / 2 + metrics.ascent()), countUpText(shown_));
}

}  // namespace Design
