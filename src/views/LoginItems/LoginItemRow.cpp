#include "views/LoginItems/LoginItemRow.h"

#include "models/Localizable.h"
#include "platform/SystemWords.h"
#include "views/Cleanup/CleanupFileRow.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Tokens.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace LoginItemRow {

namespace {

QFont nameFont() { return Design::font(13, QFont::Medium); }
QFont detailFont() { return Design::font(11); }
QFont badgeFont() { return Design::font(10.5, QFont::DemiBold); }

}  // namespace

Presentation present(const LoginItem& item)
{
    Presentation p;
    switch (item.kind) {
    case LoginItem::Kind::loginItem:
        p.icon = QStringLiteral("person.crop.circle");
        break;
    case LoginItem::Kind::launchAgent:
        p.icon = QStringLiteral("arrow.triangle.2.circlepath");
        break;
    case LoginItem::Kind::launchDaemon:
        p.icon = QStringLiteral("gearshape.2");
        break;
    }
    p.purpleTile = item.isProtected;
    p.name = CleanupFileRow::singleLine(item.name);
    p.detail = CleanupFileRow::singleLine(item.path.value_or(item.label));
    p.badge = Localizable::tr(LoginItem::rawValue(item.kind).toUtf8().constData());
    p.showsLock = item.isProtected;
    p.switchOn = item.isEnabled;
    p.switchEnabled = !item.isProtected;
    p.switchToolTip = Localizable::tr(item.isProtected ? readOnlyHelp : switchHelp);
    return p;
}

Geometry layout(const QRect& row, const Presentation& p)
{
    Geometry g;
    const QRect inner = row.adjusted(12, 4, -12, -4);
    const int midY = inner.center().y();
    g.tile = QRect(inner.left(), midY - 14 + 1, 28, 28);
    g.toggle = QRect(inner.right() - 32 + 1, midY - 9 + 1, 32, 18);
    const QFontMetrics badgeMetrics(badgeFont());
    const int badgeWidth = badgeMetrics.horizontalAdvance(p.badge) + 14;
    const int badgeHeight = badgeMetrics.height() + 4;
    g.badge = QRect(g.toggle.left() - 12 - badgeWidth, midY - badgeHeight / 2 + 1, badgeWidth, badgeHeight);
    const int textLeft = g.tile.right() + 1 + 12;
    const int textWidth = std::max(0, g.badge.left() - 12 - textLeft);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics detailMetrics(detailFont());
    const int top = midY - (nameMetrics.height() + 2 + detailMetrics.height()) / 2 + 1;
    const int lockSpace = p.showsLock ? 6 + 10 : 0;
    const int nameWidth = std::min(nameMetrics.horizontalAdvance(p.name) + 4, std::max(0, textWidth - lockSpace));
    g.name = QRect(textLeft, top, nameWidth, nameMetrics.height());
    if (p.showsLock)
        g.lock = QRect(g.name.right() + 1 + 6, top + (nameMetrics.height() - 10) / 2, 10, 10);
    g.detail = QRect(textLeft, top + nameMetrics.height() + 2, textWidth, detailMetrics.height());
    return g;
}

bool fillMenu(QMenu& menu, const LoginItem& item, std::function<void()> reveal, std::function<void()> remove)
{
    bool added = false;
    if (item.path) {
        QAction* action = menu.addAction(SystemWords::tr("Reveal in Finder"));
        action->setObjectName(QStringLiteral("loginItems.reveal"));
        QObject::connect(action, &QAction::triggered, &menu, [reveal] { reveal(); });
        added = true;
    }
    if (!item.isProtected && item.kind == LoginItem::Kind::launchAgent) {
        menu.addSeparator();
        QAction* action = menu.addAction(Localizable::tr("Move to Trash"));
        action->setObjectName(QStringLiteral("loginItems.remove"));
        QObject::connect(action, &QAction::triggered, &menu, [remove] { remove(); });
        added = true;
    }
    return added;
}

int Model::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const LoginItem& item = items_.at(index.row());
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(item);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.name;
    default:
        return {};
    }
}

void Model::setItems(QList<LoginItem> items)
{
    bool sameRows = items.size() == items_.size();
    for (qsizetype i = 0; sameRows && i < items.size(); ++i)
        sameRows = items.at(i).id == items_.at(i).id;
    if (!sameRows) {
        beginResetModel();
        items_ = std::move(items);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!(items.at(i) == items_.at(i))) {
            items_[i] = items.at(i);
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const LoginItem item = index.data(Model::ItemRole).value<LoginItem>();
    const Presentation p = present(item);
    const Geometry g = layout(option.rect, p);
    const Design::Appearance appearance = Design::appearanceOf(option.palette);
    const QColor primary = Design::primaryText(appearance);
    const QColor secondary = Design::secondaryText(appearance);
    const QColor tertiary = Design::withAlpha(primary, 0.45);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Design::withAlpha(primary, 0.06));
        painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 2, -4, -2), 6, 6);
    }

    const QColor tint = (p.purpleTile ? Design::Tint::purple : Design::Tint::orange).resolve(appearance);
    const Design::TileLook look = Design::iconTileLook(false, false);
    painter->setPen(QPen(Design::withAlpha(tint, look.edgeOpacity), 0.5));
    painter->setBrush(Design::withAlpha(tint, look.fillOpacity));
    painter->drawRoundedRect(QRectF(g.tile).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    const double symbol = Design::iconTileSymbolPoints(28);
    const QRectF symbolRect(QRectF(g.tile).center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol));
    Design::Icons::paint(*painter, symbolRect, p.icon, look.whiteSymbol ? QColor(Qt::white) : tint);

    painter->setFont(nameFont());
    painter->setPen(primary);
    painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(p.name, Qt::ElideRight, g.name.width()));
    if (p.showsLock)
        Design::Icons::paint(*painter, QRectF(g.lock), QStringLiteral("lock.fill"), tertiary);
    painter->setFont(detailFont());
    painter->setPen(tertiary);
    painter->drawText(g.detail, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(p.detail, Qt::ElideMiddle, g.detail.width()));

    painter->setPen(Qt::NoPen);
    painter->setBrush(Design::withAlpha(primary, 0.06));
    painter->drawRoundedRect(QRectF(g.badge), g.badge.height() / 2.0, g.badge.height() / 2.0);
    painter->setFont(badgeFont());
    painter->setPen(secondary);
    painter->drawText(g.badge, Qt::AlignCenter, p.badge);

    // The switch: a capsule track with a round knob, dimmed when disabled.
    painter->setOpacity(p.switchEnabled ? 1.0 : 0.45);
    const QRectF track(g.toggle);
    painter->setPen(Qt::NoPen);
    painter->setBrush(p.switchOn ? Design::Tint::green.resolve(appearance) : Design::withAlpha(primary, 0.18));
    painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = track.height() - 4;
    const double knobX = p.switchOn ? track.right() - 2 - knob : track.left() + 2;
    painter->setBrush(Qt::white);
    painter->drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));
    painter->restore();
}

QSize Delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), rowHeight};
}

bool Delegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                           const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const LoginItem item = index.data(Model::ItemRole).value<LoginItem>();
    const Presentation p = present(item);
    const QRect hit = layout(option.rect, p).toggle.adjusted(-4, -6, 4, 6);
    const bool onSwitch = hit.contains(mouse->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress) {
        pressed_ = onSwitch ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return onSwitch;
    }
    const bool acts = onSwitch && pressed_ == index && p.switchEnabled;
    pressed_ = QPersistentModelIndex();
    if (acts)
        Q_EMIT toggle(item);
    return onSwitch;
}

QString Delegate::toolTipAt(const Presentation& p, const QRect& row, const QPoint& pos)
{
    const Geometry g = layout(row, p);
    if (g.toggle.adjusted(-4, -6, 4, 6).contains(pos))
        return p.switchToolTip;
    if (p.showsLock && g.lock.adjusted(-3, -3, 3, 3).contains(pos))
        return Localizable::tr(readOnlyHelp);
    if (g.detail.contains(pos) || g.name.contains(pos))
        return p.detail;
    return {};
}

bool Delegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                         const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = toolTipAt(present(index.data(Model::ItemRole).value<LoginItem>()), option.rect, event->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), plainToolTip(text), view);
    return true;
}

}  // namespace LoginItemRow
