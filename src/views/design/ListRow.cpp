/*
 * Paints the parts that list rows share and turns mouse and tooltip events on a row into calls to
 * the functions the row supplied. The paint helpers set the painter's pen, brush or font and don't
 * restore them, so a caller that needs the old ones has to save them. The delegate carries a click
 * from press to release in pressed_ and pressedPart_, and asks partAt afresh at each of the two
 * events.
 */
#include "views/design/ListRow.h"

#include "views/design/Components.h"
#include "views/design/Icons.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace Design {

namespace ListRow {

void paintHover(QPainter& painter, const QRectF& rect, Appearance appearance)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(primaryText(appearance), 0.06));
    painter.drawRoundedRect(rect, 6, 6);
}

void paintIconTile(QPainter& painter, const QRectF& tile, const QString& symbol, const QColor& tint, double radius)
{
    const TileLook look = iconTileLook(false, false);
    painter.setPen(QPen(withAlpha(tint, look.edgeOpacity), 0.5));
    painter.setBrush(withAlpha(tint, look.fillOpacity));
    // Insetting by 0.25, half the 0.5 pen, keeps the outer edge of the stroke on the tile's bounds
    // instead of spilling over them.
    painter.drawRoundedRect(tile.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    const double size = iconTileSymbolPoints(tile.width());
    const QRectF symbolRect(tile.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    Icons::paint(painter, symbolRect, symbol, look.whiteSymbol ? QColor(Qt::white) : tint);
}

void paintLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& colour,
               Qt::TextElideMode elide)
{
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text, elide, rect.width()));
}

void paintTrailingSize(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                       const QColor& colour)
{
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    const double width = tabularTextWidth(metrics, text);
    // Puts the middle of ascent plus descent on the centre: with ascent 12, descent 4 and centre
    // 21 the baseline is 25, and the text spans 13 to 29.
    const double baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2.0;
    // QRect::right() is left + width - 1, so the 1 is added back to reach the real edge.
    drawTabularText(painter, QPointF(rect.right() + 1 - width, baseline), text);
}

void paintCapsule(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& fill,
                  const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect), rect.height() / 2.0, rect.height() / 2.0);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, text);
}

int twoLineTop(int middle, const QFont& name, const QFont& detail)
{
    // Heights of 16 and 14 make a block of 32; with `middle` 21 the top is 21 - 16 + 1 = 6, which
    // leaves 6 above and below in a 44-high row starting at 0.
    return middle - (QFontMetrics(name).height() + 2 + QFontMetrics(detail).height()) / 2 + 1;
}

void FileIcons::paint(QPainter& painter, const QRect& rect, const QString& path, const QColor& fallback) const
{
    auto found = cache_.constFind(path);
    // A null icon is cached too, so a path without one isn't looked up again at each repaint.
    if (found == cache_.constEnd())
        found = cache_.insert(path, provider_.icon(QFileInfo(path)));
    if (found->isNull())
        Icons::paint(painter, QRectF(rect), QStringLiteral("doc"), fallback);
    else
        found->paint(&painter, rect);
}

}  // namespace ListRow

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A zero width is kept when no fallback is set; with a fallback of 300 it becomes 300.
    const int width = option.rect.width() > 0 || options_.fallbackWidth == 0 ? option.rect.width()
                                                                             : options_.fallbackWidth;
    return {width, parts_.rowHeight ? parts_.rowHeight(index) : options_.rowHeight};
}

// A press stores the row and part, and the release compares them. partAt and clicked are called
// unchecked, so a delegate that receives clicks must have both; only rowHeight is tested for being
// empty.
bool ListRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    const bool press =
        type == QEvent::MouseButtonPress || (type == QEvent::MouseButtonDblClick && options_.doubleClickPresses);
    if (!press && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const int part = parts_.partAt(option, index, mouse->position().toPoint());
    if (press) {
        // The persistent index follows its row when others are inserted or removed, and turns
        // invalid if the row goes or the model resets, so a late release can't act on a different
        // row.
        pressed_ = part == noPart ? QPersistentModelIndex() : QPersistentModelIndex(index);
        pressedPart_ = part;
        return part != noPart;
    }
    const bool acts = part != noPart && pressedPart_ != noPart && pressed_.isValid() && pressed_ == index;
    const int pressedPart = pressedPart_;
    // The press is cleared before clicked runs, so the callback may change the model or start
    // another event without meeting a stale press.
    pressed_ = QPersistentModelIndex();
    pressedPart_ = noPart;
    if (acts)
        parts_.clicked(model, index, pressedPart, part);
    return part != noPart;
}

bool ListRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const std::optional<QString> tip = parts_.toolTipAt(option, index, event->pos());
    if (!tip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // An empty tip still counts as handled, which keeps the base delegate from showing the model's
    // own tooltip.
    if (tip->isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), *tip, view);
    return true;
}

}  // namespace Design
