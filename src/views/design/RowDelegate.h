#pragma once

#include "views/design/Tokens.h"

#include <QSet>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace Design {

// The rows of a plain list or table drawn the design's way: the chosen row is
// a soft wash of the accent behind its text and icons, which keep their own
// colours (a solid highlight would swallow an application's icon); text is in
// the primary colour, or the secondary one in the columns named so. The
// keyboard focus is the design's ring around the current row.
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RowDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    // Draws `view`'s rows: sets a new delegate on it and takes away the
    // view's own solid highlight behind the chosen row.
    static RowDelegate* install(QAbstractItemView& view);

    // The wash behind a chosen row: the accent at 0.18 in dark, 0.12 in light.
    static QColor selectionFill(Appearance appearance);

    void setSecondaryColumns(QSet<int> columns) { secondaryColumns_ = std::move(columns); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSet<int> secondaryColumns_;
};

}  // namespace Design
