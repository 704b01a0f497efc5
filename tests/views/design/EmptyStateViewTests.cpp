/*
 * Checks the placeholder view for empty screens: the icon's motion as pure functions of state and
 * time, then the widget built around it. The motion tests need no widget, since scale and offset
 * are computed from their arguments. The widget tests build a view from a content value and look
 * at the button, the labels and the geometry it produced. Sizes are read after the view has been
 * shown and events processed, because the layout places the children then.
 */
#include "views/design/EmptyStateView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Design;

namespace {

TEST(EmptyStateIconTest, ScaleAndOffsetByStateAndReduceMotion)
{
    // The offset is in the downward direction, so 5 is below the resting place and -5 above it.
    // Under reduced motion both states give scale 1 and offset 0, so a change of state moves
    // nothing.
    const struct {
        bool state, reduced;
        double scale, offset;
    } cases[] = {
        {false, false, 0.8, 5},
        {true, false, 1.0, -5},
        {false, true, 1.0, 0},
        {true, true, 1.0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(emptyStateIconScale(c.state, c.reduced), c.scale) << c.state << c.reduced;
        EXPECT_DOUBLE_EQ(emptyStateIconOffset(c.state, c.reduced), c.offset) << c.state << c.reduced;
    }
}

TEST(EmptyStateIconTest, FloatsFromFiveBelowToFiveAboveAndBackEvery4Point8Seconds)
{
    // Half a period is 2.4 seconds, so 1.2 is the crossing through zero. The last row is 12
    // seconds, two full periods of 4.8 plus 2.4, and has to match 2.4 again.
    const struct {
        double seconds, offset;
    } cases[] = {{0, 5}, {1.2, 0}, {2.4, -5}, {3.6, 0}, {4.8, 5}, {9.6 + 2.4, -5}};
    for (const auto& c : cases)
        EXPECT_NEAR(emptyStateFloatOffset(c.seconds), c.offset, 1e-9) << c.seconds;
    // Eased, not linear: a tenth of the way it has moved far less than a tenth.
    EXPECT_GT(emptyStateFloatOffset(0.24), 4.5);
}

TEST(EmptyStateViewTest, TheButtonNeedsBothAnActionAndItsLabel)
{
    const struct {
        bool action, label, button;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        // Gives the first three fields and leaves action and label empty, so each row adds exactly
        // the parts it names.
        EmptyStateView::Content content{QStringLiteral("Nothing here"), QStringLiteral("tray"),
                                        QStringLiteral("Run a scan first.")};
        if (c.action)
            content.action = [] {};
        if (c.label)
            content.actionLabel = QStringLiteral("Scan");
        EmptyStateView view(content);
        // Looks at both the accessor and the child widgets, so a button that was created but not
        // reported would fail as well.
        EXPECT_EQ(view.button() != nullptr, c.button) << c.action << c.label;
        EXPECT_EQ(view.findChildren<QPushButton*>().isEmpty(), !c.button) << c.action << c.label;
    }
}

TEST(EmptyStateViewTest, EachPressRunsTheActionOnce)
{
    // Declared before the view whose action refers to it, so the counter outlives the button that
    // increments it.
    int runs = 0;
    EmptyStateView view({QStringLiteral("Nothing here"), QStringLiteral("tray"), QStringLiteral("Run a scan first."),
                         [&runs] { ++runs; }, QStringLiteral("Scan")});
    ASSERT_NE(view.button(), nullptr);
    EXPECT_EQ(view.button()->text(), QStringLiteral("Scan"));
    // click() emits its signal before it returns, so the counter can be read on the next line
    // without running the event loop.
    view.button()->click();
    EXPECT_EQ(runs, 1);
    view.button()->click();
    EXPECT_EQ(runs, 2);
}

TEST(EmptyStateViewTest, TextsArePlainAndTheDescriptionWrapsCentredWithin300)
{
    // The title contains markup on purpose. A QLabel left on automatic format would take it for
    // rich text and hide the tags.
    EmptyStateView view({QStringLiteral("<b>Nothing</b> here"), QStringLiteral("tray"),
                         QStringLiteral("A description long enough to wrap over more than one line when the view is "
                                        "very wide, because its width is held to three hundred points.")});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    // At 1600 wide the whole sentence could have more than 300 points, so a narrower label shows
    // that the limit is its own and not the window's.
    view.resize(1600, 600);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("<b>Nothing</b> here"));
    QLabel* description = view.descriptionLabel();
    EXPECT_EQ(description->textFormat(), Qt::PlainText);
    EXPECT_TRUE(description->wordWrap());
    EXPECT_LE(description->width(), 300);
    // One and a half line heights is more than a single line needs and less than two, so it tells
    // wrapped from unwrapped whatever the font size.
    EXPECT_GT(description->height(), description->fontMetrics().height() * 1.5);  // it wrapped
    EXPECT_TRUE(description->alignment() & Qt::AlignHCenter);
    // Label geometry is in its parent's coordinates, comparable with the view's own rectangle.
    // Centres are whole pixels, so an odd difference in width may shift them by one.
    EXPECT_NEAR(description->geometry().center().x(), view.rect().center().x(), 1);
    EXPECT_NEAR(view.icon()->geometry().center().x(), view.rect().center().x(), 1);
    // The icon keeps room for its float, so the texts below it hold still.
    EXPECT_GE(view.titleLabel()->geometry().top(), view.icon()->geometry().bottom());
}

}  // namespace
