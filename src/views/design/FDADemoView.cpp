/*
 * Plays a looping picture of one row in a permission list being highlighted, switched on and
 * ticked. Plain functions turn a time in seconds into a frame and into eased amounts for the
 * highlight, the check mark and the switch. The clock stores that result in look_ at each tick,
 * and paintEvent draws from look_ without asking the time. The clock runs only between show and
 * hide, and each show starts again from 0. Under Reduce Motion the finished picture is shown and
 * the clock stays stopped.
 */
#include "views/design/FDADemoView.h"

#include "models/Localizable.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"
#include "views/design/Tokens.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace Design {

namespace {

// When each frame begins within a pass, seconds.
constexpr double highlightAt = 0.6;
// These times must rise in order, because fdaDemoFrameAt takes the first one still ahead of the
// clock.
constexpr double toggleOnAt = 1.5;
constexpr double grantedAt = 2.3;
constexpr double holdAt = 2.7;

// Seconds a highlight or check mark takes to change. It is shorter than each gap between the times
// above, the smallest being 0.4, so one change ends before the next begins.
constexpr double rowEase = 0.35;
constexpr Spring switchSpring{0.35, 0.78};

constexpr double rowHeight = 46;  // 10 + 26-point tile + 10
constexpr double dividerInset = 46;
constexpr double cardRadius = 10;
constexpr CardShadow cardShadowLook{0.08, 12, {0, 4}};
constexpr double captionGap = 14;

// Progress of an ease-in-out change that began `since` seconds ago.
double eased(double since)
{
    // Flat at 0 before the change and at 1 after it, so callers can subtract one ease from another
    // and get exact end values. Midway, at 0.175 s, it gives 0.5.
    if (since <= 0)
        return 0;
    if (since >= rowEase)
        return 1;
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(since / rowEase);
}

QFont titleFont() { return font(11, QFont::DemiBold); }
QFont captionFont() { return font(11.5, QFont::Medium); }

}  // namespace

std::optional<FDADemoFrame> fdaDemoFrame(int raw)
{
    // Checked before the cast, since a cast alone would accept a number that matches no frame. The
    // bounds must follow the enum if frames are added.
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<FDADemoFrame>(raw);
}

// Returns three rows, a number that cardHeight also relies on. The other two are granted in every
// frame; only the Sorvane row changes.
std::vector<FDADemoRow> fdaDemoRows(FDADemoFrame frame)
{
    const bool on = frame == FDADemoFrame::toggleOn || frame == FDADemoFrame::granted || frame == FDADemoFrame::hold;
    return {{QStringLiteral("Finder"), QStringLiteral("macwindow"), true, false},
            {QStringLiteral("Sorvane"), QStringLiteral("sparkles"), on, true},
            {QStringLiteral("Terminal"), QStringLiteral("terminal"), true, false}};
}

bool fdaDemoRowHighlighted(const FDADemoRow& row, FDADemoFrame frame)
{
    return row.isSorvane && frame == FDADemoFrame::highlight;
}

bool fdaDemoRowTicked(const FDADemoRow& row, FDADemoFrame frame)
{
    // Includes hold, as the check mark stays until the pass ends.
    return row.isSorvane && (frame == FDADemoFrame::granted || frame == FDADemoFrame::hold);
}

FDADemoFrame fdaDemoFrameAt(double seconds)
{
    // A negative time counts as 0, and a later pass wraps to its own start. Each frame includes
    // its first instant: 1.5 is already toggleOn.
    const double t = std::fmod(std::max(seconds, 0.0), fdaDemoPassSeconds);
    if (t < highlightAt)
        return FDADemoFrame::idle;
    if (t < toggleOnAt)
        return FDADemoFrame::highlight;
    if (t < grantedAt)
        return FDADemoFrame::toggleOn;
    if (t < holdAt)
        return FDADemoFrame::granted;
    return FDADemoFrame::hold;
}

FDADemoLook fdaDemoLookAt(double seconds)
{
    seconds = std::max(seconds, 0.0);
    // Tells the first pass, which opens with everything off, from later ones, which must first
    // undo the end of the pass before.
    const bool restarted = seconds >= fdaDemoPassSeconds;
    const double t = std::fmod(seconds, fdaDemoPassSeconds);

    FDADemoLook look{fdaDemoFrameAt(seconds), 0, 0, 0};
    // One ease brings the highlight in and the second takes it out: 1 at 1.0 s, 1 - 0.5 = 0.5 at
    // 1.675 s, and 0 from 1.85 s on.
    look.highlight = eased(t - highlightAt) - eased(t - toggleOnAt);
    // On a later pass, 0.175 s in, the old check mark is at 1 - 0.5 = 0.5; on the first pass it
    // stays 0.
    if (t >= grantedAt)
        look.tick = eased(t - grantedAt);
    else if (restarted)
        look.tick = 1 - eased(t);  // the check mark of the last pass fading out
    if (t >= toggleOnAt)
        look.switchOn = switchSpring.value(t - toggleOnAt);
    else if (restarted)
        look.switchOn = 1 - switchSpring.value(t);  // springing back off
    return look;
}

FDADemoLook fdaDemoHoldLook()
{
    // The settled end of a pass: no highlight, check mark full, switch on.
    return {FDADemoFrame::hold, 0, 1, 1};
}

FDADemoView::FDADemoView(QWidget* parent) : QWidget(parent), clock_(new QVariantAnimation(this))
{
    // The clock runs one pass and repeats; each tick redraws the picture at
    // the time since the view came on screen.
    clock_->setStartValue(0.0);
    // The value itself is not read; its change is what makes valueChanged fire.
    clock_->setEndValue(1.0);
    clock_->setDuration(static_cast<int>(std::lround(fdaDemoPassSeconds * 1000)));
    clock_->setLoopCount(-1);
    connect(clock_, &QVariantAnimation::valueChanged, this, [this] {
        // currentTime counts on across loops, unlike currentLoopTime. fdaDemoLookAt needs that
        // total to know a pass has already ended.
        look_ = fdaDemoLookAt(clock_->currentTime() / 1000.0);
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool FDADemoView::isPlaying() const
{
    return clock_->state() == QAbstractAnimation::Running;
}

double FDADemoView::titleBarHeight() const
{
    // Eight points above and below the taller of the 9-point dots and the title.
    return 8 + std::max(9.0, QFontMetricsF(titleFont()).height()) + 8;
}

double FDADemoView::cardHeight() const
{
    // One point for the line under the bar and two for the dividers between three rows. This must
    // match how paintEvent advances y, or the last row is clipped or a gap is left.
    return titleBarHeight() + 1 + 3 * rowHeight + 2;
}

QSize FDADemoView::sizeHint() const
{
    const QMarginsF m = shadowMargins(cardShadowLook);
    const double height = m.top() + cardHeight() + captionGap + QFontMetricsF(captionFont()).height() + m.bottom();
    // The card is 360 wide by preference; the shadow's margins come on top, so the shadow has room
    // inside the widget.
    return QSize(static_cast<int>(std::ceil(360 + m.left() + m.right())), static_cast<int>(std::ceil(height)));
}

QSize FDADemoView::minimumSizeHint() const
{
    const QMarginsF m = shadowMargins(cardShadowLook);
    // Only the card's width can shrink, to 260; no text here wraps, so the height stays the same.
    return QSize(static_cast<int>(std::ceil(260 + m.left() + m.right())), sizeHint().height());
}

void FDADemoView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Stopping first makes the start below begin at time 0, and leaves no clock running when
    // Reduce Motion is on.
    clock_->stop();
    if (Motion::reduced()) {
        look_ = fdaDemoHoldLook();
        update();
        return;
    }
    // Resets the picture before the first tick; otherwise the one kept from the last hide could
    // show for a moment.
    look_ = fdaDemoLookAt(0);
    Motion::start(*clock_);
    update();
}

void FDADemoView::hideEvent(QHideEvent* event)
{
    // Off screen the loop ends: the picture stays where it was.
    clock_->stop();
    QWidget::hideEvent(event);
}

void FDADemoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    const QColor primary = primaryText(appearance);
    const QColor secondary = secondaryText(appearance);

    const QMarginsF m = shadowMargins(cardShadowLook);
    const QRectF card(m.left(), m.top(), width() - m.left() - m.right(), cardHeight());

    // The card: shadow, surface, then its contents clipped to the corners.
    paintShadow(painter, card, cardRadius, cardShadowLook);
    QPainterPath shape;
    shape.addRoundedRect(card, cardRadius, cardRadius);
    painter.save();
    // Set after the shadow is drawn, since the shadow reaches outside this shape and would be cut
    // away.
    painter.setClipPath(shape);
    painter.fillRect(card, Surface::card.resolve(appearance));

    // Title bar: three dots, the title midway between them and the trailing edge.
    const double barHeight = titleBarHeight();
    const QRectF bar(card.left(), card.top(), card.width(), barHeight);
    painter.fillRect(bar, withAlpha(primary, 0.04));
    const QColor dots[] = {QColor::fromRgbF(1, 0.36f, 0.34f), QColor::fromRgbF(1, 0.78f, 0.27f),
                           QColor::fromRgbF(0.31f, 0.78f, 0.36f)};
    // The dots start 12, 27 and 42 points from the card's left edge, leaving x at 57 for the
    // title's area.
    double x = bar.left() + 12;
    painter.setPen(Qt::NoPen);
    for (const QColor& dot : dots) {
        painter.setBrush(dot);
        painter.drawEllipse(QRectF(x, bar.center().y() - 4.5, 9, 9));
        x += 9 + 6;
    }
    painter.setFont(titleFont());
    painter.setPen(secondary);
    painter.drawText(QRectF(x, bar.top(), bar.right() - 12 - x, barHeight), Qt::AlignCenter,
                     Localizable::tr("Full Disk Access"));
    painter.fillRect(QRectF(card.left(), bar.bottom(), card.width(), 1), withAlpha(primary, 0.1));

    // The rows, a divider between each two that starts 46 points in.
    const std::vector<FDADemoRow> rows = fdaDemoRows(look_.frame);
    // Skips the line just drawn under the bar.
    double y = bar.bottom() + 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FDADemoRow& row = rows[i];
        const QRectF rowRect(card.left(), y, card.width(), rowHeight);
        const double highlight = row.isSorvane ? look_.highlight : 0;
        const double tick = row.isSorvane ? look_.tick : 0;
        // The Sorvane row follows the animated value, not its granted flag, which jumps from off
        // to on between frames.
        const double on = row.isSorvane ? look_.switchOn : (row.granted ? 1 : 0);

        if (highlight > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Tint::blue.withOpacity(0.1 * highlight, appearance));
            painter.drawRoundedRect(rowRect.adjusted(6, 2, -6, -2), 6, 6);
        }

        const QRectF tile(rowRect.left() + 14, rowRect.center().y() - 13, 26, 26);
        painter.setPen(Qt::NoPen);
        painter.setBrush(row.isSorvane ? Tint::blue.withOpacity(0.16, appearance) : withAlpha(primary, 0.08));
        painter.drawRoundedRect(tile, 6, 6);
        const QColor symbolTint = row.isSorvane ? Tint::blue.resolve(appearance) : secondary;
        Icons::paint(painter, QRectF(tile.center().x() - 7.5, tile.center().y() - 7.5, 15, 15), row.systemImage,
                     symbolTint);

        const QRectF toggle(rowRect.right() - 14 - 32, rowRect.center().y() - 9.5, 32, 19);
        const double nameLeft = tile.right() + 12;
        painter.setFont(Design::font(13, row.isSorvane ? QFont::DemiBold : QFont::Normal));
        painter.setPen(primary);
        // Room for the 16-point check mark and its gap is kept even while it is hidden, so the
        // name's space doesn't change when it appears. On a 360-point card the name runs from 52
        // to 286 and the switch from 314.
        painter.drawText(QRectF(nameLeft, rowRect.top(), toggle.left() - 12 - 16 - nameLeft, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, Localizable::tr(row.name.toUtf8().constData()));

        if (tick > 0) {
            // The check mark fades and grows in beside the switch.
            const QPointF centre(toggle.left() - 12 - 8, rowRect.center().y());
            // Grows about a fixed centre: at 0.5 the mark is 8 points wide and half opaque.
            const double size = 16 * tick;
            painter.save();
            painter.setOpacity(tick);
            Icons::paint(painter, QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size),
                         QStringLiteral("checkmark.circle.fill"), Tint::green.resolve(appearance));
            painter.restore();
        }

        // The switch: a capsule, green as it turns on, and a white knob.
        const double fill = std::clamp(on, 0.0, 1.0);
        painter.setPen(Qt::NoPen);
        // The grey capsule fades out as the green one over it fades in: halfway, grey has alpha
        // 0.15 and green 0.5 of its own.
        painter.setBrush(withAlpha(secondary, 0.3 * (1 - fill)));
        painter.drawRoundedRect(toggle, 9.5, 9.5);
        painter.setBrush(Tint::green.withOpacity(fill, appearance));
        painter.drawRoundedRect(toggle, 9.5, 9.5);
        // The knob travels 32 - 4 - 15 = 13 points. It uses the unclamped value, so a spring that
        // passes its end carries the knob a little further, while the clamped fill keeps the
        // colours in range.
        const QRectF knob(toggle.left() + 2 + on * (32 - 4 - 15), toggle.top() + 2, 15, 15);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.15f));
        // A soft edge under the knob: a faint black disc 0.75 points larger on each side and half
        // a point lower.
        painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.75, -0.75, 0.75, 0.75));
        painter.setBrush(Qt::white);
        painter.drawEllipse(knob);

        y += rowHeight;
        // No divider follows the last row, which is why cardHeight counts two.
        if (i + 1 < rows.size()) {
            painter.fillRect(QRectF(card.left() + dividerInset, y, card.width() - dividerInset, 1),
                             withAlpha(primary, 0.1));
            y += 1;
        }
    }
    // Ends the clip, which would otherwise hide the caption below the card.
    painter.restore();

    painter.setPen(QPen(withAlpha(primary, 0.1), 0.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the 0.5-point pen, so the outline stays within the card's edge.
    painter.drawRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), cardRadius, cardRadius);

    // Caption: where the real list lives.
    const QString caption = Localizable::tr("Privacy & Security \u2192 Full Disk Access");
    const QFontMetricsF metrics(captionFont());
    const double lockSize = 13;
    const double captionWidth = lockSize + 6 + metrics.horizontalAdvance(caption);
    const double captionTop = card.bottom() + captionGap;
    // The lock, its gap and the text are centred as one group under the card.
    double cx = card.center().x() - captionWidth / 2;
    Icons::paint(painter, QRectF(cx, captionTop + (metrics.height() - lockSize) / 2, lockSize, lockSize),
                 QStringLiteral("lock.shield"), secondary);
    cx += lockSize + 6;
    painter.setFont(captionFont());
    painter.setPen(secondary);
    // The spare point keeps rounding from cutting the last letter.
    painter.drawText(QRectF(cx, captionTop, metrics.horizontalAdvance(caption) + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, caption);
}

}  // namespace Design
