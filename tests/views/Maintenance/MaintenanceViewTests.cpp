/*
 * Drives the maintenance page by clicks and by direct calls, against a fake service whose listings
 * and runs stay open until the test ends them. The usual path is loaded(), then a click, an answer
 * from the fake confirmer, and finish() on the recorded run. Results reach the rows through the
 * event loop, so flushEvents() comes between finishing a run and looking at its row. The last test
 * checks the text functions alone, without a page.
 */
#include "views/Maintenance/MaintenancePageSupport.h"

#include "views/Maintenance/MaintenancePresentation.h"
#include "views/Maintenance/MaintenanceTaskRow.h"
#include "views/design/ActivitySpinner.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MaintenanceViewTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        // The counter is static and goes up before use, so the first test in the process gets
        // "view-1" and the next "view-2", each with a state folder of its own.
        sheet = std::make_unique<MaintenanceSheet>(QStringLiteral("view-") + QString::number(++serial));
        sheet->resize(1200, 800);
    }
    void TearDown() override { sheet.reset(); }

    StateBundle& bundle() { return sheet->bundle(); }
    MaintenanceView& page() { return sheet->page(); }
    FakeConfirmer& confirmer() { return sheet->confirmer(); }

    // The page on screen with the catalog loaded.
    void loaded()
    {
        // The catalog has to be in place before show(), because showing the page without one is
        // what asks the service for it.
        bundle().maintenance->autoTasks = maintenanceCatalog();
        sheet->show();
        flushEvents();
    }
    // Returns a copy. An unknown id is recorded as a failure and gives a default task, so the
    // calling test carries on to its own checks.
    MaintenanceTask task(const QString& id) const
    {
        for (const MaintenanceTask& t : bundle().state->maintenanceTasks())
            if (t.id == id)
                return t;
        ADD_FAILURE() << "no task " << id.toStdString();
        return {};
    }
    MaintenanceTaskRow& row(const QString& id)
    {
        MaintenanceTaskRow* found = page().row(id);
        EXPECT_NE(found, nullptr) << id.toStdString();
        return *found;
    }
    // Sends a mouse click to the button itself, so a disabled button swallows it just as it would
    // for a person. requestRun() is the way past the button.
    void clickRun(const QString& id) { QTest::mouseClick(row(id).runButton(), Qt::LeftButton); }
    size_t runs() const { return bundle().maintenance->runs.size(); }

    static inline int serial = 0;
    std::unique_ptr<MaintenanceSheet> sheet;
    // task() and runs() are const and need this overload. The constness of the unique_ptr does not
    // extend to the sheet it points to, so a modifiable bundle can still be returned.
    StateBundle& bundle() const { return sheet->bundle(); }
};

TEST_F(MaintenanceViewTest, UntilTheCatalogArrivesOnlyTheHeaderAndASpinnerShow)
{
    // autoTasks is left unset here, so the listing stays open and the page can be looked at while
    // it waits.
    sheet->show();
    flushEvents();
    EXPECT_EQ(bundle().maintenance->loads, 1) << "showing the page with no catalog loads it";
    EXPECT_EQ(page().content()->currentWidget(), page().loadingView());
    EXPECT_NE(page().loadingView()->findChild<Design::ActivitySpinner*>(), nullptr);
    EXPECT_EQ(page().findChild<QLabel*>(QStringLiteral("maintenance.title"))->text(), QStringLiteral("Maintenance Scripts"));

    // The held listing is answered by hand: the result goes in first, then finish() closes it, and
    // the page changes to the list once the events have been handled.
    bundle().maintenance->listings[0]->addResult(maintenanceCatalog());
    bundle().maintenance->listings[0]->finish();
    flushEvents();
    EXPECT_EQ(page().content()->currentWidget(), page().taskList());
    // Hiding and showing again gives the page a second occasion to load, and the count has to stay
    // at 1.
    sheet->hide();
    sheet->show();
    flushEvents();
    EXPECT_EQ(bundle().maintenance->loads, 1) << "a loaded catalog is not asked for again";
}

// A badge that does not apply is missing from the row, so it is looked up by object name and
// compared with null. The result badge is there in each row from the start, but hidden until a run
// has ended.
TEST_F(MaintenanceViewTest, TheNineTasksAreListedUnderTheirCategoriesWithTheirBadges)
{
    loaded();
    EXPECT_EQ(page().sectionTitles(),
              QStringList({"Network", "Search & Indexing", "System", "Caches", "Interface", "Memory"}));
    // The columns are the task id, whether it needs the administrator, and whether it is
    // disruptive. "purgeMemory" is the row that carries both badges.
    const std::tuple<const char*, bool, bool> flags[] = {
        {"flushDNS", true, false},        {"rebuildSpotlight", true, false}, {"rebuildLaunchServices", false, false},
        {"clearFontCaches", false, false}, {"clearQuickLook", false, false},  {"restartFinder", false, true},
        {"restartDock", false, true},     {"restartMenuBar", false, true},   {"purgeMemory", true, true},
    };
    for (const auto& [id, admin, disruptive] : flags) {
        SCOPED_TRACE(id);
        MaintenanceTaskRow& r = row(QString::fromLatin1(id));
        EXPECT_EQ(r.findChild<QWidget*>(QStringLiteral("maintenance.badge.admin")) != nullptr, admin);
        EXPECT_EQ(r.findChild<QWidget*>(QStringLiteral("maintenance.badge.disruptive")) != nullptr, disruptive);
        EXPECT_TRUE(r.runButton()->isVisible());
        EXPECT_FALSE(r.resultBadge()->isVisible());
    }
    EXPECT_EQ(row("flushDNS").findChild<QLabel*>(QStringLiteral("maintenance.name"))->text(),
              QStringLiteral("Flush DNS Cache"));
}

TEST_F(MaintenanceViewTest, ATaskWithoutFlagsRunsAtOnceToItsBadge)
{
    loaded();
    // The order of the clicks fixes the indexes used below: run 0 is Launch Services, run 1 the
    // font caches, run 2 Quick Look.
    for (const char* id : {"rebuildLaunchServices", "clearFontCaches", "clearQuickLook"}) {
        SCOPED_TRACE(id);
        clickRun(QString::fromLatin1(id));
        EXPECT_EQ(confirmer().asked, 0);
        ASSERT_EQ(bundle().maintenance->runs.back().task.id, QLatin1String(id));
    }
    flushEvents();
    MaintenanceTaskRow& quickLook = row("clearQuickLook");
    EXPECT_FALSE(quickLook.runButton()->isVisible());
    EXPECT_TRUE(quickLook.spinner()->isVisible());

    // The runs end out of order, and run 0 not at all, to show that a result goes to the row of
    // its own task. Four lines of output are cut to three, with the ellipsis right after the
    // third.
    bundle().maintenance->runs[2].finish({true, QStringLiteral("1\n2\n3\n4")});
    bundle().maintenance->runs[1].finish({false, QString()});
    flushEvents();
    EXPECT_TRUE(quickLook.runButton()->isVisible());
    EXPECT_EQ(quickLook.resultLabel()->text(), QStringLiteral("Completed"));
    EXPECT_EQ(quickLook.outputLabel()->text(), QStringLiteral("1\n2\n3…"));
    // Plain text keeps any markup in a tool's output from being interpreted, and selectable text
    // lets a person copy the message.
    EXPECT_EQ(quickLook.outputLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(quickLook.outputLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    MaintenanceTaskRow& fonts = row("clearFontCaches");
    EXPECT_EQ(fonts.resultLabel()->text(), QStringLiteral("Failed"));
    EXPECT_FALSE(fonts.outputLabel()->isVisible()) << "an empty output shows only the label";
    EXPECT_TRUE(row("rebuildLaunchServices").spinner()->isVisible());
}

TEST_F(MaintenanceViewTest, ARunningTaskIgnoresRunAndARerunDropsItsOldBadgeAtOnce)
{
    loaded();
    // Started through the state object, which does not ask. From the page this disruptive task
    // would raise the question first.
    const MaintenanceTask restart = task("restartDock");
    bundle().state->runMaintenanceTask(restart);
    flushEvents();
    // The row hides its Run button while the task runs, so the request is made directly. It must
    // neither ask nor add a run.
    page().requestRun(restart);
    EXPECT_EQ(confirmer().asked, 0);
    EXPECT_EQ(runs(), size_t(1));

    bundle().maintenance->runs[0].finish({false, QStringLiteral("Dock: no process found")});
    flushEvents();
    EXPECT_TRUE(row("restartDock").resultBadge()->isVisible());
    EXPECT_EQ(row("restartDock").outputLabel()->text(), QStringLiteral("Dock: no process found"));

    // The second run is left open on purpose: the row then has to show the spinner in place of the
    // failure from the first run.
    clickRun("restartDock");
    confirmer().answer(true);
    flushEvents();
    EXPECT_EQ(runs(), size_t(2));
    EXPECT_FALSE(row("restartDock").resultBadge()->isVisible());
    EXPECT_TRUE(row("restartDock").spinner()->isVisible());
}

// The three cases are administrator only, disruptive only, and both. The administrator flag gives
// the label "Run (Admin)" and the disruptive flag makes the question destructive, while the
// message has a wording for each combination.
TEST_F(MaintenanceViewTest, TheConfirmationFollowsTheTasksFlags)
{
    loaded();
    struct Case {
        const char* id;
        const char* title;
        const char* message;
        const char* confirm;
        bool destructive;
    };
    const Case cases[] = {
        {"flushDNS", "Run “Flush DNS Cache”?",
         "This asks for your administrator password to make a system-level change.", "Run (Admin)", false},
        {"restartFinder", "Run “Restart Finder”?",
         "This briefly interrupts part of the interface (windows close and reopen). It is reversible.", "Run", true},
        {"purgeMemory", "Run “Purge Inactive Memory”?",
         "This asks for your administrator password and briefly interrupts part of the system. It is reversible.",
         "Run (Admin)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The runs are not finished, so they pile up over the cases: the count goes from 0 to 1,
        // then to 2, then to 3. Each case therefore compares with the count it started from.
        const size_t before = runs();
        clickRun(QString::fromLatin1(c.id));
        ASSERT_TRUE(confirmer().pending);
        EXPECT_EQ(confirmer().last.title, QString::fromUtf8(c.title));
        EXPECT_EQ(confirmer().last.message, QString::fromUtf8(c.message));
        EXPECT_EQ(confirmer().last.confirm, QString::fromUtf8(c.confirm));
        EXPECT_EQ(confirmer().last.cancel, QStringLiteral("Cancel"));
        EXPECT_EQ(confirmer().last.destructive, c.destructive);
        // The task stays pending while the question is open, and is cleared by the answer.
        EXPECT_EQ(page().pendingTask(), task(QString::fromLatin1(c.id)));
        EXPECT_EQ(runs(), before) << "nothing runs before the answer";
        confirmer().answer(true);
        ASSERT_EQ(runs(), before + 1);
        EXPECT_EQ(bundle().maintenance->runs.back().task.id, QLatin1String(c.id));
        EXPECT_FALSE(page().pendingTask());
    }
}

TEST_F(MaintenanceViewTest, CancelRunsNothingAndKeepsTheResult)
{
    loaded();
    bundle().state->runMaintenanceTask(task("flushDNS"));
    // This text is the output of a failed run. It has nothing to do with the Cancel answered
    // below, which has to leave this stored result as it is.
    bundle().maintenance->runs[0].finish({false, QStringLiteral("Cancelled.")});
    flushEvents();
    clickRun("flushDNS");
    confirmer().answer(false);
    flushEvents();
    EXPECT_EQ(runs(), size_t(1));
    EXPECT_FALSE(page().pendingTask());
    EXPECT_EQ(bundle().state->maintenanceResults().value("flushDNS"),
              (MaintenanceResult{false, QStringLiteral("Cancelled.")}));
    EXPECT_EQ(row("flushDNS").resultLabel()->text(), QStringLiteral("Failed"));
    EXPECT_EQ(row("flushDNS").outputLabel()->text(), QStringLiteral("Cancelled."));
}

// A task this system cannot run is listed, its Run disabled, saying why.
TEST_F(MaintenanceViewTest, ATaskThatCannotRunHereSaysWhyAndCannotBeStarted)
{
    QList<MaintenanceTask> catalog = maintenanceCatalog();
    for (MaintenanceTask& t : catalog) {
        // One task gets a reason and the others keep theirs, so restartDock can serve as the
        // comparison further down.
        if (t.id == QLatin1String("restartFinder"))
            t.unavailableReason = QStringLiteral("There is no Finder on this system.");
    }
    bundle().maintenance->autoTasks = catalog;
    sheet->show();
    flushEvents();

    MaintenanceTaskRow& finder = row("restartFinder");
    EXPECT_FALSE(finder.runButton()->isEnabled());
    EXPECT_TRUE(finder.runButton()->toolTip().contains(QStringLiteral("There is no Finder on this system.")))
        << finder.runButton()->toolTip().toStdString();
    const auto* reason = finder.findChild<QLabel*>(QStringLiteral("maintenance.unavailable"));
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), QStringLiteral("There is no Finder on this system."));
    EXPECT_EQ(reason->textFormat(), Qt::PlainText);
    EXPECT_EQ(row("restartDock").findChild<QLabel*>(QStringLiteral("maintenance.unavailable")), nullptr);
    EXPECT_TRUE(row("restartDock").runButton()->isEnabled());

    // The click does not get past the disabled button, so the request is also made directly: the
    // page has to refuse the task by itself, before any question.
    clickRun("restartFinder");
    page().requestRun(task("restartFinder"));
    EXPECT_EQ(confirmer().asked, 0);
    EXPECT_EQ(runs(), size_t(0));
}

// Without a task the title and message are empty, but the button label is still "Run". In the
// previews a blank line counts as a line: "a", "" and "c" make up the three, and "d" becomes the
// ellipsis. Exactly three lines get no ellipsis.
TEST(MaintenancePresentationTest, NoPendingTaskGivesEmptyTextsAndThePlainRunLabel)
{
    EXPECT_EQ(MaintenancePresentation::confirmationTitle(std::nullopt), QString());
    EXPECT_EQ(MaintenancePresentation::confirmationMessage(std::nullopt), QString());
    EXPECT_EQ(MaintenancePresentation::confirmationRunLabel(std::nullopt), QStringLiteral("Run"));
    const std::pair<const char*, const char*> previews[] = {
        {"", ""}, {"one", "one"}, {"a\nb\nc", "a\nb\nc"}, {"a\n\nc\nd", "a\n\nc…"},
    };
    for (const auto& [output, shown] : previews)
        EXPECT_EQ(MaintenancePresentation::outputPreview(QString::fromUtf8(output)), QString::fromUtf8(shown));
}

}  // namespace
