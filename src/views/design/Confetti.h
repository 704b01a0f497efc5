#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <random>
#include <vector>

// A transparent overlay that plays a shower of confetti each time its
// trigger changes: a burst from one point or a rain from above the top edge.
// Each piece is a closed-form function of the time since the show began, so
// a frame is drawn from the pieces and the clock alone. Under Reduce Motion
// there is no confetti.
namespace Design {

enum class ConfettiShape { streamer, disc, ring };

// The random source: uniform reals in a closed range and whole numbers in an
// inclusive one. Seeded for tests.
class ConfettiRandom {
public:
    explicit ConfettiRandom(std::uint32_t seed = std::random_device{}()) : engine_(seed) {}
    double uniform(double low, double high);
    int integer(int low, int high);

private:
    std::mt19937 engine_;
};

struct ConfettiParticle {
    double x0 = 0, y0 = 0;  // position at time 0, points, y down
    double vy0 = 0;         // points per second, positive down
    double gravity = 0;     // points per second squared
    double drift = 0;       // horizontal points per second
    double swayAmp = 0;
    double swayFreq = 0;    // radians per second
    double phase = 0;       // radians
    double spin = 0;        // radians per second
    double tumbleSpeed = 0; // radians per second
    double fadeStart = 0;   // seconds
    QColor color;
    QSizeF size;
    ConfettiShape shape = ConfettiShape::streamer;

    // The six colours of the pieces.
    static const std::vector<QColor>& palette();
    // A piece of rain over a width (finite, not negative).
    static ConfettiParticle random(double width, ConfettiRandom& random);
    // A piece of a burst from `origin`.
    static ConfettiParticle burst(QPointF origin, ConfettiRandom& random);
};

// Where and how a piece is drawn at `t` seconds; none when it has fallen
// 40 points below `height` or faded out.
struct ConfettiPose {
    QPointF position;
    double rotation;     // radians
    double opacity;
    double drawnWidth;   // a streamer's width as it tumbles; else size.width
};
std::optional<ConfettiPose> confettiPose(const ConfettiParticle& piece, double t, double duration, double height);

inline constexpr int confettiPieces = 90;

class ConfettiView : public QWidget {
    Q_OBJECT
public:
    struct Mode {
        // Unit point (0,0 top-left, 1,1 bottom-right) of a burst; none for rain.
        std::optional<QPointF> burstOrigin;
    };
    // Runs `action` after `ms` on the GUI thread; QTimer by default.
    using Scheduler = std::function<void(int ms, std::function<void()> action)>;

    ConfettiView(bool trigger, Mode mode, double duration, QWidget* parent = nullptr);

    void setTrigger(bool trigger);
    void setRandom(ConfettiRandom random) { random_ = random; }
    void setScheduler(Scheduler scheduler) { schedule_ = std::move(scheduler); }

    const std::vector<ConfettiParticle>& particles() const { return particles_; }
    bool isShowing() const { return started_; }
    int generation() const { return generation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fire(QSizeF size);

    bool trigger_;
    Mode mode_;
    double duration_;
    std::vector<ConfettiParticle> particles_;
    bool started_ = false;
    QElapsedTimer clock_;
    int generation_ = 0;
    ConfettiRandom random_;
    Scheduler schedule_;
    QTimer frames_;
};

}  // namespace Design
