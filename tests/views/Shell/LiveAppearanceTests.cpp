/*
 * Switches between light and dark while the main window is open and checks that what is on screen
 * follows, by reading palettes and by sampling pixels of grabbed images. The fixture prepares
 * state, theme and advisor but leaves opening the window to the tests, because several choose the
 * appearance first and open a new window per round. The later tests send real key presses and
 * clicks and count ring-coloured pixels to tell whether the keyboard focus can be seen. Events are
 * flushed after each change, before anything is read.
 */
#include "views/Components/AdvisorFixture.h"
#include "views/Shell/DetailPages.h"
#include "views/Shell/MainWindow.h"
#include "views/Shell/Sidebar.h"
#include "views/Shell/SidebarNavRow.h"
#include "views/Shell/SidebarNavigation.h"
#include "views/design/FocusRing.h"
#include "views/design/MotionSetting.h"
#include "views/design/ThemeManager.h"
#include "views/Shell/ShellTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Design;
using Kind = AppSection::Kind;

namespace {

// The main window on fakes, with the appearance the test chooses, switched
// while the window is open as the General settings do.
class LiveAppearanceTest : public FixtureTest {
protected:
    // The theme manager works on the bundle's preferences, so the bundle has to exist first.
    void SetUp() override
    {
        FixtureTest::SetUp();
        bundle = std::make_unique<StateBundle>(scratch() + QStringLiteral("/state"));
        theme = std::make_unique<ThemeManager>(bundle->preferences);
        advisor = std::make_unique<AdvisorFixture>();
    }

    // Goes against the order of creation: the window refers to the state and the advisor, the
    // theme to the preferences. The appearance goes back to system while the theme manager still
    // exists, so the test does not end on a forced light or dark.
    void TearDown() override
    {
        window.reset();
        theme->setAppearance(AppearanceMode::system);
        theme.reset();
        advisor.reset();
        bundle.reset();
        FixtureTest::TearDown();
    }

    // Waits until the window is exposed, because the tests grab images of it and move the focus in
    // it. A failed assertion here leaves only this helper, not the calling test.
    void open()
    {
        window = std::make_unique<MainWindow>(
            *bundle->state, MainWindow::Options{.permission = &bundle->coordinator, .advisor = &advisor->advisor()});
        window->resize(1120, 740);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        flushEvents();
    }

    // The page that was replaced may be waiting for its deferred deletion, which plain event
    // processing does not carry out at this loop level. Sending those events keeps its widgets out
    // of later findChildren searches.
    void show(const AppSection& section)
    {
        window->navigate(section);
        flushEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every destination, both groups open.
    static QList<AppSection> destinations() { return SidebarNavigation::visibleSections(true, true); }

    static AppearanceMode mode(Appearance appearance)
    {
        return appearance == Appearance::dark ? AppearanceMode::dark : AppearanceMode::light;
    }

    // As a member it is in force from before SetUp until after TearDown, so it covers the window's
    // whole life.
    MotionSetting motion{true};
    std::unique_ptr<StateBundle> bundle;
    std::unique_ptr<ThemeManager> theme;
    std::unique_ptr<AdvisorFixture> advisor;
    std::unique_ptr<MainWindow> window;
};

TEST_F(LiveAppearanceTest, SwitchingTheAppearanceRecoloursTheSidebarAtOnceInBothDirections)
{
    for (const Appearance from : {Appearance::light, Appearance::dark}) {
        const Appearance to = from == Appearance::dark ? Appearance::light : Appearance::dark;
        SCOPED_TRACE(from == Appearance::dark ? "dark to light" : "light to dark");
        theme->setAppearance(mode(from));
        open();
        theme->setAppearance(mode(to));
        flushEvents();

        Sidebar& sidebar = window->sidebar();
        // Widget positions serve directly as pixel positions below, which holds at a device pixel
        // ratio of 1.
        const QImage image = sidebar.grab().toImage();
        const QColor background = Surface::sidebar.resolve(to);
        // Beside a row, in the list's margin: the sidebar's own surface.
        SidebarNavRow* overview = sidebar.row(AppSection::overview());
        SidebarNavRow* protection = sidebar.row(AppSection(Kind::protection));
        // Six pixels left of the row's edge, at half its height.
        const QPoint margin = overview->mapTo(&sidebar, QPoint(-6, overview->height() / 2));
        EXPECT_EQ(image.pixelColor(margin).rgb(), background.rgb());
        // The selected row's wash, and the plain row below it.
        const QPoint selected = overview->mapTo(&sidebar, QPoint(overview->width() - 4, overview->height() / 2));
        const QColor fill = SidebarNavRow::rowFill(true, false, to);
        // The wash is translucent, so the expected colour is its blend over the sidebar's
        // background. With a fill red of 1.0 at alpha 0.1 over a background red of 0.2, the result
        // is 1.0 * 0.1 + 0.2 * 0.9 = 0.28.
        const QColor expected = QColor::fromRgbF(
            float(fill.redF() * fill.alphaF() + background.redF() * (1 - fill.alphaF())),
            float(fill.greenF() * fill.alphaF() + background.greenF() * (1 - fill.alphaF())),
            float(fill.blueF() * fill.alphaF() + background.blueF() * (1 - fill.alphaF())));
        const QColor drawn = image.pixelColor(selected);
        // The three channel differences together may reach 3, which leaves room for one step of
        // rounding per channel. The unblended points are compared exactly.
        EXPECT_LE(std::abs(drawn.red() - expected.red()) + std::abs(drawn.green() - expected.green()) +
                      std::abs(drawn.blue() - expected.blue()),
                  3)
            << drawn.name().toStdString() << " instead of " << expected.name().toStdString();
        const QPoint plain = protection->mapTo(&sidebar, QPoint(protection->width() - 4, protection->height() / 2));
        EXPECT_EQ(image.pixelColor(plain).rgb(), background.rgb());
        // What the rows paint with.
        EXPECT_EQ(appearanceOf(overview->palette()), to);
        EXPECT_EQ(appearanceOf(protection->palette()), to);
        // Closes the window so that the next round opens a new one under the opposite starting
        // appearance.
        window.reset();
    }
}

TEST_F(LiveAppearanceTest, EveryWidgetOfEveryPageFollowsALiveChange)
{
    theme->setAppearance(AppearanceMode::light);
    open();
    for (const AppSection& section : destinations()) {
        SCOPED_TRACE(DetailPages::title(section).toStdString());
        // Back to light before each page is built. Otherwise every page after the first would be
        // created in dark and would pass without having followed a change.
        theme->setAppearance(AppearanceMode::light);
        show(section);
        theme->setAppearance(AppearanceMode::dark);
        flushEvents();
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            EXPECT_EQ(appearanceOf(widget->palette()), Appearance::dark)
                << widget->metaObject()->className() << " " << widget->objectName().toStdString()
                << " kept the old appearance";
            EXPECT_TRUE(widget->styleSheet().isEmpty())
                << widget->metaObject()->className() << " " << widget->objectName().toStdString()
                << " carries a style sheet, which freezes the palette below it";
        }
    }
}

TEST_F(LiveAppearanceTest, NoPageOffersAPlainSystemButton)
{
    open();
    // Meta objects are compared for identity, so a subclass of these buttons passes and only the
    // bare Qt class fails. A qobject_cast would reject the subclasses too.
    const QMetaObject* plain[] = {&QPushButton::staticMetaObject, &QToolButton::staticMetaObject,
                                  &QCheckBox::staticMetaObject, &QRadioButton::staticMetaObject};
    for (const AppSection& section : destinations()) {
        SCOPED_TRACE(DetailPages::title(section).toStdString());
        show(section);
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            for (const QMetaObject* meta : plain)
                EXPECT_NE(button->metaObject(), meta)
                    << meta->className() << " " << button->objectName().toStdString() << " \""
                    << button->text().toStdString() << "\"";
        }
    }
}

// Pixels of the focus ring (see FocusRingTests): blue far above red and green.
int ringPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    // Clipping keeps pixelColor within the image. An area wholly outside gives an empty rectangle,
    // so the loops do not run and the count is 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel of (40, 120, 220) counts, as 220 is above 40 + 60 and above 120 + 30. White
            // does not: 255 is not above 315.
            count += pixel.blue() > pixel.red() + 60 && pixel.blue() > pixel.green() + 30 ? 1 : 0;
        }
    return count;
}

TEST_F(LiveAppearanceTest, TabbingThroughTheSettingsPageShowsARingOnEveryStop)
{
    installFocusRings();
    for (const AppearanceMode appearance : {AppearanceMode::light, AppearanceMode::dark}) {
        SCOPED_TRACE(rawValue(appearance).toStdString());
        theme->setAppearance(appearance);
        open();
        // Without an active window there is no focus widget, and the key presses below would have
        // no target.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        show(AppSection(Kind::settings));

        // From the selected sidebar row through the page, back to the sidebar.
        // At every stop the window is pictured with the focus there and again
        // with the focus taken away, the page scrolled as it is.
        int stops = 0;
        // The limit ends the walk if the focus never leaves the page. Normally the break does,
        // once Tab reaches a widget outside it.
        for (int step = 0; step < 60; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            flushEvents();
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (!window->page()->isAncestorOf(focused))
                break;
            ++stops;
            SCOPED_TRACE(focused->metaObject()->className() + std::string(" ") + focused->objectName().toStdString());
            EXPECT_EQ(qobject_cast<QScrollArea*>(focused), nullptr) << "the page's scroll area is no stop";
            const QRect place = QRect(focused->mapTo(window.get(), QPoint(0, 0)), focused->size()).adjusted(-1, -1, 1, 1);
            const QImage withFocus = window->grab().toImage();
            focused->clearFocus();
            flushEvents();
            const QImage without = window->grab().toImage();
            // The difference removes blue that the control shows anyway: 180 pixels with the focus
            // and 140 without count as 40, which is enough.
            EXPECT_GE(ringPixels(withFocus, place) - ringPixels(without, place), 30);
            // Puts the focus back so that the next Tab goes on from this stop, with the reason a
            // real Tab would give.
            focused->setFocus(Qt::TabFocusReason);
            flushEvents();
        }
        // Also catches a walk that ended at once, which would have checked no stop at all.
        EXPECT_GE(stops, 8) << "the settings page's tabs, appearance, buttons, picker and toggles";
        window.reset();
    }
}

TEST_F(LiveAppearanceTest, TheSidebarRingsTheRowTheArrowKeysReachButNotAClickedOne)
{
    installFocusRings();
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Sidebar& sidebar = window->sidebar();
    SidebarNavRow* overview = sidebar.row(AppSection::overview());
    SidebarNavRow* protection = sidebar.row(AppSection(Kind::protection));
    QTest::mouseClick(overview, Qt::LeftButton);
    flushEvents();
    ASSERT_TRUE(overview->hasFocus());
    EXPECT_FALSE(showsFocusRing(overview)) << "a click shows the selection, not a ring";
    // The same rectangle is measured before and after the key press, so the rise from 0 can only
    // come from the row gaining the focus.
    const QRect place(protection->mapTo(window.get(), QPoint(0, 0)), protection->size());
    EXPECT_EQ(ringPixels(window->grab().toImage(), place), 0);

    QTest::keyClick(overview, Qt::Key_Down);
    flushEvents();
    ASSERT_TRUE(protection->hasFocus());
    EXPECT_TRUE(showsFocusRing(protection));
    EXPECT_GE(ringPixels(window->grab().toImage(), place), 30);
}

}  // namespace
