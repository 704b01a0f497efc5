/*
 * Turns developer cleanup items into a grouped list in three stages. Model places the items under
 * group headers, present() reduces an item with its advice and tick to ready strings and flags,
 * and layout() derives the rectangles from that and the row's rect. Painting and tool tips both
 * call layout(), so the pointer hits what was drawn. A click only emits the item's id; the tick
 * changes once setSelection() receives the new set. Lines refer to items by index, so the line
 * list and items_ have to change together.
 */
#include "views/DevCleanup/DevCleanupRow.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "views/Cleanup/CleanupFileRow.h"
#include "views/Components/AIAdviceChip.h"
#include "views/Components/AIAdviceReason.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Tokens.h"

#include <QPainter>

#include <algorithm>

using namespace Design;

namespace DevCleanupRow {

namespace {

// The hover fill is inset by padding, and the content of headers and items by padding + 6.
constexpr int padding = 4;
constexpr int tileSize = 28;

// layout() measures with these fonts and paint() draws with them. Using another font in just one
// of the two would cut the text or leave gaps.
QFont nameFont() { return Design::font(13, QFont::Medium); }
QFont captionFont() { return Design::font(11); }
QFont badgeFont() { return Design::font(10, QFont::DemiBold); }
QFont sizeFont() { return Design::font(12, QFont::Medium); }
QFont headerFont() { return Design::font(13, QFont::DemiBold); }

QString keepBadgeText()
{
    return Localizable::tr("Keep if needed");
}

// Follows the translated text, with 12 added for the capsule's ends.
int badgeWidth()
{
    return QFontMetrics(badgeFont()).horizontalAdvance(keepBadgeText()) + 12;
}

}  // namespace

QString groupSymbol(DevCleanupGroup group)
{
    switch (group) {
    case DevCleanupGroup::xcode:
        return QStringLiteral("hammer.fill");
    case DevCleanupGroup::packageCaches:
        return QStringLiteral("shippingbox.fill");
    case DevCleanupGroup::projectArtifacts:
        return QStringLiteral("folder.fill.badge.gearshape");
    case DevCleanupGroup::simulators:
        return QStringLiteral("iphone.gen3");
    }
    // Reached only by a value outside the enum, which is possible because paint() casts the group
    // from an int. Having no default case lets the compiler warn about a group without a symbol.
    return {};
}

// Gathers what a row shows, so that painting and layout need neither the item nor the advice
// table.
Presentation present(const DevCleanupItem& item, const std::optional<AIAdvice>& advice, bool checked)
{
    Presentation p;
    p.name = CleanupFileRow::singleLine(item.name);
    p.keepBadge = !item.regenerates;
    p.detail = CleanupFileRow::singleLine(item.detail);
    // The reason is set only when it has text, while the chip and the verdict below need just the
    // advice. Advice with an empty reason therefore still shows its chip and takes no extra line.
    if (advice && !advice->reason.isEmpty()) {
        p.reason = CleanupFileRow::singleLine(advice->reason);
        p.reasonIsKeep = advice->verdict == AIAdvice::Verdict::keep;
    }
    if (advice)
        p.verdict = advice->verdict;
    if (advice)
        p.chip = Localizable::tr(aiAdviceChipLook(advice->verdict, AIAdvisorContext::developer).label);
    p.size = ByteCountFormatter::string(item.size);
    p.checked = checked;
    p.symbol = groupSymbol(item.group);
    return p;
}

// Places the fixed parts from both ends and gives the text what is left. For a row 600 wide at x
// 0, the checkbox starts at 10, the tile at 33 and the text at 71. A size 50 wide starts at 540
// and a chip 60 wide at 470, so the text ends at 460 and is 389 wide.
Geometry layout(const QRect& row, const Presentation& p)
{
    Geometry g;
    const QRect inner = row.adjusted(padding + 6, 3, -(padding + 6), -3);
    int x = inner.left();
    g.checkbox = QRect(x, inner.center().y() - 7, 15, 15);
    x += 15 + 8;
    g.tile = QRect(x, inner.center().y() - tileSize / 2, tileSize, tileSize);
    x += tileSize + 10;

    // QRect::right() is the last column inside the rect; adding 1 makes `right` an exclusive edge,
    // so widths can be subtracted from it directly.
    int right = inner.right() + 1;
    const int sizeWidth = QFontMetrics(sizeFont()).horizontalAdvance(p.size) + 2;
    g.size = QRect(right - sizeWidth, inner.top(), sizeWidth, inner.height());
    right = g.size.left() - 10;
    // Without a chip its rect stays null and the text runs up to the size.
    if (p.chip) {
        const QSize chip = AIAdviceChip::chipSize(*p.chip);
        g.chip = QRect(QPoint(right - chip.width(), inner.center().y() - chip.height() / 2), chip);
        right = g.chip.left() - 10;
    }

    // The floor keeps the width positive in a very narrow row: 80 - 71 = 9 becomes 40.
    const int width = std::max(40, right - x);
    const QFontMetrics name(nameFont());
    const QFontMetrics caption(captionFont());
    // Lines are counted with the same font, width and limit of two that paint() uses, so the
    // heights reserved here fit the lines drawn there.
    const int detailLines = std::min<int>(2, elidedLines(p.detail, captionFont(), width, 2).size());
    const int reasonLines = p.reason ? std::min<int>(2, elidedLines(*p.reason, captionFont(), width, 2).size()) : 0;
    // Height of the whole text block, which is then centred in the row. With a name 16 high,
    // captions of 14, two detail lines and one reason line it is 16 + 2 + 28 + 2 + 14 = 62, so the
    // name starts 31 above the centre.
    const int column = name.height() + 2 + detailLines * caption.height() +
                       (reasonLines ? 2 + reasonLines * caption.height() : 0);
    int y = inner.center().y() - column / 2;
    int nameWidth = width;
    // A long name gives way to the badge: of 389, a badge of 90 and the gap of 6 leave it 293.
    if (p.keepBadge)
        nameWidth = std::max(20, width - badgeWidth() - 6);
    // A short name gets only its own width, so the badge follows it closely and the name's tool
    // tip does not extend over the blank space beside it.
    const int shownName = std::min(nameWidth, name.horizontalAdvance(p.name) + 1);
    g.name = QRect(x, y, shownName, name.height());
    if (p.keepBadge)
        g.badge = QRect(g.name.right() + 1 + 6, y + (name.height() - (QFontMetrics(badgeFont()).height() + 2)) / 2,
                        badgeWidth(), QFontMetrics(badgeFont()).height() + 2);
    y += name.height() + 2;
    g.detail = QRect(x, y, width, detailLines * caption.height());
    y += g.detail.height();
    if (reasonLines)
        g.reason = QRect(x, y + 2, width, reasonLines * caption.height());
    return g;
}

// ---- Model ----

QVariant Model::rowData(const Line& row, int role) const
{
    switch (role) {
    case KindRole:
        return int(row.kind);
    case GroupRole:
        return int(row.group);
    // Summed afresh on each request, over the group's items whether ticked or not, so there is no
    // stored total to keep up to date.
    case GroupSizeRole: {
        qint64 total = 0;
        for (const DevCleanupItem& item : items_) {
            if (item.group == row.group)
                total += item.size;
        }
        return total;
    }
    // Header lines carry the index -1, so the kind must be checked before items_.at() is reached;
    // the same goes for the roles below.
    case ItemRole:
        return row.kind == Kind::item ? QVariant::fromValue(items_.at(row.index)) : QVariant();
    case PresentationRole:
        if (row.kind != Kind::item)
            return {};
        // Built on request from the items, advice and selection held now, so a change to one of
        // them only has to announce the role.
        return QVariant::fromValue(present(items_.at(row.index), adviceFor(items_.at(row.index).id),
                                           selected_.contains(items_.at(row.index).id)));
    case Qt::DisplayRole:
        return row.kind == Kind::item ? items_.at(row.index).name : DevCleanupGroups::displayName(row.group);
    case Qt::CheckStateRole:
        if (row.kind != Kind::item)
            return {};
        return selected_.contains(items_.at(row.index).id) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

// When the ids and their order are unchanged, the lines stay and only their data is refreshed, for
// instance after a new size. That path keeps each line's group too, so an item must not change
// group while it keeps its id.
void Model::setItems(const QList<DevCleanupItem>& items)
{
    // The sizes are compared first because this form of std::equal reads as many elements from the
    // second list as the first one has.
    const bool same = items.size() == items_.size() &&
                      std::equal(items.begin(), items.end(), items_.begin(),
                                 [](const DevCleanupItem& a, const DevCleanupItem& b) { return a.id == b.id; });
    if (same) {
        items_ = items;
        touchAll();
        return;
    }
    QList<Line> lines;
    // Groups come in the order of allCases() and items keep their given order within a group. A
    // header is added at the first match, so a group without items has none. If xcode precedes
    // packageCaches, the items cache A, xcode B, cache C become header, B, header, A, C with the
    // indexes -1, 1, -1, 0, 2.
    for (DevCleanupGroup group : DevCleanupGroups::allCases()) {
        bool headed = false;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].group != group)
                continue;
            if (!headed) {
                lines.append({Kind::header, group, -1});
                headed = true;
            }
            lines.append({Kind::item, group, i});
        }
    }
    // The new lines index into the new list, so it has to be in place before the reset lets a view
    // ask for rows.
    items_ = items;
    resetRows(std::move(lines));
}

// The selection is kept by id and so outlives setItems(); an id without an item has no effect.
// PresentationRole is announced as well, because the drawn tick comes from there.
void Model::setSelection(const QSet<QUuid>& selected)
{
    selected_ = selected;
    touchAll({Qt::CheckStateRole, PresentationRole});
}

void Model::setAdvice(const QHash<QUuid, AIAdvice>& advice)
{
    advice_ = advice;
    touchAll({PresentationRole});
}

std::optional<AIAdvice> Model::adviceFor(const QUuid& id) const
{
    const auto it = advice_.constFind(id);
    if (it == advice_.constEnd())
        return std::nullopt;
    return *it;
}

// Searches line by line and returns -1 for an unknown id. The result counts header lines, so it is
// a row of the list and not an index into items_.
int Model::rowOf(const QUuid& id) const
{
    for (qsizetype row = 0; row < rows_.size(); ++row) {
        if (rows_[row].kind == Kind::item && items_.at(rows_[row].index).id == id)
            return int(row);
    }
    return -1;
}

// Uses the same test as present(), so it is true exactly when at least one item's presentation has
// a reason, and false for an empty list.
bool Model::anyReason() const
{
    return std::any_of(items_.begin(), items_.end(), [this](const DevCleanupItem& item) {
        const std::optional<AIAdvice> advice = adviceFor(item.id);
        return advice && !advice->reason.isEmpty();
    });
}

// ---- Delegate ----

namespace {

bool isItem(const QModelIndex& index)
{
    return Model::Kind(index.data(Model::KindRole).toInt()) == Model::Kind::item;
}

}  // namespace

// An item row is a single clickable part, wherever the pointer is, and a header has none. The
// click handler leaves the model alone and only emits the id.
Delegate::Delegate(QObject* parent)
    : ListRowDelegate(
          {.rowHeight = itemHeight, .fallbackWidth = 600},
          {.partAt = [](const QStyleOptionViewItem&, const QModelIndex& index,
                        const QPoint&) { return isItem(index) ? 1 : noPart; },
           .clicked = [this](QAbstractItemModel*, const QModelIndex& index, int,
                             int) { Q_EMIT toggle(index.data(Model::ItemRole).value<DevCleanupItem>().id); },
           .toolTipAt = [](const QStyleOptionViewItem& option, const QModelIndex& index,
                           const QPoint& pos) -> std::optional<QString> {
               if (!isItem(index))
                   return std::nullopt;
               return toolTipAt(index.data(Model::ItemRole).value<DevCleanupItem>(),
                                index.data(Model::PresentationRole).value<Presentation>(), option.rect, pos);
           },
           .rowHeight = [this](const QModelIndex& index) {
               // Item rows share one height and switch together through tallRows(), whether or not
               // the row in question has a reason itself.
               if (!isItem(index))
                   return headerHeight;
               return tallRows() ? itemHeightWithReason : itemHeight;
           }},
          parent)
{
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Appearance appearance = appearanceOf(option.palette);
    const QColor primary = primaryText(appearance);
    const QColor secondary = secondaryText(appearance);
    const QColor cyan = Tint::cyan.resolve(appearance);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (Model::Kind(index.data(Model::KindRole).toInt()) == Model::Kind::header) {
        const auto group = DevCleanupGroup(index.data(Model::GroupRole).toInt());
        // The 8 taken off the top separates a header from the group above it.
        const QRect row = option.rect.adjusted(padding + 6, 8, -(padding + 6), 0);
        Icons::paint(*painter, QRectF(row.left(), row.center().y() - 8, 16, 16), groupSymbol(group), cyan);
        painter->setFont(headerFont());
        painter->setPen(primary);
        painter->drawText(row.adjusted(16 + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          DevCleanupGroups::displayName(group));
        painter->setPen(secondary);
        painter->drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                          ByteCountFormatter::string(index.data(Model::GroupSizeRole).toLongLong()));
        // This early return needs its own restore() to match the save() above.
        painter->restore();
        return;
    }

    const Presentation p = index.data(Model::PresentationRole).value<Presentation>();
    const Geometry g = layout(option.rect, p);
    // Painted before the content so that it lies beneath it. Headers have already returned and get
    // no hover fill.
    if (option.state.testFlag(QStyle::State_MouseOver))
        ListRow::paintHover(*painter, QRectF(option.rect.adjusted(padding, 1, -padding, -1)), appearance);
    paintCheckbox(*painter, QRectF(g.checkbox), p.checked, Tint::cyan, appearance);
    ListRow::paintIconTile(*painter, QRectF(g.tile), p.symbol, cyan, 8);

    // Name, badge, detail, reason.
    ListRow::paintLine(*painter, g.name, p.name, nameFont(), primary, Qt::ElideMiddle);
    if (p.keepBadge) {
        const QColor orange = Tint::orange.resolve(appearance);
        ListRow::paintCapsule(*painter, g.badge, keepBadgeText(), badgeFont(), withAlpha(orange, 0.12), orange);
    }
    const QFontMetrics caption(captionFont());
    painter->setFont(captionFont());
    painter->setPen(secondary);
    // Each line is drawn in its own rect, stepping by the caption height that layout() multiplied
    // by the line count.
    int y = g.detail.top();
    for (const QString& line : elidedLines(p.detail, captionFont(), g.detail.width(), 2)) {
        painter->drawText(QRect(g.detail.left(), y, g.detail.width(), caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          line);
        y += caption.height();
    }
    if (p.reason) {
        // A reason for keeping the item stands out in orange; other reasons look like the detail.
        painter->setPen(p.reasonIsKeep ? Tint::orange.resolve(appearance) : secondary);
        y = g.reason.top();
        for (const QString& line : elidedLines(*p.reason, captionFont(), g.reason.width(), 2)) {
            painter->drawText(QRect(g.reason.left(), y, g.reason.width(), caption.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, line);
            y += caption.height();
        }
    }

    // present() sets both together; the verdict is needed again for the tint that belongs to the
    // label.
    if (p.chip && p.verdict)
        AIAdviceChip::paintChip(*painter, QRectF(g.chip), *p.chip,
                                aiAdviceChipLook(*p.verdict, AIAdvisorContext::developer).tint, appearance);
    painter->setFont(sizeFont());
    // The pen has to be set again, since the reason may have left it orange.
    painter->setPen(secondary);
    painter->drawText(g.size, Qt::AlignRight | Qt::AlignVCenter, p.size);
    painter->restore();
}

// Gives the uncut text of the part under the pointer: the name with the first path on a second
// line, the detail, or the reason. An item "Foo" with the paths /a and /b shows "Foo" and "/a".
// Elsewhere in the row the result is an empty string.
QString Delegate::toolTipAt(const DevCleanupItem& item, const Presentation& p, const QRect& row, const QPoint& pos)
{
    const Geometry g = layout(row, p);
    if (g.name.contains(pos))
        return plainToolTip(item.paths.isEmpty() ? item.name : item.name + QLatin1Char('\n') + item.paths.first());
    if (g.detail.contains(pos))
        return plainToolTip(item.detail);
    if (p.reason && g.reason.contains(pos))
        return plainToolTip(*p.reason);
    return {};
}

}  // namespace DevCleanupRow
