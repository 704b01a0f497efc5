/*
 * Animates a short shower of confetti over other widgets. A change of the trigger makes fire()
 * draw random start values for every piece, start a clock and a frame timer, and schedule the
 * clean-up. Pieces are never moved step by step: each repaint asks confettiPose where a piece is
 * at the elapsed time, so the pose depends only on its start values, the time, the duration and
 * the height. A generation counter keeps the clean-up of an earlier show from ending a later one.
 */
#include "views/design/Confetti.h"

#include "views/design/Motion.h"

#include <QPainter>
#include <QPointer>

#include <cmath>
#include <numbers>
#include <utility>

namespace Design {

double ConfettiRandom::uniform(double low, double high)
{
    // Written as a negation so that NaN bounds also end here, along with empty and reversed
    // ranges, which the standard distribution does not accept. No number is drawn from the engine
    // in that case.
    if (!(high > low))
        return low;
    // Closed range: the upper end can come up too.
    return std::uniform_real_distribution<double>(low, std::nextafter(high, high + 1))(engine_);
}

// Both ends can come up; `low` must not be above `high`.
int ConfettiRandom::integer(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(engine_);
}

const std::vector<QColor>& ConfettiParticle::palette()
{
    static const std::vector<QColor> colours{
        QColor::fromRgbF(0.27f, 0.56f, 1.00f), QColor::fromRgbF(0.30f, 0.80f, 0.56f),
        QColor::fromRgbF(1.00f, 0.66f, 0.30f), QColor::fromRgbF(0.62f, 0.45f, 0.92f),
        QColor::fromRgbF(1.00f, 0.46f, 0.62f), QColor::fromRgbF(0.36f, 0.80f, 0.94f)};
    return colours;
}

namespace {

void pickShapeAndSize(ConfettiParticle& piece, ConfettiRandom& random)
{
    // Relies on the three shapes having the values 0 to 2. For discs and rings only the height
    // matters later, since paintEvent draws them as circles of that diameter.
    piece.shape = static_cast<ConfettiShape>(random.integer(0, 2));
    switch (piece.shape) {
    case ConfettiShape::streamer:
        piece.size = QSizeF(random.integer(5, 8), random.integer(11, 16));
        break;
    case ConfettiShape::disc:
        piece.size = QSizeF(9, random.integer(7, 10));
        break;
    case ConfettiShape::ring:
        piece.size = QSizeF(10, random.integer(9, 13));
        break;
    }
}

QColor pickColour(ConfettiRandom& random)
{
    const auto& colours = ConfettiParticle::palette();
    // The upper bound is inclusive, hence the last index rather than the size.
    return colours[static_cast<std::size_t>(random.integer(0, static_cast<int>(colours.size()) - 1))];
}

// The sway, spin, tumble, fade and colour of `piece`, drawn in that order:
// the sway's amplitude from `sway`, the spin within plus or minus `spin`, the
// fade's start from `fade`.
void pickMotion(ConfettiParticle& piece, ConfettiRandom& random, std::pair<double, double> sway, double spin,
                std::pair<double, double> fade)
{
    piece.swayAmp = random.uniform(sway.first, sway.second);
    piece.swayFreq = random.uniform(1.4, 3.0);
    piece.phase = random.uniform(0, 2 * std::numbers::pi);
    // In radians per second: confettiPose multiplies it by the time, and paintEvent converts the
    // result to degrees.
    piece.spin = random.uniform(-spin, spin);
    piece.tumbleSpeed = random.uniform(2.5, 5.5);
    piece.fadeStart = random.uniform(fade.first, fade.second);
    piece.color = pickColour(random);
}

}  // namespace

ConfettiParticle ConfettiParticle::random(double width, ConfettiRandom& random)
{
    ConfettiParticle piece;
    pickShapeAndSize(piece, random);
    piece.x0 = random.uniform(0, width);
    // Starts above the top edge, so pieces fall into view at slightly different moments.
    piece.y0 = random.uniform(-60, -10);
    piece.vy0 = random.uniform(90, 170);
    piece.gravity = random.uniform(130, 210);
    piece.drift = random.uniform(-40, 40);
    pickMotion(piece, random, {8, 26}, 5, {1.3, 1.9});
    return piece;
}

ConfettiParticle ConfettiParticle::burst(QPointF origin, ConfettiRandom& random)
{
    ConfettiParticle piece;
    pickShapeAndSize(piece, random);
    const double angle = random.uniform(0, 2 * std::numbers::pi);
    const double speed = random.uniform(160, 340);
    const double lift = random.uniform(140, 220);
    piece.x0 = origin.x();
    piece.y0 = origin.y();
    // y grows downwards, so subtracting the lift throws the burst upwards. At speed 200 and lift
    // 150, a piece aimed straight down starts at 50 and one aimed straight up at -350.
    piece.vy0 = speed * std::sin(angle) - lift;
    piece.gravity = random.uniform(240, 340);
    piece.drift = speed * std::cos(angle);
    pickMotion(piece, random, {4, 14}, 6, {1.0, 1.5});
    return piece;
}

// Gives the pose `t` seconds after the start, or nothing when the piece need not be drawn: it is
// 40 or more below the bottom edge, or has practically faded out.
std::optional<ConfettiPose> confettiPose(const ConfettiParticle& piece, double t, double duration, double height)
{
    const double y = piece.y0 + piece.vy0 * t + 0.5 * piece.gravity * t * t;
    if (y >= height + 40)
        return std::nullopt;
    double opacity = 1;
    // Fades in a straight line from fadeStart to the end of the show. With a duration of 2.5 and a
    // start of 1.5, the opacity at 2.0 is 0.5.
    if (t > piece.fadeStart)
        opacity = 1 - (t - piece.fadeStart) / (duration - piece.fadeStart);
    if (opacity < 0 || opacity <= 0.01 || std::isnan(opacity))
        return std::nullopt;
    const double x = piece.x0 + piece.drift * t + piece.swayAmp * std::sin(piece.swayFreq * t + piece.phase);
    double drawnWidth = piece.size.width();
    if (piece.shape == ConfettiShape::streamer)
        drawnWidth = piece.size.width() * (0.75 * std::abs(std::cos(piece.phase + piece.tumbleSpeed * t)) + 0.25);
    return ConfettiPose{QPointF(x, y), piece.spin * t, opacity, drawnWidth};
}

// --- ConfettiView ---

ConfettiView::ConfettiView(bool trigger, Mode mode, double duration, QWidget* parent)
    : QWidget(parent), trigger_(trigger), mode_(mode), duration_(duration)
{
    // Clicks pass through to the widgets underneath, so the overlay never blocks the page.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Passing `this` as the context makes Qt drop the call if the view is destroyed first.
    schedule_ = [this](int ms, std::function<void()> action) { QTimer::singleShot(ms, this, std::move(action)); };
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// Any change fires, from true to false as well; the value given to the constructor fires nothing.
// The new value is kept even if fire() then declines to start a show.
void ConfettiView::setTrigger(bool trigger)
{
    if (trigger == trigger_)
        return;
    trigger_ = trigger;
    fire(size());
}

void ConfettiView::fire(QSizeF area)
{
    if (Motion::reduced() || !(area.width() > 0))
        return;
    std::vector<ConfettiParticle> pieces;
    pieces.reserve(confettiPieces);
    for (int i = 0; i < confettiPieces; ++i) {
        if (mode_.burstOrigin)
            pieces.push_back(ConfettiParticle::burst(
                QPointF(area.width() * mode_.burstOrigin->x(), area.height() * mode_.burstOrigin->y()), random_));
        else
            pieces.push_back(ConfettiParticle::random(area.width(), random_));
    }
    particles_ = std::move(pieces);
    started_ = true;
    clock_.start();
    frames_.start();
    // Each show takes its own number. If a second one starts before the first clean-up runs, that
    // clean-up finds 1 where the view holds 2 and leaves the new pieces alone.
    const int generation = ++generation_;
    QPointer<ConfettiView> self = this;
    // Runs a tenth of a second after the end, when paintEvent already draws nothing: a duration of
    // 2.5 gives 2600 ms.
    schedule_(static_cast<int>(std::lround((duration_ + 0.1) * 1000)), [self, generation] {
        // A show fired in the meantime keeps its pieces.
        if (!self || self->generation_ != generation)
            return;
        self->started_ = false;
        self->particles_.clear();
        self->frames_.stop();
        self->update();
    });
}

void ConfettiView::paintEvent(QPaintEvent*)
{
    if (!started_ || particles_.empty())
        return;
    // Real elapsed time rather than a frame count, so late frames make the motion coarser but not
    // slower.
    const double t = clock_.elapsed() / 1000.0;
    if (t > duration_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ConfettiParticle& piece : particles_) {
        const std::optional<ConfettiPose> pose = confettiPose(piece, t, duration_, height());
        if (!pose)
            continue;
        // Position, rotation and opacity belong to one piece; without the matching restore they
        // would pile up on the next.
        painter.save();
        painter.translate(pose->position);
        painter.rotate(pose->rotation * 180 / std::numbers::pi);
        painter.setOpacity(pose->opacity);
        // The shapes are drawn around the origin, so each turns about its own centre.
        const double h = piece.size.height();
        switch (piece.shape) {
        case ConfettiShape::streamer: {
            const double w = pose->drawnWidth;
            const double radius = 0.45 * std::min(h, w);
            painter.setPen(Qt::NoPen);
            painter.setBrush(piece.color);
            painter.drawRoundedRect(QRectF(-w / 2, -h / 2, w, h), radius, radius);
            break;
        }
        case ConfettiShape::disc:
            painter.setPen(Qt::NoPen);
            painter.setBrush(piece.color);
            painter.drawEllipse(QRectF(-h / 2, -h / 2, h, h));
            break;
        case ConfettiShape::ring:
            painter.setBrush(Qt::NoBrush);
            // The ring's line grows with its size, 2.2 for a height of 10, and is never thinner
            // than 1.4.
            painter.setPen(QPen(piece.color, std::max(0.22 * h, 1.4)));
            painter.drawEllipse(QRectF(-h / 2, -h / 2, h, h));
            break;
        }
        painter.restore();
    }
}

}  // namespace Design
