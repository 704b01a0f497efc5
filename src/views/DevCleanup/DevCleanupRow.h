#pragma once

#include "models/AIAdvice.h"
#include "models/DevCleanupItem.h"
#include "views/design/ListRow.h"

#include <QHash>
#include <QRect>
#include <QSet>

#include <optional>

// The Developer Junk page's list: a header row per group present, in the
// groups' order, each followed by its items in list order. Rows are painted
// by a delegate over a model, never built as widgets. The model keeps
// nothing but what it is given: the items, the page's selection and the
// advisor's advice.
namespace DevCleanupRow {

// The symbol of a group, for its section header and its rows' tiles.
QString groupSymbol(DevCleanupGroup group);

// What one item row shows. Every text is plain text on its own lines.
struct Presentation {
    QString name;                   // one line
    bool keepBadge = false;         // "Keep if needed", for data nothing recreates
    QString detail;                 // without line breaks; at most two lines shown
    std::optional<QString> reason;  // the advice's reason, when there is one
    bool reasonIsKeep = false;
    std::optional<QString> chip;    // the advice chip's label
    std::optional<AIAdvice::Verdict> verdict;
    QString size;
    bool checked = false;
    QString symbol;
};

Presentation present(const DevCleanupItem& item, const std::optional<AIAdvice>& advice, bool checked);

// Where the parts of an item row go.
struct Geometry {
    QRect checkbox;
    QRect tile;
    QRect name;
    QRect badge;
    QRect detail;
    QRect reason;
    QRect chip;
    QRect size;
};

Geometry layout(const QRect& row, const Presentation& presentation);

inline constexpr int headerHeight = 34;
inline constexpr int itemHeight = 60;
inline constexpr int itemHeightWithReason = 78;

// A line of the list: a group's header, or one of its items.
struct Line {
    enum class Kind { header, item };
    Kind kind;
    DevCleanupGroup group;
    qsizetype index;  // into the model's items, for an item line
};

class Model : public Design::ListRowModel<Line> {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, GroupRole, ItemRole, PresentationRole, GroupSizeRole };
    using Kind = Line::Kind;

    using ListRowModel::ListRowModel;

    // Shows `items`: the same ids in the same order are updated in place,
    // anything else resets the model.
    void setItems(const QList<DevCleanupItem>& items);
    void setSelection(const QSet<QUuid>& selected);
    void setAdvice(const QHash<QUuid, AIAdvice>& advice);

    Kind kind(int row) const { return rows_.at(row).kind; }
    // The item of an item row.
    const DevCleanupItem& item(int row) const { return items_.at(rows_.at(row).index); }
    // The row of the item with `id`, or -1.
    int rowOf(const QUuid& id) const;
    bool anyReason() const;

private:
    QVariant rowData(const Line& row, int role) const override;
    std::optional<AIAdvice> adviceFor(const QUuid& id) const;

    QList<DevCleanupItem> items_;
    QSet<QUuid> selected_;
    QHash<QUuid, AIAdvice> advice_;
};

// Paints the rows and turns a click on an item row (press and release on the
// same row) into `toggle`. Tooltips are plain text.
class Delegate : public Design::ListRowDelegate {
    Q_OBJECT
public:
    explicit Delegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The tooltip of the part of an item row at `pos` (empty for none).
    static QString toolTipAt(const DevCleanupItem& item, const Presentation& presentation, const QRect& row,
                             const QPoint& pos);

Q_SIGNALS:
    void toggle(const QUuid& id);
};

}  // namespace DevCleanupRow

Q_DECLARE_METATYPE(DevCleanupRow::Presentation)
Q_DECLARE_METATYPE(DevCleanupItem)
