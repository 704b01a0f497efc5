/*
 * Draws one row of the sidebar (icon, elided label, optional badge) and emits `clicked` on a
 * completed left click. The row does not select itself: the sidebar answers `clicked` by calling
 * `setSelected`. Selection and hover both pass through `rowFill`, and `animateFill` moves
 * `drawnFill_`, the background colour that painting reads, from what is on screen to the new
 * target. Horizontal space is shared out from the right edge: the badge is placed first, the label
 * ends before it, and the text is elided to what remains.
 */
#include "views/Shell/SidebarNavRow.h"

#include "models/Localizable.h"
#include "views/design/Components.h"
#include "views/design/FocusRing.h"
#include "views/design/HoverWatch.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

using namespace Design;

namespace {

constexpr double iconPoints = 16;
constexpr double labelPoints = 12.5;
constexpr double badgePoints = 9.5;
constexpr double badgePaddingX = 6;
constexpr double badgePaddingY = 2;

QColor labelColour(Appearance appearance)
{
    return appearance == Appearance::dark ? withAlpha(Qt::white, 0.91) : withAlpha(Qt::black, 0.84);
}

// What assistive technology reads of a row: its label, and whether it is
// the selected destination.
class SidebarNavRowAccessible : public QAccessibleWidget {
public:
    explicit SidebarNavRowAccessible(SidebarNavRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text kind) const override
    {
        // Asked of the row at each query, not taken from the accessible name that the constructor
        // sets once.
        if (kind == QAccessible::Name)
            return row()->label();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->isSelected();
        return state;
    }

private:
    SidebarNavRow* row() const { return static_cast<SidebarNavRow*>(widget()); }
};

// Qt calls an installed factory with the class names of an object, and null leaves the object to
// other factories. The cast rests on the name comparison, so the string must follow if the class
// is renamed or moved into a namespace.
QAccessibleInterface* accessibleRow(const QString& className, QObject* object)
{
    if (className == QLatin1String("SidebarNavRow") && object && object->isWidgetType())
        return new SidebarNavRowAccessible(static_cast<SidebarNavRow*>(object));
    return nullptr;
}

}  // namespace

// Selection wins over hover, so a selected row keeps its fill under the pointer.
QColor SidebarNavRow::rowFill(bool isSelected, bool hovering, Appearance appearance)
{
    if (isSelected)
        return withAlpha(Tint::accent.resolve(appearance), appearance == Appearance::dark ? 0.16 : 0.10);
    if (hovering)
        return withAlpha(primaryText(appearance), 0.035);
    return QColor(Qt::transparent);
}

SidebarNavRow::SidebarNavRow(Content content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), fillAnimation_(new QVariantAnimation(this))
{
    // A function-local static runs its initialiser once, with the first row constructed; otherwise
    // each row would install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleRow);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setAttribute(Qt::WA_Hover);
    watchHover(*this, [this](bool hovering) { setHovering(hovering); });
    setFocusPolicy(Qt::ClickFocus);
    drawsOwnFocusRing(this);
    setMinimumHeight(int(rowMinimumHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label());
    setToolTip({});

    const Spring spring = MotionTokens::snappy;
    fillAnimation_->setDuration(spring.durationMs());
    fillAnimation_->setEasingCurve(spring.easingCurve());
    // Each step is stored, so a fade that is interrupted can go on from the colour last shown.
    connect(fillAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        drawnFill_ = value.value<QColor>();
        update();
    });
    drawnFill_ = rowFill(false, false, appearanceOf(palette()));
}

QString SidebarNavRow::label() const
{
    return Localizable::tr(content_.label.toUtf8().constData());
}

QColor SidebarNavRow::drawnFill() const
{
    return drawnFill_;
}

void SidebarNavRow::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    // The sidebar is one stop of the Tab order, its selected row; the arrow
    // keys move between the rows.
    setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
    animateFill();
}

// The sidebar calls this for its rows on every badge refresh; an equal value returns early and
// costs no layout or repaint. `std::nullopt` removes the badge, and since `sizeHint` counts the
// badge's width, a change also has to reach the layout.
void SidebarNavRow::setBadge(std::optional<QString> badge)
{
    if (content_.badge == badge)
        return;
    content_.badge = std::move(badge);
    updateGeometry();
    update();
}

void SidebarNavRow::setHovering(bool hovering)
{
    if (hovering_ == hovering)
        return;
    hovering_ = hovering;
    animateFill();
}

void SidebarNavRow::animateFill()
{
    const QColor target = rowFill(selected_, hovering_, appearanceOf(palette()));
    fillAnimation_->stop();
    // A clear fill keeps the colour it fades from, so the fade does not pass
    // through black.
    QColor from = drawnFill_.alpha() == 0 ? QColor(target.red(), target.green(), target.blue(), 0) : drawnFill_;
    // Depends on `from` being settled first. Deselecting in the light appearance fades accent at
    // 0.10 to accent at alpha 0, so only the alpha moves; `Qt::transparent` itself is black with
    // alpha 0.
    QColor to = target.alpha() == 0 ? QColor(from.red(), from.green(), from.blue(), 0) : target;
    fillAnimation_->setStartValue(from);
    fillAnimation_->setEndValue(to);
    Motion::start(*fillAnimation_);
    // If the animation is not running after the start, the row takes the target colour at once.
    drawnFill_ = fillAnimation_->state() == QAbstractAnimation::Running ? from : to;
    update();
}

QFont SidebarNavRow::labelFont() const
{
    // Measuring, eliding and drawing all use this font, because the heavier weight of a selected
    // or emphasized row changes the label's width.
    return Design::font(labelPoints, selected_ || content_.emphasized ? QFont::DemiBold : QFont::Normal);
}

QFont SidebarNavRow::badgeFont() const
{
    return Design::font(badgePoints, QFont::DemiBold);
}

QRectF SidebarNavRow::badgeRect() const
{
    if (!content_.badge)
        return {};
    const QFontMetricsF metrics(badgeFont());
    // For text 20 wide, the capsule is 6 + 20 + 6 = 32 wide.
    const double w = badgePaddingX + tabularTextWidth(metrics, *content_.badge) + badgePaddingX;
    const double h = badgePaddingY + metrics.height() + badgePaddingY;
    return QRectF(width() - horizontalPadding - w, (height() - h) / 2.0, w, h);
}

QRectF SidebarNavRow::labelRect() const
{
    const double left = horizontalPadding + iconFrame + spacing;
    double right = width() - horizontalPadding;
    if (content_.badge)
        right = badgeRect().left() - std::max(spacing, minimumGap);
    // Clamped because in a very narrow row the badge can leave `right` to the left of `left`.
    return QRectF(left, 0, std::max(0.0, right - left), height());
}

QString SidebarNavRow::shownLabel() const
{
    return QFontMetricsF(labelFont()).elidedText(label(), Qt::ElideRight, labelRect().width());
}

QSize SidebarNavRow::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    double w = horizontalPadding + iconFrame + spacing + metrics.horizontalAdvance(label()) + minimumGap +
               horizontalPadding;
    if (content_.badge) {
        const QFontMetricsF badge(badgeFont());
        w += badgePaddingX * 2 + tabularTextWidth(badge, *content_.badge);
    }
    // Rounded up, since truncation would cut the fraction off the label's room: 140.2 becomes 141.
    return QSize(int(std::ceil(w)), int(rowMinimumHeight));
}

QSize SidebarNavRow::minimumSizeHint() const
{
    // Only the icon and the padding are required; the label gives way by eliding.
    return QSize(int(horizontalPadding * 2 + iconFrame), int(rowMinimumHeight));
}

void SidebarNavRow::paintEvent(QPaintEvent*)
{
    const Appearance appearance = appearanceOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF shape = QRectF(rect());
    if (drawnFill_.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(drawnFill_);
        painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    }

    const QColor iconColour = selected_ ? Tint::accent.resolve(appearance) : secondaryText(appearance);
    // Centres the icon in a frame of fixed width, so labels start at the same x in every row.
    const QRectF iconRect(horizontalPadding + (iconFrame - iconPoints) / 2.0, (height() - iconPoints) / 2.0,
                          iconPoints, iconPoints);
    Icons::paint(painter, iconRect, content_.icon, iconColour);

    painter.setFont(labelFont());
    painter.setPen(labelColour(appearance));
    painter.drawText(labelRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownLabel());

    if (content_.badge) {
        const QRectF capsule = badgeRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(primaryText(appearance), 0.05));
        painter.drawRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
        painter.setFont(badgeFont());
        painter.setPen(selected_ ? content_.tint.resolve(appearance) : secondaryText(appearance));
        const QFontMetricsF metrics(badgeFont());
        // Text is placed by its baseline, which lies one ascent below the capsule's top padding.
        const double baseline = capsule.top() + badgePaddingY + metrics.ascent();
        drawTabularText(painter, QPointF(capsule.left() + badgePaddingX, baseline), *content_.badge);
    }
    // Painted last, so that the ring lies over the fill and the content.
    if (showsFocusRing(this))
        paintFocusRing(painter, shape, cornerRadius, appearance);
}

void SidebarNavRow::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button while the left one is held clears the flag and so cancels the click.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void SidebarNavRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release clears the flag, even one outside the row, so a press that is dragged off and
    // let go emits nothing.
    const bool wasPressed = std::exchange(pressed_, false);
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    event->accept();
}

void SidebarNavRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        // A new appearance: the fill of the current state in its colours.
        fillAnimation_->stop();
        drawnFill_ = rowFill(selected_, hovering_, appearanceOf(palette()));
        update();
    }
    QWidget::changeEvent(event);
}
