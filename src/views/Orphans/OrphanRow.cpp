/*
 * Lays out, paints and handles clicks on the rows of the orphans list. The model holds the paths,
 * ticks and sizes it is given, and the delegate reads them back by role for the row at hand. The
 * delegate keeps no selection: a click emits a signal with the path, and the tick changes once
 * setSelection has been called on the model. Painting, hit testing and tooltips take their
 * rectangles from the same layout function, so what is drawn and what reacts stay in step.
 */
#include "views/Orphans/OrphanRow.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/SystemWords.h"
#include "views/Cleanup/CleanupFileRow.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"

#include <QFileInfo>
#include <QMenu>
#include <QPainter>

namespace OrphanRow {

namespace {

QFont nameFont() { return Design::font(13); }
QFont pathFont() { return Design::font(11); }
QFont sizeFont() { return Design::font(12); }

}  // namespace

// Places the checkbox and icon from the left, the size and reveal button from the right, and gives
// the text what remains. QRect::right() is the last pixel inside, hence each + 1. For a row at 0,0
// of 600 by 44: checkbox at x 12, icon at 37, text at 63, size at 504, reveal at 474, so the text
// is 474 - 8 - 63 = 403 wide.
Geometry layout(const QRect& row)
{
    Geometry g;
    // Inset 4 across and 2 down, as the hover fill.
    const QRect inner = row.adjusted(4 + 8, 2, -(4 + 8), -2);
    const int mid = inner.center().y();
    g.checkbox = QRect(inner.left(), mid - 7, 15, 15);
    g.icon = QRect(g.checkbox.right() + 1 + 10, mid - 8, 16, 16);
    g.size = QRect(inner.right() + 1 - 84, inner.top(), 84, inner.height());
    g.reveal = QRect(g.size.left() - 8 - 22, mid - 11, 22, 22);
    const int textLeft = g.icon.right() + 1 + 10;
    // A row too narrow for all parts gets a text width of 0, not a negative one.
    const int textWidth = std::max(0, g.reveal.left() - 8 - textLeft);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics pathMetrics(pathFont());
    // Centres the two text lines and the 2 pixel gap as one block on the row's middle.
    const int top = mid - (nameMetrics.height() + 2 + pathMetrics.height()) / 2 + 1;
    g.name = QRect(textLeft, top, textWidth, nameMetrics.height());
    g.path = QRect(textLeft, top + nameMetrics.height() + 2, textWidth, pathMetrics.height());
    return g;
}

void fillMenu(QMenu& menu, const MenuActions& actions)
{
    // The callback is copied into the connection, so the MenuActions may be gone by the time an
    // item is chosen. An item with an empty callback is still listed and does nothing.
    const auto add = [&menu](const char* text, const char* name, const std::function<void()>& action) {
        QAction* item = menu.addAction(SystemWords::tr(text));
        item->setObjectName(QString::fromLatin1(name));
        QObject::connect(item, &QAction::triggered, &menu, [action] {
            if (action)
                action();
        });
    };
    add("Reveal in Finder", "orphans.menu.reveal", actions.reveal);
    add("Copy Path", "orphans.menu.copyPath", actions.copyPath);
    menu.addSeparator();
    add("Always Ignore", "orphans.menu.ignore", actions.ignore);
    add("Move to Trash", "orphans.menu.trash", actions.trash);
}

QVariant Model::rowData(const QString& path, int role) const
{
    switch (role) {
    case PathRole:
        return path;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return Paths::lastComponent(path);
    case Qt::CheckStateRole:
        return selection_.contains(path) ? Qt::Checked : Qt::Unchecked;
    // An unmeasured path gives an invalid variant, which paint leaves blank; a measured size of 0
    // is valid and is drawn.
    case SizeRole: {
        const auto found = sizes_.constFind(path);
        return found == sizes_.constEnd() ? QVariant() : QVariant(*found);
    }
    default:
        return {};
    }
}

void Model::setPaths(const QStringList& paths)
{
    if (paths == rows_)
        return;
    resetRows(paths);
}

void Model::setSelection(const QSet<QString>& selection)
{
    // Compares old and new ticks row by row and reports just the rows that differ. Going from {a,
    // b} to {b, c} repaints a and c but not b; ticked paths that are not listed are kept without a
    // signal.
    const QSet<QString> before = std::exchange(selection_, selection);
    for (int row = 0; row < rows_.size(); ++row) {
        if (before.contains(rows_.at(row)) != selection_.contains(rows_.at(row)))
            Q_EMIT dataChanged(index(row), index(row), {Qt::CheckStateRole});
    }
}

void Model::setSizes(const QHash<QString, qint64>& sizes)
{
    // The map is replaced, not merged, so a path missing from the new one loses its size; hence
    // all rows are told.
    sizes_ = sizes;
    touchAll({SizeRole});
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using namespace Design::ListRow;
    const Design::Appearance appearance = Design::appearanceOf(option.palette);
    const QColor primary = Design::primaryText(appearance);
    const QColor secondary = Design::secondaryText(appearance);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const Geometry g = layout(option.rect);
    const QString path = index.data(Model::PathRole).toString();

    // The painter is shared with the rows drawn after this one, so the dimming of a disabled row
    // must be undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option.state & QStyle::State_Enabled))
        painter->setOpacity(0.5);
    if (hovered)
        paintHover(*painter, QRectF(option.rect).adjusted(4, 2, -4, -2), appearance);
    Design::paintCheckbox(*painter, QRectF(g.checkbox),
                          index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked, Design::Tint::pink,
                          appearance);
    icons_.paint(*painter, g.icon, path, secondary);

    paintLine(*painter, g.name, CleanupFileRow::singleLine(Paths::lastComponent(path)), nameFont(), primary,
              Qt::ElideRight);
    paintLine(*painter, g.path, CleanupFileRow::singleLine(path), pathFont(), Design::withAlpha(primary, 0.45),
              Qt::ElideMiddle);
    if (hovered)
        Design::Icons::paint(*painter, QRectF(g.reveal).adjusted(4, 4, -4, -4), QStringLiteral("folder"), secondary);

    const QVariant size = index.data(Model::SizeRole);
    if (size.isValid())
        paintTrailingSize(*painter, g.size, ByteCountFormatter::string(size.toLongLong()), sizeFont(), secondary);
    painter->restore();
}

namespace {

enum Part { rowPart = 1, revealPart };

}  // namespace

Delegate::Delegate(QObject* parent)
    : ListRowDelegate(
          {.rowHeight = rowHeight},
          {.partAt = [](const QStyleOptionViewItem& option, const QModelIndex&,
                        const QPoint& pos) { return layout(option.rect).reveal.contains(pos) ? revealPart : rowPart; },
           .clicked =
               [this](QAbstractItemModel*, const QModelIndex& index, int pressedPart, int releasedPart) {
                   const QString path = index.data(Model::PathRole).toString();
                   // Revealing needs both press and release on the button; any other pair reaching
                   // this handler toggles the row.
                   if (pressedPart == revealPart && releasedPart == revealPart)
                       Q_EMIT reveal(path);
                   else
                       Q_EMIT toggle(path);
               },
           .toolTipAt = [](const QStyleOptionViewItem& option, const QModelIndex& index,
                           const QPoint& pos) -> std::optional<QString> {
               return layout(option.rect).reveal.contains(pos) ? SystemWords::tr("Reveal in Finder")
                                                               : plainToolTip(index.data(Model::PathRole).toString());
           }},
          parent)
{
}

}  // namespace OrphanRow
