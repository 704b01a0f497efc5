#pragma once

#include "models/AIAdvice.h"
#include "models/CleanableItem.h"
#include "views/design/ListRow.h"
#include "views/design/Tokens.h"

#include <QHash>
#include <QRect>

#include <functional>
#include <optional>

class AppState;
class QMenu;

// One line of the category review page's item list. A category can hold tens
// of thousands of items, so rows are painted by a delegate over a list model,
// never built as widgets. The row keeps no state: the check box shows the
// state object's selection, and a click asks the state object to flip it.
namespace CleanupFileRow {

// A file or folder on disk, as opposed to a cleanup action: a non-empty path
// that is not a simulator runtime's pseudo-path.
bool hasRealPath(const CleanableItem& item);

// `text` on one line: control characters (line breaks, tabs, …) become
// spaces, so an outside name cannot add lines to a row.
QString singleLine(const QString& text);

// What one row shows, worked out from the item, its advice and its
// selection. Every text is plain text.
struct Presentation {
    bool isFile = false;           // else a cleanup action: gear icon, no reveal, no menu
    QString icon;                  // "doc" or "gearshape.2"
    QString name;                  // one line
    QString location;              // "~/…" or "Managed cleanup action"
    QString locationToolTip;       // the path as stored (empty for an operation)
    std::optional<QString> reason; // the advice's reason, when there is one
    bool reasonIsKeep = false;
    std::optional<QString> chip;   // the advice chip's label
    bool reviewTag = false;        // the scanner did not preselect the item
    std::optional<QString> date;   // day, month and year; none for undated items
    QString size;
    bool checked = false;
    QString checkboxLabel;         // "Select <name>"
    QString revealLabel;           // "Reveal <name> in Finder"

    // What other review lists add (the category review leaves them empty).
    struct Badge {
        QString text;
        std::optional<Design::AdaptiveColor> tint;  // secondary text on a faint capsule when none
    };
    std::optional<Design::AdaptiveColor> tint;  // check box and icon tile; teal and a plain icon when none
    QList<Badge> badges;                        // capsules after the name
    std::optional<QString> detail;              // a line between the name and the location
    AIAdvice::Verdict chipVerdict = AIAdvice::Verdict::review;  // the chip's colour
    AIAdvisorContext chipContext = AIAdvisorContext::cleanup;
};

Presentation present(const CleanableItem& item, const std::optional<AIAdvice>& advice, bool checked,
                     const QString& home);

// Puts `advice` on `p`: its reason line and the chip of its verdict worded
// for `context`. No advice changes nothing.
void showAdvice(Presentation& p, const std::optional<AIAdvice>& advice, AIAdvisorContext context);

// Where the parts of a row go in `row`, leading to trailing. Empty rects for
// parts the row does not show.
struct Geometry {
    QRect checkbox;
    QRect checkboxHit;  // a little larger than the box
    QRect icon;
    QRect text;
    QRect chip;
    QRect tag;
    QRect date;
    QRect size;
    QRect reveal;
};

Geometry layout(const QRect& row, const Presentation& presentation);

// The heights of a row without and with a reason line; a detail line adds
// `lineHeight` more.
inline constexpr int rowHeight = 52;
inline constexpr int rowHeightWithReason = 68;
inline constexpr int lineHeight = rowHeightWithReason - rowHeight;

// The row's context menu, for files only: "Reveal in Finder", "Copy path", a
// divider and "Always exclude from cleanup", the last disabled while `busy`.
// Answers false (and adds nothing) for a cleanup action.
bool fillMenu(QMenu& menu, const CleanableItem& item, bool busy, std::function<void()> reveal,
              std::function<void()> copyPath, std::function<void()> exclude);

// The visible items of the page, in their order. Selection and advice are
// read when asked (the check box's role is Qt::CheckStateRole); a change of
// either updates the rows with dataChanged, never a reset.
class Model : public Design::ListRowModel<CleanableItem> {
    Q_OBJECT
public:
    enum Role { ItemRole = Qt::UserRole + 1, AdviceRole, PresentationRole };

    Model(AppState& state, QString home, QObject* parent = nullptr);

    // How a review list other than the category's ticks and shows its rows.
    // An empty member keeps the state object's selection or `present`.
    struct Rows {
        std::function<bool(const CleanableItem&)> isChecked = {};
        std::function<Presentation(const CleanableItem&, const std::optional<AIAdvice>&, bool checked)> present = {};
    };
    void setRows(Rows rows);

    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Shows `items`: the same items in the same order are updated in place,
    // anything else resets the model.
    void setItems(QList<CleanableItem> items);
    const QList<CleanableItem>& items() const { return rows_; }
    const CleanableItem& item(int row) const { return rows_.at(row); }

    // The advice per item id (the shared advisor's).
    void setAdvice(QHash<QUuid, AIAdvice> advice);
    std::optional<AIAdvice> adviceFor(const QUuid& id) const;
    // Whether any visible row shows a reason line (rows are then taller).
    bool anyReason() const;

    // The selection changed in the state object.
    void selectionChanged();

private:
    QVariant rowData(const CleanableItem& item, int role) const override;
    bool isChecked(const CleanableItem& item) const;

    AppState& state_;
    Rows look_;
    QString home_;
    QHash<QUuid, AIAdvice> advice_;
};

// Paints the rows of a Model and turns clicks on the check box and the reveal
// button into `toggle` and `reveal`. Every row has the same height, taller
// while any row shows a reason.
class Delegate : public Design::ListRowDelegate {
    Q_OBJECT
public:
    explicit Delegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Rows carry a detail line (every row the same height).
    void setDetailLines(bool on) { detail_ = on; }

    // The tooltip of the part of the row at `pos`, as plain text (empty for
    // none).
    static QString toolTipAt(const Presentation& presentation, const QRect& row, const QPoint& pos);

Q_SIGNALS:
    void toggle(const CleanableItem& item);
    void reveal(const CleanableItem& item);

private:
    bool detail_ = false;
};

}  // namespace CleanupFileRow
