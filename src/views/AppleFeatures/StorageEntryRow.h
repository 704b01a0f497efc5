#pragma once

#include "models/StorageScan.h"

#include <QRect>
#include "views/design/ListRow.h"

#include <functional>

class QMenu;

// One measured child on the Space Explorer page: what it is, its name, what
// it holds, its allocated size and its share of the folder's total as a thin
// bar. Rows are painted by a delegate over a list model, so a folder with
// many thousands of children needs no widget per row. A folder row opens the
// folder; every row can be revealed in the file manager.
namespace StorageEntryRow {

// The translated `key` with its "%lld" replaced by `count`.
QString counted(const char* key, qint64 count);
// "1 file" for exactly 1, else "%lld files"; the folder twin likewise.
QString fileCountLabel(qint64 count);
QString folderCountLabel(qint64 count);
// The contents line: "N files · M folders" for a folder (its own folder not
// counted), "Package · N files", or "File".
QString detailText(const StorageEntry& entry);
// The bar's share of `total`, 0 to 1; 0 when the total is not positive.
double fraction(qint64 value, qint64 total);
// The share in whole percent, halves away from zero.
int percentage(qint64 value, qint64 total);

// What one row shows; every text plain.
struct Presentation {
    QString icon;
    QString name;
    QString detail;
    QString skipped;       // "%lld skipped", or empty
    QString inaccessible;  // "%lld inaccessible", or empty
    bool warning = false;  // something below was skipped or could not be read
    QString size;
    double fraction = 0;
    bool opens = false;    // a folder: the row opens it and shows a chevron
    QString accessibleText;
    QString accessibleHint;
};

Presentation present(const StorageEntry& entry, qint64 totalSize);

struct Geometry {
    QRect card;
    QRect tile;
    QRect name;
    QRect warning;
    QRect detail;
    QRect skipped;
    QRect inaccessible;
    QRect bar;
    QRect size;
    QRect chevron;
    QRect reveal;
};

Geometry layout(const QRect& row, const Presentation& presentation);
inline constexpr int rowHeight = 74;  // the card and 8 below it

inline constexpr const char* warningHelp = "Some contents were skipped or inaccessible";
inline constexpr const char* revealHelp = "Show in Finder";

// The context menu: "Open Folder" for a folder, then "Show in Finder".
void fillMenu(QMenu& menu, const StorageEntry& entry, std::function<void()> open, std::function<void()> reveal);

class Model : public Design::ListRowModel<StorageEntry> {
    Q_OBJECT
public:
    enum Role { EntryRole = Qt::UserRole + 1, TotalRole };

    using ListRowModel::ListRowModel;

    void setEntries(QList<StorageEntry> entries, qint64 totalSize);
    const QList<StorageEntry>& entries() const { return rows_; }

private:
    QVariant rowData(const StorageEntry& entry, int role) const override;

    qint64 totalSize_ = 0;
};

class Delegate : public Design::ListRowDelegate {
    Q_OBJECT
public:
    explicit Delegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The tooltip at `pos` of a row (empty for none).
    static QString toolTipAt(const Presentation& presentation, const QRect& row, const QPoint& pos);

Q_SIGNALS:
    void open(const StorageEntry& entry);
    void reveal(const StorageEntry& entry);
};

}  // namespace StorageEntryRow

Q_DECLARE_METATYPE(StorageEntry)
