#pragma once

#include "views/design/ListRow.h"

#include <QHash>
#include <QRect>
#include <QSet>
#include <QStringList>

#include <functional>

class QMenu;

// One line of the orphans page: a pink checkbox, the entry's icon, its name
// over its full path (cut in the middle), the reveal button while the pointer
// is over the row, and the size once measured. Rows are painted by a delegate
// over a list model that shows the page's selection and size cache; a click
// asks the page to tick or untick the row through `toggle`.
namespace OrphanRow {

inline constexpr int rowHeight = 44;

struct Geometry {
    QRect checkbox;
    QRect icon;
    QRect name;
    QRect path;
    QRect reveal;
    QRect size;
};
Geometry layout(const QRect& row);

// The row's menu: "Reveal in Finder", "Copy Path", a divider, "Always Ignore"
// and "Move to Trash".
struct MenuActions {
    std::function<void()> reveal;
    std::function<void()> copyPath;
    std::function<void()> ignore;
    std::function<void()> trash;
};
void fillMenu(QMenu& menu, const MenuActions& actions);

class Model : public Design::ListRowModel<QString> {
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        SizeRole,  // absent while not measured
    };

    using ListRowModel::ListRowModel;

    // Another list resets the model; the same list changes nothing.
    void setPaths(const QStringList& paths);
    // These update the rows in place.
    void setSelection(const QSet<QString>& selection);
    void setSizes(const QHash<QString, qint64>& sizes);

    const QStringList& paths() const { return rows_; }

private:
    QVariant rowData(const QString& path, int role) const override;

    QSet<QString> selection_;
    QHash<QString, qint64> sizes_;
};

class Delegate : public Design::ListRowDelegate {
    Q_OBJECT
public:
    explicit Delegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

Q_SIGNALS:
    void toggle(const QString& path);
    void reveal(const QString& path);

private:
    Design::ListRow::FileIcons icons_;
};

}  // namespace OrphanRow
