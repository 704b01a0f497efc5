/*
 * Shows groups of identical files as cards in a list view and turns clicks on them into calls on
 * the page's model. The list model keeps no copy of the result: it reads the page's groups live
 * and stores only a map from file url to row, so reload() has to follow a change of result. The
 * delegate draws and hit-tests a card through one shared Geometry, and asks the page at that
 * moment what is expanded, ticked or being moved. The first file of a group is treated as the copy
 * to keep and has no checkbox.
 */
#include "views/DuplicateFinder/DuplicateGroupList.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "viewmodels/DuplicateFinder/DuplicateFinderModel.h"
#include "viewmodels/DuplicateFinder/DuplicateGroupSelection.h"
#include "views/design/Icons.h"
#include "views/design/Tokens.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace DuplicateGroupList {

namespace {

QString localized(const char* text)
{
    return Localizable::tr(text);
}

// Cuts the path before its last slash: "/a/b/c.txt" gives "/a/b". A slash at position 0, as in
// "/c.txt", and a path without one both give "/", so the caption is not left blank.
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

}  // namespace

// Fills the url map at once, so a page that already has a result is shown without a further
// reload(). The page is held by reference and must outlive this model.
Model::Model(DuplicateFinderModel& page, QObject* parent) : QAbstractListModel(parent), page_(page)
{
    reload();
}

int Model::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no children; before there is a result the list is
    // simply empty.
    if (parent.isValid() || !page_.result())
        return 0;
    return int(page_.result()->groups.size());
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    const DuplicateGroup* group = groupAt(index.row());
    if (!group)
        return {};
    // The delegate draws the card from the group itself. This text, the name of the kept copy,
    // serves whatever asks the model for plain or accessible text.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return group->files.isEmpty() ? QString() : Paths::lastComponent(group->files.first().url);
    return {};
}

// The pointer leads into the page's own result and holds only until that result is replaced, so
// use it at once or copy the group. It is null without a result or for a row out of range.
const DuplicateGroup* Model::groupAt(int row) const
{
    if (!page_.result() || row < 0 || row >= page_.result()->groups.size())
        return nullptr;
    return &page_.result()->groups[row];
}

// The reset tells the views to drop their old rows and indexes. The url map is rebuilt inside it,
// so that both describe the same result when the views read again.
void Model::reload()
{
    beginResetModel();
    rowOfFile_.clear();
    if (page_.result()) {
        const QList<DuplicateGroup>& groups = page_.result()->groups;
        for (int row = 0; row < groups.size(); ++row) {
            for (const DuplicateFile& file : groups[row].files)
                rowOfFile_.insert(file.url, row);
        }
    }
    endResetModel();
}

// Repaints only the cards that hold one of these files. Urls that are in no group are skipped, and
// two urls of one group just announce the same row twice.
void Model::selectionChanged(const QSet<QString>& urls)
{
    for (const QString& url : urls) {
        const auto row = rowOfFile_.constFind(url);
        // The map dates from the last reload() while rowCount() reads the current result, so a
        // remembered row may lie past the end of a shorter list.
        if (row != rowOfFile_.constEnd() && *row < rowCount()) {
            const QModelIndex changed = index(*row);
            Q_EMIT dataChanged(changed, changed);
        }
    }
}

// Where the parts of a card lie, for painting and for clicks alike.
struct Delegate::Geometry {
    QRect card;
    QRect selectButton;
    QRect chevron;
    QRect chip;
    QList<QRect> checkboxes;  // per file; empty rect for the kept copy
    QList<QRect> reveals;

    Geometry(const QRect& rect, const DuplicateGroup& group, bool expanded)
    {
        // The item's rectangle includes the gap below the card; cutting it off here leaves that
        // strip unpainted and unclickable.
        card = rect.adjusted(0, 0, 0, -spacing);
        const int top = card.top();
        // The header is laid out from the right edge inwards. For a card with left 0 and width
        // 600, right() is 599, so the chevron starts at 569, the button at 447 and the chip at
        // 285.
        chevron = QRect(card.right() - 14 - 16, top + (headerHeight - 16) / 2, 16, 16);
        selectButton = QRect(chevron.left() - 12 - 110, top + (headerHeight - 28) / 2, 110, 28);
        chip = QRect(selectButton.left() - 12 - 150, top + (headerHeight - 22) / 2, 150, 22);
        // A closed card leaves both lists empty, so they may be indexed by file only when the
        // group is expanded.
        if (!expanded)
            return;
        for (qsizetype i = 0; i < group.files.size(); ++i) {
            const int rowTop = top + headerHeight + int(i) * fileRowHeight;
            // The kept copy still gets an entry, though a null one, so that checkboxes, reveals
            // and files share the same index.
            checkboxes.append(i == 0 ? QRect() : QRect(card.left() + 14, rowTop + (fileRowHeight - 18) / 2, 18, 18));
            reveals.append(QRect(card.right() - 14 - 18, rowTop + (fileRowHeight - 18) / 2, 18, 18));
        }
    }
};

Delegate::Delegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The height depends on whether the group is open: three files add three row heights to the header
// and gap. It must match the rows in Geometry, and a view has to lay out again after a group is
// opened or closed.
QSize Delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const Model*>(index.model());
    const DuplicateGroup* group = model ? model->groupAt(index.row()) : nullptr;
    int height = headerHeight + spacing;
    if (group && model->page().expandedGroupIDs().contains(group->digest))
        height += int(group->files.size()) * fileRowHeight;
    return QSize(option.rect.width(), height);
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const Model*>(index.model());
    const DuplicateGroup* group = model ? model->groupAt(index.row()) : nullptr;
    // Leaving here, before save(), keeps the painter's state balanced and protects the first()
    // calls below from an empty group.
    if (!group || group->files.isEmpty())
        return;
    const DuplicateFinderModel& page = model->page();
    const bool expanded = page.expandedGroupIDs().contains(group->digest);
    const Geometry g(option.rect, *group, expanded);
    const Design::Appearance appearance = Design::appearanceOf(option.palette);
    const QColor accent = Design::Tint::accent.resolve(appearance);
    const QColor green = Design::Tint::green.resolve(appearance);
    const QColor text = option.palette.color(QPalette::WindowText);
    QColor secondary = text;
    secondary.setAlphaF(0.62);
    QColor tertiary = text;
    tertiary.setAlphaF(0.42);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and
    // within the card.
    card.addRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor fill = option.palette.color(QPalette::Base);
    painter->fillPath(card, fill);
    QColor edge = accent;
    edge.setAlphaF(0.22);
    painter->setPen(QPen(edge, 1));
    painter->drawPath(card);

    // Header.
    const QRect tile(g.card.left() + 14, g.card.top() + (headerHeight - 34) / 2, 34, 34);
    QColor tileFill = accent;
    tileFill.setAlphaF(0.14);
    QPainterPath tilePath;
    tilePath.addRoundedRect(QRectF(tile), 9, 9);
    painter->fillPath(tilePath, tileFill);
    Design::Icons::paint(*painter, QRectF(tile).adjusted(8, 8, -8, -8), QStringLiteral("doc.on.doc.fill"), accent);

    const DuplicateFile& keeper = group->files.first();
    const int textLeft = tile.right() + 12;
    // The text gets what lies between tile and chip: in a card 600 wide, 285 - 12 - 59 = 214. The
    // lower bound of 40 keeps the width positive in a very narrow view.
    const int textWidth = std::max(40, g.chip.left() - 12 - textLeft);
    QFont nameFont = option.font;
    // Comes to about 14 points and, unlike the caption below, does not follow the size of the
    // view's font.
    nameFont.setPointSizeF(14 * 0.75 * 1.333);
    nameFont.setWeight(QFont::DemiBold);
    painter->setFont(nameFont);
    painter->setPen(text);
    const QFontMetrics nameMetrics(nameFont);
    painter->drawText(QRect(textLeft, g.card.top() + 12, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(Paths::lastComponent(keeper.url), Qt::ElideMiddle, textWidth));
    QFont caption = option.font;
    caption.setPointSizeF(option.font.pointSizeF() * 0.9);
    painter->setFont(caption);
    painter->setPen(secondary);
    const QString copies = localized("%1 exact copies \u00b7 %2 each")
                               .arg(QString::number(group->files.size()), ByteCountFormatter::string(keeper.size));
    painter->drawText(QRect(textLeft, g.card.top() + 14 + nameMetrics.height(), textWidth, QFontMetrics(caption).height()),
                      Qt::AlignLeft | Qt::AlignVCenter, copies);

    // The reviewable chip.
    const qint64 reviewable = qint64(group->files.size() - 1) * keeper.size;
    QColor chipFill = green;
    chipFill.setAlphaF(0.14);
    QPainterPath chipPath;
    chipPath.addRoundedRect(QRectF(g.chip), 11, 11);
    painter->fillPath(chipPath, chipFill);
    Design::Icons::paint(*painter, QRectF(g.chip.left() + 7, g.chip.top() + 4, 14, 14), QStringLiteral("arrow.down.circle"),
                         green);
    painter->setPen(green);
    painter->drawText(g.chip.adjusted(25, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      localized("%1 reviewable").arg(ByteCountFormatter::string(reviewable)));

    // "Select copies" / "Clear".
    const bool moving = page.isMovingToTrash();
    QColor buttonEdge = text;
    buttonEdge.setAlphaF(moving ? 0.12 : 0.25);
    QPainterPath button;
    button.addRoundedRect(QRectF(g.selectButton).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter->setPen(QPen(buttonEdge, 1));
    painter->drawPath(button);
    painter->setPen(moving ? tertiary : text);
    painter->setFont(option.font);
    painter->drawText(g.selectButton, Qt::AlignCenter,
                      DuplicateSelection::groupCandidatesSelected(group->files, page.selectedIDs()) ? localized("Clear")
                                                                                              : localized("Select copies"));
    Design::Icons::paint(*painter, QRectF(g.chevron),
                         expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), secondary);

    // The copies.
    if (expanded) {
        QColor line = text;
        line.setAlphaF(0.1);
        for (qsizetype i = 0; i < group->files.size(); ++i) {
            const DuplicateFile& file = group->files[i];
            const int rowTop = g.card.top() + headerHeight + int(i) * fileRowHeight;
            painter->setPen(QPen(line, 1));
            painter->drawLine(g.card.left() + (i == 0 ? 0 : 49), rowTop, g.card.right() - (i == 0 ? 0 : 0), rowTop);
            // Geometry has a null rectangle for the kept copy, so the place for its shield is
            // worked out here, in line with the checkboxes below it.
            const QRect control = i == 0 ? QRect(g.card.left() + 14, rowTop + (fileRowHeight - 18) / 2, 18, 18)
                                         : g.checkboxes[i];
            if (i == 0) {
                Design::Icons::paint(*painter, QRectF(control), QStringLiteral("checkmark.shield.fill"), green);
            } else {
                const bool selected = page.selectedIDs().contains(file.url);
                QPainterPath box;
                box.addRoundedRect(QRectF(control).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
                if (selected) {
                    painter->fillPath(box, moving ? tertiary : accent);
                    Design::Icons::paint(*painter, QRectF(control).adjusted(3, 3, -3, -3), QStringLiteral("checkmark"),
                                         QColor(Qt::white));
                } else {
                    painter->setPen(QPen(moving ? tertiary : secondary, 1.2));
                    painter->drawPath(box);
                }
            }
            const int nameLeft = control.right() + 11;
            const int dateWidth = 110;
            // The date column is set aside even when a file has no date, so names end at the same
            // place in all rows. At a card width of 600 this is 567 - 12 - 110 - 42 = 403.
            const int nameWidth = std::max(40, g.reveals[i].left() - 12 - dateWidth - nameLeft);
            QFont rowFont = option.font;
            rowFont.setWeight(i == 0 ? QFont::DemiBold : QFont::Normal);
            painter->setFont(rowFont);
            painter->setPen(text);
            const QFontMetrics rowMetrics(rowFont);
            // The kept copy's name gives up 70 for the "Keep" chip behind it, which needs a gap of
            // 8 and a width of 58. Eliding in the middle leaves the file's extension readable.
            const QString name = rowMetrics.elidedText(Paths::lastComponent(file.url), Qt::ElideMiddle,
                                                       i == 0 ? nameWidth - 70 : nameWidth);
            painter->drawText(QRect(nameLeft, rowTop + 6, nameWidth, rowMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              name);
            if (i == 0) {
                const int chipLeft = nameLeft + rowMetrics.horizontalAdvance(name) + 8;
                const QRect keep(chipLeft, rowTop + 7, 58, rowMetrics.height());
                QPainterPath keepPath;
                keepPath.addRoundedRect(QRectF(keep), keep.height() / 2.0, keep.height() / 2.0);
                painter->fillPath(keepPath, chipFill);
                Design::Icons::paint(*painter, QRectF(keep.left() + 6, keep.top() + 3, keep.height() - 6, keep.height() - 6),
                                     QStringLiteral("lock.fill"), green);
                painter->setPen(green);
                painter->setFont(caption);
                // The text is moved in by the chip's height, the square at its left end that holds
                // the lock.
                painter->drawText(keep.adjusted(keep.height(), 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, localized("Keep"));
            }
            painter->setFont(caption);
            painter->setPen(secondary);
            const QFontMetrics captionMetrics(caption);
            painter->drawText(QRect(nameLeft, rowTop + 8 + rowMetrics.height(), nameWidth, captionMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              captionMetrics.elidedText(folderOf(file.url), Qt::ElideMiddle, nameWidth));
            // A file without a modification time just leaves its column blank; otherwise the day
            // is given in local time and the user's short format.
            if (file.modifiedAt) {
                painter->setPen(tertiary);
                painter->drawText(QRect(g.reveals[i].left() - 12 - dateWidth, rowTop, dateWidth, fileRowHeight),
                                  Qt::AlignRight | Qt::AlignVCenter,
                                  QLocale().toString(file.modifiedAt->toLocalTime().date(), QLocale::ShortFormat));
            }
            Design::Icons::paint(*painter, QRectF(g.reveals[i]), QStringLiteral("arrow.forward.square"), secondary);
        }
    }
    // The view goes on to paint other items with the same painter, so pen, font and render hint
    // must not leak out.
    painter->restore();
}

// Acts on the release of the mouse and leaves other events to the base class. It rebuilds the
// Geometry that paint() used, from the same rectangle and expansion state, so what is hit is what
// was drawn. True means the click was used up.
bool Delegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                           const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* list = qobject_cast<Model*>(model);
    const DuplicateGroup* found = list ? list->groupAt(index.row()) : nullptr;
    if (!found)
        return false;
    const DuplicateGroup group = *found;  // the page may replace its result while handling the click
    DuplicateFinderModel& page = list->page();
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const bool expanded = page.expandedGroupIDs().contains(group.digest);
    const Geometry g(option.rect, group, expanded);
    if (g.selectButton.contains(at)) {
        page.toggleGroupSelection(group);
        return true;
    }
    // The 16-pixel chevron accepts clicks 6 pixels around it. The button ends 12 pixels to its
    // left, so the two areas do not meet.
    if (g.chevron.adjusted(-6, -6, 6, 6).contains(at)) {
        page.toggleExpanded(group);
        return true;
    }
    // On a closed card the list is empty, so the loop does nothing and the click falls through to
    // false.
    for (qsizetype i = 0; i < g.reveals.size(); ++i) {
        if (g.reveals[i].contains(at)) {
            Q_EMIT reveal(group.files[i].url);
            return true;
        }
        // The null test must come before the enlargement: growing a null rectangle by 4 gives a
        // real one around the view's origin, and a click there would then tick the kept copy.
        if (!g.checkboxes[i].isNull() && g.checkboxes[i].adjusted(-4, -4, 4, 4).contains(at)) {
            const QString url = group.files[i].url;
            page.setSelected(url, !page.selectedIDs().contains(url));
            return true;
        }
    }
    return false;
}

}  // namespace DuplicateGroupList
