/*
 * Tests the login items page against a fake source that records each listing, toggle and removal
 * and lets the test finish it when it likes. A test opens the page, clicks or triggers something,
 * looks at the recorded request, then finishes it and checks the state object and the view. This
 * makes the time between request and answer visible, including answers that arrive late. The last
 * test needs no page and checks how a single item is turned into what its row shows.
 */
#include "views/LoginItems/LoginItemsPageSupport.h"
#include "views/LoginItems/LoginItemRow.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using S = LoginItemsService;

class LoginItemsViewTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        // The sheet is sized but not shown, because showing the page starts a listing and some
        // tests have to prepare the source first.
        sheet = std::make_unique<LoginItemsSheet>(QStringLiteral("test"));
        sheet->resize(900, 600);
    }
    void TearDown() override
    {
        sheet.reset();
        FixtureTest::TearDown();
    }

    LoginItemsView& page() { return sheet->page(); }
    AppState& state() { return *sheet->bundle().state; }
    FakeLoginItemsSource& source() { return *sheet->bundle().loginItems; }

    // Opens the page and answers its listing with the sample items.
    void openListed()
    {
        sheet->show();
        flushEvents();
        // Opening must have started exactly one listing. A failed assertion here only leaves this
        // helper, not the calling test.
        ASSERT_EQ(source().listings.size(), 1u);
        source().listings.back().finish(sampleLoginItems(home()));
        flushEvents();
    }

    // Gives the position in the state object's list, which the tests also use as the row in the
    // view, so both must keep the same order. Returns -1 for an unknown label.
    int rowOf(const QString& label) const
    {
        const QList<LoginItem>& items = sheet->bundle().state->loginItems();
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].label == label)
                return i;
        }
        return -1;
    }

    // The rows are not widgets with a switch of their own. The helper asks the row's layout
    // function where the switch lies inside the row's rectangle and clicks that point on the
    // viewport. The row must exist.
    void clickSwitch(int row)
    {
        QListView* list = page().list();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const LoginItem item = state().loginItems().at(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          LoginItemRow::layout(rect, LoginItemRow::present(item)).toggle.center());
        flushEvents();
    }

    // Describes the menu as texts, with "-" for a separator. No menu at all gives an empty list.
    QStringList menuEntries(int row)
    {
        std::unique_ptr<QMenu> menu = page().menuFor(row);
        QStringList entries;
        if (!menu)
            return entries;
        for (QAction* action : menu->actions())
            entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return entries;
    }

    // Triggers the first entry with this text on a menu built for the purpose, without opening it.
    // A missing menu or entry fails the test.
    void trigger(int row, const QString& entry)
    {
        std::unique_ptr<QMenu> menu = page().menuFor(row);
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) {
                action->trigger();
                flushEvents();
                return;
            }
        }
        FAIL() << "no entry " << entry.toStdString();
    }

    std::unique_ptr<LoginItemsSheet> sheet;
};

TEST_F(LoginItemsViewTest, OpeningListsOnceAndRefreshIsGuardedWhileItRuns)
{
    sheet->show();
    flushEvents();
    EXPECT_EQ(source().loads, 1);
    EXPECT_EQ(page().titleLabel()->text(), QStringLiteral("Login Items (0)"));
    EXPECT_EQ(page().content()->currentWidget()->objectName(), QStringLiteral("loginItems.loading"));
    EXPECT_FALSE(page().refreshButton()->isEnabled());
    // Called on the state object directly, past the disabled button, so the guard against a second
    // listing has to sit there too.
    state().loadLoginItems();  // a second press while it runs
    EXPECT_EQ(source().loads, 1);

    source().listings.back().finish(sampleLoginItems(home()));
    flushEvents();
    EXPECT_EQ(page().titleLabel()->text(), QStringLiteral("Login Items (5)"));
    EXPECT_EQ(page().content()->currentWidget(), page().list());
    EXPECT_EQ(page().list()->model()->rowCount(), 5);
    EXPECT_TRUE(page().refreshButton()->isEnabled());

    // Coming back with a list does not list again; Refresh does.
    LoginItemsView again(state(), {.workspace = &sheet->bundle().workspace});
    // A second view on the same state object finds the list already loaded, so showing it leaves
    // the count at one.
    again.show();
    flushEvents();
    EXPECT_EQ(source().loads, 1);
    // Two presses with no answer in between must start one listing only, so the count goes from
    // one to two and not to three.
    QTest::mouseClick(again.refreshButton(), Qt::LeftButton);
    QTest::mouseClick(again.refreshButton(), Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(source().loads, 2);
}

TEST_F(LoginItemsViewTest, AnEmptyListingShowsTheEmptyStateWithRefresh)
{
    // With autoList set, the source answers the listing by itself and the test need not finish it.
    source().autoList = QList<LoginItem>{};
    sheet->show();
    flushEvents();
    EXPECT_EQ(page().content()->currentWidget()->objectName(), QStringLiteral("loginItems.empty"));
    source().autoList.reset();
}

TEST_F(LoginItemsViewTest, ASuccessfulToggleChangesOnlyItsRow)
{
    openListed();
    const QList<LoginItem> before = state().loginItems();
    // This sample is off, so the click has to ask for it to be switched on.
    const int row = rowOf(QStringLiteral("com.example.updater"));

    clickSwitch(row);
    ASSERT_EQ(source().toggles.size(), 1u);
    EXPECT_EQ(source().toggles[0].item.id, before[row].id);
    EXPECT_TRUE(source().toggles[0].enabled);
    source().toggles[0].finish(S::Toggled{true});
    flushEvents();

    const QList<LoginItem> after = state().loginItems();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id) << i;
        // Only the clicked row may change; the others keep their value, and the ids show that the
        // list was not replaced.
        EXPECT_EQ(after[i].isEnabled, i == row ? true : before[i].isEnabled) << i;
    }
    // Reads the view's own model, since a correct state object does not prove that the row was
    // updated. The cast holds only as long as the page uses this model type.
    const auto* model = static_cast<const LoginItemRow::Model*>(page().list()->model());
    EXPECT_TRUE(model->items().at(row).isEnabled);
    EXPECT_EQ(source().loads, 1);

    // The click lands on the switch of a protected item, and the number of toggles must stay at
    // one.
    clickSwitch(rowOf(QStringLiteral("com.vendor.helper")));  // protected: the switch is off limits
    EXPECT_EQ(source().toggles.size(), 1u);
}

TEST_F(LoginItemsViewTest, AFailedToggleShowsTheAlertUntilItIsDismissed)
{
    openListed();
    const int row = rowOf(QStringLiteral("com.example.backup"));
    clickSwitch(row);
    // The item was on and the click asked for off. After the failure it must still be on.
    source().toggles[0].finish(S::Failure{QStringLiteral("launchctl could not update this item.")});
    flushEvents();

    Design::Alert* alert = page().alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Couldn't update login item"));
    EXPECT_EQ(alert->messageLabel()->text(), QStringLiteral("launchctl could not update this item."));
    // Plain text makes a message with markup appear letter by letter; the second failure below
    // sends "<b>" to check it.
    EXPECT_EQ(alert->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(state().loginItems().at(row).isEnabled) << "the switch stays where it was";

    // Closing the alert also clears the error in the state object. If it stayed there, the alert
    // would have no reason to go.
    QTest::mouseClick(alert->buttons().at(0), Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(state().loginItemsError(), std::nullopt);
    EXPECT_EQ(page().alert(), nullptr);

    clickSwitch(row);
    source().toggles[1].finish(S::Failure{QStringLiteral("<b>No</b> permission")});
    flushEvents();
    ASSERT_NE(page().alert(), nullptr);
    EXPECT_EQ(page().alert()->messageLabel()->text(), QStringLiteral("<b>No</b> permission"));
}

TEST_F(LoginItemsViewTest, TheContextMenuOffersWhatTheKindAndProtectionAllow)
{
    openListed();
    struct Case {
        const char* label;
        QStringList entries;
    };
    // Only the unprotected agent may be moved to the trash. The protected agent and daemon can be
    // revealed, and the app's own item has no path, so it offers nothing.
    const QList<Case> cases = {
        {"com.example.backup", {"Reveal in Finder", "-", "Move to Trash"}},
        {"com.vendor.helper", {"Reveal in Finder"}},
        {"com.vendor.service", {"Reveal in Finder"}},
        {"com.sorvane.app", {}},
    };
    for (const Case& c : cases) {
        const int row = rowOf(QString::fromLatin1(c.label));
        ASSERT_GE(row, 0) << c.label;
        EXPECT_EQ(menuEntries(row), c.entries) << c.label;
    }
}

TEST_F(LoginItemsViewTest, MoveToTrashAsksNothingAndDropsTheRowWhenTheServiceAnswers)
{
    openListed();
    const int row = rowOf(QStringLiteral("com.example.backup"));
    const QUuid id = state().loginItems().at(row).id;
    trigger(row, QStringLiteral("Move to Trash"));
    ASSERT_EQ(source().removals.size(), 1u);
    EXPECT_EQ(source().removals[0].item.id, id);
    // The row stays until the service has answered, so a removal that is still running does not
    // look finished.
    EXPECT_EQ(state().loginItems().size(), 5);

    source().removals[0].finish(S::Removed{});
    flushEvents();
    EXPECT_EQ(state().loginItems().size(), 4);
    EXPECT_EQ(rowOf(QStringLiteral("com.example.backup")), -1);
    EXPECT_EQ(page().titleLabel()->text(), QStringLiteral("Login Items (4)"));
}

TEST_F(LoginItemsViewTest, ARemovalAnsweredAfterARefreshRemovesNothing)
{
    openListed();
    // The removal is left open while a refresh replaces the list. Its answer then names an id that
    // is no longer listed, so it must not take away the new row with the same label.
    trigger(rowOf(QStringLiteral("com.example.backup")), QStringLiteral("Move to Trash"));
    QTest::mouseClick(page().refreshButton(), Qt::LeftButton);
    flushEvents();
    ASSERT_EQ(source().listings.size(), 2u);
    source().listings.back().finish(sampleLoginItems(home()));  // new ids, the file still listed
    flushEvents();

    source().removals[0].finish(S::Removed{});
    flushEvents();
    EXPECT_EQ(state().loginItems().size(), 5);
    EXPECT_EQ(page().list()->model()->rowCount(), 5);
}

TEST_F(LoginItemsViewTest, RevealShowsOnlyAFileThatIsStillThere)
{
    openListed();
    const int row = rowOf(QStringLiteral("com.example.backup"));
    const QString path = *state().loginItems().at(row).path;
    trigger(row, QStringLiteral("Reveal in Finder"));
    // The sample path has no file behind it yet, so the entry is offered but reveals nothing. Once
    // the file is written, the same entry works.
    EXPECT_TRUE(sheet->bundle().workspace.revealed.isEmpty());

    Fixture::writeFile(path, QByteArray("<plist/>"));
    trigger(row, QStringLiteral("Reveal in Finder"));
    EXPECT_EQ(sheet->bundle().workspace.revealed, QStringList{path});
}

TEST(LoginItemRowPresentation, ShowsKindProtectionAndTheDetailLine)
{
    using K = LoginItem::Kind;
    struct Case {
        LoginItem item;
        QString icon;
        bool lock;
        QString detail;
        QString badge;
        QString help;
    };
    // The detail line is the path, or the label when there is no path, as for the first item. A
    // line break in a path becomes a space, so the text stays on one line.
    const QList<Case> cases = {
        {makeLoginItem("com.sorvane.app", K::loginItem, true, false, std::nullopt), "person.crop.circle", false,
         "com.sorvane.app", "Login Item", "Enable or disable at startup"},
        {makeLoginItem("a.b", K::launchAgent, true, false, QStringLiteral("/h/a.b.plist")),
         "arrow.triangle.2.circlepath", false, "/h/a.b.plist", "Launch Agent", "Enable or disable at startup"},
        {makeLoginItem("c.d", K::launchDaemon, false, true, QStringLiteral("/L/c\nd.plist")), "gearshape.2", true,
         "/L/c d.plist", "Launch Daemon", "Managed by macOS — read only"},
    };
    for (const Case& c : cases) {
        const LoginItemRow::Presentation p = LoginItemRow::present(c.item);
        EXPECT_EQ(p.icon, c.icon);
        EXPECT_EQ(p.showsLock, c.lock);
        // Protection decides three things together: the lock, the purple tile and whether the
        // switch can be used. The switch position still follows the item itself.
        EXPECT_EQ(p.purpleTile, c.lock);
        EXPECT_EQ(p.switchEnabled, !c.lock);
        EXPECT_EQ(p.switchOn, c.item.isEnabled);
        EXPECT_EQ(p.detail, c.detail);
        EXPECT_EQ(p.badge, c.badge);
        EXPECT_EQ(p.switchToolTip, c.help);
    }
}

}  // namespace
