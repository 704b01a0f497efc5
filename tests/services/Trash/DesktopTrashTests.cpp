// The desktop layout's Trash as the Trash Bins category measures and empties
// it, and as the desktop's own tools see it.

#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/Trash.h"
#include "services/CleaningEngine/CleaningEngine.h"
#include "services/ScanEngine/ScanEngine.h"
#include "support/CurrentUserScriptRunner.h"
#include "support/Fixture.h"
#include "support/LayoutOverride.h"
#include "support/ScopedEnvironmentVariable.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class DesktopTrashTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
    }

    QString homeTrash() const { return home() + QStringLiteral("/.local/share/Trash"); }
    static QString uid() { return QString::number(::geteuid()); }

    // An entry of the Trash `trash` with its record; the Trash's folders are
    // the user's alone, as a Trash must be.
    static void trashed(const QString& trash, const QString& name, qint64 size, const QString& from)
    {
        Fixture::writeFile(trash + QStringLiteral("/files/") + name, size);
        Fixture::writeFile(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"),
                           Trash::infoText(Paths::encode(from), QDateTime::currentDateTime()));
        for (const QString& folder : {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")})
            ::chmod(Paths::encode(folder).constData(), 0700);
    }

    QList<CleanableItem> scanTrashBins()
    {
        ScanEngine engine(home());
        return engine.scanCategory(CleaningCategory::trashBins).result().items;
    }

    CleaningEngine::CleaningResult clean(const QList<CleanableItem>& items)
    {
        CleaningEngine engine(home(), {.preferences = preferences.get()});
        return engine.cleanItems(items).result();
    }

    static QStringList pathsOf(const QList<CleanableItem>& items)
    {
        QStringList paths;
        for (const CleanableItem& item : items)
            paths.append(item.path);
        paths.sort();
        return paths;
    }

    const LayoutOverride layout{PlatformLayout::Kind::desktop};
    std::unique_ptr<Preferences> preferences;
};

// The home Trash and the Trashes of mounted volumes (as the mount table under
// the system root names them) are measured by their "files" folders; emptying
// removes each entry with its record.
TEST_F(DesktopTrashTest, TrashBinsMeasureEveryTrashOfTheUserAndEmptyEachEntryWithItsRecord)
{
    trashed(homeTrash(), QStringLiteral("old.txt"), 5000, QStringLiteral("/home/u/old.txt"));
    trashed(homeTrash(), QStringLiteral("folder"), 0, QStringLiteral("/home/u/folder"));
    FileOperations::standard().removeItem(homeTrash() + QStringLiteral("/files/folder"));
    Fixture::writeFile(homeTrash() + QStringLiteral("/files/folder/inside"), 5000);

    const QString usb = systemRoot() + QStringLiteral("/media/usb");
    const QString disk = systemRoot() + QStringLiteral("/media/My Disk");
    trashed(usb + QStringLiteral("/.Trash-") + uid(), QStringLiteral("photo.jpg"), 5000, QStringLiteral("photo.jpg"));
    trashed(disk + QStringLiteral("/.Trash/") + uid(), QStringLiteral("a"), 5000, QStringLiteral("a"));
    ASSERT_EQ(::chmod(Paths::encode(disk + QStringLiteral("/.Trash")).constData(), 01777), 0);
    // Not the user's or not a Trash: a link in a Trash's place, a shared
    // Trash without the sticky bit, another user's, a file system of the kernel's.
    trashed(scratch() + QStringLiteral("/elsewhere"), QStringLiteral("x"), 5000, QStringLiteral("x"));
    Fixture::makeLink(scratch() + QStringLiteral("/elsewhere"),
                      systemRoot() + QStringLiteral("/media/linked/.Trash-") + uid());
    trashed(systemRoot() + QStringLiteral("/media/plain/.Trash/") + uid(), QStringLiteral("y"), 5000, QStringLiteral("y"));
    trashed(usb + QStringLiteral("/.Trash-") + QString::number(::geteuid() + 1), QStringLiteral("z"), 5000,
            QStringLiteral("z"));
    trashed(systemRoot() + QStringLiteral("/proc/.Trash-") + uid(), QStringLiteral("p"), 5000, QStringLiteral("p"));
    Fixture::writeFile(systemRoot() + QStringLiteral("/proc/self/mountinfo"),
                       QByteArray("22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                                  "36 25 8:17 / /media/usb rw,relatime shared:1 - ext4 /dev/sdb1 rw\n"
                                  "37 25 8:33 / /media/My\\040Disk rw - vfat /dev/sdc1 rw\n"
                                  "38 25 8:49 / /media/linked rw - ext4 /dev/sdd1 rw\n"
                                  "39 25 8:65 / /media/plain rw - ext4 /dev/sde1 rw\n"));

    const QList<CleanableItem> items = scanTrashBins();
    const QStringList expected{homeTrash() + QStringLiteral("/files/folder"),
                               homeTrash() + QStringLiteral("/files/old.txt"),
                               disk + QStringLiteral("/.Trash/") + uid() + QStringLiteral("/files/a"),
                               usb + QStringLiteral("/.Trash-") + uid() + QStringLiteral("/files/photo.jpg")};
    EXPECT_EQ(pathsOf(items), expected);

    const CleaningEngine::CleaningResult result = clean(items);
    EXPECT_EQ(result.itemsCleaned, 4) << result.errors.join(QLatin1Char('\n')).toStdString();
    for (const QString& path : expected) {
        EXPECT_FALSE(Fixture::exists(path)) << path.toStdString();
        EXPECT_FALSE(Fixture::exists(*Trash::infoFileFor(path, home()))) << path.toStdString();
    }
    EXPECT_TRUE(Fixture::exists(scratch() + QStringLiteral("/elsewhere/files/x")));
    EXPECT_TRUE(pathsOf(scanTrashBins()).isEmpty());
}

// Emptying the Trash leaves it empty, as the desktop's own tools do: the
// small entries, empty files and folders, and folders of nothing but small
// or hidden files are offered and removed like the large ones.
TEST_F(DesktopTrashTest, EveryEntryIsOfferedWhateverItsSize)
{
    trashed(homeTrash(), QStringLiteral("note.txt"), 12, QStringLiteral("/home/u/note.txt"));
    trashed(homeTrash(), QStringLiteral("empty"), 0, QStringLiteral("/home/u/empty"));
    trashed(homeTrash(), QStringLiteral("exactly 1 KiB"), 1024, QStringLiteral("/home/u/exactly 1 KiB"));
    trashed(homeTrash(), QStringLiteral("empty folder"), 0, QStringLiteral("/home/u/empty folder"));
    FileOperations::standard().removeItem(homeTrash() + QStringLiteral("/files/empty folder"));
    Fixture::makeDir(homeTrash() + QStringLiteral("/files/empty folder"));
    trashed(homeTrash(), QStringLiteral("dotfiles"), 0, QStringLiteral("/home/u/dotfiles"));
    FileOperations::standard().removeItem(homeTrash() + QStringLiteral("/files/dotfiles"));
    Fixture::writeFile(homeTrash() + QStringLiteral("/files/dotfiles/.hidden"), 5000);

    const QList<CleanableItem> items = scanTrashBins();
    QStringList expected;
    for (const char* name : {"dotfiles", "empty", "empty folder", "exactly 1 KiB", "note.txt"})
        expected.append(homeTrash() + QStringLiteral("/files/") + QString::fromUtf8(name));
    ASSERT_EQ(pathsOf(items), expected);
    for (const CleanableItem& item : items)
        EXPECT_TRUE(item.isSelected) << item.path.toStdString();

    const CleaningEngine::CleaningResult result = clean(items);
    EXPECT_EQ(result.itemsCleaned, 5) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pathsOf(scanTrashBins()).isEmpty());
    QStringList left;
    for (const char* folder : {"/files", "/info"}) {
        QStringList names;
        FileOperations::standard().contentsOfDirectory(homeTrash() + QString::fromUtf8(folder), names);
        left += names;
    }
    EXPECT_EQ(left, QStringList());
}

// Entries the user cannot remove go through the administrator pass; their
// records of origin are the user's and go with them, and only with them.
TEST_F(DesktopTrashTest, AnEntryTheAdministratorPassRemovesTakesItsRecordWithIt)
{
    trashed(homeTrash(), QStringLiteral("root build"), 5000, QStringLiteral("/home/u/root build"));
    const QString entry = homeTrash() + QStringLiteral("/files/root build");
    const QString record = *Trash::infoFileFor(entry, home());
    const QList<CleanableItem> items = scanTrashBins();
    ASSERT_EQ(pathsOf(items), QStringList{entry});

    // The helper judges the list in the layout a prompt would give it.
    const ScopedEnvironmentVariable helperLayout("SORVANE_LAYOUT", "desktop");
    CurrentUserScriptRunner runner;
    CleaningEngine engine(home(), {.preferences = preferences.get(),
                                   .administratorRunner = &runner,
                                   .removalHelper = QStringLiteral(SORVANE_REMOVE_HELPER)});

    runner.dismiss = true;
    EXPECT_EQ(engine.cleanWithAdminPrivileges(items).result().itemsCleaned, 0);
    EXPECT_TRUE(Fixture::exists(entry));
    EXPECT_TRUE(Fixture::exists(record));

    runner.dismiss = false;
    const CleaningEngine::CleaningResult result = engine.cleanWithAdminPrivileges(items).result();
    EXPECT_EQ(result.itemsCleaned, 1) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Fixture::exists(entry));
    EXPECT_FALSE(Fixture::exists(record));
    EXPECT_TRUE(pathsOf(scanTrashBins()).isEmpty());
}

// A Trash is the home Trash or a volume's at the top of a mount point of the
// mount table, made of folders the user owns and no one else may write.
// Anything else that looks like one is neither measured nor emptied: a Trash
// another user made beforehand on a shared volume, or that others may
// write, holds what they chose; a Trash's name further down a path (even
// inside "~/.ssh") is just a name.
TEST_F(DesktopTrashTest, OnlyTheUsersOwnTrashesAreMeasuredAndEmptied)
{
    const QString usb = systemRoot() + QStringLiteral("/media/usb");
    const QString own = usb + QStringLiteral("/.Trash-") + uid();
    const QString shared = usb + QStringLiteral("/.Trash");
    Fixture::writeFile(systemRoot() + QStringLiteral("/proc/self/mountinfo"),
                       QByteArray("36 25 8:17 / /media/usb rw,relatime shared:1 - ext4 /dev/sdb1 rw\n"));
    const auto theirs = [](const QString& path) { return Fixture::giveToAnotherUser(path); };
    const auto mode = [](const QString& path, mode_t value) {
        return ::chmod(Paths::encode(path).constData(), value) == 0;
    };
    struct Case {
        const char* what;
        QString trash;
        std::function<bool()> spoil;
    };
    const Case cases[] = {
        {"a volume Trash of another user", own, [&] { return theirs(own); }},
        {"a volume Trash others may write", own, [&] { return mode(own, 0777); }},
        {"its files writable by the group", own, [&] { return mode(own + QStringLiteral("/files"), 0770); }},
        {"its info another user's", own, [&] { return theirs(own + QStringLiteral("/info")); }},
        {"the user's folder in the shared Trash others may write", shared + QLatin1Char('/') + uid(),
         [&] { return mode(shared, 01777) && mode(shared + QLatin1Char('/') + uid(), 0707); }},
        {"the user's folder in a shared Trash without the sticky bit", shared + QLatin1Char('/') + uid(),
         [&] { return mode(shared, 0777); }},
        {"the home Trash's files others may write", homeTrash(),
         [&] { return mode(homeTrash() + QStringLiteral("/files"), 0777); }},
        {"the home Trash of another user", homeTrash(), [&] { return theirs(homeTrash()); }},
        {"a Trash below the top of a mount", usb + QStringLiteral("/sub/.Trash-") + uid(), [] { return true; }},
        {"a Trash on no mount point", home() + QStringLiteral("/.ssh/.Trash-") + uid(), [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture::resetDir(home());
        Fixture::resetDir(systemRoot() + QStringLiteral("/media"));
        trashed(c.trash, QStringLiteral("id_ed25519"), 5000, QStringLiteral("/home/u/.ssh/id_ed25519"));
        const QString entry = c.trash + QStringLiteral("/files/id_ed25519");
        const QString record = c.trash + QStringLiteral("/info/id_ed25519.trashinfo");
        if (!c.spoil())
            continue;  // another owner needs root

        EXPECT_EQ(pathsOf(scanTrashBins()), QStringList());
        EXPECT_FALSE(Trash::isInTrash(entry, home()));
        const CleaningEngine::CleaningResult result =
            clean({CleanableItem::make(QStringLiteral("id_ed25519"), entry, 5000, CleaningCategory::trashBins, true)});
        EXPECT_EQ(result.itemsCleaned, 0);
        EXPECT_TRUE(Fixture::exists(entry));
        EXPECT_TRUE(Fixture::exists(record));
    }
}

// A record of origin is a file. Whatever else sits at its name (a folder
// with files of its own) stays when its entry goes, by either pass.
TEST_F(DesktopTrashTest, ARecordIsRemovedOnlyAsAFile)
{
    const ScopedEnvironmentVariable helperLayout("SORVANE_LAYOUT", "desktop");
    CurrentUserScriptRunner runner;
    CleaningEngine engine(home(), {.preferences = preferences.get(),
                                   .administratorRunner = &runner,
                                   .removalHelper = QStringLiteral(SORVANE_REMOVE_HELPER)});
    for (const bool administrator : {false, true}) {
        SCOPED_TRACE(administrator ? "administrator pass" : "ordinary pass");
        Fixture::resetDir(home());
        trashed(homeTrash(), QStringLiteral("old.txt"), 5000, QStringLiteral("/home/u/old.txt"));
        const QString record = homeTrash() + QStringLiteral("/info/old.txt.trashinfo");
        FileOperations::standard().removeItem(record);
        Fixture::writeFile(record + QStringLiteral("/kept"), 1);
        const QList<CleanableItem> items = scanTrashBins();
        ASSERT_EQ(pathsOf(items), QStringList{homeTrash() + QStringLiteral("/files/old.txt")});

        const CleaningEngine::CleaningResult result =
            (administrator ? engine.cleanWithAdminPrivileges(items) : engine.cleanItems(items)).result();
        EXPECT_EQ(result.itemsCleaned, 1) << result.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(Fixture::exists(homeTrash() + QStringLiteral("/files/old.txt")));
        EXPECT_TRUE(Fixture::exists(record + QStringLiteral("/kept")));
    }
}

class TrashTools {
public:
    explicit TrashTools(const QString& home)
    {
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("HOME"), home);
        environment_.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    }
    static bool available()
    {
        for (const char* tool : {"trash-list", "trash-put", "trash-restore"}) {
            if (QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty())
                return false;
        }
        return true;
    }
    // Standard output of the tool run in `folder`, with `input` on its standard input.
    QString run(const QString& tool, const QStringList& arguments, const QString& folder = {},
                const QByteArray& input = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(environment_);
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.start(tool, arguments);
        if (!process.waitForStarted(30000))
            return QStringLiteral("<not started>");
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private:
    QProcessEnvironment environment_;
};

TEST_F(DesktopTrashTest, TheDesktopsOwnToolsAgree)
{
    if (!TrashTools::available())
        GTEST_SKIP() << "the trash-cli tools are not installed";
    const TrashTools tools(home());
    // The tools compare paths with their links resolved.
    const QString project = QFileInfo(scratch()).canonicalFilePath() + QStringLiteral("/My Project");
    const QString notes = project + QStringLiteral("/notes 100%.txt");
    Fixture::writeFile(notes, QByteArray("notes"));

    // What the program moved is listed with where it came from, and comes back.
    const Trash::MoveResult moved = Trash(home()).moveToTrash(notes);
    ASSERT_TRUE(moved.ok()) << moved.error->description.toStdString();
    const QString listed = tools.run(QStringLiteral("trash-list"), {});
    EXPECT_TRUE(listed.contains(QStringLiteral(" ") + notes + QLatin1Char('\n'))) << listed.toStdString();
    tools.run(QStringLiteral("trash-restore"), {}, project, "0\n");
    EXPECT_EQ(Fixture::readFile(notes), QByteArray("notes"));
    EXPECT_FALSE(Fixture::exists(moved.trashedPath));

    // What the tools trashed is counted by Trash Bins and emptied with its record.
    const QString log = project + QStringLiteral("/build.log");
    Fixture::writeFile(log, 8192);
    tools.run(QStringLiteral("trash-put"), {log});
    ASSERT_FALSE(Fixture::exists(log));
    const QList<CleanableItem> items = scanTrashBins();
    ASSERT_EQ(pathsOf(items), QStringList{homeTrash() + QStringLiteral("/files/build.log")});
    EXPECT_GT(items.first().size, 0);
    EXPECT_TRUE(Fixture::exists(homeTrash() + QStringLiteral("/info/build.log.trashinfo")));
    EXPECT_EQ(clean(items).itemsCleaned, 1);
    EXPECT_FALSE(Fixture::exists(homeTrash() + QStringLiteral("/files/build.log")));
    EXPECT_FALSE(Fixture::exists(homeTrash() + QStringLiteral("/info/build.log.trashinfo")));
    EXPECT_FALSE(tools.run(QStringLiteral("trash-list"), {}).contains(log));
}

}  // namespace
