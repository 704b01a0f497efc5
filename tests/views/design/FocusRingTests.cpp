/*
 * Checks which widgets show a focus ring, and when, by driving real windows with simulated keys
 * and clicks and counting blue pixels in a grabbed picture. The fixture installs the rings, and
 * stage() puts a start button above the control under test and activates the window, since
 * keyboard focus depends on an active window. Tests then move the focus, ask whether a ring is
 * meant to show, and compare pixel counts inside a widget's area. Further cases cover item views,
 * destruction while focused, focus that moves without the user, and scroll areas.
 */
#include "views/design/FocusRing.h"

#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/MotionSetting.h"
#include "views/design/RowDelegate.h"
#include "views/design/Toggles.h"

#include "support/Fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Design;

namespace {

// A pixel of the ring: its blue stands well above red and green on any
// surface of either appearance; nothing else on these controls is blue.
bool ringLike(const QColor& pixel)
{
    // Greys have equal channels and fail both comparisons. A pixel of red 100, green 140 and blue
    // 180 passes, since 180 exceeds 160 and 170.
    return pixel.blue() > pixel.red() + 60 && pixel.blue() > pixel.green() + 30;
}

// The area is clipped to the image first, so a widget reaching past the window's edge costs no
// invalid reads and an area wholly outside counts as zero. Coordinates are image pixels, which
// match widget coordinates at a device pixel ratio of 1.
int ringPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += ringLike(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

class FocusRingTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        // Comes after the base fixture's set-up and before any window exists, so the widgets made
        // by stage() are created with the rings already in place.
        installFocusRings();
    }

    // A window with a button to start from and `control` below it, shown
    // and active.
    QWidget* stage(QWidget* control)
    {
        // Replacing the window deletes the previous one with its children, so a control or start
        // button from an earlier call must not be used after the next.
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        start = new Button(QStringLiteral("Start"));
        // Left alignment keeps the button at its own width; without it the layout would stretch it
        // across the column.
        column->addWidget(start, 0, Qt::AlignLeft);
        column->addWidget(control);
        column->addStretch(1);
        window->resize(420, 260);
        window->show();
        window->activateWindow();
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and this method
        // has to return the control.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return control;
    }

    // The window as drawn now, and where `widget` lies in it.
    QImage picture() const { return window->grab().toImage(); }
    // Translates to window coordinates, the ones picture() uses. mapTo() needs the window to be an
    // ancestor, so this is for widgets that stage() has placed.
    QRect placeOf(const QWidget* widget) const
    {
        return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
    }

    // Reduced motion, so that a picture taken right after a key press is not caught halfway
    // through an animation. Declared before the window, it is destroyed after it.
    MotionSetting motion{true};
    std::unique_ptr<QWidget> window;
    // Owned by the window and valid as long as that window lives.
    Button* start = nullptr;
};

// The parent owns the model, because a view does not take ownership in setModel(). Passing the
// view itself ties their lifetimes together.
QStandardItemModel* rows(QObject* parent, int columns)
{
    auto* model = new QStandardItemModel(4, columns, parent);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < columns; ++column)
            model->setItem(row, column, new QStandardItem(QStringLiteral("Row %1").arg(row)));
    return model;
}

TEST_F(FocusRingTest, TabbingOntoAControlDrawsItsRingAndLeavingItTakesTheRingAway)
{
    const struct {
        const char* what;
        // Controls are made by functions so that each is created inside its own pass, just before
        // stage() hands it to a window that owns it.
        std::function<QWidget*()> make;
    } controls[] = {
        {"bordered button", [] { return new Button(QStringLiteral("Check access")); }},
        {"prominent button",
         [] { return new Button(QStringLiteral("Set up"), {.style = Button::Style::prominent}); }},
        {"destructive button",
         [] { return new Button(QStringLiteral("Remove"), {.style = Button::Style::destructive}); }},
        {"link", [] { return new Button(QStringLiteral("View releases"), {.style = Button::Style::link}); }},
        {"glow button",
         [] { return new GlowProminentButton(QStringLiteral("Scan"), GlowProminentButton::Kind::accent); }},
        {"disclosure", [] { return new DisclosureButton(QStringLiteral("Skipped items")); }},
        {"switch", [] { return new Switch(QStringLiteral("Play sound effects")); }},
        {"radio button", [] { return new RadioButton(QStringLiteral("Enhanced")); }},
        {"checkbox", [] { return new AnimatedCheckbox(QStringLiteral("Selected item")); }},
        {"segmented control",
         [] {
             auto* control = new SegmentedControl;
             control->addSegment(QStringLiteral("Light"));
             control->addSegment(QStringLiteral("Dark"));
             control->setCurrent(0);
             return control;
         }},
        {"text field", [] { return new QLineEdit(QStringLiteral("notion")); }},
        {"picker",
         [] {
             auto* picker = new QComboBox;
             picker->addItems({QStringLiteral("Daily"), QStringLiteral("Weekly")});
             return picker;
         }},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.what);
        QWidget* control = stage(c.make());
        // Focus given with a mouse reason leaves the start button without a ring, so the Tab press
        // below is the first thing to call one up.
        start->setFocus(Qt::MouseFocusReason);
        const QRect place = placeOf(control);
        // A count from before the focus arrives, so blue that a control might draw by itself is
        // not mistaken for a ring.
        const int before = ringPixels(picture(), place);

        QTest::keyClick(start, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_TRUE(showsFocusRing(control));
        EXPECT_GE(ringPixels(picture(), place) - before, 40) << "no ring drawn";

        QTest::keyClick(control, Qt::Key_Backtab);
        ASSERT_TRUE(start->hasFocus());
        // Exact equality: leaving has to restore the earlier count, with no remnant of the ring
        // along the edge.
        EXPECT_EQ(ringPixels(picture(), place), before) << "the ring stayed";
        EXPECT_GE(ringPixels(picture(), placeOf(start)), 40) << "the start button's ring";
    }
}

TEST_F(FocusRingTest, AListOrTableRingsItsCurrentRow)
{
    const struct {
        const char* what;
        std::function<QAbstractItemView*()> make;
    } views[] = {
        {"list",
         [] {
             auto* list = new QListView;
             list->setModel(rows(list, 1));
             return list;
         }},
        {"table",
         [] {
             auto* table = new QTableView;
             table->setModel(rows(table, 2));
             RowDelegate::install(*table);
             table->setSelectionBehavior(QAbstractItemView::SelectRows);
             return table;
         }},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.what);
        // Safe as a static cast because stage() returns the very pointer it was given, which came
        // from a function returning an item view.
        auto* view = static_cast<QAbstractItemView*>(stage(v.make()));
        start->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(start, Qt::Key_Tab);
        ASSERT_TRUE(view->hasFocus());
        // Receiving the focus makes row 0 current, so one Down leads to row 1. Testing the second
        // row also shows that the ring follows the current row instead of staying at the top.
        QTest::keyClick(view, Qt::Key_Down);
        ASSERT_EQ(view->currentIndex().row(), 1);

        const QImage image = picture();
        const QRect viewport(view->viewport()->mapTo(window.get(), QPoint(0, 0)), view->viewport()->size());
        // focusRingRect() is treated as lying in the viewport's coordinates and is moved by the
        // viewport's place in the window to fit the picture.
        const QRect band = focusRingRect(*view).translated(viewport.topLeft());
        // In the table this spans both columns: the ring goes round the row, not round the current
        // cell.
        EXPECT_EQ(band.width(), viewport.width()) << "the whole row";
        EXPECT_GE(ringPixels(image, band), 40);
        // Equal counts for the viewport and the band mean that no ring pixel lies elsewhere in the
        // view, such as round its outer edge.
        EXPECT_EQ(ringPixels(image, viewport) - ringPixels(image, band), 0) << "ring pixels away from the row";
    }
}

// A list that marks when its own destructor has run: from then on what is
// left of it is no list, and the ring may not treat it as one.
class DestroyedList : public QListView {
public:
    // Keeps a reference, so the flag has to outlive the list.
    explicit DestroyedList(bool& destroyed) : destroyed_(destroyed) {}
    // This body runs before the destructors of QListView and its bases, so the flag is already set
    // when QWidget's destructor gives up the focus.
    ~DestroyedList() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

// Counts what is done to the ring's layer over a list while `destroyed`
// holds.
class LayerWatch : public QObject {
public:
    explicit LayerWatch(const bool& destroyed) : destroyed_(destroyed) {}
    int touched = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Hide:
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
            // The flag is read at the moment of the event, so showing or moving the layer while
            // the list is whole does not count.
            touched += destroyed_ ? 1 : 0;
            break;
        default:
            break;
        }
        // Lets the event through; the watch observes the layer without changing how it behaves.
        return false;
    }

private:
    const bool& destroyed_;
};

// A page destroyed while its list has the focus: the list loses the focus
// only in QWidget's destructor, after its own, and the ring lets it be.
TEST_F(FocusRingTest, APageDestroyedWhileItsListHasTheFocusIsLetGo)
{
    bool destroyed = false;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* list = new DestroyedList(destroyed);
    list->setModel(rows(list, 1));
    layout->addWidget(list);
    stage(page);
    start->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(start, Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    // The ring's layer is a direct child of the list, found by its object name, so renaming it or
    // giving it another parent breaks this lookup.
    auto* layer = list->findChild<QWidget*>(QStringLiteral("design.focusRing"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->isVisible());

    LayerWatch watch(destroyed);
    // Installed after the layer is visible, so the events that first showed it are past.
    layer->installEventFilter(&watch);
    // The layer itself goes after the viewport: only what comes before counts.
    QObject::connect(list->viewport(), &QObject::destroyed, &watch, [&] { destroyed = false; });
    // Deleting the page deletes the list. Its destructor sets the flag, QWidget's destructor then
    // drops the focus, and the children follow. The viewport's end clears the flag again, which
    // leaves exactly the span in which the layer has to stay untouched.
    delete page;
    EXPECT_EQ(watch.touched, 0);
}

TEST_F(FocusRingTest, AClickGivesFocusWithoutARingExceptInATextField)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* button = new Button(QStringLiteral("Check access"));
    auto* field = new QLineEdit;
    layout->addWidget(button);
    layout->addWidget(field);
    stage(column);

    // A real click and not setFocus(), so both the press and the focus reason reach the code that
    // decides about the ring.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_FALSE(showsFocusRing(button));
    EXPECT_EQ(ringPixels(picture(), placeOf(button)), 0);

    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->hasFocus());
    // A text field is ringed even after a click, since typing goes there however the focus
    // arrived.
    EXPECT_TRUE(showsFocusRing(field));
    EXPECT_GE(ringPixels(picture(), placeOf(field)), 40);
}

TEST_F(FocusRingTest, FocusThatMovesOnByItselfRingsOnlyAfterAKey)
{
    // A focused button that its own press hides hands the focus on as Tab
    // would; a dialog opens on its first button. Either follows what the
    // user pressed last: a click shows no ring, a key does.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "key" : "click");
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        auto* scan = new Button(QStringLiteral("Scan"));
        auto* next = new Button(QStringLiteral("Next"));
        layout->addWidget(scan);
        layout->addWidget(next);
        stage(column);
        // Hiding the focused button makes Qt move the focus to the next widget in the chain, with
        // no Tab pressed by the user.
        QObject::connect(scan, &QPushButton::clicked, scan, [scan] { scan->hide(); });
        QDialog* dialog = nullptr;
        QObject::connect(next, &QPushButton::clicked, next, [&] {
            dialog = new QDialog(window.get());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            new Button(QStringLiteral("Cancel"), dialog);
            // open() returns at once, unlike exec(), so the test can go on to examine the dialog.
            dialog->open();
        });
        const auto press = [byKey](QWidget* button) {
            if (byKey)
                QTest::keyClick(button, Qt::Key_Space);
            else
                QTest::mouseClick(button, Qt::LeftButton);
        };
        // Both passes begin with a Tab reason, so a difference in the results can come only from
        // the press that follows.
        scan->setFocus(Qt::TabFocusReason);
        press(scan);
        ASSERT_TRUE(next->hasFocus());
        EXPECT_EQ(showsFocusRing(next), byKey);

        press(next);
        ASSERT_NE(dialog, nullptr);
        dialog->activateWindow();
        // The dialog's button has the focus once its window is active, and activation arrives
        // through the event loop, hence the wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
        auto* cancel = dialog->findChild<Button*>();
        ASSERT_TRUE(cancel->hasFocus());
        EXPECT_EQ(showsFocusRing(cancel), byKey);
        dialog->close();
        // The button's handler refers to this pass's `dialog` variable, so the window and its
        // buttons are deleted before that variable goes out of scope.
        window.reset();
    }
}

TEST_F(FocusRingTest, TabPassesOverAScrollAreaToTheControlsInside)
{
    auto* scroll = new QScrollArea;
    auto* inside = new Button(QStringLiteral("Inside"));
    scroll->setWidget(inside);
    stage(scroll);
    start->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(start, Qt::Key_Tab);
    EXPECT_FALSE(scroll->hasFocus()) << "the scroll area is no stop";
    // Qt gives scroll areas a policy that accepts Tab by default, so NoFocus here means it was
    // changed. Without that, Tab would stop on the frame before reaching the button.
    EXPECT_EQ(scroll->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(inside->hasFocus());
    EXPECT_TRUE(showsFocusRing(inside));
    // setFocus() works in spite of the NoFocus policy, so this forces the case that Tab avoids:
    // even then the scroll area gets no ring layer.
    scroll->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(scroll->findChild<QWidget*>(QStringLiteral("design.focusRing"), Qt::FindDirectChildrenOnly), nullptr);
}

}  // namespace
