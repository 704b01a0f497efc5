#pragma once

#include "models/LoginItem.h"
#include "views/design/ListRow.h"

#include <QRect>

#include <functional>

class QMenu;

// One line of the Login Items page: kind tile, name (with a lock when the
// item is protected), path or label, kind badge and switch. Rows are painted
// by a delegate over a list model; the switch shows the item as listed and a
// click on it asks for the opposite.
namespace LoginItemRow {

inline constexpr const char* readOnlyHelp = "Managed by macOS — read only";
inline constexpr const char* switchHelp = "Enable or disable at startup";

// What one row shows. Every text is plain text.
struct Presentation {
    QString icon;      // by kind
    bool purpleTile = false;  // protected: purple, else orange
    QString name;      // one line
    QString detail;    // the path, or the label when there is none
    QString badge;     // the kind's raw value, translated
    bool showsLock = false;
    bool switchOn = false;
    bool switchEnabled = true;
    QString switchToolTip;
};

Presentation present(const LoginItem& item);

struct Geometry {
    QRect tile;
    QRect name;
    QRect lock;
    QRect detail;
    QRect badge;
    QRect toggle;
};

Geometry layout(const QRect& row, const Presentation& presentation);
inline constexpr int rowHeight = 44;

// The context menu: "Reveal in Finder" for an item with a path; a divider and
// "Move to Trash" for an unprotected launch agent. Answers whether it added
// anything.
bool fillMenu(QMenu& menu, const LoginItem& item, std::function<void()> reveal, std::function<void()> remove);

class Model : public Design::ListRowModel<LoginItem> {
    Q_OBJECT
public:
    enum Role { ItemRole = Qt::UserRole + 1 };

    using ListRowModel::ListRowModel;

    // The same ids in the same order update the rows in place; anything else
    // resets the model.
    void setItems(QList<LoginItem> items);
    const QList<LoginItem>& items() const { return rows_; }

private:
    QVariant rowData(const LoginItem& item, int role) const override;
};

class Delegate : public Design::ListRowDelegate {
    Q_OBJECT
public:
    explicit Delegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The tooltip at `pos` of a row, as plain text (empty for none).
    static QString toolTipAt(const Presentation& presentation, const QRect& row, const QPoint& pos);

Q_SIGNALS:
    void toggle(const LoginItem& item);
};

}  // namespace LoginItemRow

Q_DECLARE_METATYPE(LoginItem)
