/*
 * Tests the list building blocks without a real page: the row delegate, the row model and the page
 * that switches between busy, empty and list. Mouse events are handed straight to the delegate,
 * with rectangles computed by the test, so no view is needed for them. The model tests watch the
 * signals a second set() sends, and the page tests look at the current widget and at the menu that
 * opens. Most cases are tables whose entries start from a new delegate or model, so nothing
 * carries over between them.
 */
#include "views/design/ListPage.h"
#include "views/design/ListRow.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using namespace Design;

namespace {

// Rows 40 high: the left half is part 1, the right half part 2, and the
// last 10 points of a row no part at all.
class TwoParts : public ListRowDelegate {
public:
    // The clicked handler captures this while the base class is being built, before clicks exists,
    // so it must not run until construction is complete.
    explicit TwoParts(ListRowOptions options)
        : ListRowDelegate(
              options,
              {.partAt =
                   [](const QStyleOptionViewItem& option, const QModelIndex&, const QPoint& pos) {
                       // For a row 200 wide, right() is 199 and center().x() is 99: x 10 is part
                       // 1, x 150 is part 2, and x 195 is no part because it is not below 189.
                       if (pos.x() >= option.rect.right() - 10)
                           return noPart;
                       return pos.x() < option.rect.center().x() ? 1 : 2;
                   },
               .clicked = [this](QAbstractItemModel*, const QModelIndex& index, int pressed,
                                 int released) { clicks.append({index.row(), pressed, released}); },
               .toolTipAt = [](const QStyleOptionViewItem&, const QModelIndex&,
                               const QPoint&) -> std::optional<QString> { return QString(); }})
    {
    }
    QList<std::tuple<int, int, int>> clicks;  // row, pressed part, released part
};

// One step of a case. x is measured from the left of the row; the test places the pointer at half
// the row's height, so row 1 gives y 60.
struct Mouse {
    QEvent::Type type;
    int row;
    int x;
    Qt::MouseButton button = Qt::LeftButton;
};

TEST(ListRowDelegateTest, AClickActsWhenPressedAndReleasedOnAPartOfTheSameRow)
{
    using Clicks = QList<std::tuple<int, int, int>>;
    constexpr auto press = QEvent::MouseButtonPress;
    constexpr auto release = QEvent::MouseButtonRelease;
    constexpr auto twice = QEvent::MouseButtonDblClick;
    const struct {
        const char* name;
        bool doubleClickPresses;
        QList<Mouse> events;
        Clicks clicks;
        // One entry for each event: what editorEvent returned. It is separate from clicks, as a
        // release on a part is consumed even when the press before it was on no part and no click
        // follows.
        QList<bool> consumed;
    } cases[] = {
        {"one part", true, {{press, 0, 10}, {release, 0, 10}}, {{0, 1, 1}}, {true, true}},
        {"pressed on one part, released on the other", true, {{press, 1, 10}, {release, 1, 150}}, {{1, 1, 2}},
         {true, true}},
        {"released on another row", true, {{press, 0, 10}, {release, 1, 10}}, {}, {true, true}},
        {"pressed on no part", true, {{press, 0, 195}, {release, 0, 10}}, {}, {false, true}},
        {"released on no part", true, {{press, 0, 10}, {release, 0, 195}}, {}, {true, false}},
        {"right button", true, {{press, 0, 10, Qt::RightButton}, {release, 0, 10, Qt::RightButton}}, {},
         {false, false}},
        {"a double click is a second click", true,
         {{press, 0, 10}, {release, 0, 10}, {twice, 0, 10}, {release, 0, 10}}, {{0, 1, 1}, {0, 1, 1}},
         {true, true, true, true}},
        {"a double click is one click", false,
         {{press, 0, 10}, {release, 0, 10}, {twice, 0, 10}, {release, 0, 10}}, {{0, 1, 1}},
         {true, true, false, true}},
    };
    for (const auto& c : cases) {
        QStandardItemModel model(3, 1);
        // The delegate has to remember the press until the release, so each case gets its own; a
        // press left over from one case could otherwise complete a click in the next.
        TwoParts delegate({.rowHeight = 40, .doubleClickPresses = c.doubleClickPresses});
        QList<bool> consumed;
        for (const Mouse& m : c.events) {
            QStyleOptionViewItem option;
            // The delegate sees only this rectangle, never a view, so it must match the row of the
            // index passed along with it.
            option.rect = QRect(0, m.row * 40, 200, 40);
            const QPointF at(m.x, m.row * 40 + 20);
            QMouseEvent event(m.type, at, at, m.button, m.button, Qt::NoModifier);
            consumed.append(delegate.editorEvent(&event, &model, option, model.index(m.row, 0)));
        }
        EXPECT_EQ(delegate.clicks, c.clicks) << c.name;
        EXPECT_EQ(consumed, c.consumed) << c.name;
    }
}

TEST(ListRowDelegateTest, RowsAreTheHeightGivenAcrossTheWidthOffered)
{
    QStandardItemModel model(1, 1);
    const struct {
        // A width of 320 wins over the fallback of 600. With -1 offered the fallback is used, and
        // with a fallback of 0 as well the -1 is passed through.
        int fallback, width, expected;
    } cases[] = {{0, 320, 320}, {600, 320, 320}, {600, -1, 600}, {0, -1, -1}};
    for (const auto& c : cases) {
        TwoParts delegate({.rowHeight = 52, .fallbackWidth = c.fallback});
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, c.width, 10);
        EXPECT_EQ(delegate.sizeHint(option, model.index(0, 0)), QSize(c.expected, 52)) << c.fallback << c.width;
    }
}

namespace {

// Equality covers id and text, while set() matches rows by id alone. That lets {2, "b"} and {2,
// "B"} be the same row with changed contents.
struct Entry {
    int id;
    QString text;
    friend bool operator==(const Entry&, const Entry&) = default;
};

class Entries : public ListRowModel<Entry> {
public:
    using ListRowModel::ListRowModel;
    void set(QList<Entry> rows)
    {
        // Decides which rows are the same, position by position as the cases show: swapping ids 1
        // and 2 counts as another list although it holds the same rows.
        updateRows(std::move(rows), [](const Entry& a, const Entry& b) { return a.id == b.id; });
    }

private:
    QVariant rowData(const Entry& row, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(row.text) : QVariant();
    }
};

}  // namespace

TEST(ListRowModelTest, TheSameRowsUpdateInPlaceAndAnyOtherListResets)
{
    const struct {
        const char* name;
        QList<Entry> next;
        bool resets;
        QList<int> changedRows;
    } cases[] = {
        {"one figure changed", {{1, "a"}, {2, "B"}, {3, "c"}}, false, {1}},
        {"nothing changed", {{1, "a"}, {2, "b"}, {3, "c"}}, false, {}},
        {"another order", {{2, "b"}, {1, "a"}, {3, "c"}}, true, {}},
        {"one row fewer", {{1, "a"}, {2, "b"}}, true, {}},
    };
    for (const auto& c : cases) {
        Entries model;
        // The first fill comes before the spies are attached, so its own signals are not counted.
        model.set({{1, "a"}, {2, "b"}, {3, "c"}});
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.set(c.next);
        EXPECT_EQ(resets.size(), c.resets ? 1 : 0) << c.name;
        QList<int> changed;
        // dataChanged carries the first and last index of a range. Spreading each range into row
        // numbers makes one signal for several rows and one signal for each row read alike.
        for (const QList<QVariant>& change : changes) {
            const auto from = change.at(0).value<QModelIndex>();
            const auto to = change.at(1).value<QModelIndex>();
            for (int row = from.row(); row <= to.row(); ++row)
                changed.append(row);
        }
        EXPECT_EQ(changed, c.changedRows) << c.name;
        // A hard stop, because the loop below asks the model for as many rows as the case lists.
        ASSERT_EQ(model.rowCount(), c.next.size()) << c.name;
        for (int row = 0; row < c.next.size(); ++row)
            EXPECT_EQ(model.index(row).data().toString(), c.next.at(row).text) << c.name;
    }
}

TEST(ListPageTest, ShowsExactlyOneOfBusyEmptyAndList)
{
    ListPage page;
    QWidget* busy = page.addBusyState(QStringLiteral("Loading..."), QStringLiteral("test.busy"));
    EmptyStateView* empty = page.addEmptyState({QStringLiteral("Nothing"), QStringLiteral("tray"), QString()},
                                               QStringLiteral("test.empty"));
    QListView* list = page.addList(QStringLiteral("test.list"), {});
    EXPECT_EQ(busy->objectName(), QStringLiteral("test.busy"));
    EXPECT_EQ(empty->objectName(), QStringLiteral("test.empty"));
    const struct {
        bool busy, empty;
        // Busy takes precedence: with both flags set the busy widget is shown, and the empty state
        // appears only when nothing is loading.
        QWidget* shown;
    } cases[] = {{true, true, busy}, {true, false, busy}, {false, true, empty}, {false, false, list}};
    for (const auto& c : cases) {
        page.showState(ListPage::stateOf(c.busy, c.empty));
        EXPECT_EQ(page.currentWidget(), c.shown) << c.busy << c.empty;
    }
}

TEST(ListPageTest, ARightClickOpensTheMenuOfTheRowUnderThePointer)
{
    ListPage page;
    QListView* list = page.addList(QStringLiteral("test.list"), {});
    QStandardItemModel model(2, 1);
    list->setModel(&model);
    page.resize(300, 200);
    page.showState(ListPage::State::list);
    page.show();
    QList<int> asked;
    // The callback may answer null, as it does for row 0, which means no menu for that row.
    // Recording the row first shows that it was asked even then.
    ListPage::openMenus(*list, [&asked](int row) {
        asked.append(row);
        if (row != 1)
            return std::unique_ptr<QMenu>();
        auto menu = std::make_unique<QMenu>();
        menu->addAction(QStringLiteral("Reveal"));
        return menu;
    });
    const QRect second = list->visualRect(model.index(1, 0));
    // The signal is emitted by hand in place of a right click. Its point is in viewport
    // coordinates, the same ones visualRect() uses.
    Q_EMIT list->customContextMenuRequested(list->visualRect(model.index(0, 0)).center());
    Q_EMIT list->customContextMenuRequested(second.center());
    Q_EMIT list->customContextMenuRequested(QPoint(5, second.bottom() + 40));  // below the rows
    // The third request, below the last row, must not reach the callback at all.
    EXPECT_EQ(asked, (QList<int>{0, 1}));
    QMenu* shown = nullptr;
    // A menu is a window of its own, so it is looked for among the application's top-level
    // widgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            shown = menu;
    }
    ASSERT_NE(shown, nullptr);
    // The callback gave its menu away, so this attribute is what gets the menu deleted once it
    // closes.
    EXPECT_TRUE(shown->testAttribute(Qt::WA_DeleteOnClose));
    shown->close();
}

}  // namespace
