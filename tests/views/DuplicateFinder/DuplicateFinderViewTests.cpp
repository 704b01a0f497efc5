/*
 * Drives the duplicates page as a user would, against real files in a scratch folder, and checks
 * what the page shows. The fixture supplies the three things a user or desktop would: a folder
 * chooser, a confirmer and a workspace. A test builds files, makes a page, starts a scan by click
 * or through the model, and waits in settles before it reads results. The tests cover the full
 * path from choosing to the Trash, the locked controls during a move, scrolling with very many
 * groups, and the sharing of height with the skipped list.
 */
#include "views/DuplicateFinder/DuplicateFinderView.h"

#include "services/DuplicateFinder/DuplicateFinder.h"
#include "support/FakeWorkspace.h"
#include "viewmodels/DuplicateFinder/DuplicateFinderModel.h"
#include "viewmodels/DuplicateFinder/DuplicateTestSupport.h"
#include "views/Components/Confirmer.h"
#include "views/design/ToneLabel.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using State = DuplicateFinderModel::State;

// Says yes to every question inside ask itself, so no dialog needs to be handled, and keeps the
// questions for the test to inspect.
class AnsweringConfirmer : public Confirmer {
public:
    void ask(QWidget*, const Question& question, std::function<void(bool)> answer) override
    {
        asked.append(question);
        answer(true);
    }
    QList<Question> asked;
};

class DuplicateFinderViewTest : public FixtureTest {
protected:
    // The page gets pointers to the fixture's confirmer and workspace. The tests hold the page in
    // a local variable, so it is gone before those members are. Finder options are passed through
    // for tests that need a hook.
    std::unique_ptr<DuplicateFinderView> makePage(DuplicateFinder::Options options = {})
    {
        DuplicateFinderView::Options pageOptions;
        pageOptions.chooser = [this](QWidget*, std::function<void(const QString&)> chosen) {
            ++chooserOpened;
            // An empty nextFolder acts as a chooser closed without a choice: the opening is
            // counted but the callback is not called.
            if (!nextFolder.isEmpty())
                chosen(nextFolder);
        };
        pageOptions.confirmer = &confirmer;
        pageOptions.workspace = &workspace;
        auto page = std::make_unique<DuplicateFinderView>(std::make_unique<DuplicateFinder>(std::move(options)),
                                                          std::move(pageOptions));
        page->resize(1200, 800);
        page->show();
        return page;
    }

    // Runs the event loop until neither a scan nor a move is in progress, and returns false after
    // two minutes. It is true at once when nothing has been started, so call it after the action
    // it should wait for.
    static bool settles(DuplicateFinderView& page)
    {
        return QTest::qWaitFor([&] {
            return page.model().state() != State::scanning && !page.model().isMovingToTrash();
        }, 120000);
    }

    template <typename T = QWidget>
    static T* child(const QWidget& page, const char* name)
    {
        // Gives null when no descendant has both this name and the type T.
        return page.findChild<T*>(QString::fromLatin1(name));
    }

    QString nextFolder;
    int chooserOpened = 0;
    AnsweringConfirmer confirmer;
    FakeWorkspace workspace;
};

TEST_F(DuplicateFinderViewTest, ChoosesScansAndShowsTheResult)
{
    const QString folder = scratch() + "/photos";
    makeDuplicateFolder(folder, 2);
    auto page = makePage();
    auto* header = child<QPushButton>(*page, "duplicates.headerButton");
    EXPECT_EQ(header->text(), QStringLiteral("Choose Folder"));
    EXPECT_TRUE(child(*page, "duplicates.idle")->isVisible());
    EXPECT_FALSE(child(*page, "duplicates.selectionBar")->isVisible());

    // The chooser reads nextFolder at the moment of the click, so it has to be set first.
    nextFolder = folder;
    QTest::mouseClick(child<QPushButton>(*page, "duplicates.choose"), Qt::LeftButton);
    EXPECT_EQ(chooserOpened, 1);
    ASSERT_TRUE(settles(*page));
    EXPECT_TRUE(child(*page, "duplicates.results")->isVisible());
    EXPECT_EQ(header->text(), QStringLiteral("Scan Another Folder"));
    EXPECT_EQ(child<QLabel>(*page, "duplicates.metric0")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLabel>(*page, "duplicates.metric1")->text(), QStringLiteral("6"));
    EXPECT_EQ(child<QLabel>(*page, "duplicates.selectionTitle")->text(), QStringLiteral("Nothing selected"));
    EXPECT_FALSE(child<QPushButton>(*page, "duplicates.moveToTrash")->isEnabled());

    // Select a group's copies by its button (painted by the delegate), then move.
    QListView* list = page->groupList();
    // The delegate paints the button, so there is no child widget to look up and the click must go
    // to a computed point in the viewport. The offsets add up to 97 from the row's right edge,
    // with 32 down from its top: a row ending at x 1000 is clicked at x 903. A change to the
    // painted layout has to be followed here.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    const QPoint selectCopies(first.right() - 14 - 16 - 12 - 55, first.top() + 32);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, selectCopies);
    EXPECT_EQ(page->model().selectedIDs().size(), 2);
    EXPECT_EQ(child<QLabel>(*page, "duplicates.selectionTitle")->text(), QStringLiteral("2 selected"));
    QTest::mouseClick(child<QPushButton>(*page, "duplicates.moveToTrash"), Qt::LeftButton);
    ASSERT_EQ(confirmer.asked.size(), 1);
    EXPECT_EQ(confirmer.asked[0].title, QStringLiteral("Move selected duplicates to Trash?"));
    EXPECT_TRUE(confirmer.asked[0].destructive);
    ASSERT_TRUE(settles(*page));
    // The two selected copies are in the Trash, and their group, left without duplicates, drops
    // out of the result: two groups become one.
    EXPECT_EQ(QDir(home() + "/.Trash").entryList(QDir::Files).size(), 2);
    EXPECT_EQ(page->model().result()->groups.size(), 1);
    EXPECT_NE(page->findChild<QDialog*>(QStringLiteral("duplicates.message")), nullptr);
}

TEST_F(DuplicateFinderViewTest, EveryControlIsDisabledWhileMoving)
{
    const QString folder = scratch() + "/busy";
    makeDuplicateFolder(folder, 1);
    // The handler captures these four by reference and uses them from another thread. They are
    // declared before the page so that they outlive it.
    std::mutex mutex;
    std::condition_variable changed;
    bool inHook = false;
    bool goOn = false;
    DuplicateFinder::Options options;
    // Parks the move half-way: it reports its arrival through inHook and then sleeps until the
    // test sets goOn. That gives the test a steady moment in which the page is moving files.
    options.preTrashHandler = [&](const QString&) -> std::optional<QString> {
        std::unique_lock lock(mutex);
        inHook = true;
        changed.notify_all();
        changed.wait(lock, [&] { return goOn; });
        return std::nullopt;
    };
    auto page = makePage(std::move(options));
    page->model().startScan(folder);
    ASSERT_TRUE(settles(*page));
    page->model().setSelected(page->model().result()->groups[0].files[1].url, true);
    page->model().moveSelectedToTrash();
    {
        // The predicate covers a handler that got here first, whose notification would otherwise
        // be missed. The block ends the lock before the event loop runs again.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return inHook; }));
    }
    QTest::qWait(10);
    for (const char* name : {"duplicates.headerButton", "duplicates.moveToTrash", "duplicates.clearSelection"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(child<QPushButton>(*page, name)->isEnabled());
    }
    // The painted checkbox does nothing either.
    const QSet<QString> before = page->model().selectedIDs();
    // The group already has one file selected, so a toggle that got through would be likely to
    // show as a changed set.
    page->model().toggleGroupSelection(page->model().result()->groups[0]);
    EXPECT_EQ(page->model().selectedIDs(), before);
    {
        // goOn is set under the mutex, so the change cannot slip in between the handler's test of
        // the predicate and its going to sleep. Without this release the move could not end and
        // settles would time out.
        std::lock_guard lock(mutex);
        goOn = true;
        changed.notify_all();
    }
    ASSERT_TRUE(settles(*page));
    EXPECT_TRUE(child<QPushButton>(*page, "duplicates.headerButton")->isEnabled());
}

TEST_F(DuplicateFinderViewTest, TwentyThousandGroupsScrollWithoutAWidgetPerGroup)
{
    const QString folder = scratch() + "/many";
    for (int g = 0; g < 20000; ++g) {
        // The number itself is the content, so a pair matches and different pairs do not. For g =
        // 1234 the files are d2/a1234 and d2/b1234, both holding "1234". Dividing by 500 spreads
        // the 40000 files over 40 folders of 1000.
        const QByteArray content = QByteArray::number(g);
        Fixture::writeFile(QStringLiteral("%1/d%2/a%3").arg(folder).arg(g / 500).arg(g), content);
        Fixture::writeFile(QStringLiteral("%1/d%2/b%3").arg(folder).arg(g / 500).arg(g), content);
    }
    auto page = makePage();
    page->model().startScan(folder);
    ASSERT_TRUE(settles(*page));
    ASSERT_EQ(page->model().result()->groups.size(), 20000);
    QListView* list = page->groupList();
    // These are the list's own parts, such as its viewport and scroll bars. The count is kept as
    // the baseline for the check after scrolling.
    const qsizetype widgets = list->findChildren<QWidget*>().size();
    EXPECT_LT(widgets, 10);
    // Jumping to the end and then to the middle brings rows into view that were not shown before;
    // a widget made per visible row would raise the count.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTest::qWait(20);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    QTest::qWait(20);
    EXPECT_EQ(list->findChildren<QWidget*>().size(), widgets);
}

}  // namespace

TEST_F(DuplicateFinderViewTest, OpenSkippedItemsLeaveTheGroupsMostOfASmallPage)
{
    // Six links are skipped: their list wants 180 points. In the room the
    // window gives the page at its minimum size it takes a third of what
    // it shares with the groups; with room to spare it shows every row.
    const QString folder = scratch() + "/photos";
    makeDuplicateFolder(folder, 3);
    for (int i = 0; i < 6; ++i)
        Fixture::makeLink(folder + "/g0/keep", folder + QStringLiteral("/link%1").arg(i));
    auto page = makePage();
    page->resize(712, 560);
    nextFolder = folder;
    QTest::mouseClick(child<QPushButton>(*page, "duplicates.choose"), Qt::LeftButton);
    ASSERT_TRUE(settles(*page));
    child<QAbstractButton>(*page, "duplicates.skippedToggle")->click();
    // Opening the list posts layout requests; the heights are out of date until they have been
    // handled.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QWidget* skipped = child(*page, "duplicates.skippedList");
    ASSERT_TRUE(skipped->isVisible());
    EXPECT_GE(skipped->height(), 44) << "at least one row";
    EXPECT_GE(page->groupList()->height(), 100);
    // Looser than an exact third: of 300 shared points the list should take 100 and leave 200,
    // while this asks for 150. That leaves room for rounding and spacing.
    EXPECT_GE(page->groupList()->height(), skipped->height() * 3 / 2);

    page->resize(1200, 1100);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(skipped->height(), 180);
}
