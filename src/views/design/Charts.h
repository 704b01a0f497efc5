#pragma once

#include "views/design/Tokens.h"

#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;
class QVariantAnimation;

// The small animated blocks pages show sizes with and bring content on
// screen with: the ring and the stacked meter, the success medal, the
// staggered reveal and the rolling byte count. Under Reduce Motion each shows
// its final state at once. The geometry is in pure functions, tested in tables.
namespace Design {

// --- Pure geometry and motion. ---

// One arc of the ring, as fractions of the full turn clockwise from the top.
struct DonutArc {
    double start;
    double end;
    bool operator==(const DonutArc&) const = default;
};
// The arcs of segments with these values. `gap` (a fraction of the turn) is
// taken from the end of every arc when there are two or more; an arc shorter
// than the gap draws nothing but keeps its share.
std::vector<DonutArc> donutArcs(const std::vector<double>& values, double gap);

// Opacity of a segment: 1 without a highlight or when it is the highlighted
// one, `dimmed` otherwise.
double segmentOpacity(const std::optional<QString>& highlightedID, const QString& id, double dimmed);
inline constexpr double donutDimmedOpacity = 0.22;
inline constexpr double meterDimmedOpacity = 0.24;
inline constexpr double meterSpacing = 2;

// The bar widths of a meter `width` wide: shares of the width left after the
// 2-point spacing, times `reveal`; a bar with a positive share is at least 3.
std::vector<double> meterBarWidths(const std::vector<double>& values, double width, double reveal);

struct RevealLook {
    double opacity;
    double offsetY;  // downward
    bool operator==(const RevealLook&) const = default;
};
RevealLook staggerLook(bool shown, bool reduceMotion);
// The delay before an item at `index` rises: index x baseDelay.
int staggerDelayMs(int index, double baseDelaySeconds);

struct MedalLook {
    double scale;
    double opacity;
    bool operator==(const MedalLook&) const = default;
};
MedalLook medalLook(bool visible);

// The text of a rolling byte count: negative and not-a-number show as 0;
// the value is truncated toward zero to whole bytes.
QString countUpText(double value);

// --- Widgets. ---

// A capsule bar: `track` in `base`, then from its leading edge `fraction` of
// it (at least as wide as it is high) in `fill`; no fill when the fraction
// is not positive.
void paintCapsuleBar(QPainter& painter, const QRectF& track, double fraction, const QColor& fill,
                     const QColor& base, Qt::LayoutDirection direction = Qt::LeftToRight);

// A capsule bar 6 points high and as wide as it is given, filled to a
// fraction 0…1 (none when not a number) over a track of the primary text
// colour.
class CapsuleBar : public QWidget {
    Q_OBJECT
public:
    struct Look {
        AdaptiveColor fill;
        double trackOpacity;
        int preferredWidth;
        // The fill starts at the trailing edge in a right-to-left layout.
        bool mirrors;
    };

    explicit CapsuleBar(Look look, QWidget* parent = nullptr);

    void setValue(double fraction);
    double value() const { return value_; }
    QSize sizeHint() const override { return {look_.preferredWidth, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    double value_ = 0;
};

struct ChartSegment {
    QString id;
    double value;
    AdaptiveColor color;
    QString label = {};    // for a legend beside the chart; the chart does not draw it
    QString display = {};  // likewise
};

// What the ring and the meter share: proportional segments, one of which may
// be highlighted (the others dim, blending over 0.16 s), and a reveal from 0
// to 1 the first time the chart is shown.
class SegmentChart : public QWidget {
    Q_OBJECT
public:
    void setHighlightedID(std::optional<QString> id);
    double reveal() const { return reveal_; }

protected:
    SegmentChart(std::vector<ChartSegment> segments, std::optional<QString> highlightedID, int revealMs,
                 QWidget* parent);
    void showEvent(QShowEvent* event) override;
    const std::vector<ChartSegment>& segments() const { return segments_; }
    // The opacity segment `index` is drawn with now.
    double opacityOf(std::size_t index, double dimmed) const;

private:
    std::vector<ChartSegment> segments_;
    std::optional<QString> highlightedID_;
    std::optional<QString> previousHighlight_;
    double highlightBlend_ = 1;
    double reveal_ = 0;
    bool revealStarted_ = false;
    int revealMs_;
};

// A ring of proportional arcs, clockwise from the top, filling its widget:
// the stroke is centred on a circle inset by half the line width.
class StorageDonut : public SegmentChart {
    Q_OBJECT
public:
    StorageDonut(std::vector<ChartSegment> segments, double lineWidth, double gap,
                 std::optional<QString> highlightedID = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double lineWidth_;
    double gap_;
};

// A horizontal bar of proportional segments, 2 points apart.
class StackedMeter : public SegmentChart {
    Q_OBJECT
public:
    StackedMeter(std::vector<ChartSegment> segments, double height,
                 std::optional<QString> highlightedID = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double height_;
};

// A check mark in a tinted circle that pops in when shown.
class SuccessMedal : public QWidget {
    Q_OBJECT
public:
    SuccessMedal(AdaptiveColor tint, double size, QWidget* parent = nullptr);

    bool isVisibleState() const { return visible_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor tint_;
    double size_;
    bool visible_ = false;
    double progress_ = 0;  // 0 hidden .. 1 popped in
};

// Draws its widget faded and lowered by `progress` (0 hidden 6 points down,
// 1 in place).
class RevealEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit RevealEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

    void setLook(RevealLook look);
    RevealLook look() const { return look_; }
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    RevealLook look_{0, 6};
};

// Reveals `widget` when it is first shown: after index x baseDelay it fades
// in while rising 6 points into place over 0.28 s (ease-out). Under Reduce
// Motion it shows at once without moving. Returns the effect it installs.
RevealEffect* staggered(QWidget* widget, int index, double baseDelaySeconds);

// A byte count that rolls from the value on screen to each new value.
class CountUpBytes : public QWidget {
    Q_OBJECT
public:
    explicit CountUpBytes(qint64 bytes, QWidget* parent = nullptr);

    void setBytes(qint64 bytes);
    qint64 bytes() const { return bytes_; }
    double shown() const { return shown_; }
    QString text() const { return countUpText(shown_); }
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void animateTo(qint64 target);

    qint64 bytes_;
    double shown_ = 0;
    bool appeared_ = false;
    std::optional<QColor> color_;
    QPointer<QVariantAnimation> roll_;
};

}  // namespace Design
