/*
 * Builds the stacked body of a list page and holds the set-up that its lists, scroll areas, menus
 * and toolbars share. Adding a pane puts it in the stack and keeps a pointer to it, and showState
 * later turns a state into one of those pointers, so a state's pane has to be added before that
 * state is shown. The static helpers use none of these pointers and work only on what they are
 * passed.
 */
#include "views/design/ListPage.h"

#include "models/Localizable.h"
#include "views/design/Components.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QListView>
#include <QMenu>
#include <QScrollArea>

namespace Design {

QWidget* ListPage::addBusyState(const QString& text, const QString& objectName, int barWidth)
{
    QWidget* pane = busyState(text, barWidth, this);
    pane->setObjectName(objectName);
    setBusyPane(pane);
    return pane;
}

void ListPage::setBusyPane(QWidget* pane)
{
    busy_ = pane;
    addWidget(pane);
}

EmptyStateView* ListPage::addEmptyState(EmptyStateView::Content content, const QString& objectName)
{
    empty_ = new EmptyStateView(std::move(content), this);
    empty_->setObjectName(objectName);
    addWidget(empty_);
    return empty_;
}

QListView* ListPage::addList(const QString& objectName, ListOptions options)
{
    auto* list = new QListView(this);
    list->setObjectName(objectName);
    list->setUniformItemSizes(options.uniformRows);
    styleList(*list, options);
    setListPane(list);
    return list;
}

void ListPage::setListPane(QWidget* pane)
{
    list_ = pane;
    addWidget(pane);
}

void ListPage::showState(State state)
{
    switch (state) {
    case State::busy:
        setCurrentWidget(busy_);
        break;
    case State::empty:
        setCurrentWidget(empty_);
        break;
    case State::list:
        setCurrentWidget(list_);
        break;
    }
}

ListPage::State ListPage::stateOf(bool busy, bool empty)
{
    // Busy is tested first, so a scan that has found nothing yet shows as running, not as empty.
    if (busy)
        return State::busy;
    return empty ? State::empty : State::list;
}

void ListPage::styleList(QAbstractItemView& list, ListOptions options)
{
    list.setFrameShape(QFrame::NoFrame);
    list.setMouseTracking(true);
    list.setSelectionMode(QAbstractItemView::NoSelection);
    if (!options.takesFocus)
        list.setFocusPolicy(Qt::NoFocus);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.viewport()->setAutoFillBackground(false);
    if (options.clearBase) {
        QPalette clear = list.palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        list.setPalette(clear);
    }
}

QScrollArea* ListPage::scrollArea(const QString& objectName, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QVBoxLayout* ListPage::scrollColumn(QScrollArea& scroll, const QMargins& margins, int spacing)
{
    auto* body = new QWidget(&scroll);
    // The column is made before setWidget, the order QScrollArea asks for; setWidget then makes
    // the scroll area the owner of the body.
    auto* column = Design::column(spacing, body, margins);
    scroll.setWidget(body);
    // The backdrop shows through (setWidget turns filling on).
    body->setAutoFillBackground(false);
    return column;
}

void ListPage::openMenus(QAbstractItemView& list, std::function<std::unique_ptr<QMenu>(int row)> menuFor)
{
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    // With the list as the connection's context, the handler is dropped when the list goes, so the
    // captured pointer never outlives it.
    QObject::connect(&list, &QWidget::customContextMenuRequested, &list,
                     [view = &list, menuFor = std::move(menuFor)](const QPoint& pos) {
                         const QModelIndex index = view->indexAt(pos);
                         if (!index.isValid())
                             return;
                         std::unique_ptr<QMenu> menu = menuFor(index.row());
                         if (!menu)
                             return;
                         // popup returns while the menu is still open, so a unique_ptr would
                         // destroy the menu as the handler ends. Released, it deletes itself on
                         // closing.
                         QMenu* shown = menu.release();
                         shown->setAttribute(Qt::WA_DeleteOnClose);
                         shown->popup(view->viewport()->mapToGlobal(pos));
                     });
}

QHBoxLayout* ListPage::addToolbar(QBoxLayout& column, const QList<QWidget*>& buttons, int spacing)
{
    auto* toolbar = Design::row(spacing, nullptr, {20, 14, 20, 0});
    // The stretch comes before the buttons and takes the spare width, which pushes them to the
    // trailing edge.
    toolbar->addStretch(1);
    for (QWidget* button : buttons)
        toolbar->addWidget(button);
    column.addLayout(toolbar);
    return toolbar;
}

QString ListPage::selectAllLabel(qsizetype selected, qsizetype listed)
{
    // Only the counts are compared, so `selected` must leave out ticked keys that are no longer
    // listed.
    return Localizable::tr(selected == listed ? "Deselect All" : "Select All");
}

QString ListPage::counted(const char* format, qint64 count)
{
    // The format is translated with its placeholder still in it, so a translation can put the
    // number elsewhere: "%lld files" with 3 gives "3 files".
    return Localizable::tr(format).replace(QStringLiteral("%lld"), QString::number(count));
}

}  // namespace Design
