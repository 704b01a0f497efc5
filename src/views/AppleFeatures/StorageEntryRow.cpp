/*
 * Turns a measured entry into a painted, clickable list row in two steps: the entry and the total
 * become display texts and flags, then these and the row rectangle become pixel rectangles. The
 * model keeps the entries with one shared total and hands both out through roles. The delegate
 * repeats the two steps for painting, hit testing and tooltips and caches nothing, so the three
 * agree as long as they get the same row rectangle. A click ends as a signal carrying the entry;
 * acting on it is left to the receiver.
 */
#include "views/AppleFeatures/StorageEntryRow.h"

#include "models/Localizable.h"
#include "platform/SystemWords.h"
#include "views/Cleanup/CleanupFileRow.h"
#include "platform/ByteCountFormatter.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Tokens.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace StorageEntryRow {

namespace {

// The fonts are defined once because layout() measures with them and paint() draws with them. A
// font changed in only one of the two would no longer fit its rectangle.
QFont nameFont() { return Design::font(13.5, QFont::DemiBold); }
QFont detailFont() { return Design::font(11.5); }
QFont sizeFont() { return Design::font(13, QFont::DemiBold); }

constexpr int cardPadding = 12;
// The header's rowHeight of 74 includes this gap, which leaves a card 66 high. Change the two
// together.
constexpr int rowGap = 8;
const QString separator = QStringLiteral(" \u00B7 ");

}  // namespace

// The number gets no digit grouping, so 12345 stays "12345". The key arrives in a variable, so
// callers wrap the literal in QT_TRANSLATE_NOOP to let the translation tools find it.
QString counted(const char* key, qint64 count)
{
    return Localizable::tr(key).replace(QStringLiteral("%lld"), QString::number(count));
}

QString fileCountLabel(qint64 count)
{
    return count == 1 ? Localizable::tr("1 file") : counted(QT_TRANSLATE_NOOP("Localizable", "%lld files"), count);
}

QString folderCountLabel(qint64 count)
{
    return count == 1 ? Localizable::tr("1 folder") : counted(QT_TRANSLATE_NOOP("Localizable", "%lld folders"), count);
}

QString detailText(const StorageEntry& entry)
{
    switch (entry.kind) {
    case StorageEntry::Kind::directory:
        // The count includes the folder itself, so 4 shows as "3 folders" and 2 as "1 folder". The
        // lower bound keeps a count of 0 from showing as -1.
        return fileCountLabel(entry.fileCount) + separator +
               folderCountLabel(std::max<qint64>(entry.directoryCount - 1, 0));
    case StorageEntry::Kind::package:
        return Localizable::tr("Package · %@").replace(QStringLiteral("%@"), fileCountLabel(entry.fileCount));
    case StorageEntry::Kind::file:
        break;
    }
    return Localizable::tr("File");
}

double fraction(qint64 value, qint64 total)
{
    // An empty folder would otherwise compute 0 / 0, a NaN that std::clamp does not bring back
    // into range.
    if (total <= 0)
        return 0;
    // Both values become doubles first, as integer division would give 0 for any share below the
    // whole. A value above the total, such as 300 of 200, is held at 1.
    return std::clamp(double(value) / double(total), 0.0, 1.0);
}

int percentage(qint64 value, qint64 total)
{
    // 1 of 8 is 12.5 and gives 13. Each row is rounded on its own, so a list need not add up to
    // 100.
    return int(std::round(fraction(value, total) * 100));
}

// Layout, painting, tooltips, clicks and the accessible texts all start from this result, so a
// change here reaches them together.
Presentation present(const StorageEntry& entry, qint64 totalSize)
{
    Presentation p;
    switch (entry.kind) {
    case StorageEntry::Kind::directory:
        p.icon = QStringLiteral("folder.fill");
        p.accessibleHint = Localizable::tr("Open folder");
        break;
    case StorageEntry::Kind::package:
        p.icon = QStringLiteral("shippingbox.fill");
        p.accessibleHint = Localizable::tr("Package");
        break;
    case StorageEntry::Kind::file:
        p.icon = QStringLiteral("doc.fill");
        p.accessibleHint = Localizable::tr("File");
        break;
    }
    p.name = CleanupFileRow::singleLine(entry.name());
    p.detail = detailText(entry);
    if (entry.skippedCount >= 1)
        p.skipped = counted(QT_TRANSLATE_NOOP("Localizable", "%lld skipped"), entry.skippedCount);
    if (entry.inaccessibleCount >= 1)
        p.inaccessible = counted(QT_TRANSLATE_NOOP("Localizable", "%lld inaccessible"), entry.inaccessibleCount);
    // These are the conditions that fill the two texts above, so the triangle comes with at least
    // one of them.
    p.warning = entry.skippedCount > 0 || entry.inaccessibleCount > 0;
    p.size = ByteCountFormatter::string(entry.allocatedSize);
    p.fraction = fraction(entry.allocatedSize, totalSize);
    p.opens = entry.kind == StorageEntry::Kind::directory;
    p.accessibleText = p.name + QStringLiteral(", ") + p.size;
    return p;
}

// Places the fixed parts from the right edge inwards and gives the texts what is left. In a folder
// row from x = 0, 600 wide, the button starts at 564, the chevron at 542 and a size 76 wide at
// 455, leaving 58 to 442 for the texts. Without a chevron the size moves 22 to the right.
Geometry layout(const QRect& row, const Presentation& p)
{
    Geometry g;
    g.card = QRect(row.left(), row.top(), row.width(), row.height() - rowGap);
    const QRect inner = g.card.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    const int midY = inner.center().y();
    // QRect::right() is the last pixel inside, not the one after it, hence the + 1 here and below:
    // 587 - 24 + 1 = 564 makes the button end exactly on 587.
    g.reveal = QRect(inner.right() - 24 + 1, midY - 12 + 1, 24, 24);
    const int areaRight = g.reveal.left() - 12;
    g.tile = QRect(inner.left(), midY - 17 + 1, 34, 34);
    int right = areaRight;
    if (p.opens) {
        g.chevron = QRect(right - 11 + 1, midY - 5, 11, 11);
        right = g.chevron.left() - 12;
    }
    const QFontMetrics sizeMetrics(sizeFont());
    // The minimum keeps the text column equally wide in rows of the same kind until a size text
    // needs more than 76.
    const int sizeWidth = std::max(76, sizeMetrics.horizontalAdvance(p.size) + 2);
    g.size = QRect(right - sizeWidth + 1, midY - sizeMetrics.height() / 2, sizeWidth, sizeMetrics.height());
    const int textLeft = g.tile.right() + 1 + 12;
    const int textRight = g.size.left() - 12;
    const int textWidth = std::max(0, textRight - textLeft);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics detailMetrics(detailFont());
    // The height of name, detail line and bar with the two gaps of 6, used to centre them as one
    // block. A gap changed further down must change here too.
    const int column = nameMetrics.height() + 6 + detailMetrics.height() + 6 + 5;
    const int top = midY - column / 2 + 1;
    // Room for the triangle and its gap is taken before the name is sized, so a long name is
    // shortened instead of pushing the triangle out. In a column of 385 the name gets at most 368.
    const int warningSpace = p.warning ? 7 + 10 : 0;
    const int nameWidth = std::min(nameMetrics.horizontalAdvance(p.name) + 2, std::max(0, textWidth - warningSpace));
    g.name = QRect(textLeft, top, nameWidth, nameMetrics.height());
    if (p.warning)
        g.warning = QRect(g.name.right() + 1 + 7, top + (nameMetrics.height() - 10) / 2, 10, 10);
    const int detailTop = top + nameMetrics.height() + 6;
    int x = textLeft;
    // Each call moves x on, so the order of calls is the order on screen. A text gets at most the
    // rest of the column: after a first text 200 wide in a column of 385, the next starts 208 in
    // and may take 177. With nothing left the width is 0, never negative.
    const auto place = [&](const QString& text) {
        const int width = std::min(detailMetrics.horizontalAdvance(text) + 2, std::max(0, textLeft + textWidth - x));
        const QRect rect(x, detailTop, width, detailMetrics.height());
        x += width + 8;
        return rect;
    };
    g.detail = place(p.detail);
    if (!p.skipped.isEmpty())
        g.skipped = place(p.skipped);
    if (!p.inaccessible.isEmpty())
        g.inaccessible = place(p.inaccessible);
    g.bar = QRect(textLeft, detailTop + detailMetrics.height() + 6, textWidth, 5);
    return g;
}

// The lambdas hold copies of the callbacks, but whatever those capture must still exist when an
// action is triggered. The menu is the context of the connections, so they end with it. `open`
// goes unused unless the entry is a folder.
void fillMenu(QMenu& menu, const StorageEntry& entry, std::function<void()> open, std::function<void()> reveal)
{
    if (entry.kind == StorageEntry::Kind::directory) {
        QAction* action = menu.addAction(Localizable::tr("Open Folder"));
        action->setObjectName(QStringLiteral("spaceExplorer.open"));
        QObject::connect(action, &QAction::triggered, &menu, [open] { open(); });
    }
    QAction* action = menu.addAction(SystemWords::tr(revealHelp));
    action->setObjectName(QStringLiteral("spaceExplorer.reveal"));
    QObject::connect(action, &QAction::triggered, &menu, [reveal] { reveal(); });
}

QVariant Model::rowData(const StorageEntry& entry, int role) const
{
    switch (role) {
    case EntryRole:
        return QVariant::fromValue(entry);
    case TotalRole:
        return totalSize_;
    case Qt::DisplayRole:
        return entry.name();
    case Qt::AccessibleTextRole:
        return present(entry, totalSize_).accessibleText;
    case Qt::AccessibleDescriptionRole:
        return present(entry, totalSize_).accessibleHint;
    default:
        return {};
    }
}

void Model::setEntries(QList<StorageEntry> entries, qint64 totalSize)
{
    // Set before the reset, so that anything reading TotalRole in response to it already gets the
    // new total.
    totalSize_ = totalSize;
    resetRows(std::move(entries));
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const StorageEntry entry = index.data(Model::EntryRole).value<StorageEntry>();
    const Presentation p = present(entry, index.data(Model::TotalRole).toLongLong());
    const Geometry g = layout(option.rect, p);
    const Design::Appearance appearance = Design::appearanceOf(option.palette);
    const QColor primary = Design::primaryText(appearance);
    const QColor secondary = Design::secondaryText(appearance);
    const QColor tertiary = Design::withAlpha(primary, 0.45);
    const QColor accent = Design::Tint::accent.resolve(appearance);
    const QColor orange = Design::Tint::orange.resolve(appearance);

    // The view goes on to paint other rows with this painter, so the pen, brush, font and hint set
    // below must be undone by restore().
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The flat card.
    const QRectF card(g.card);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Design::Surface::card.resolve(appearance));
    painter->drawRoundedRect(card, 10, 10);
    painter->setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so insetting by half the pen width of 0.5 keeps the border
    // inside the card.
    painter->setPen(QPen(Design::withAlpha(primary, 0.075), 0.5));
    painter->drawRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);

    Design::ListRow::paintIconTile(*painter, QRectF(g.tile), p.icon, accent, 9);
    Design::ListRow::paintLine(*painter, g.name, p.name, nameFont(), primary, Qt::ElideMiddle);
    if (p.warning)
        Design::Icons::paint(*painter, QRectF(g.warning), QStringLiteral("exclamationmark.triangle.fill"), orange);

    Design::ListRow::paintLine(*painter, g.detail, p.detail, detailFont(), secondary, Qt::ElideRight);
    if (!p.skipped.isEmpty())
        Design::ListRow::paintLine(*painter, g.skipped, p.skipped, detailFont(), orange, Qt::ElideRight);
    if (!p.inaccessible.isEmpty())
        Design::ListRow::paintLine(*painter, g.inaccessible, p.inaccessible, detailFont(), orange, Qt::ElideRight);

    // The usage bar: a faint track and the share in the accent colour.
    const QRectF track(g.bar);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Design::withAlpha(secondary, 0.12));
    painter->drawRoundedRect(track, 2.5, 2.5);
    // A share of 0 leaves the bare track. The width stays fractional: 0.25 of a track of 385 is
    // 96.25.
    if (p.fraction > 0) {
        painter->setBrush(accent);
        painter->drawRoundedRect(QRectF(track.left(), track.top(), track.width() * p.fraction, track.height()), 2.5,
                                 2.5);
    }

    painter->setFont(sizeFont());
    painter->setPen(secondary);
    const QFontMetricsF sizeMetrics(sizeFont());
    // The text is drawn from its left end on the baseline, so right alignment is worked out here:
    // the edge just past the rectangle minus the measured width, and the top plus the ascent.
    const double sizeWidth = Design::tabularTextWidth(sizeMetrics, p.size);
    Design::drawTabularText(*painter,
                            QPointF(g.size.right() + 1 - sizeWidth, g.size.top() + sizeMetrics.ascent()), p.size);
    if (p.opens)
        Design::Icons::paint(*painter, QRectF(g.chevron), QStringLiteral("chevron.right"), tertiary);
    // The icon is drawn 16 wide inside the 24 wide button, and all 24 take the click. It turns to
    // the accent colour while the pointer is anywhere over the row.
    Design::Icons::paint(*painter, QRectF(g.reveal).adjusted(4, 4, -4, -4), QStringLiteral("arrow.forward.square"),
                         (option.state & QStyle::State_MouseOver) ? accent : secondary);
    painter->restore();
}

namespace {

enum Part { cardPart = 1, revealPart };

// Must read the same roles as paint(), or the hit areas would drift from what is drawn.
Presentation presentationOf(const QModelIndex& index)
{
    return present(index.data(Model::EntryRole).value<StorageEntry>(), index.data(Model::TotalRole).toLongLong());
}

}  // namespace

Delegate::Delegate(QObject* parent)
    : ListRowDelegate(
          {.rowHeight = rowHeight, .doubleClickPresses = false},
          {.partAt =
               [](const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) {
                   const Geometry g = layout(option.rect, presentationOf(index));
                   // The gap of 8 below the card is still inside the row rectangle, but counts as
                   // no part of it.
                   if (!g.card.contains(pos))
                       return int(noPart);
                   return g.reveal.contains(pos) ? int(revealPart) : int(cardPart);
               },
           .clicked =
               [this](QAbstractItemModel*, const QModelIndex& index, int, int releasedPart) {
                   // This is a copy, so the receiver of the signal may reset the model without
                   // losing the entry. Only the part under the release counts, and a click on the
                   // card of a file or package emits nothing.
                   const StorageEntry entry = index.data(Model::EntryRole).value<StorageEntry>();
                   if (releasedPart == revealPart)
                       Q_EMIT reveal(entry);
                   else if (presentationOf(index).opens)
                       Q_EMIT open(entry);
               },
           .toolTipAt = [](const QStyleOptionViewItem& option, const QModelIndex& index,
                           const QPoint& pos) -> std::optional<QString> {
               return plainToolTip(toolTipAt(presentationOf(index), option.rect, pos));
           }},
          parent)
{
}

QString Delegate::toolTipAt(const Presentation& p, const QRect& row, const QPoint& pos)
{
    const Geometry g = layout(row, p);
    if (g.reveal.contains(pos))
        return SystemWords::tr(revealHelp);
    // The triangle is only 10 wide, so its target is grown to 16. The flag must be tested as well:
    // without a warning the rectangle is a default one, and growing that would cover points around
    // 0, 0.
    if (p.warning && g.warning.adjusted(-3, -3, 3, 3).contains(pos))
        return Localizable::tr(warningHelp);
    return {};
}

}  // namespace StorageEntryRow
