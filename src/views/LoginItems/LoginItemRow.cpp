/*
 * Paints login items as list rows without a widget per row, and works out which part of a row the
 * pointer is on. present() turns an item into texts, icon and flags, and layout() turns those into
 * rectangles. Painting, clicks and tooltips all go through this same pair, so a part reacts where
 * it is drawn. The switch is only a picture: a click on it emits toggle with the item, and the row
 * looks different once the model holds a changed item.
 */
#include "views/LoginItems/LoginItemRow.h"

#include "models/Localizable.h"
#include "platform/SystemWords.h"
#include "views/Cleanup/CleanupFileRow.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Tokens.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

namespace LoginItemRow {

namespace {

// layout() measures with these fonts and paint() draws with them; if the two differed, names would
// be cut off or leave a gap before the lock.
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
    // An item without a path shows its label here, and the tooltip over the texts shows it too.
    p.detail = CleanupFileRow::singleLine(item.path.value_or(item.label));
    // The temporary byte array lives until the end of this statement, so the pointer is valid
    // during the call but must not be kept.
    p.badge = SystemWords::tr(LoginItem::rawValue(item.kind).toUtf8().constData());
    p.showsLock = item.isProtected;
    p.switchOn = item.isEnabled;
    p.switchEnabled = !item.isProtected;
    p.switchToolTip = SystemWords::tr(item.isProtected ? readOnlyHelp : switchHelp);
    return p;
}

Geometry layout(const QRect& row, const Presentation& p)
{
    Geometry g;
    // QRect::right() is left + width - 1, and center() rounds down for an even height, hence the +
    // 1 terms. A 400 x 52 row at the origin gives an inner area of x 12 to 387 and y 4 to 47 with
    // midY 25; the tile then covers y 12 to 39, 8 pixels from either edge, and the switch x 356 to
    // 387.
    const QRect inner = row.adjusted(12, 4, -12, -4);
    const int midY = inner.center().y();
    g.tile = QRect(inner.left(), midY - 14 + 1, 28, 28);
    g.toggle = QRect(inner.right() - 32 + 1, midY - 9 + 1, 32, 18);
    const QFontMetrics badgeMetrics(badgeFont());
    const int badgeWidth = badgeMetrics.horizontalAdvance(p.badge) + 14;
    const int badgeHeight = badgeMetrics.height() + 4;
    g.badge = QRect(g.toggle.left() - 12 - badgeWidth, midY - badgeHeight / 2 + 1, badgeWidth, badgeHeight);
    const int textLeft = g.tile.right() + 1 + 12;
    // The text column gets what the fixed parts leave. In that row a 60 pixel badge starts at 284
    // and the text at 52, which leaves 220 pixels; a row too narrow gives 0 instead of a negative
    // width.
    const int textWidth = std::max(0, g.badge.left() - 12 - textLeft);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics detailMetrics(detailFont());
    const int top = midY - (nameMetrics.height() + 2 + detailMetrics.height()) / 2 + 1;
    const int lockSpace = p.showsLock ? 6 + 10 : 0;
    // The name is only as wide as its text so that the lock follows it directly, but it gives up
    // 16 pixels first so that a long name cannot push the lock into the badge.
    const int nameWidth = std::min(nameMetrics.horizontalAdvance(p.name) + 4, std::max(0, textWidth - lockSpace));
    g.name = QRect(textLeft, top, nameWidth, nameMetrics.height());
    if (p.showsLock)
        g.lock = QRect(g.name.right() + 1 + 6, top + (nameMetrics.height() - 10) / 2, 10, 10);
    g.detail = QRect(textLeft, top + nameMetrics.height() + 2, textWidth, detailMetrics.height());
    return g;
}

// Returns false when nothing was added, so the caller can tell that the menu is empty. Both
// callbacks are copied into connections that live as long as the menu, and must hold a function,
// since calling an empty one throws.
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
        // Without a reveal action this separator comes first, where QMenu hides it by default.
        menu.addSeparator();
        QAction* action = menu.addAction(Localizable::tr("Move to Trash"));
        action->setObjectName(QStringLiteral("loginItems.remove"));
        QObject::connect(action, &QAction::triggered, &menu, [remove] { remove(); });
        added = true;
    }
    return added;
}

QVariant Model::rowData(const LoginItem& item, int role) const
{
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
    // Rows are matched by id alone, so an item whose name or enabled flag changed still counts as
    // the same row.
    updateRows(std::move(items), [](const LoginItem& a, const LoginItem& b) { return a.id == b.id; });
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using namespace Design::ListRow;
    const LoginItem item = index.data(Model::ItemRole).value<LoginItem>();
    const Presentation p = present(item);
    const Geometry g = layout(option.rect, p);
    const Design::Appearance appearance = Design::appearanceOf(option.palette);
    const QColor primary = Design::primaryText(appearance);
    const QColor tertiary = Design::withAlpha(primary, 0.45);

    // The opacity, pen and brush set below would otherwise carry over to the rows painted next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        paintHover(*painter, QRectF(option.rect).adjusted(4, 2, -4, -2), appearance);
    paintIconTile(*painter, QRectF(g.tile), p.icon,
                  (p.purpleTile ? Design::Tint::purple : Design::Tint::orange).resolve(appearance), 8);
    paintLine(*painter, g.name, p.name, nameFont(), primary, Qt::ElideRight);
    if (p.showsLock)
        Design::Icons::paint(*painter, QRectF(g.lock), QStringLiteral("lock.fill"), tertiary);
    paintLine(*painter, g.detail, p.detail, detailFont(), tertiary, Qt::ElideMiddle);
    paintCapsule(*painter, g.badge, p.badge, badgeFont(), Design::withAlpha(primary, 0.06),
                 Design::secondaryText(appearance));

    // The switch: a capsule track with a round knob, dimmed when disabled.
    painter->setOpacity(p.switchEnabled ? 1.0 : 0.45);
    const QRectF track(g.toggle);
    painter->setPen(Qt::NoPen);
    painter->setBrush(p.switchOn ? Design::Tint::green.resolve(appearance) : Design::withAlpha(primary, 0.18));
    painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // QRectF::right() is left + width, so no + 1 is needed here. The 32 x 18 track gives a 14
    // pixel knob, 2 pixels from the edge: at left + 2 when off and left + 16 when on.
    const double knob = track.height() - 4;
    const double knobX = p.switchOn ? track.right() - 2 - knob : track.left() + 2;
    painter->setBrush(Qt::white);
    painter->drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));
    painter->restore();
}

namespace {

constexpr int switchPart = 1;

LoginItem itemOf(const QModelIndex& index)
{
    return index.data(Model::ItemRole).value<LoginItem>();
}

}  // namespace

Delegate::Delegate(QObject* parent)
    : ListRowDelegate(
          {.rowHeight = rowHeight, .doubleClickPresses = false},
          {.partAt =
               [](const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) {
                   // The target is larger than the drawn switch, 40 x 30 instead of 32 x 18.
                   // toolTipAt() uses the same margins, and the two must change together.
                   const QRect hit = layout(option.rect, present(itemOf(index))).toggle.adjusted(-4, -6, 4, 6);
                   return hit.contains(pos) ? switchPart : noPart;
               },
           .clicked =
               [this](QAbstractItemModel*, const QModelIndex& index, int, int) {
                   const LoginItem item = itemOf(index);
                   // A press on a protected item's switch does nothing. The item sent still
                   // carries its state from before the click.
                   if (present(item).switchEnabled)
                       Q_EMIT toggle(item);
               },
           .toolTipAt = [](const QStyleOptionViewItem& option, const QModelIndex& index,
                           const QPoint& pos) -> std::optional<QString> {
               return plainToolTip(toolTipAt(present(itemOf(index)), option.rect, pos));
           }},
          parent)
{
}

QString Delegate::toolTipAt(const Presentation& p, const QRect& row, const QPoint& pos)
{
    const Geometry g = layout(row, p);
    // The order matters where areas meet: the enlarged switch and lock targets are tested before
    // the texts. Since the path is elided in the middle when drawn, the tooltip is where it can be
    // read in full.
    if (g.toggle.adjusted(-4, -6, 4, 6).contains(pos))
        return p.switchToolTip;
    if (p.showsLock && g.lock.adjusted(-3, -3, 3, 3).contains(pos))
        return SystemWords::tr(readOnlyHelp);
    if (g.detail.contains(pos) || g.name.contains(pos))
        return p.detail;
    return {};
}

}  // namespace LoginItemRow
