#pragma once

#include "models/DuplicateScan.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <functional>

class DuplicateFinderModel;

// The duplicate groups as a list model with a painting delegate: a folder
// can give tens of thousands of groups, so no group has widgets of its own.
namespace DuplicateGroupList {

// One row per group of the page model's result; reads the page model.
class Model : public QAbstractListModel {
    Q_OBJECT

public:
    explicit Model(DuplicateFinderModel& page, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const DuplicateGroup* groupAt(int row) const;
    DuplicateFinderModel& page() const { return page_; }

    // The result changed as a whole.
    void reload();
    // These files changed their selection: their groups are drawn again.
    void selectionChanged(const QSet<QString>& urls);

private:
    DuplicateFinderModel& page_;
    QHash<QString, int> rowOfFile_;
};

// Paints a group card: the kept copy's name, the copies and their size, the
// reviewable chip, "Select copies" / "Clear", the chevron, and, when the
// group is expanded, one row per copy (the kept copy with a shield and the
// "Keep" chip, every other with a checkbox) with its folder, date and a
// reveal button.
class Delegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit Delegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static constexpr int headerHeight = 64;
    static constexpr int fileRowHeight = 48;
    static constexpr int spacing = 14;

Q_SIGNALS:
    void reveal(const QString& path);

private:
    struct Geometry;
};

}  // namespace DuplicateGroupList
