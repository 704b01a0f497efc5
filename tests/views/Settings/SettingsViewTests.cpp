/*
 * Tests the settings view in its embedded and standalone forms, and the window that hosts the
 * standalone one. View tests get theirs from makeView and read its header, buttons and selected
 * tab, while window tests build a SettingsWindow on the same state and services. The request to
 * show the update settings is a flag on the shared state: the embedded view acts on it and clears
 * it, and the standalone view leaves it alone.
 */
#include "views/Settings/SettingsTestSupport.h"

#include "views/Settings/SettingsModel.h"
#include "views/Shell/PermissionSheet.h"
#include "views/Settings/SettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QTest>

namespace {

// A tab's stored value is its title, so the about tab is read and written as "Updates". Matching
// is exact: the enumerator's name, a lower-case title and an empty text give no tab.
TEST(SettingsTabsTest, RawValuesAreTheTitlesAndOnlyThoseRead)
{
    QStringList raw;
    for (SettingsTab tab : SettingsTabs::allCases())
        raw.append(SettingsTabs::rawValue(tab));
    EXPECT_EQ(raw, QStringList({"General", "Cleaning", "Schedule", "Updates"}));
    for (const QString& text : raw)
        EXPECT_EQ(SettingsTabs::rawValue(*SettingsTabs::fromRawValue(text)), text);
    for (const char* other : {"about", "About", "updates", "general", ""})
        EXPECT_EQ(SettingsTabs::fromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

class SettingsViewTest : public SettingsTest {};

TEST_F(SettingsViewTest, OnlyTheEmbeddedViewHasTheVersionHeader)
{
    const struct {
        bool standalone;
        bool header;
    } cases[] = {{true, false}, {false, true}};
    // Both views live side by side here, since makeView adds to the list without removing the
    // earlier one.
    for (const auto& c : cases) {
        SettingsView& view = makeView(c.standalone);
        EXPECT_EQ(view.header() != nullptr, c.header) << c.standalone;
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("settings.header")) != nullptr, c.header);
        EXPECT_EQ(view.selectedTab(), SettingsTab::general);
        if (c.header) {
            EXPECT_EQ(textOf(view, QStringLiteral("settings.version")),
                      QStringLiteral("Version ") + UpdateService::installedVersion());
            EXPECT_EQ(textOf(view, QStringLiteral("settings.build")),
                      QStringLiteral("Build ") + UpdateService::installedBuild());
        }
    }
}

TEST_F(SettingsViewTest, TheEmbeddedViewOpensUpdatesAndClearsTheFlagWhenAsked)
{
    makeState();
    // The flag is raised before the view exists, so the view has to look at it while being built
    // or shown, not just wait for a change.
    state->setShowUpdateSettings(true);
    SettingsView& shownWithFlag = makeView(false);
    EXPECT_EQ(shownWithFlag.selectedTab(), SettingsTab::about);
    EXPECT_FALSE(state->showUpdateSettings());

    // Already showing another tab: the flag switches it.
    views.clear();
    SettingsView& open = makeView(false);
    // Moves away from the tab under test, so that ending on it can only come from the flag.
    open.selectTab(SettingsTab::cleaning);
    state->setShowUpdateSettings(true);
    flushEvents();
    EXPECT_EQ(open.selectedTab(), SettingsTab::about);
    EXPECT_TRUE(open.tabButton(SettingsTab::about)->isChecked());
    EXPECT_FALSE(state->showUpdateSettings());
}

TEST_F(SettingsViewTest, TheSettingsWindowIgnoresTheFlag)
{
    makeState();
    state->setShowUpdateSettings(true);
    SettingsView& standalone = makeView(true);
    state->setShowUpdateSettings(true);
    flushEvents();
    EXPECT_EQ(standalone.selectedTab(), SettingsTab::general);
    // Still raised, so an embedded view made later could take it.
    EXPECT_TRUE(state->showUpdateSettings());
}

TEST_F(SettingsViewTest, TheTabSwitchShowsEachTab)
{
    SettingsView& view = makeView(true);
    for (SettingsTab tab : SettingsTabs::allCases()) {
        // Goes through the button and not selectTab, so the button's own connection is tested too.
        click(view.tabButton(tab));
        EXPECT_EQ(view.selectedTab(), tab);
        EXPECT_TRUE(view.tabContent(tab)->isVisible()) << SettingsTabs::rawValue(tab).toStdString();
    }
}

TEST_F(SettingsViewTest, TheWindowHostsTheStandaloneViewAtItsSizes)
{
    makeState();
    SettingsWindow window(*state, *coordinator, services());
    EXPECT_TRUE(window.view().isStandalone());
    EXPECT_EQ(window.view().header(), nullptr);
    // The window has not been shown, so these are the sizes it is constructed with.
    EXPECT_EQ(window.minimumSize(), QSize(680, 580));
    EXPECT_EQ(window.size(), QSize(760, 700));
    EXPECT_TRUE(window.isWindow());
}

TEST_F(SettingsViewTest, EscapeAndControlWCloseTheWindow)
{
    makeState();
    SettingsWindow window(*state, *coordinator, services());
    // One window serves both rounds: after Escape closes it, it is shown again for Ctrl+W, so
    // closing must leave it usable.
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the key
        // could not be sent before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Wherever the focus is in the window: here on a button of the General tab.
        window.view().tabContent(SettingsTab::general)->findChild<QAbstractButton*>()->setFocus(Qt::TabFocusReason);
        // The key goes to the focused button, not to the window, so the window must also catch it
        // when a child has the focus.
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window.isVisible()) << QKeySequence(keys).toString().toStdString();
    }
}

TEST_F(SettingsViewTest, TheWindowShowsTheAccessSheetOnlyForItsOwnRequests)
{
    makeState();
    SettingsWindow window(*state, *coordinator, services());
    window.show();
    coordinator->requestAccess(PermissionCoordinator::PromptContext::general(),
                               PermissionCoordinator::Presentation::mainWindow, {}, [] {});
    flushEvents();
    // Waits until the request is really under way; otherwise the missing sheet below could just
    // mean that it was too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRequesting(); }, 5000));
    EXPECT_EQ(window.findChild<PermissionSheet*>(), nullptr) << "a main-window request";

    // Made while the first request is still open, so the coordinator must move on to the new
    // presentation for the sheet to appear.
    coordinator->requestAccess(PermissionCoordinator::PromptContext::general(),
                               PermissionCoordinator::Presentation::settingsWindow, {}, [] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<PermissionSheet*>() != nullptr; }, 5000));
    // Ends the request while the window and its sheet still exist.
    coordinator->dismiss(false);
}

}  // namespace
