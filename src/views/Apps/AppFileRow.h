#pragma once

#include "views/Apps/LeftoverGroup.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QRect>
#include <QSet>
#include "views/design/ListRow.h"

// The grouped list of the related files page: a tree of group rows (the
// kinds of `LeftoverGroup` that hold files) with one row per found file
// below each, painted by a delegate. The model shows the state object's
// selection and the page's size cache; a click asks for a new selection
// through `selectionRequested`, which the page hands to the state object.
namespace AppFileRow {

inline constexpr int groupHeight = 38;
inline constexpr int fileHeight = 42;

struct GroupGeometry {
    QRect chevron;
    QRect checkbox;
    QRect tile;
    QRect title;
    QRect count;
    QRect size;
};
GroupGeometry groupLayout(const QRect& row);

struct FileGeometry {
    QRect checkbox;
    QRect icon;
    QRect name;
    QRect path;
    QRect reveal;
    QRect remove;
    QRect size;
};
// The name and the path run up to the size, and stop before "Reveal" and
// "Remove" only while those show (the row under the pointer), so a narrow
// list still shows them.
FileGeometry fileLayout(const QRect& row, bool hovered = true);

class Model : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,  // a file row's path
        GroupRole,                    // the row's group (int)
        IsGroupRole,
        SizeRole,   // a file's cached size or a group's total; absent while not measured
        CountRole,  // a group's number of files
        ExpandedRole,
    };

    using QAbstractItemModel::QAbstractItemModel;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A different list of files rebuilds the tree; the same list changes nothing.
    void setFiles(const QStringList& paths);
    // These update the rows in place.
    void setSelection(const QSet<QString>& selection);
    void setSizes(const QHash<QString, qint64>& sizes);
    void setCollapsed(const QSet<LeftoverGroup>& collapsed);

    const QList<std::pair<LeftoverGroup, QStringList>>& groups() const { return groups_; }
    QModelIndex groupIndex(LeftoverGroup group) const;
    QModelIndex fileIndex(const QString& path) const;

Q_SIGNALS:
    // A checkbox asks for this selection.
    void selectionRequested(const QSet<QString>& selection);

private:
    void refreshAll();

    QStringList files_;
    QList<std::pair<LeftoverGroup, QStringList>> groups_;
    QSet<QString> selection_;
    QHash<QString, qint64> sizes_;
    QSet<LeftoverGroup> collapsed_;
};

class Delegate : public Design::ListRowDelegate {
    Q_OBJECT
public:
    explicit Delegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

Q_SIGNALS:
    void toggleGroup(LeftoverGroup group);
    void reveal(const QString& path);
    void remove(const QString& path);

private:
    void clicked(QAbstractItemModel* model, const QModelIndex& index, int pressedPart, int releasedPart);
    Design::ListRow::FileIcons icons_;
};

}  // namespace AppFileRow
