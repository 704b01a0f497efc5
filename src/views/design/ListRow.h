#pragma once

#include "views/design/Tokens.h"

#include <QAbstractListModel>
#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QPainter;

namespace Design {

// The parts that the painted rows of the list pages share: the hover wash,
// the icon tile, the name and detail lines cut to fit, the trailing size and
// the capsule chip. Each page's row keeps its own layout and what only it
// shows, and paints the shared parts with these.
namespace ListRow {

// The wash under the pointer: the primary text colour at 6% in a rectangle
// rounded by 6.
void paintHover(QPainter& painter, const QRectF& rect, Appearance appearance);

// An icon tile of `tint` at the design's faint fill and hairline edge, the
// symbol at the tile's symbol size in the middle.
void paintIconTile(QPainter& painter, const QRectF& tile, const QString& symbol, const QColor& tint, double radius);

// `text` on one line in `rect`, left and centred on its height, cut with
// `elide` where it does not fit.
void paintLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& colour,
               Qt::TextElideMode elide);

// `text` (a size) in tabular figures against the right edge of `rect`,
// centred on its height.
void paintTrailingSize(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                       const QColor& colour);

// A capsule of `fill` with `text` centred on it.
void paintCapsule(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& fill,
                  const QColor& colour);

// The top of a name line over a detail line, 2 apart, centred on `middle`.
int twoLineTop(int middle, const QFont& name, const QFont& detail);

// The icons of files and folders as the desktop shows them, each looked up
// once.
class FileIcons {
public:
    // The icon of `path` in `rect`, or the document symbol in `fallback`
    // when the desktop has none.
    void paint(QPainter& painter, const QRect& rect, const QString& path, const QColor& fallback) const;

private:
    QFileIconProvider provider_;
    mutable QHash<QString, QIcon> cache_;
};

}  // namespace ListRow

// The model under a list of painted rows: one `Row` a row, none below it.
// A page's model answers what a row shows through `rowData`, and keeps any
// other state (a selection, sizes, advice) beside the rows.
template <typename Row>
class ListRowModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows_.size())
            return {};
        return rowData(rows_.at(index.row()), role);
    }

protected:
    virtual QVariant rowData(const Row& row, int role) const = 0;

    // Replaces every row and resets the model.
    void resetRows(QList<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // Takes `rows`: when they are the rows listed, in the same order (as
    // `sameRow` tells two apart), each one that changed is replaced in place
    // and told to the views; any other list resets the model.
    template <typename SameRow>
    void updateRows(QList<Row> rows, SameRow sameRow)
    {
        bool same = rows.size() == rows_.size();
        for (qsizetype i = 0; same && i < rows.size(); ++i)
            same = sameRow(rows.at(i), rows_.at(i));
        if (!same) {
            resetRows(std::move(rows));
            return;
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!(rows.at(i) == rows_.at(i))) {
                rows_[i] = rows.at(i);
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        }
    }
    // Tells the views that every row changed in `roles` (in all, when empty).
    void touchAll(const QList<int>& roles = {})
    {
        if (!rows_.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), roles);
    }

    QList<Row> rows_;
};

// How a ListRowDelegate measures its rows and counts clicks.
struct ListRowOptions {
    int rowHeight = 44;
    bool doubleClickPresses = true;
    // The width a size hint gives while the view has not given one.
    int fallbackWidth = 0;
};

// What a row answers about itself. `partAt` names the part of a row at a
// point that a left click acts on (0 for none: the event is then the
// view's); `clicked` hears of a press and a release on the same row, with
// the part of each; `toolTipAt` words the tooltip ready to show (the row
// makes outside text plain), empty to hide it, none to leave the event to
// the base delegate. An empty `rowHeight` keeps the options' height.
struct ListRowParts {
    std::function<int(const QStyleOptionViewItem&, const QModelIndex&, const QPoint&)> partAt;
    std::function<void(QAbstractItemModel*, const QModelIndex&, int pressedPart, int releasedPart)> clicked;
    std::function<std::optional<QString>(const QStyleOptionViewItem&, const QModelIndex&, const QPoint&)> toolTipAt;
    std::function<int(const QModelIndex&)> rowHeight = {};
};

// The delegate under every painted list row: rows of one height (or the one
// the row answers), a left click that acts when it is pressed and released
// on the same row, and tooltips that the row words itself. A double click
// is a second press unless the options say otherwise. A row's delegate
// paints and names its signals; the rest it answers through its parts.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int noPart = 0;

    ListRowDelegate(ListRowOptions options, ListRowParts parts, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), options_(options), parts_(std::move(parts))
    {
    }

    // Whether the rows make room for the advice's reason line (while any row
    // shows one, every row does); a row's `rowHeight` part reads it.
    void setTallRows(bool tall) { tall_ = tall; }
    bool tallRows() const { return tall_; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    ListRowOptions options_;
    ListRowParts parts_;
    QPersistentModelIndex pressed_;
    int pressedPart_ = noPart;
    bool tall_ = false;
};

}  // namespace Design
