// The removal helper of the administrator pass, run on its own: it judges
// every line of the list again, whatever wrote the list.

#include "CleaningEngineTestSupport.h"

#include "platform/ChildProcess.h"
#include "platform/FileOperations.h"
#include "support/DesktopHome.h"
#include "support/HoldingProcess.h"
#include "support/PrivateBindMount.h"
#include "support/ScopedEnvironmentVariable.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using Fixture::exists;

namespace {

struct HelperRun {
    int status = -1;
    QString standardError;
    QString standardOutput;
};

HelperRun runHelper(const QStringList& arguments, const QByteArray& input = {},
                    const QList<QByteArray>& extraEnvironment = {})
{
    const ChildProcess::Result run = ChildProcess::Command::program(QStringLiteral(SORVANE_REMOVE_HELPER))
                                         .arguments(arguments)
                                         .environment(ChildProcess::programEnvironment() + extraEnvironment)
                                         .input(input)
                                         .timeout(std::chrono::seconds(30))
                                         .run();
    HelperRun out;
    out.status = run.exited ? run.status : -1;
    out.standardError = QString::fromUtf8(run.standardError);
    out.standardOutput = QString::fromUtf8(run.standardOutput);
    return out;
}

}  // namespace

namespace {

// A Trash folder holding the folder "tree" (with a file), its folders the
// user's alone but the Trash's own mode `mode`; answers the tree's path.
QString trashedTree(const QString& trash, mode_t mode = 0700)
{
    Fixture::writeFile(trash + QStringLiteral("/files/tree/notes"), 1);
    Fixture::makeDir(trash + QStringLiteral("/info"));
    for (const QString& folder : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")})
        ::chmod(folder.toUtf8().constData(), 0700);
    ::chmod(trash.toUtf8().constData(), mode);
    return trash + QStringLiteral("/files/tree");
}

}  // namespace

// The list as the engine sends it.
QByteArray listOf(const QList<QByteArray>& lines)
{
    QByteArray list;
    for (qsizetype i = 0; i < lines.size(); ++i)
        list += (i > 0 ? QByteArray(1, '\0') : QByteArray()) + lines.at(i);
    return list;
}

QStringList checksumArguments(const QByteArray& list)
{
    return {QStringLiteral("--sha256"), QString::fromLatin1(CleaningEngine::stagedListChecksum(list))};
}

class CleaningEngineAdminHelperTest : public CleaningEngineTest {
protected:
    // Sends `lines` as the engine does and runs the helper on them.
    HelperRun removeListed(const QList<QByteArray>& lines, const QList<QByteArray>& environment = {})
    {
        const QByteArray list = listOf(lines);
        return runHelper(checksumArguments(list), list, environment);
    }
};

TEST_F(CleaningEngineAdminHelperTest, RemovesEveryAdmittedPathAndAnswersZero)
{
    const QString cache = h("/Library/Caches/com.example/deep");
    const QString odd = h("/Library/Logs/it's a \"name\"\n-rf");
    const QString app = sys("/Applications/Old.app");
    const QString appOfTheUser = h("/Applications/Mine.app");
    const QString systemLog = sys("/private/var/log/install.log");
    // A large file goes one by one from these folders.
    const QString download = h("/Downloads/disk image.iso");
    Fixture::writeFile(download, 2);
    Fixture::writeFile(cache + QStringLiteral("/a/b"), 3);
    Fixture::writeFile(odd, 1);
    Fixture::writeFile(app + QStringLiteral("/Contents/Info.plist"), 1);
    Fixture::writeFile(appOfTheUser + QStringLiteral("/Contents/Info.plist"), 1);
    Fixture::writeFile(systemLog, 1);
    // Already gone: nothing to do, not a failure.
    const QString missing = h("/Library/Caches/missing");

    const HelperRun run = removeListed({cache.toUtf8(), odd.toUtf8(), app.toUtf8(), appOfTheUser.toUtf8(),
                                        systemLog.toUtf8(), download.toUtf8(), missing.toUtf8()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardError, QString());
    for (const QString& path : {cache, odd, app, appOfTheUser, systemLog, download})
        EXPECT_FALSE(exists(path)) << path.toStdString();
    EXPECT_TRUE(exists(h("/Library/Caches/com.example")));
}

// Each line is written into the list directly, next to an admitted path: the
// helper refuses it on its own and still removes the other.
TEST_F(CleaningEngineAdminHelperTest, RefusesWhatThePolicyDoesNotAdmit)
{
    const struct {
        const char* name;
        QByteArray line;       // as written in the list
        QString kept;          // what must still exist afterwards
        const char* reason;
    } cases[] = {
        {"world-writable root", sys("/var/tmp/cache").toUtf8(), sys("/var/tmp/cache/data"), "in a world-writable folder"},
        {"world-writable root itself", sys("/private/tmp").toUtf8(), sys("/private/tmp/data"), "in a world-writable folder"},
        {"home caches root itself", h("/Library/Caches").toUtf8(), h("/Library/Caches/kept"), "an allowed root itself"},
        {"system logs root itself", sys("/private/var/log").toUtf8(), sys("/private/var/log/system.log"),
         "an allowed root itself"},
        {"Trash itself", h("/.Trash").toUtf8(), h("/.Trash/deleted"), "an allowed root itself"},
        {"outside the allowed roots", h("/Music/song.mp3").toUtf8(), h("/Music/song.mp3"), "outside the allowed locations"},
        {"outside the home and system", (scratch() + "/elsewhere").toUtf8(), scratch() + "/elsewhere/data",
         "outside the allowed locations"},
        {"folder where only single files go", h("/Documents/Projects").toUtf8(), h("/Documents/Projects/notes"),
         "outside the allowed locations"},
        {"credential store under an allowed root", h("/.local/share/pnpm/store/x").toUtf8(),
         h("/.local/share/pnpm/store/x"), "outside the allowed locations"},
        {"parent step", h("/Library/Caches/x/../../../Music").toUtf8(), h("/Music/song.mp3"), "not in standard form"},
        {"dot step", h("/Library/Caches/./x").toUtf8(), h("/Library/Caches/x"), "not in standard form"},
        {"doubled slash", h("/Library//Caches/x").toUtf8(), h("/Library/Caches/x"), "not in standard form"},
        {"trailing slash", h("/Library/Caches/x/").toUtf8(), h("/Library/Caches/x"), "not in standard form"},
        {"relative", QByteArray("Library/Caches/x"), h("/Library/Caches/x"), "not an absolute path"},
        {"empty line", QByteArray(), h("/Library/Caches/x"), "not an absolute path"},
        {"not UTF-8", h("/Library/Caches/").toUtf8() + "\xff", h("/Library/Caches/x"), "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture::writeFile(c.kept, 1);
        const QString admitted = h("/Library/Caches/admitted");
        Fixture::writeFile(admitted, 1);

        const HelperRun run = removeListed({c.line, admitted.toUtf8()});
        EXPECT_EQ(run.status, 1);
        const QString line = QStringLiteral("sorvane-remove-helper: refused (") + QString::fromUtf8(c.reason) +
                             QStringLiteral("): ") + QString::fromUtf8(c.line);
        EXPECT_TRUE(run.standardError.startsWith(line)) << run.standardError.toStdString();
        EXPECT_EQ(run.standardError.count(QLatin1Char('\n')), 1) << "one line";
        EXPECT_TRUE(exists(c.kept));
        EXPECT_FALSE(exists(admitted));
    }
}

TEST_F(CleaningEngineAdminHelperTest, AFolderOnTheWayThatIsALinkFailsTheRemoval)
{
    const QString victim = scratch() + QStringLiteral("/victim");
    Fixture::writeFile(victim + QStringLiteral("/deep/data"), 1);
    Fixture::makeLink(victim, h("/Library/Caches/com.example"));
    const QString listed = h("/Library/Caches/com.example/deep");

    const HelperRun run = removeListed({listed.toUtf8()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.standardError.startsWith(QStringLiteral("sorvane-remove-helper: cannot remove (")))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.endsWith(listed + QLatin1Char('\n')));
    EXPECT_TRUE(exists(victim + QStringLiteral("/deep/data")));
}

// The list is used only when it is the one the authorisation covers: its
// checksum is among the arguments that pkexec passes on.
TEST_F(CleaningEngineAdminHelperTest, AListIsUsedOnlyWhenItMatchesItsChecksum)
{
    const QString cache = h("/Library/Caches/com.example");
    const QString other = h("/Library/Caches/other");
    Fixture::writeFile(cache, 1);
    Fixture::writeFile(other, 1);
    const QByteArray list = cache.toUtf8();
    const QByteArray altered = list + '\0' + other.toUtf8();
    QByteArray oversized = list + '\0' + QByteArray(16 * 1024 * 1024, '/');

    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        const char* problem;
    } cases[] = {
        {"no arguments", {}, list, "usage: "},
        {"a list file named", {scratch() + "/list"}, list, "usage: "},
        {"another option", {"--md5", QString::fromLatin1(CleaningEngine::stagedListChecksum(list))}, list, "usage: "},
        {"no checksum", {"--sha256"}, list, "usage: "},
        {"a line added on the way", checksumArguments(list), altered,
         "sorvane-remove-helper: the list does not match its checksum"},
        {"the checksum in capitals", {"--sha256", QString::fromLatin1(CleaningEngine::stagedListChecksum(list)).toUpper()},
         list, "sorvane-remove-helper: the list does not match its checksum"},
        {"over the size cap", checksumArguments(oversized), oversized,
         "sorvane-remove-helper: cannot read the list: too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HelperRun run = runHelper(c.arguments, c.input);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.standardError.startsWith(QString::fromUtf8(c.problem))) << run.standardError.toStdString();
        EXPECT_TRUE(exists(cache));
        EXPECT_TRUE(exists(other));
    }
}

// Fault: the tree removal compared only device numbers, so a bind mount of
// a folder of the same file system inside an item was entered and its files
// were removed as root.
TEST_F(CleaningEngineAdminHelperTest, ABindMountInsideAnItemIsLeftWithItsFiles)
{
    const QString outside = scratch() + QStringLiteral("/outside");
    const QStringList kept{outside + QStringLiteral("/a"), outside + QStringLiteral("/sub/b")};
    for (const QString& file : kept)
        Fixture::writeFile(file, 1);
    const QString item = h("/Library/Caches/com.example");
    const QString mountPoint = item + QStringLiteral("/mounted");
    Fixture::writeFile(item + QStringLiteral("/own"), 1);
    Fixture::makeDir(mountPoint);

    HelperRun run;
    if (!withPrivateBindMount(outside, mountPoint, [&] { run = removeListed({item.toUtf8()}); }))
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standardError, QStringLiteral("sorvane-remove-helper: cannot remove (") +
                                     QString::fromUtf8(std::strerror(EXDEV)) + QStringLiteral("): ") + item +
                                     QLatin1Char('\n'));
    for (const QString& file : kept)
        EXPECT_TRUE(exists(file)) << file.toStdString();
    EXPECT_FALSE(exists(item + QStringLiteral("/own")));
}

// Fault: an item that was itself a mount point was entered, and root
// deleted everything on the mounted file system before the removal failed at
// the mount point.
TEST_F(CleaningEngineAdminHelperTest, AnItemThatIsAMountPointIsLeftAsItIs)
{
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a single large file");
        const QString source = scratch() + (folder ? QStringLiteral("/remote") : QStringLiteral("/remote.img"));
        const QString kept = folder ? source + QStringLiteral("/photos/a.jpg") : source;
        Fixture::writeFile(kept, 1);
        const QString mountPoint = folder ? h("/Library/Caches/mounted") : h("/Downloads/mounted.img");
        if (folder)
            Fixture::makeDir(mountPoint);
        else
            Fixture::writeFile(mountPoint, 1);

        HelperRun run;
        if (!withPrivateBindMount(source, mountPoint, [&] { run = removeListed({mountPoint.toUtf8()}); }))
            GTEST_SKIP() << "no private mount namespace here";
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.standardError, QStringLiteral("sorvane-remove-helper: cannot remove (") +
                                         QString::fromUtf8(std::strerror(EXDEV)) + QStringLiteral("): ") +
                                         mountPoint + QLatin1Char('\n'));
        EXPECT_EQ(run.standardOutput, QStringLiteral("-\n"));
        EXPECT_TRUE(exists(kept));
    }
}

// The helper tells, path by path, what its removal left allocated: files
// that another name still links or that a process holds open are not freed.
TEST_F(CleaningEngineAdminHelperTest, TellsForEachPathWhatItsRemovalDidNotFree)
{
    const QString plain = h("/Library/Caches/plain.bin");
    const QString linked = h("/Library/Caches/linked.bin");
    const QString held = h("/Library/Caches/held/data.bin");
    const QString refused = h("/Music/notes.txt");
    for (const QString& file : {plain, linked, held, refused})
        Fixture::writeFile(file, 5000);
    ASSERT_EQ(::link(linked.toUtf8().constData(), (scratch() + QStringLiteral("/other-name")).toUtf8().constData()),
              0);
    struct stat st;
    ASSERT_EQ(::lstat(held.toUtf8().constData(), &st), 0);
    const qint64 blocks = qint64(st.st_blocks) * 512;
    // Root sees every process; a user sees their own, which this one is.
    HoldingProcess holder({held});
    ASSERT_TRUE(holder.ok());

    const HelperRun run = removeListed(
        {plain.toUtf8(), linked.toUtf8(), h("/Library/Caches/held").toUtf8(), refused.toUtf8()});
    EXPECT_EQ(run.status, 1) << "one path was refused";
    EXPECT_EQ(run.standardOutput, QStringLiteral("0\n%1\n%1\n-\n").arg(blocks));
    for (const QString& file : {plain, linked, held})
        EXPECT_FALSE(exists(file)) << file.toStdString();
    EXPECT_TRUE(exists(refused));
}

// Fault: a single large file was checked to be no folder, then removed with
// the tree removal, so a folder swapped into its place in between was
// removed whole. Here a process swaps the file and a folder tree back and
// forth while the helper runs: the tree always keeps its files.
TEST_F(CleaningEngineAdminHelperTest, ASingleFileSwappedForAFolderRemovesNothingOfIt)
{
    const QString file = h("/Downloads/disk image.iso");
    const QString folder = h("/Downloads/project");
    const QStringList victims{QStringLiteral("/notes"), QStringLiteral("/src/main.c")};
    const auto isFolder = [](const QString& path) {
        struct stat st;
        return ::lstat(path.toUtf8().constData(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    for (const QString& victim : victims)
        Fixture::writeFile(folder + victim, 1);

    for (int run = 0; run < 40; ++run) {
        // The file at its name, the tree beside it.
        if (isFolder(file)) {
            if (exists(folder))
                ASSERT_EQ(::renameat2(AT_FDCWD, file.toUtf8().constData(), AT_FDCWD, folder.toUtf8().constData(),
                                      RENAME_EXCHANGE), 0);
            else
                ASSERT_EQ(::rename(file.toUtf8().constData(), folder.toUtf8().constData()), 0);
        }
        if (!exists(file))
            Fixture::writeFile(file, 1);

        std::atomic<bool> stop = false;
        std::thread swapper([&] {
            while (!stop)
                ::renameat2(AT_FDCWD, file.toUtf8().constData(), AT_FDCWD, folder.toUtf8().constData(),
                            RENAME_EXCHANGE);
        });
        const HelperRun helper = removeListed({file.toUtf8()});
        stop = true;
        swapper.join();

        const QString tree = isFolder(folder) ? folder : file;
        for (const QString& victim : victims)
            ASSERT_TRUE(exists(tree + victim)) << "run " << run << ": " << helper.standardError.toStdString();
    }
}

// On the desktop the helper removes from the user's Trashes: the home Trash
// and the volume Trashes at the top of a mount point of the mount table,
// made of folders the user owns and no one else may write. A Trash's name
// anywhere else in a path (a tree planted in a shared folder, "~/.ssh") is
// no Trash, and everything else of the policy applies to it.
TEST_F(CleaningEngineAdminHelperTest, OnlyTheUsersOwnTrashesAreTrashesToTheHelper)
{
    const QByteArray desktop = "SORVANE_LAYOUT=desktop";
    const QString uid = QString::number(::geteuid());
    Fixture::writeFile(sys("/proc/self/mountinfo"), QByteArray("36 25 8:17 / /media/usb rw - ext4 /dev/sdb1 rw\n"
                                                              "37 25 8:33 / /media/disk rw - ext4 /dev/sdc1 rw\n"));
    const struct {
        const char* name;
        QString folder;
        mode_t mode;
        bool removed;
    } cases[] = {
        {"a volume Trash of the user's", sys("/media/usb/.Trash-") + uid, 0700, true},
        {"a volume Trash others may write", sys("/media/disk/.Trash-") + uid, 0777, false},
        {"below the top of a mount", sys("/media/usb/shared/.Trash-") + uid, 0700, false},
        {"in a folder that is no mount point", scratch() + QStringLiteral("/shm/.Trash-") + uid, 0700, false},
        {"inside a credential folder", h("/.ssh/.Trash-") + uid, 0700, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString listed = trashedTree(c.folder, c.mode);
        const HelperRun run = removeListed({listed.toUtf8()}, {desktop});
        if (c.removed) {
            EXPECT_EQ(run.status, 0) << run.standardError.toStdString();
            EXPECT_FALSE(exists(listed));
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.standardError, QStringLiteral("sorvane-remove-helper: refused (outside the allowed locations): ") +
                                             listed + QLatin1Char('\n'));
            EXPECT_TRUE(exists(listed + QStringLiteral("/notes")));
        }
    }
}

// Fault: the helper, as root, read its single-file roots from user-dirs.dirs,
// a file the user can write: a Documents folder set outside the home let
// root unlink a file there, one set to "$HOME/.ssh" the keys.
TEST_F(CleaningEngineAdminHelperTest, SingleFilesGoOnlyFromTheHomesOwnFoldersWhateverUserDirsSays)
{
    // The layout a prompt gives the helper, with this home's user folders.
    const DesktopHome desktop(home());
    const ScopedEnvironmentVariable helperLayout("SORVANE_LAYOUT", "desktop");

    const QByteArray outside = (scratch() + QStringLiteral("/outside")).toUtf8();
    const struct {
        const char* name;
        QByteArray userDirs;
        QString listed;
        bool removed;
    } cases[] = {
        {"a folder outside the home", "XDG_DOCUMENTS_DIR=\"" + outside + "\"", outside + "/big.iso", false},
        {"a credential folder", "XDG_DOCUMENTS_DIR=\"$HOME/.ssh\"", h("/.ssh/id_big"), false},
        {"a folder of the home the file names", "XDG_DOWNLOAD_DIR=\"$HOME/Transfers\"", h("/Transfers/a.iso"), false},
        {"the home's own folder the file moved away", "XDG_DOWNLOAD_DIR=\"" + outside + "\"", h("/Downloads/b.iso"),
         true},
        {"the home's own Desktop", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", h("/Desktop/c.mkv"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.writeUserDirs(c.userDirs + "\n");
        Fixture::writeFile(c.listed, 1);

        const HelperRun run = removeListed({c.listed.toUtf8()});
        if (c.removed) {
            EXPECT_EQ(run.status, 0) << run.standardError.toStdString();
            EXPECT_FALSE(exists(c.listed));
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.standardError, QStringLiteral("sorvane-remove-helper: refused (outside the allowed locations): ") +
                                             c.listed + QLatin1Char('\n'));
            EXPECT_TRUE(exists(c.listed));
        }
    }
}

// Under pkexec the helper runs as root for another user: the Trashes it
// recognises are that user's, never root's.
TEST_F(CleaningEngineAdminHelperTest, UnderPkexecTheTrashesAreTheInvokingUsersNotRoots)
{
    const uid_t other = ::geteuid() + 1;
    if (!::getpwuid(other))
        GTEST_SKIP() << "no account " << other << " here";
    Fixture::writeFile(sys("/proc/self/mountinfo"), QByteArray("36 25 8:17 / /media/usb rw - ext4 /dev/sdb1 rw\n"));
    const QString theirs = sys("/media/usb/.Trash-") + QString::number(other);
    const QString theirsListed = trashedTree(theirs);
    const QString mineListed = trashedTree(sys("/media/usb/.Trash-") + QString::number(::geteuid()));
    for (const QString& each : {theirs, theirs + QStringLiteral("/files"), theirs + QStringLiteral("/info")}) {
        if (!Fixture::giveToAnotherUser(each))
            GTEST_SKIP() << "cannot give a folder to another user here";
    }

    const HelperRun run = removeListed({theirsListed.toUtf8(), mineListed.toUtf8()},
                                       {"SORVANE_LAYOUT=desktop", "PKEXEC_UID=" + QByteArray::number(other)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standardError, QStringLiteral("sorvane-remove-helper: refused (outside the allowed locations): ") +
                                     mineListed + QLatin1Char('\n'));
    EXPECT_FALSE(exists(theirsListed));
    EXPECT_TRUE(exists(mineListed + QStringLiteral("/notes")));
}

// Under pkexec the home is the invoking account's, never the environment's.
TEST_F(CleaningEngineAdminHelperTest, TheHomeComesFromTheInvokingUserUnderPkexec)
{
    const QString cache = h("/Library/Caches/com.example");
    Fixture::writeFile(cache, 1);

    // The account's own home is not the fixture home: the fixture's cache
    // lies outside its allowed roots.
    HelperRun run = removeListed({cache.toUtf8()}, {"PKEXEC_UID=" + QByteArray::number(::getuid())});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.standardError.startsWith(QStringLiteral("sorvane-remove-helper: refused (outside the allowed locations)")))
        << run.standardError.toStdString();
    EXPECT_TRUE(exists(cache));

    for (const QByteArray& uid : {QByteArray("root"), QByteArray("0x0"), QByteArray("-1"), QByteArray()}) {
        run = removeListed({cache.toUtf8()}, {"PKEXEC_UID=" + uid});
        EXPECT_EQ(run.status, 2) << uid.constData();
        EXPECT_EQ(run.standardError, QStringLiteral("sorvane-remove-helper: cannot tell whose home to clean\n"));
        EXPECT_TRUE(exists(cache));
    }
}
