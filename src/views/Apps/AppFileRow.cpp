/*
 * Presents found files as a two-level tree of groups and files and paints both kinds of row. The
 * model holds copies of the file list, selection, sizes and collapsed groups, each replaced
 * through its own setter. A click goes through the delegate to setData(), which leaves the stored
 * selection alone and emits the wanted one. The checkbox changes only when the owner passes that
 * selection back through setSelection(). The layout functions serve both painting and hit testing,
 * which keeps the drawn parts and their targets together.
 */
#include "views/Apps/AppFileRow.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/SystemWords.h"
#include "views/Cleanup/CleanupFileRow.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>

namespace AppFileRow {

namespace {

// The internal id of an index tells the levels apart: 0 marks a group, and a file carries the row
// of its group plus 1. A file in the group at row 2 therefore has id 3.
constexpr quintptr kGroupRow = 0;

}  // namespace

// All parts have fixed widths, and the size is anchored to the right edge. The title and count
// rectangles are upper bounds or anchors only: paint() moves the count up to the end of the
// measured title.
GroupGeometry groupLayout(const QRect& row)
{
    GroupGeometry g;
    const int mid = row.center().y();
    g.chevron = QRect(row.left() + 8, mid - 6, 12, 12);
    g.checkbox = QRect(row.left() + 28, mid - 9, 18, 18);
    g.tile = QRect(row.left() + 56, mid - 11, 22, 22);
    g.size = QRect(row.right() - 12 - 90, row.top(), 90, row.height());
    g.title = QRect(g.tile.right() + 10, row.top(), 220, row.height());
    g.count = QRect(g.title.right() + 6, mid - 10, 40, 20);
    return g;
}

// The rectangles of the two buttons are filled in whatever `hovered` says; it only changes the
// text width. In a row from x = 0, 600 wide, the texts start at 104 and get 331 with the buttons
// showing, 391 without.
FileGeometry fileLayout(const QRect& row, bool hovered)
{
    FileGeometry g;
    const int mid = row.center().y();
    g.checkbox = QRect(row.left() + 52, mid - 8, 16, 16);
    g.icon = QRect(g.checkbox.right() + 12, mid - 8, 16, 16);
    g.size = QRect(row.right() - 12 - 80, row.top(), 80, row.height());
    g.remove = QRect(g.size.left() - 8 - 24, mid - 12, 24, 24);
    g.reveal = QRect(g.remove.left() - 4 - 24, mid - 12, 24, 24);
    const int textLeft = g.icon.right() + 10;
    // A row too narrow for its fixed parts gives the texts a width of 0 instead of a negative one.
    const int textWidth = std::max(0, (hovered ? g.reveal.left() : g.size.left()) - 12 - textLeft);
    g.name = QRect(textLeft, row.top() + 4, textWidth, 18);
    g.path = QRect(textLeft, row.top() + 21, textWidth, 16);
    return g;
}

// ---- model ----

QModelIndex Model::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < groups_.size() ? createIndex(row, 0, kGroupRow) : QModelIndex();
    // Only groups have children, so a file as parent yields an invalid index.
    if (parent.internalId() != kGroupRow || parent.row() >= groups_.size())
        return {};
    if (row >= groups_.at(parent.row()).second.size())
        return {};
    // The plus 1 keeps the files of the first group from getting the id that marks a group.
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex Model::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupRow)
        return {};
    // Undoes the encoding of index(): id 3 leads to the group at row 2.
    return createIndex(int(child.internalId() - 1), 0, kGroupRow);
}

int Model::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(groups_.size());
    // Files report 0 children. Collapsed groups still report all of theirs, as hiding them is not
    // done in the model.
    if (parent.internalId() == kGroupRow && parent.row() < groups_.size())
        return int(groups_.at(parent.row()).second.size());
    return 0;
}

int Model::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const bool isGroup = index.internalId() == kGroupRow;
    // Finds the group for either level: by the row of a group index, or by the id of a file index.
    // The roles answered before the split below work for both.
    const auto& [group, paths] = groups_.at(isGroup ? index.row() : int(index.internalId() - 1));
    if (role == IsGroupRole)
        return isGroup;
    if (role == GroupRole)
        return int(group);
    if (isGroup) {
        switch (role) {
        case Qt::DisplayRole:
            return SystemWords::tr(LeftoverGroups::rawValue(group).toUtf8().constData());
        case Qt::CheckStateRole:
            return LeftoverGroups::groupCheckState(paths, selection_);
        case CountRole:
            return int(paths.size());
        case SizeRole: {
            // Files not measured yet count as 0, so sizes of 100, 250 and one unknown give 350. A
            // group always returns a number, even when none of its files is measured.
            qint64 total = 0;
            for (const QString& path : paths)
                total += sizes_.value(path, 0);
            return total;
        }
        case ExpandedRole:
            return !collapsed_.contains(group);
        default:
            return {};
        }
    }
    const QString& path = paths.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return Paths::lastComponent(path);
    case PathRole:
        return path;
    case Qt::CheckStateRole:
        return selection_.contains(path) ? Qt::Checked : Qt::Unchecked;
    case SizeRole:
        // An invalid value stands for "not measured", which paint() leaves blank; a measured size
        // of 0 is still shown.
        return sizes_.contains(path) ? QVariant(sizes_.value(path)) : QVariant();
    default:
        return {};
    }
}

bool Model::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only check states can be set. A return of true further down means that a request was sent,
    // not that the stored state has changed.
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Anything but a full check, a partial one included, counts as a request to clear.
    const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
    if (index.internalId() == kGroupRow) {
        Q_EMIT selectionRequested(
            LeftoverGroups::settingGroup(selection_, groups_.at(index.row()).second, checked));
        return true;
    }
    // The edit is made on a copy, so selection_ keeps matching what the rows show until the owner
    // answers.
    QSet<QString> selection = selection_;
    const QString path = groups_.at(int(index.internalId() - 1)).second.at(index.row());
    if (checked)
        selection.insert(path);
    else
        selection.remove(path);
    Q_EMIT selectionRequested(selection);
    return true;
}

Qt::ItemFlags Model::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsSelectable the view's own selection stays out of play, and the checkboxes are
    // the only way to choose a row.
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

void Model::setFiles(const QStringList& paths)
{
    // The comparison includes the order, so the same paths in another order do rebuild. Returning
    // early matters because a reset invalidates every index and makes a tree view forget which
    // rows are expanded.
    if (paths == files_)
        return;
    // The ids encode group positions, so regrouping would make existing indexes point at the wrong
    // files. A full reset drops them; the selection, sizes and collapsed set are kept.
    beginResetModel();
    files_ = paths;
    groups_ = LeftoverGroups::grouped(paths);
    endResetModel();
}

// Both corners of a dataChanged range must share a parent, so each group is announced on its own,
// followed by one range for its files. No roles are named, which means that any of them may have
// changed.
void Model::refreshAll()
{
    for (int g = 0; g < groups_.size(); ++g) {
        const QModelIndex group = index(g, 0);
        Q_EMIT dataChanged(group, group);
        const int files = rowCount(group);
        if (files > 0)
            Q_EMIT dataChanged(index(0, 0, group), index(files - 1, 0, group));
    }
}

void Model::setSelection(const QSet<QString>& selection)
{
    // This check spares the repaint of all rows when a selection comes back unchanged.
    if (selection == selection_)
        return;
    selection_ = selection;
    refreshAll();
}

// Every row is refreshed, since a new file size also changes the total of its group.
void Model::setSizes(const QHash<QString, qint64>& sizes)
{
    sizes_ = sizes;
    refreshAll();
}

// Changes only what ExpandedRole reports, and so the direction of the chevron. Expanding or
// collapsing the rows in the view is a separate step.
void Model::setCollapsed(const QSet<LeftoverGroup>& collapsed)
{
    collapsed_ = collapsed;
    refreshAll();
}

// The index is invalid when the group holds no files here, so callers must check it. It goes stale
// with the next rebuild in setFiles().
QModelIndex Model::groupIndex(LeftoverGroup group) const
{
    for (int g = 0; g < groups_.size(); ++g) {
        if (groups_.at(g).first == group)
            return index(g, 0);
    }
    return {};
}

// Searches group by group and returns the first match, or an invalid index for an unknown path.
// The cost grows with the number of files.
QModelIndex Model::fileIndex(const QString& path) const
{
    for (int g = 0; g < groups_.size(); ++g) {
        const qsizetype row = groups_.at(g).second.indexOf(path);
        if (row >= 0)
            return index(int(row), 0, index(g, 0));
    }
    return {};
}

// ---- delegate ----

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Design::Appearance appearance = Design::appearanceOf(option.palette);
    const QColor primary = Design::primaryText(appearance);
    const QColor secondary = Design::secondaryText(appearance);
    const QColor tertiary = Design::withAlpha(primary, 0.45);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool enabled = option.state & QStyle::State_Enabled;
    const QVariant size = index.data(Model::SizeRole);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(0.5);

    if (index.data(Model::IsGroupRole).toBool()) {
        const GroupGeometry g = groupLayout(option.rect);
        const auto group = LeftoverGroup(index.data(Model::GroupRole).toInt());
        const bool expanded = index.data(Model::ExpandedRole).toBool();
        Design::Icons::paint(*painter, QRectF(g.chevron),
                             expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), secondary);
        Design::paintCheckbox(*painter, QRectF(g.checkbox), index.data(Qt::CheckStateRole).value<Qt::CheckState>(),
                              Design::Tint::accent, appearance);
        Design::ListRow::paintIconTile(*painter, QRectF(g.tile), LeftoverGroups::icon(group),
                                       LeftoverGroups::tint(group).resolve(appearance), 6);

        QFont title = Design::font(13, QFont::DemiBold);
        painter->setFont(title);
        painter->setPen(primary);
        const QString text = index.data(Qt::DisplayRole).toString();
        // The title takes its measured width, up to 220, so that the count can follow it directly.
        // A title measuring 98 in a row from x = 0 becomes 100 wide, and the capsule starts at 87
        // + 100 + 6 = 193.
        const int titleWidth = std::min(g.title.width(), painter->fontMetrics().horizontalAdvance(text) + 2);
        painter->drawText(QRect(g.title.left(), g.title.top(), titleWidth, g.title.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
        const QString count = QString::number(index.data(Model::CountRole).toInt());
        painter->setFont(Design::font(11, QFont::DemiBold));
        const int countWidth = painter->fontMetrics().horizontalAdvance(count) + 16;
        const QRect capsule(g.title.left() + titleWidth + 6, g.count.top(), countWidth, g.count.height());
        Design::ListRow::paintCapsule(*painter, capsule, count, Design::font(11, QFont::DemiBold),
                                      Design::withAlpha(primary, 0.06), secondary);
        painter->setFont(Design::font(12, QFont::DemiBold));
        painter->drawText(g.size, Qt::AlignRight | Qt::AlignVCenter, ByteCountFormatter::string(size.toLongLong()));
        // This branch returns early and needs its own restore() to match the save() above.
        painter->restore();
        return;
    }

    const FileGeometry g = fileLayout(option.rect, hovered);
    const QString path = index.data(Model::PathRole).toString();
    if (hovered)
        Design::ListRow::paintHover(*painter, QRectF(option.rect).adjusted(40, 2, -4, -2), appearance);
    Design::paintCheckbox(*painter, QRectF(g.checkbox), index.data(Qt::CheckStateRole).value<Qt::CheckState>(),
                          Design::Tint::accent, appearance);
    icons_.paint(*painter, g.icon, path, secondary);
    using CleanupFileRow::singleLine;
    // The name loses its end when space is short, while the path below is cut in the middle to
    // keep both its start and the file name readable.
    Design::ListRow::paintLine(*painter, g.name, singleLine(index.data(Qt::DisplayRole).toString()),
                               Design::font(13), primary, Qt::ElideRight);
    Design::ListRow::paintLine(*painter, g.path, singleLine(Paths::abbreviatingHome(path)), Design::font(11),
                               tertiary, Qt::ElideMiddle);
    if (hovered) {
        Design::Icons::paint(*painter, QRectF(g.reveal).adjusted(4, 4, -4, -4), QStringLiteral("folder"), secondary);
        Design::Icons::paint(*painter, QRectF(g.remove).adjusted(4, 4, -4, -4), QStringLiteral("trash"),
                             Design::Tint::red.resolve(appearance));
    }
    // Tests for a value and not for a number above 0, so an empty file shows its size while an
    // unmeasured one shows nothing.
    if (size.isValid()) {
        painter->setFont(Design::font(12));
        painter->setPen(secondary);
        painter->drawText(g.size, Qt::AlignRight | Qt::AlignVCenter, ByteCountFormatter::string(size.toLongLong()));
    }
    painter->restore();
}

namespace {

enum Part { rowPart = 1, checkboxPart, revealPart, removePart };

bool isGroup(const QModelIndex& index)
{
    return index.data(Model::IsGroupRole).toBool();
}

int partAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos)
{
    // The checkbox target is grown from 18 to 26 wide, because a near miss would collapse or
    // expand the group instead.
    if (isGroup(index))
        return groupLayout(option.rect).checkbox.adjusted(-4, -4, 4, 4).contains(pos) ? checkboxPart : rowPart;
    // The default for `hovered` is fine here, as the button rectangles do not depend on it. A
    // file's checkbox needs no part of its own, since a click anywhere else in the row flips it
    // too.
    const FileGeometry g = fileLayout(option.rect);
    if (g.reveal.contains(pos))
        return revealPart;
    if (g.remove.contains(pos))
        return removePart;
    return rowPart;
}

std::optional<QString> toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos)
{
    if (isGroup(index))
        return std::nullopt;
    const FileGeometry g = fileLayout(option.rect);
    if (g.reveal.contains(pos))
        return SystemWords::tr("Reveal in Finder");
    if (g.remove.contains(pos))
        return Localizable::tr("Remove this file");
    // The row may show the path shortened, so the tooltip gives it in full.
    return plainToolTip(index.data(Model::PathRole).toString());
}

}  // namespace

// Groups are 38 high and files 42, so the height is also answered per index. The click lambda only
// forwards to the member function, which needs `this` to emit signals.
Delegate::Delegate(QObject* parent)
    : ListRowDelegate({.rowHeight = fileHeight},
                      {.partAt = partAt,
                       .clicked = [this](QAbstractItemModel* model, const QModelIndex& index, int pressedPart,
                                         int releasedPart) { clicked(model, index, pressedPart, releasedPart); },
                       .toolTipAt = toolTipAt,
                       .rowHeight = [](const QModelIndex& index) { return isGroup(index) ? groupHeight : fileHeight; }},
                      parent)
{
}

void Delegate::clicked(QAbstractItemModel* model, const QModelIndex& index, int pressedPart, int releasedPart)
{
    // A button counts only when press and release are on the same part. Pressing on the trash and
    // releasing on the name is treated as a plain row click, so it flips the checkbox and removes
    // nothing.
    const int part = pressedPart == releasedPart ? releasedPart : rowPart;
    // A partly checked group becomes fully checked, as only a full check is turned off. The model
    // answers with a request, so nothing has changed yet when setData() returns unless the owner
    // responds at once.
    const auto flip = [&] {
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    if (isGroup(index)) {
        if (part == checkboxPart)
            flip();
        else
            Q_EMIT toggleGroup(LeftoverGroup(index.data(Model::GroupRole).toInt()));
        return;
    }
    // Copied before any signal goes out, so the path stays valid even if a receiver changes the
    // list and the index with it.
    const QString path = index.data(Model::PathRole).toString();
    if (part == revealPart)
        Q_EMIT reveal(path);
    else if (part == removePart)
        Q_EMIT remove(path);
    else
        flip();
}

}  // namespace AppFileRow
