/*
 * Moves files of a made-up home and system root through AppFileTrasher::trash and checks where
 * each path ends up: trashed, failed, or left for the administrator pass, with a flag for missing
 * Full Disk Access. Tests first create the items and register failures in the shared files member,
 * then call the fixture's trash helper, which builds a new trasher around that member and the
 * preferences. Refusals are mostly injected, because real ones depend on the user running the
 * tests. The later tests call the path and error rules directly, without moving anything.
 */
#include "services/AppFileTrasher/AppFileTrasher.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/Logger.h"
#include "platform/Preferences.h"
#include "platform/SystemRoot.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <cerrno>
#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using Op = FaultInjectingFileOperations::Op;

class AppFileTrasherTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
    }

    // "~/x" under the home, "/x" under the system root.
    QString at(const QString& location) const
    {
        if (location.startsWith(QLatin1Char('~')))
            return home() + location.mid(1);
        return SystemRoot::resolve(location);
    }

    // Runs one batch with a fixed answer to the access question. The probe counts into a local
    // variable by reference, so the result is taken before the count is read and the function
    // returns. Tests that use this helper get the probe count checked as well.
    AppFileTrasher::Outcome trash(const QStringList& paths, bool access)
    {
        int probes = 0;
        AppFileTrasher trasher(home(), {.files = &files,
                                        .preferences = preferences.get(),
                                        .hasFullDiskAccess = [&probes, access] {
                                            ++probes;
                                            return access;
                                        }});
        AppFileTrasher::Outcome outcome = trasher.trash(paths).result();
        // An empty batch must not probe at all; any other batch probes once, however many paths it
        // holds.
        EXPECT_EQ(probes, paths.isEmpty() ? 0 : 1) << "access is probed once per batch";
        return outcome;
    }

    FaultInjectingFileOperations files;
    std::unique_ptr<Preferences> preferences;
};

enum class Lands { trashed, administrator, failed };

// The location is written in the form at() takes. isFolder decides whether a folder or a 10-byte
// file is made there, and administratorLocation is the expected judgement of the path, which the
// test turns into expected lists.
struct DeniedCase {
    const char* location;
    bool isFolder;
    bool administratorLocation;
};

// A move refused for lack of permission, at every location of the
// administrator table and beside it, with and without Full Disk Access, of
// an item of another owner's (as the system's files are) and of the user's
// own (refused by a folder of the user's that the user may not write: no
// reason to delete the user's own item for good).
class DeniedMove : public AppFileTrasherTest,
                   public ::testing::WithParamInterface<std::tuple<DeniedCase, bool, int, bool>> {};

TEST_P(DeniedMove, OnlyAnotherOwnersItemGoesToTheAdministratorPassWithAccessOrInAnAdministratorLocation)
{
    // The order follows the Combine call below: location, access, error number, owner.
    const auto [where, access, err, anotherOwners] = GetParam();
    const QString path = at(QString::fromUtf8(where.location));
    if (where.isFolder)
        Fixture::makeDir(path);
    else
        Fixture::writeFile(path, 10);
    // Giving a file away needs privileges that the user running the tests may lack. The case is
    // then skipped, since with the wrong owner it would test something else.
    if (anotherOwners && !Fixture::giveToAnotherUser(path))
        GTEST_SKIP() << "cannot give a file to another user here";
    files.failOn(Op::move, path, err);

    const AppFileTrasher::Outcome outcome = trash({path}, access);

    // Ownership is needed in every case, and then either access or the location is enough. Another
    // owner's /Applications/Example.app goes to the administrator pass even without access;
    // another owner's data.db in the home goes there only with access; the user's own item fails
    // in both places.
    const bool administrator = anotherOwners && (access || where.administratorLocation);
    EXPECT_EQ(outcome.administrator, administrator ? QStringList{path} : QStringList{});
    EXPECT_EQ(outcome.failed, administrator ? QStringList{} : QStringList{path});
    // The flag does not look at the owner. The user's own data.db, refused without access, is
    // listed as failed and still sets it, while an administrator location leaves it clear whatever
    // the access.
    EXPECT_EQ(outcome.needsFullDiskAccess, !access && !where.administratorLocation);
    EXPECT_TRUE(outcome.trashed.isEmpty());
    // Landing in the administrator list only names the item for a later pass; nothing has been
    // removed yet.
    EXPECT_TRUE(Fixture::exists(path));
}

// Twelve locations, with and without access, two error numbers and two kinds of owner give 12 * 2
// * 2 * 2 = 96 cases. The locations come in near pairs: a .plist directly in LaunchDaemons counts
// but not one in a folder below it, the extension matches in any letter case but .sh does not
// count, and in /Applications a bundle or something inside it counts but a loose text file does
// not.
INSTANTIATE_TEST_SUITE_P(
    Locations, DeniedMove,
    ::testing::Combine(
        ::testing::Values(DeniedCase{"~/Library/Application Support/Example/data.db", false, false},
                          DeniedCase{"/Applications/Example.app", true, true},
                          DeniedCase{"/Applications/Utilities/Example.app/Contents/Info.plist", false, true},
                          DeniedCase{"~/Applications/Example.app", true, true},
                          DeniedCase{"/Library/LaunchDaemons/com.example.daemon.plist", false, true},
                          DeniedCase{"/Library/LaunchAgents/com.example.agent.PLIST", false, true},
                          DeniedCase{"/private/var/db/receipts/com.example.pkg.bom", false, true},
                          DeniedCase{"/var/db/receipts/com.example.pkg.plist", false, true},
                          DeniedCase{"/Library/LaunchDaemons/sub/com.example.daemon.plist", false, false},
                          DeniedCase{"/Library/LaunchAgents/install.sh", false, false},
                          DeniedCase{"/Library/Application Support/Example", true, false},
                          DeniedCase{"/Applications/Notes.txt", false, false}),
        ::testing::Bool(), ::testing::Values(EACCES, EPERM), ::testing::Bool()));

TEST_F(AppFileTrasherTest, EveryOtherOutcomeOfAMove)
{
    const QString moved = home() + QStringLiteral("/Library/Caches/com.example.app");
    // This path is never created, so it stands for an item that vanished before the batch ran.
    const QString gone = home() + QStringLiteral("/Library/Preferences/com.example.app.plist");
    const QString otherVolume = home() + QStringLiteral("/Library/Logs/Example");
    const QString busy = home() + QStringLiteral("/Library/Logs/Example.log");
    Fixture::makeDir(moved);
    Fixture::makeDir(otherVolume);
    Fixture::writeFile(busy, 1);
    // Neither error is about permission, so even with access granted the two items stay out of the
    // administrator list.
    files.failOn(Op::move, otherVolume, EXDEV);
    files.failOn(Op::move, busy, EIO);
    const LogCapture log;

    const AppFileTrasher::Outcome outcome = trash({moved, gone, otherVolume, busy}, true);

    // A path that is already gone is reported as trashed, in batch order beside the one really
    // moved. Only the log line checked below tells the two apart.
    EXPECT_EQ(outcome.trashed, (QStringList{moved, gone}));
    EXPECT_EQ(outcome.failed, (QStringList{otherVolume, busy}));
    EXPECT_TRUE(outcome.administrator.isEmpty()) << "only a permission failure goes to the administrator pass";
    EXPECT_FALSE(outcome.needsFullDiskAccess);
    EXPECT_FALSE(Fixture::exists(moved));
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/com.example.app")));
    const QStringList lines = log.messages(QStringLiteral("defaultAppFileTrasher(urls:completion:)"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Trash skipped for %1: file no longer exists").arg(gone)));
    // One line each for the other volume and the busy file; the vanished path is logged as skipped
    // instead.
    EXPECT_EQ(lines.filter(QStringLiteral("Trash failed for ")).size(), 2);
}

// The reviewed file's folder is swapped for a link to another folder that
// holds a file of the same name, right before the move: nothing else moves,
// and the refusal is no reason for an administrator pass.
TEST_F(AppFileTrasherTest, AFolderSwappedForALinkBeforeTheMoveMovesNothingElse)
{
    const QString folder = home() + QStringLiteral("/Library/Application Support/Example");
    const QString path = folder + QStringLiteral("/data.db");
    Fixture::writeFile(path, QByteArray("reviewed"));
    Fixture::writeFile(home() + QStringLiteral("/Documents/data.db"), QByteArray("victim"));
    // Runs inside the batch, just before the parent folder is opened. Afterwards the reviewed path
    // leads to Documents/data.db, so a move that trusted the path text would take the wrong file.
    // The rename has to come first, because the link needs the folder's old name to be free.
    files.beforeOpeningParent = [&](const QString&) {
        ASSERT_EQ(::rename(folder.toUtf8().constData(), (folder + QStringLiteral(" aside")).toUtf8().constData()), 0);
        Fixture::makeLink(home() + QStringLiteral("/Documents"), folder);
    };

    const AppFileTrasher::Outcome outcome = trash({path}, true);

    EXPECT_EQ(outcome.failed, QStringList{path});
    // The path fails although access was granted, and it is not handed on to a pass that would
    // work on the swapped path with more rights.
    EXPECT_TRUE(outcome.administrator.isEmpty());
    // The contents are compared, not just the existence, because both files have the same name.
    EXPECT_EQ(Fixture::readFile(home() + QStringLiteral("/Documents/data.db")), QByteArray("victim"));
    EXPECT_EQ(Fixture::readFile(folder + QStringLiteral(" aside/data.db")), QByteArray("reviewed"));
}

// A Trash that refuses for lack of permission is not the item's refusal,
// even for an item of the system's in an administrator location.
TEST_F(AppFileTrasherTest, APermissionFailureOfTheTrashIsNoAdministratorMatter)
{
    const QString trashFolder = home() + QStringLiteral("/.Trash");
    // Each case holds a function that sets up its own refusal. It is stored and called later,
    // since the loop empties the home and clears the faults before each case.
    const struct {
        const char* what;
        std::function<void(const QString& path)> refuse;
    } cases[] = {
        {"the Trash cannot be made", [&](const QString&) { files.failOn(Op::create, trashFolder, EACCES); }},
        // The kernel refuses the rename to a user who is not root.
        {"the Trash takes no entry",
         [&](const QString& path) {
             // Mode 0500 lets the folder be listed and entered but takes no new entry. Root is not
             // held back by that mode, so the move is made to fail with the matching error as
             // well.
             Fixture::makeDir(trashFolder);
             ::chmod(trashFolder.toUtf8().constData(), 0500);
             files.failOn(Op::move, path, EACCES);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the Trash and the faults of the case before. This must come before refuse, which
        // would otherwise have its folder and its registered error wiped again.
        Fixture::resetDir(home());
        files.clear();
        const QString path = SystemRoot::resolve(QStringLiteral("/Applications/Example.app"));
        Fixture::makeDir(path);
        Fixture::giveToAnotherUser(path);
        c.refuse(path);

        const AppFileTrasher::Outcome outcome = trash({path}, true);

        // By the rule in DeniedMove, another owner's bundle in /Applications would go to the
        // administrator pass if the item itself were refused. With the Trash at fault it has to be
        // plain failed.
        EXPECT_EQ(outcome.failed, QStringList{path});
        EXPECT_TRUE(outcome.administrator.isEmpty());
        EXPECT_TRUE(Fixture::exists(path));
        ::chmod(trashFolder.toUtf8().constData(), 0700);
    }
}

TEST_F(AppFileTrasherTest, ADanglingLinkIsNotGone)
{
    const QString link = home() + QStringLiteral("/Library/Application Support/Example");
    Fixture::makeLink(home() + QStringLiteral("/nowhere"), link);
    // For a missing item this error means gone, which counts as trashed. Here the link itself
    // exists and only its target does not, so the check for existence must not follow the link.
    files.failOn(Op::move, link, ENOENT);

    const AppFileTrasher::Outcome outcome = trash({link}, false);

    EXPECT_EQ(outcome.failed, QStringList{link});
    EXPECT_TRUE(outcome.trashed.isEmpty());
}

TEST_F(AppFileTrasherTest, ThePreMoveCheckRefusesBeforeAnyMove)
{
    const QString excluded = home() + QStringLiteral("/Library/Caches/com.example.keep");
    const QString systemJob = home() + QStringLiteral("/Library/LaunchAgents/com.apple.example.plist");
    const QString ordinary = home() + QStringLiteral("/Library/Caches/com.example.app");
    Fixture::makeDir(excluded);
    // The job sits in the user's own LaunchAgents folder, and both its file name and its Label
    // carry the com.apple prefix. The file has to be a readable property list for the label to be
    // found in it.
    Fixture::writeFile(systemJob, QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key>"
                                             "<string>com.apple.example</string></dict></plist>"));
    Fixture::makeDir(ordinary);
    // Written to the same Preferences object that the trash helper hands to the trasher, so the
    // exclusion is in force for the batch below.
    CleanupExclusions::add(excluded, *preferences);
    const LogCapture log;

    const AppFileTrasher::Outcome outcome = trash({excluded, systemJob, ordinary}, true);

    // Refused paths are reported as failed in batch order, and they do not stop the ordinary item
    // behind them from being moved.
    EXPECT_EQ(outcome.failed, (QStringList{excluded, systemJob}));
    EXPECT_EQ(outcome.trashed, QStringList{ordinary});
    EXPECT_TRUE(Fixture::exists(excluded));
    EXPECT_TRUE(Fixture::exists(systemJob));
    const QStringList lines = log.messages(QStringLiteral("defaultAppFileTrasher(urls:completion:)"));
    // The result lists do not say why a path was refused; the log gives a separate reason for
    // each.
    EXPECT_TRUE(lines.contains(QStringLiteral("Trash refused for %1: userExcluded").arg(excluded)));
    EXPECT_TRUE(lines.contains(QStringLiteral("Trash refused for %1: systemLaunchJob").arg(systemJob)));
}

TEST_F(AppFileTrasherTest, AnEmptyBatchProbesNothing)
{
    // The check that access is not probed sits in the trash helper, which expects a count of 0 for
    // an empty list.
    const AppFileTrasher::Outcome outcome = trash({}, false);
    EXPECT_TRUE(outcome.trashed.isEmpty() && outcome.failed.isEmpty() && outcome.administrator.isEmpty());
}

TEST_F(AppFileTrasherTest, AdministratorLocationsAreJudgedOnTheResolvedPath)
{
    const QString bundle = at(QStringLiteral("/Applications/Example.app"));
    Fixture::makeDir(bundle + QStringLiteral("/Contents"));
    // The link lies on the Desktop, outside the administrator locations, but leads into a bundle
    // in /Applications. The second link is the reverse: its own path looks like a bundle there,
    // and it leads to a plain folder in the home.
    const QString link = home() + QStringLiteral("/Desktop/Example contents");
    Fixture::makeLink(bundle + QStringLiteral("/Contents"), link);
    const QString outsideLink = at(QStringLiteral("/Applications/Shortcut.app"));
    Fixture::makeDir(home() + QStringLiteral("/Documents/Plain"));
    Fixture::makeLink(home() + QStringLiteral("/Documents/Plain"), outsideLink);

    EXPECT_TRUE(AppFileTrasher::isLikelyAdministratorRemovalPath(link, home()));
    EXPECT_FALSE(AppFileTrasher::isLikelyAdministratorRemovalPath(outsideLink, home()))
        << "a link named like a bundle that leads out of the folder";
    // The folder itself is not a bundle and must not be offered for removal. A relative path is
    // refused too, even with a bundle name in it.
    EXPECT_FALSE(AppFileTrasher::isLikelyAdministratorRemovalPath(at(QStringLiteral("/Applications")), home()));
    EXPECT_FALSE(AppFileTrasher::isLikelyAdministratorRemovalPath(QStringLiteral("relative/Example.app"), home()));
}

TEST(AppFileTrasherRules, ErrorKinds)
{
    struct Case {
        const char* domain;
        int code;
        bool denied;
        bool gone;
    };
    // A code means something only together with its domain. Code 4 is a missing file in the Cocoa
    // domain and neither kind in the POSIX domain, while code 1 is a denial in the POSIX domain
    // and neither kind in the Cocoa one. No row is both denied and gone.
    for (const Case& c : {Case{FileError::cocoaDomain, 257, true, false}, Case{FileError::cocoaDomain, 513, true, false},
                          Case{FileError::posixDomain, 13, true, false}, Case{FileError::posixDomain, 1, true, false},
                          Case{FileError::cocoaDomain, 4, false, true}, Case{FileError::cocoaDomain, 260, false, true},
                          Case{FileError::posixDomain, 2, false, true}, Case{FileError::cocoaDomain, 512, false, false},
                          Case{FileError::posixDomain, 4, false, false}, Case{FileError::cocoaDomain, 1, false, false}}) {
        FileError error;
        error.domain = QString::fromUtf8(c.domain);
        error.code = c.code;
        // Left at 0 for the Cocoa rows, so these can be judged only by their domain and code.
        error.posixErrno = error.domain == QLatin1String(FileError::posixDomain) ? c.code : 0;
        EXPECT_EQ(AppFileTrasher::isPermissionDeniedError(error), c.denied) << c.domain << " " << c.code;
        EXPECT_EQ(AppFileTrasher::isNoSuchFileError(error), c.gone) << c.domain << " " << c.code;
    }
}

TEST(AppFileTrasherRules, BundleComponentsAndDirectFiles)
{
    // The bundle has to lie below the root, which may be given with or without a slash at its end.
    // Letter case in .app does not matter, and the bundle may be any component, not just the first
    // or last.
    EXPECT_FALSE(AppFileTrasher::hasAppBundleComponent(QStringLiteral("/Applications"), QStringLiteral("/Applications")));
    EXPECT_FALSE(AppFileTrasher::hasAppBundleComponent(QStringLiteral("/Applications"), QStringLiteral("/Applications/")));
    EXPECT_TRUE(AppFileTrasher::hasAppBundleComponent(QStringLiteral("/Applications/A.APP"), QStringLiteral("/Applications")));
    EXPECT_TRUE(AppFileTrasher::hasAppBundleComponent(QStringLiteral("/Applications/x/A.app/Contents/y"),
                                                      QStringLiteral("/Applications/")));
    // /ApplicationsX begins with the same letters but is another folder, so the comparison must
    // end at a component boundary. In the next line "apps" merely starts like the extension.
    EXPECT_FALSE(AppFileTrasher::hasAppBundleComponent(QStringLiteral("/ApplicationsX/A.app"), QStringLiteral("/Applications")));
    EXPECT_FALSE(AppFileTrasher::hasAppBundleComponent(QStringLiteral("/Applications/apps/readme"), QStringLiteral("/Applications")));

    // Extensions are given in lower case and still match a.PLIST. Only the last extension counts,
    // so a.plist.sh is a .sh file, and a file one folder further down is not direct.
    const QSet<QString> plist{QStringLiteral("plist")};
    EXPECT_TRUE(AppFileTrasher::isDirectFile(QStringLiteral("/L/LaunchAgents/a.PLIST"), QStringLiteral("/L/LaunchAgents/"), plist));
    EXPECT_FALSE(AppFileTrasher::isDirectFile(QStringLiteral("/L/LaunchAgents/s/a.plist"), QStringLiteral("/L/LaunchAgents"), plist));
    EXPECT_FALSE(AppFileTrasher::isDirectFile(QStringLiteral("/L/LaunchAgents/a.plist.sh"), QStringLiteral("/L/LaunchAgents"), plist));
}

}  // namespace
