/*
 * Tests the search for orphans and their removal on real files below the test home, with moves
 * that can be made to fail with a chosen errno. A removal first tries the Trash. An item of
 * another owner that is refused for lack of permission goes on to the administrator pass, and
 * other failures leave the item in place and are listed in the error text. Both jobs may finish
 * inside the starting call, so the helpers watch the busy flag during the call and then wait for
 * it to fall.
 */
#include "viewmodels/AppStateTestSupport.h"

#include "support/FaultInjectingFileOperations.h"

#include <QFile>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Op = FaultInjectingFileOperations::Op;

class AppStateOrphansTest : public AppStateTest {
protected:
    // The base set-up runs first, because the cache path is built from home().
    void SetUp() override
    {
        AppStateTest::SetUp();
        caches = home() + QStringLiteral("/Library/Caches");
    }

    // The state gets a pointer to the fixture's `files`, so faults a test adds there after this
    // call still apply to its moves.
    AppState& orphanState()
    {
        AppState::Options options = fakeOptions();
        options.files = &files;
        return makeState(std::move(options));
    }

    // Whether `flag` was announced as set while `action` ran: work that is
    // done before its continuation is attached answers inside the call.
    static bool announcedDuring(AppState& s, bool (AppState::*flag)() const, const std::function<void()>& action)
    {
        // The result is gathered with "or" over all announcements. The flag may rise and fall
        // again within the action, so reading it afterwards could miss it.
        bool announced = false;
        const QMetaObject::Connection watch =
            QObject::connect(&s, &AppState::changed, [&] { announced = announced || (s.*flag)(); });
        action();
        // The handler refers to local variables of this function, so it must be disconnected
        // before they go out of scope.
        QObject::disconnect(watch);
        return announced;
    }

    // A search that has already ended passes the wait at once. One that still runs gets up to ten
    // seconds.
    void search(AppState& s)
    {
        EXPECT_TRUE(announcedDuring(s, &AppState::isSearchingOrphans, [&] { s.findOrphans(); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isSearchingOrphans(); }, 10000));
    }

    // `removed` may be null when a test does not need the list. Callers read it right after this
    // returns, which requires the callback to have run by the time the busy flag falls. A failed
    // ASSERT ends only this helper, not the calling test.
    void removeAndWait(AppState& s, const QStringList& paths, QStringList* removed = nullptr)
    {
        ASSERT_TRUE(announcedDuring(s, &AppState::isRemovingOrphans, [&] {
            s.removeOrphans(paths, [removed](const QStringList& went) {
                if (removed)
                    *removed = went;
            });
        }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isRemovingOrphans(); }, 10000));
    }

    FaultInjectingFileOperations files;
    QString caches;
};

TEST_F(AppStateOrphansTest, TheIgnoreListRoundTrip)
{
    for (const char* name : {"gone.one", "gone.two", "gone.three"})
        Fixture::makeDir(caches + QLatin1Char('/') + QString::fromUtf8(name));
    AppState& s = orphanState();
    search(s);
    ASSERT_EQ(s.orphanedFiles().size(), 3);

    s.ignoreOrphans({caches + "/gone.one"});
    // The first path is given a second time. The stored list must end up with two entries and not
    // three.
    s.ignoreOrphans({caches + "/gone.one", caches + "/gone.two"});
    EXPECT_EQ(s.orphanedFiles(), QStringList{caches + "/gone.three"});
    EXPECT_EQ(log.messages(LogLevel::info).filter(QStringLiteral("Ignoring 2 orphan(s) in future scans")).size(), 1);
    QStringList stored = preferences->stringListValue(AppState::ignoredOrphansKey).value_or(QStringList());
    // The order of the stored entries is not part of what is tested, so they are sorted before the
    // comparison.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{caches + "/gone.one", caches + "/gone.two"}));

    search(s);
    EXPECT_EQ(s.orphanedFiles(), QStringList{caches + "/gone.three"}) << "ignored entries stay out of later searches";
    s.forgetIgnoredOrphans();
    search(s);
    EXPECT_EQ(s.orphanedFiles().size(), 3);
}

TEST_F(AppStateOrphansTest, TheSearchLeavesOutInstalledApplications)
{
    // This folder is named after the bundle identifier of the installed Editor below. The other
    // one matches no installed application and is the expected orphan.
    Fixture::makeDir(caches + QStringLiteral("/com.example.editor"));
    Fixture::makeDir(caches + QStringLiteral("/com.gone.app"));
    AppState& s = orphanState();
    appFiles.installed = {makeApp(QStringLiteral("Editor"), QStringLiteral("/Applications/Editor.app"),
                                  QStringLiteral("com.example.editor"))};
    s.loadInstalledApps();
    // The search compares against the loaded applications, so the load has to end first. Otherwise
    // the editor's folder could count as an orphan too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isLoadingApps(); }, 10000));
    search(s);
    EXPECT_EQ(s.orphanedFiles(), QStringList{caches + "/com.gone.app"});
}

// Where each orphan goes: the Trash, the administrator pass or the failures.
TEST_F(AppStateOrphansTest, RemovalRouting)
{
    // Five paths take different routes: one moves normally, one is not there, one is refused with
    // EACCES, one fails with EXDEV, and one is blocked by the safety policy.
    const QString moved = caches + "/moved";
    const QString missing = caches + "/missing";
    const QString denied = caches + "/denied";
    const QString otherVolume = caches + "/other-volume";
    const QString refused = home() + QStringLiteral("/Library/Preferences/gone.plist");
    for (const QString& path : {moved, denied, otherVolume})
        Fixture::makeDir(path);
    Fixture::writeFile(refused, 1);
    files.failOn(Op::move, denied, EACCES);
    // EXDEV means that source and target lie on different file systems. That is no matter of
    // permission, so the item must not reach the administrator pass, which deletes.
    files.failOn(Op::move, otherVolume, EXDEV);

    // The order in `failures` matters because the message is built from it. In the second case
    // `denied` comes last, as it fails only after the pass. With four failures the text counts 4,
    // shows the first three paths and ends in an ellipsis.
    struct Case {
        const char* what;
        bool passRemoves;
        QStringList removed;
        QStringList failures;
    };
    const Case cases[] = {
        {"the pass removes what it was given", true, {moved, denied}, {missing, otherVolume, refused + " (blocked by safety policy)"}},
        {"a dismissed prompt fails the pass", false, {moved}, {missing, otherVolume, refused + " (blocked by safety policy)", denied}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case uses up both folders: one goes to the Trash and the pass deletes the
        // other. They are made again before each case.
        Fixture::makeDir(moved);
        Fixture::makeDir(denied);
        // The pass is meant for items of another owner. Where ownership cannot be changed, the
        // route under test cannot be set up.
        if (!Fixture::giveToAnotherUser(denied))
            GTEST_SKIP() << "cannot give a folder to another user here";
        AppState& s = orphanState();
        // This stands in for the pass. It either deletes the items from disk and reports their
        // paths as cleaned, or returns an empty result, as after a dismissed prompt.
        cleaner->autoAdmin = [&](const QList<CleanableItem>& items) {
            CleaningService::CleaningResult result;
            if (c.passRemoves) {
                for (const CleanableItem& item : items) {
                    // The plain file operations are used here, so the faults set on `files` play
                    // no part in what the pass does.
                    EXPECT_EQ(FileOperations::standard().removeItem(item.path), std::nullopt);
                    result.cleanedPaths.insert(item.path);
                }
            }
            return result;
        };
        QStringList removed;
        removeAndWait(s, {moved, missing, denied, otherVolume, refused}, &removed);
        EXPECT_EQ(removed, c.removed) << "the caller learns what went";

        ASSERT_EQ(cleaner->adminCalls.size(), 1u);
        EXPECT_EQ(paths(cleaner->adminCalls[0]), QStringList{denied}) << "never the move across file systems";
        EXPECT_FALSE(Fixture::exists(moved));
        // The item on the other volume and the one the policy blocks must still be on disk in both
        // cases.
        EXPECT_TRUE(Fixture::exists(otherVolume));
        EXPECT_TRUE(Fixture::exists(refused));
        EXPECT_EQ(s.orphanRemovalError(), AppState::orphanFailureMessage(c.failures));
    }
}

// A Trash that takes no entry (read-only) refuses the move as the kernel
// refuses a user who is not root. The refusal is the Trash's: even an orphan
// of another owner is shown as a failure, never deleted for good by the
// administrator pass.
TEST_F(AppStateOrphansTest, AnOrphanTheTrashCannotTakeIsAFailureNotAnAdministratorMatter)
{
    const QString orphan = caches + "/com.gone.app";
    const QString trash = home() + "/.Trash";
    Fixture::makeDir(orphan);
    // The result can be ignored here. An item that stays the user's own is also expected to end as
    // a failure when its move gives EACCES, so the checks below hold either way.
    Fixture::giveToAnotherUser(orphan);
    Fixture::makeDir(trash);
    // Mode 0500 lets the owner list and enter the folder but not add entries. The mode is set back
    // after the removal so that the folder can be cleaned up.
    ASSERT_EQ(::chmod(trash.toUtf8().constData(), 0500), 0);
    files.failOn(Op::move, orphan, EACCES);
    AppState& s = orphanState();

    removeAndWait(s, {orphan});
    ::chmod(trash.toUtf8().constData(), 0700);
    EXPECT_TRUE(cleaner->adminCalls.empty());
    EXPECT_TRUE(Fixture::exists(orphan));
    EXPECT_EQ(s.orphanRemovalError(), AppState::orphanFailureMessage({orphan}));
}

// Moves refused for lack of permission; the move of `swapped` also turns that
// link towards the credential folder, as a process of the user could while
// the Trash moves run.
class SwappingFileOperations : public FileOperations {
public:
    // Whatever the path, the move ends in EACCES. The link is exchanged before the error is
    // returned, so the new target is in place when the state decides what to do next.
    std::optional<FileError> moveItemAt(int, const QString&, int, const QString&, const QString& path) override
    {
        if (path == swapped) {
            // A new link cannot be made while the old one has the name, so the old one is removed
            // first.
            QFile::remove(swapped);
            Fixture::makeLink(target, swapped);
        }
        return FileError::fromErrno(EACCES, FileError::Operation::move, path);
    }
    QString swapped;
    QString target;
};

// The link starts out pointing to a harmless cache folder and gets as far as its move. During that
// move it turns to .ssh, so a check before the pass meets another target than the first one did.
// The refusal then stops the whole pass, and `denied` stays in place as well.
TEST_F(AppStateOrphansTest, ThePassRunsForNoneWhenThePolicyRefusesOneOfItsItems)
{
    const QString denied = caches + "/denied";
    const QString link = caches + "/link";
    Fixture::makeDir(denied);
    Fixture::makeDir(caches + QStringLiteral("/real"));
    Fixture::makeDir(home() + QStringLiteral("/.ssh"));
    Fixture::makeLink(caches + QStringLiteral("/real"), link);
    if (!Fixture::giveToAnotherUser(denied) || !Fixture::giveToAnotherUser(link))
        GTEST_SKIP() << "cannot give an entry to another user here";
    SwappingFileOperations swapping;
    swapping.swapped = link;
    swapping.target = home() + QStringLiteral("/.ssh");
    AppState::Options options = fakeOptions();
    options.files = &swapping;
    AppState& s = makeState(std::move(options));
    // Should the pass be called after all, it gets an answer, and the failure shows up in
    // adminCalls instead of as a long wait.
    cleaner->autoAdmin = [](const QList<CleanableItem>&) { return CleaningService::CleaningResult{}; };

    removeAndWait(s, {denied, link});

    EXPECT_TRUE(cleaner->adminCalls.empty());
    // Both paths are reported in the order they were given, without a policy note on the link.
    EXPECT_EQ(s.orphanRemovalError(), AppState::orphanFailureMessage({denied, link}));
    EXPECT_TRUE(Fixture::exists(denied));
}

// A move that fails for any reason but a refusal of another owner's item
// leaves the orphan in place and says so; nothing goes to the administrator
// pass, which would delete it for good.
TEST_F(AppStateOrphansTest, EveryOtherFailureLeavesTheOrphanAndShowsIt)
{
    // `arrange` receives the orphan's path once the file exists, and sets up the one failure its
    // case is about.
    struct Case {
        const char* what;
        std::function<void(const QString& path)> arrange;
    };
    const QString trash = home() + QStringLiteral("/.Trash");
    const Case cases[] = {
        {"a file in the Trash's place", [&](const QString&) { Fixture::writeFile(trash, 1); }},
        {"a link in the Trash's place",
         [&](const QString&) { Fixture::makeLink(home() + QStringLiteral("/elsewhere"), trash); }},
        {"ENOTDIR", [&](const QString& path) { files.failOn(Op::move, path, ENOTDIR); }},
        {"ENAMETOOLONG", [&](const QString& path) { files.failOn(Op::move, path, ENAMETOOLONG); }},
        {"EBUSY", [&](const QString& path) { files.failOn(Op::move, path, EBUSY); }},
        {"EINVAL", [&](const QString& path) { files.failOn(Op::move, path, EINVAL); }},
        {"EIO", [&](const QString& path) { files.failOn(Op::move, path, EIO); }},
        {"EACCES on the user's own item", [&](const QString& path) { files.failOn(Op::move, path, EACCES); }},
        {"EPERM on the user's own item", [&](const QString& path) { files.failOn(Op::move, path, EPERM); }},
        {"the Trash refuses another owner's item for lack of permission",
         [&](const QString& path) {
             // Here the item does belong to another owner, but it is the creation of the Trash
             // folder that is refused. The loop has removed that folder, so it has to be created
             // for the move.
             Fixture::giveToAnotherUser(path);
             files.failOn(Op::create, trash, EACCES);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The faults and whatever took the Trash's place in the previous case are cleared, so that
        // each case sees its own failure alone.
        files.clear();
        FileOperations::standard().removeItem(trash);
        const QString orphan = caches + QStringLiteral("/com.gone.app");
        Fixture::writeFile(orphan + QStringLiteral("/data"), 10);
        c.arrange(orphan);
        AppState& s = orphanState();
        cleaner->autoAdmin = [](const QList<CleanableItem>&) { return CleaningService::CleaningResult{}; };

        // The marker shows that the callback ran: the list is empty afterwards only if an empty
        // answer replaced it.
        QStringList removed{QStringLiteral("unset")};
        removeAndWait(s, {orphan}, &removed);

        EXPECT_TRUE(removed.isEmpty());
        EXPECT_TRUE(cleaner->adminCalls.empty());
        // The folder must be whole and not just present, so its ten bytes are read back.
        EXPECT_EQ(Fixture::readFile(orphan + QStringLiteral("/data")).size(), 10);
        EXPECT_EQ(s.orphanRemovalError(), AppState::orphanFailureMessage({orphan}));
        // The orphan is taken away without the injected faults, so the next case starts with a new
        // one and a known owner.
        FileOperations::standard().removeItem(orphan);
    }
}

// A 255-byte name already taken in the Trash takes a shortened free one.
TEST_F(AppStateOrphansTest, ALongNameTakenInTheTrashIsStillMoved)
{
    // A name of 255 bytes is the longest that common file systems take. A free name cannot be made
    // by adding a number to it, so part of it has to be cut.
    const QString name = QString(255, QLatin1Char('c'));
    const QString orphan = caches + QLatin1Char('/') + name;
    Fixture::writeFile(orphan, 10);
    Fixture::writeFile(home() + QStringLiteral("/.Trash/") + name, 1);
    AppState& s = orphanState();
    QStringList removed;
    removeAndWait(s, {orphan}, &removed);
    // The caller gets the path the orphan had, not the shortened name it took in the Trash.
    EXPECT_EQ(removed, QStringList{orphan});
    EXPECT_FALSE(Fixture::exists(orphan));
    EXPECT_EQ(s.orphanRemovalError(), std::nullopt);
}

// Three paths fit without a mark. From the fourth on an ellipsis line stands for the rest, while
// the count in the first line still covers them all.
TEST(AppStateOrphanTexts, TheMessageShowsThreeFailures)
{
    EXPECT_EQ(AppState::orphanFailureMessage({"/a", "/b", "/c"}),
              QStringLiteral("3 item(s) failed to delete.\n\n/a\n/b\n/c"));
    EXPECT_EQ(AppState::orphanFailureMessage({"/a", "/b", "/c", "/d"}),
              QStringLiteral("4 item(s) failed to delete.\n\n/a\n/b\n/c\n\u2026"));
}

}  // namespace
