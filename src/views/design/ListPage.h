#pragma once

#include "views/design/EmptyStateView.h"

#include <QSet>
#include <QStackedWidget>

#include <functional>
#include <memory>

class QAbstractItemView;
class QBoxLayout;
class QHBoxLayout;
class QListView;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace Design {

// The body of a list page: exactly one of its busy pane (a listing or scan
// runs), its empty state (nothing to list) or its list pane. The page puts
// it in its own column with its header and action bar, fills it once with
// its panes and says which one shows; errors show as the page's alert.
class ListPage : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { busy, empty, list };

    // How the list of painted rows behaves beyond what every such list does
    // (no frame, no chosen row, hover tracked, no horizontal scroll bar, the
    // page's background behind the rows, a menu on a right click).
    struct ListOptions {
        bool takesFocus = true;       // else the list never takes the keyboard focus
        bool uniformRows = true;      // every row as high as the first
        bool clearBase = false;       // the view's base colour transparent too
    };

    explicit ListPage(QWidget* parent = nullptr) : QStackedWidget(parent) {}

    // The busy pane: `text` over an indeterminate bar `barWidth` wide.
    QWidget* addBusyState(const QString& text, const QString& objectName, int barWidth = 300);
    // A busy pane of the page's own (a progress or a spinner).
    void setBusyPane(QWidget* pane);
    EmptyStateView* addEmptyState(EmptyStateView::Content content, const QString& objectName);
    // A list view of painted rows, set up as every list page's.
    QListView* addList(const QString& objectName, ListOptions options);
    // The list pane when it is more than the list (a list and its action bar).
    void setListPane(QWidget* pane);

    QWidget* busyPane() const { return busy_; }
    EmptyStateView* emptyState() const { return empty_; }
    QWidget* listPane() const { return list_; }

    // Shows the pane of `state`.
    void showState(State state);
    // Busy while `busy`, else empty when `empty`, else the list.
    static State stateOf(bool busy, bool empty);

    // Sets `list` up as a list of painted rows.
    static void styleList(QAbstractItemView& list, ListOptions options);
    // A scroll area for a pane of widgets (sections, rows, cards): no frame,
    // no horizontal scroll bar, the page's background behind it, its widget
    // as wide as it is.
    static QScrollArea* scrollArea(const QString& objectName, QWidget* parent);
    // Gives `scroll` a clear widget holding a column with `margins` and
    // `spacing`, and answers the column.
    static QVBoxLayout* scrollColumn(QScrollArea& scroll, const QMargins& margins, int spacing);
    // A right click on a row of `list` opens the menu that `menuFor` makes
    // for its row (none: no menu).
    static void openMenus(QAbstractItemView& list, std::function<std::unique_ptr<QMenu>(int row)> menuFor);

    // The page's toolbar at the top of its `column`: `buttons` against the
    // trailing edge, `spacing` apart.
    static QHBoxLayout* addToolbar(QBoxLayout& column, const QList<QWidget*>& buttons, int spacing = 8);

    // The toggling select-all button's text: "Deselect All" when as many
    // are ticked as listed, else "Select All".
    static QString selectAllLabel(qsizetype selected, qsizetype listed);
    // `format` translated, with `count` for its "%lld".
    static QString counted(const char* format, qint64 count);

    // Ticks `key` in a page's own selection, or unticks it.
    template <typename Key>
    static void setTicked(QSet<Key>& ticked, const Key& key, bool on)
    {
        if (on)
            ticked.insert(key);
        else
            ticked.remove(key);
    }

private:
    QWidget* busy_ = nullptr;
    EmptyStateView* empty_ = nullptr;
    QWidget* list_ = nullptr;
};

}  // namespace Design
