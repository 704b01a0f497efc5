/*
 * Moves real files from temporary folders into a Trash and checks where they land, what is
 * recorded about them and whose refusal a failure counts as. The macOS layout uses one flat folder
 * in the home folder; the desktop layout keeps items in "files" and a record for each in "info".
 * LayoutOverride picks the layout for a scope, and FaultInjectingFileOperations, handed to Trash,
 * brings in errors or a change to the folders at a chosen moment. A failed move is judged by its
 * error's number and path and by whether it blames the item or the Trash.
 */
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/Trash.h"
#include "platform/UniqueFd.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/LayoutOverride.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Kind = PlatformLayout::Kind;

// Permission bits with set-id and sticky bits, of a link itself and not its target. A path that
// cannot be examined gives 0, which no expectation here takes for a right mode.
mode_t modeOf(const QString& path)
{
    struct stat st;
    if (::lstat(Paths::encode(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Hidden entries count too, and the System filter brings in links whose target is gone. A folder
// that does not exist gives an empty list as well, so an expectation of no entries also holds
// where the folder was never made.
QStringList entries(const QString& folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Every entry called `name` below `folder`, links not followed.
QStringList placesOf(const QString& name, const QString& folder)
{
    QStringList places;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (Paths::lastComponent(path) == name)
            places.append(path);
    }
    // The iterator promises no order, so the paths are sorted to compare equal to a fixed list.
    places.sort();
    return places;
}

// The mode is set by chmod because the umask does not touch it there, so 0777 or 01777 arrives
// exactly as asked. A failing assertion returns from this helper only; the calling test goes on
// with a failure noted.
void makeFolder(const QString& path, mode_t mode)
{
    Fixture::makeDir(path);
    ASSERT_EQ(::chmod(Paths::encode(path).constData(), mode), 0) << path.toStdString();
}

class TrashMoveTest : public FixtureTest {
protected:
    // The home Trash of the desktop layout as long as XDG_DATA_HOME names no other data folder.
    // Its items are in "files", their records in "info".
    QString desktopTrash() const { return home() + QStringLiteral("/.local/share/Trash"); }
};

// The reviewed item's folder is swapped for a link to another folder that
// holds an entry of the same name: before the move reaches the folder, and
// after it holds the folder's descriptor.
TEST_F(TrashMoveTest, AFolderSwappedForALinkOnTheWayMovesNothingElse)
{
    struct Case {
        const char* what;
        Kind layout;
        bool beforeTheWalk;
    };
    const Case cases[] = {
        {"macOS layout, swapped before the way is walked", Kind::macOS, true},
        {"macOS layout, swapped once the folder is held", Kind::macOS, false},
        {"desktop layout, swapped before the way is walked", Kind::desktop, true},
        {"desktop layout, swapped once the folder is held", Kind::desktop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LayoutOverride layout(c.layout);
        Fixture::resetDir(scratch());
        const QString reviewed = scratch() + QStringLiteral("/cache/reviewed");
        const QString victim = scratch() + QStringLiteral("/documents");
        Fixture::writeFile(reviewed + QStringLiteral("/item"), QByteArray("reviewed"));
        Fixture::writeFile(victim + QStringLiteral("/item"), QByteArray("victim"));
        // After the swap the reviewed item is found at "/cache/aside/item", while its old path
        // leads through the link to the victim of the same name. A move that looked the path up
        // again would take the victim.
        const auto swap = [&](const QString&) {
            ASSERT_EQ(::rename(Paths::encode(reviewed).constData(),
                               Paths::encode(scratch() + QStringLiteral("/cache/aside")).constData()),
                      0);
            Fixture::makeLink(victim, reviewed);
        };
        // One of the two hooks gets the swap, the other stays unset. The first runs before the
        // item's folder is opened, the second when the folder is open and only the rename is left.
        FaultInjectingFileOperations files;
        (c.beforeTheWalk ? files.beforeOpeningParent : files.beforeMove) = swap;

        const Trash trash(home(), files);
        const Trash::MoveResult moved = trash.moveToTrash(reviewed + QStringLiteral("/item"));

        // Holds at either moment: whatever becomes of the reviewed item, the entry behind the link
        // is not touched.
        EXPECT_EQ(Fixture::readFile(victim + QStringLiteral("/item")), QByteArray("victim"));
        // The walk meets the link in the folder's place and stops with ELOOP, so the reviewed item
        // stays in the folder set aside and the Trash gets nothing.
        if (c.beforeTheWalk) {
            ASSERT_FALSE(moved.ok());
            EXPECT_EQ(moved.error->posixErrno, ELOOP);
            EXPECT_TRUE(Fixture::exists(scratch() + QStringLiteral("/cache/aside/item")));
            EXPECT_TRUE(entries(trash.folder()).isEmpty());
        } else {
            // The descriptor still refers to the folder that was renamed, so the move takes the
            // reviewed item out of "aside" although the path now leads elsewhere.
            ASSERT_TRUE(moved.ok()) << moved.error->description.toStdString();
            EXPECT_EQ(Fixture::readFile(moved.trashedPath), QByteArray("reviewed"));
            EXPECT_FALSE(Fixture::exists(scratch() + QStringLiteral("/cache/aside/item")));
        }
        // The next case trashes the same item name and expects an empty Trash, so this one's must
        // go.
        Fixture::resetDir(home());
    }
}

// Links on the way to the home folder and the system's own links are
// followed; any other link on the way is refused.
TEST_F(TrashMoveTest, LinksThatLegitimatelyLieOnTheWay)
{
    // The home folder is reached through a link above it, "/home" to "/usr/home", as on systems
    // that keep the homes elsewhere.
    const QString realHome = scratch() + QStringLiteral("/usr/home/user");
    const QString linkedHome = scratch() + QStringLiteral("/home");
    Fixture::makeDir(realHome);
    Fixture::makeLink(scratch() + QStringLiteral("/usr/home"), linkedHome);
    Fixture::writeFile(realHome + QStringLiteral("/notes.txt"), QByteArray("n"));
    Fixture::writeFile(systemRoot() + QStringLiteral("/private/var/log/old.log"), QByteArray("l"));
    Fixture::makeLink(systemRoot() + QStringLiteral("/private/var"), systemRoot() + QStringLiteral("/var"));
    // Leads to the very same home folder, but is neither on the way to the home path given to
    // Trash nor a link of the system.
    Fixture::makeLink(realHome, scratch() + QStringLiteral("/elsewhere"));

    for (const Kind kind : {Kind::macOS, Kind::desktop}) {
        SCOPED_TRACE(kind == Kind::macOS ? "macOS layout" : "desktop layout");
        const LayoutOverride layout(kind);
        const Trash trash(linkedHome + QStringLiteral("/user"));
        EXPECT_TRUE(trash.permittedLinks().contains(linkedHome));

        const auto throughHome = trash.moveToTrash(linkedHome + QStringLiteral("/user/notes.txt"));
        ASSERT_TRUE(throughHome.ok()) << throughHome.error->description.toStdString();
        const auto throughSystem = trash.moveToTrash(systemRoot() + QStringLiteral("/var/log/old.log"));
        EXPECT_TRUE(throughSystem.ok());

        // The first move took the file away. It is put back so that the refusal below comes from
        // the link and not from a missing item.
        Fixture::writeFile(realHome + QStringLiteral("/notes.txt"), QByteArray("n"));
        const auto elsewhere = trash.moveToTrash(scratch() + QStringLiteral("/elsewhere/notes.txt"));
        ASSERT_FALSE(elsewhere.ok());
        EXPECT_EQ(elsewhere.error->posixErrno, ELOOP);
        EXPECT_TRUE(Fixture::exists(realHome + QStringLiteral("/notes.txt")));
        // Sets the scene for the second layout: the log is written anew and both forms of the
        // Trash are removed. The notes are still in place, since the refused move left them.
        Fixture::writeFile(systemRoot() + QStringLiteral("/private/var/log/old.log"), QByteArray("l"));
        FileOperations::standard().removeItem(realHome + QStringLiteral("/.Trash"));
        FileOperations::standard().removeItem(realHome + QStringLiteral("/.local"));
    }
}

TEST_F(TrashMoveTest, TheDesktopTrashRecordsWhereEachItemCameFrom)
{
    const LayoutOverride layout(Kind::desktop);
    const Trash trash(home());
    // The folder reported is the one that holds the items, not the Trash folder above it.
    EXPECT_EQ(trash.folder(), desktopTrash() + QStringLiteral("/files"));
    // A name with an accent, a space, a percent sign and a hash, all of which the record has to
    // write percent-encoded.
    const QString name = QStringLiteral("Résumé 100%#.txt");
    Fixture::writeFile(scratch() + QStringLiteral("/one/") + name, QByteArray("1"));
    Fixture::writeFile(scratch() + QStringLiteral("/two/") + name, QByteArray("2"));

    const auto first = trash.moveToTrash(scratch() + QStringLiteral("/one/") + name);
    ASSERT_TRUE(first.ok()) << first.error->description.toStdString();
    EXPECT_EQ(first.trashedPath, trash.folder() + QLatin1Char('/') + name);
    // None of the three folders existed before, so these are the modes the move itself gave them.
    for (const QString& folder : {desktopTrash(), desktopTrash() + QStringLiteral("/files"),
                                  desktopTrash() + QStringLiteral("/info")})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    const QString record = QString::fromUtf8(Fixture::readFile(desktopTrash() + QStringLiteral("/info/") + name +
                                                               QStringLiteral(".trashinfo")));
    // Slashes stay as they are and other reserved bytes are encoded: "é" is the two bytes C3 A9,
    // the space 20, the percent sign 25 and the hash 23. The name's part is spelled out by hand so
    // that it does not rest on the same encoding call.
    const QString encoded = QString::fromUtf8(Paths::encode(scratch() + QStringLiteral("/one/")).toPercentEncoding("/")) +
                            QStringLiteral("R%C3%A9sum%C3%A9%20100%25%23.txt");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[Trash Info\\]\nPath=") + QRegularExpression::escape(encoded) +
                                   QStringLiteral("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"))
                    .match(record)
                    .hasMatch())
        << record.toStdString();

    // A taken name, a record left without its item and an item left without
    // its record are each skipped, never replaced.
    Fixture::writeFile(desktopTrash() + QStringLiteral("/info/Résumé 100%# 2.txt.trashinfo"), QByteArray("stale"));
    // The plain name is now taken on both sides, " 2" has only a record and " 3" only an item. The
    // first number free on both sides is therefore 4.
    Fixture::writeFile(trash.folder() + QStringLiteral("/Résumé 100%# 3.txt"), QByteArray("stray"));
    const auto second = trash.moveToTrash(scratch() + QStringLiteral("/two/") + name);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.trashedPath, trash.folder() + QStringLiteral("/Résumé 100%# 4.txt"));
    EXPECT_EQ(Fixture::readFile(desktopTrash() + QStringLiteral("/info/Résumé 100%# 2.txt.trashinfo")), "stale");
    EXPECT_EQ(Fixture::readFile(trash.folder() + QStringLiteral("/Résumé 100%# 3.txt")), "stray");
    QStringList records{name + QStringLiteral(".trashinfo"), QStringLiteral("Résumé 100%# 2.txt.trashinfo"),
                        QStringLiteral("Résumé 100%# 4.txt.trashinfo")};
    // The listing it is compared with is sorted, so this list has to be too.
    records.sort();
    EXPECT_EQ(entries(desktopTrash() + QStringLiteral("/info")), records);

    // The data folder named by XDG_DATA_HOME holds the home Trash.
    qputenv("XDG_DATA_HOME", (scratch() + QStringLiteral("/data")).toUtf8());
    Fixture::writeFile(scratch() + QStringLiteral("/three"), 1);
    const auto third = Trash(home()).moveToTrash(scratch() + QStringLiteral("/three"));
    // Unset ahead of the assertions: a failing ASSERT_TRUE leaves the test at once and would pass
    // the variable on to the tests after it.
    qunsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third.trashedPath, scratch() + QStringLiteral("/data/Trash/files/three"));
    EXPECT_TRUE(Fixture::exists(scratch() + QStringLiteral("/data/Trash/info/three.trashinfo")));
}

// Where a trashed item came from, read back from its record: the home
// Trash records an absolute path, a volume's Trash one relative to the
// volume's top folder. A record that names no path gives none.
TEST_F(TrashMoveTest, TheRecordTellsWhereATrashedItemCameFrom)
{
    const LayoutOverride layout(Kind::desktop);
    const QString original = scratch() + QStringLiteral("/one/Résumé 100%#.txt");
    Fixture::writeFile(original, QByteArray("1"));
    const Trash::MoveResult moved = Trash(home()).moveToTrash(original);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(Trash::originalPath(moved.trashedPath, home()), original);
    EXPECT_EQ(Trash::originalPath(original, home()), std::nullopt);  // in no Trash

    // The volume exists only as a folder and a line in the mount table below the system root;
    // nothing is mounted. The line's fifth field makes "/media/usb" a volume's top folder.
    const QString volume = systemRoot() + QStringLiteral("/media/usb");
    Fixture::writeFile(systemRoot() + QStringLiteral("/proc/self/mountinfo"),
                       QByteArray("36 25 8:17 / /media/usb rw - ext4 /dev/sdb1 rw\n"));
    const QString volumeTrash = volume + QStringLiteral("/.Trash-") + QString::number(::geteuid());
    for (const QString& folder : {volumeTrash, volumeTrash + QStringLiteral("/files"), volumeTrash + QStringLiteral("/info")})
        makeFolder(folder, 0700);
    // The same key reads differently by Trash: "docs/a%20b.txt" is joined to the volume's top and
    // decoded, while a relative path in the home Trash gives nothing. An absolute path in a
    // volume's record is taken as it stands. No path comes from an encoded NUL, from the byte FF,
    // which is not UTF-8, from a record without a path or without its heading line, or from a
    // missing record.
    const struct {
        QString trash;
        QByteArray record;  // none: no record
        std::optional<QString> original;
    } cases[] = {
        {volumeTrash, "[Trash Info]\nPath=docs/a%20b.txt\n", volume + QStringLiteral("/docs/a b.txt")},
        {volumeTrash, "[Trash Info]\nPath=/elsewhere/c\n", QStringLiteral("/elsewhere/c")},
        {desktopTrash(), "[Trash Info]\nPath=relative/x\n", std::nullopt},  // the home Trash's are absolute
        {desktopTrash(), "[Trash Info]\nPath=/a/%00b\n", std::nullopt},
        {desktopTrash(), "[Trash Info]\nPath=/a/%FF\n", std::nullopt},
        {desktopTrash(), "[Trash Info]\nDeletionDate=2026-01-02T03:04:05\n", std::nullopt},
        {desktopTrash(), "Path=/a/b\n", std::nullopt},
        {desktopTrash(), {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trash.toStdString() + " " + c.record.toStdString());
        const QString item = c.trash + QStringLiteral("/files/item");
        Fixture::writeFile(item, QByteArray("x"));
        const QString record = c.trash + QStringLiteral("/info/item.trashinfo");
        // The cases share one item name, so a record left by the case before would answer for a
        // case that has none.
        QFile::remove(record);
        if (!c.record.isEmpty())
            Fixture::writeFile(record, c.record);
        EXPECT_EQ(Trash::originalPath(item, home()), c.original);
    }
}

TEST_F(TrashMoveTest, AFailedMoveLeavesNoRecordAndABrokenTrashMovesNothing)
{
    const LayoutOverride layout(Kind::desktop);
    const QString item = scratch() + QStringLiteral("/busy");
    Fixture::writeFile(item, 1);
    FaultInjectingFileOperations files;
    // The error is bound to this path and to the move, so preparing the Trash goes through and
    // only the last step fails.
    files.failOn(FaultInjectingFileOperations::Op::move, item, EBUSY);
    const auto busy = Trash(home(), files).moveToTrash(item);
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error->posixErrno, EBUSY);
    // The item's own move failed, unlike the refusals below, where the Trash is turned down before
    // the item is tried.
    EXPECT_TRUE(busy.itemMoveFailed);
    EXPECT_TRUE(entries(desktopTrash() + QStringLiteral("/info")).isEmpty());
    EXPECT_TRUE(Fixture::exists(item));

    // A link or a file in place of one of the Trash's folders.
    for (const QString& folder : {desktopTrash() + QStringLiteral("/files"), desktopTrash()}) {
        SCOPED_TRACE(folder.toStdString());
        Fixture::resetDir(home());
        Fixture::makeDir(scratch() + QStringLiteral("/elsewhere"));
        // Only the folders above the tested one are real: for "files" that includes the Trash
        // itself, for the Trash it ends at the data folder.
        Fixture::makeDir(Paths::deletingLastComponent(folder));
        Fixture::makeLink(scratch() + QStringLiteral("/elsewhere"), folder);
        const auto refused = Trash(home()).moveToTrash(item);
        ASSERT_FALSE(refused.ok());
        // The link points to a folder that exists, yet it counts as no folder. Following it would
        // have put the item in "elsewhere", which has to stay empty.
        EXPECT_EQ(refused.error->posixErrno, ENOTDIR);
        EXPECT_FALSE(refused.itemMoveFailed);
        EXPECT_TRUE(Fixture::exists(item));
        EXPECT_TRUE(entries(scratch() + QStringLiteral("/elsewhere")).isEmpty());
    }
}

TEST(TrashNames, CandidatesFitTheLimitByShorteningTheStem)
{
    const QString e = QStringLiteral("é");  // two bytes
    struct Case {
        QString name;
        int n;
        qsizetype maxBytes;
        QString expected;
    };
    // The number and the extension are kept and the stem gives way. With 16 bytes, " 2.pdf" takes
    // 6 and leaves 10 for "a-long-rep"; as the first candidate there is no number, so ".pdf"
    // leaves 12. With 13 bytes, " 2.txt" leaves 7, which hold three letters of two bytes each, and
    // one byte stays unused. With 10 bytes, the long extension is cut like a stem to 8, and " 3"
    // follows it.
    const Case cases[] = {
        {QStringLiteral("report.pdf"), 1, 255, QStringLiteral("report.pdf")},
        {QStringLiteral("report.pdf"), 2, 255, QStringLiteral("report 2.pdf")},
        {QStringLiteral("a-long-report-name.pdf"), 2, 16, QStringLiteral("a-long-rep 2.pdf")},
        {QStringLiteral("a-long-report-name.pdf"), 1, 16, QStringLiteral("a-long-repor.pdf")},
        {QStringLiteral("folder-with-long-name"), 12, 12, QStringLiteral("folder-wi 12")},
        // A character is never cut in half.
        {e.repeated(5) + QStringLiteral(".txt"), 2, 13, e.repeated(3) + QStringLiteral(" 2.txt")},
        // An extension too long to keep goes with the stem.
        {QStringLiteral("a.") + QString(20, QLatin1Char('x')), 3, 10, QStringLiteral("a.xxxxxx 3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + std::to_string(c.n));
        EXPECT_EQ(Trash::candidateName(c.name, c.n, c.maxBytes), c.expected);
    }
}

// The mount table writes a space, tab, newline or backslash of a mount point
// as an octal escape. A mount point that does not decode to a path (a NUL,
// which every system call would read as the end of a shorter path, bytes
// that are not UTF-8, a broken escape) is left out rather than cut.
class TrashMountTableTest : public FixtureTest {};

TEST_F(TrashMountTableTest, MountPointsThatDoNotDecodeToAPathAreLeftOut)
{
    const QString table = systemRoot() + QStringLiteral("/proc/self/mountinfo");
    // An escape is a backslash and three octal digits for one byte: 040 is a space, 134 a
    // backslash, 011 a tab, and 303 251 together are "é" in UTF-8. Refused are two digits only,
    // 400, which is 256 and no byte, a hexadecimal form and a lone backslash. Byte 377 is no
    // UTF-8, whether escaped or raw. A point that does not start at the root is left out too.
    const struct {
        QByteArray field;
        std::optional<QString> point;
    } cases[] = {
        {"/media/usb", QStringLiteral("/media/usb")},
        {"/media/My\\040Disk", QStringLiteral("/media/My Disk")},
        {"/media/a\\134b\\011c", QStringLiteral("/media/a\\b\tc")},
        {"/media/r\\303\\251sum\\303\\251", QStringLiteral("/media/résumé")},
        {"/media/a\\000b", std::nullopt},
        {"/media/\\377", std::nullopt},
        {"/media/raw\xff", std::nullopt},
        {"/media/a\\04", std::nullopt},
        {"/media/a\\400", std::nullopt},
        {"/media/a\\x41", std::nullopt},
        {"/media/a\\", std::nullopt},
        {"media/relative", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        Fixture::writeFile(table, "36 25 8:17 / " + c.field + " rw,relatime shared:1 - ext4 /dev/sdb1 rw\n");
        // The whole list is compared, so a refused mount point must leave it empty and not add a
        // shortened or empty entry.
        EXPECT_EQ(Trash::mountPoints(), c.point ? QStringList{*c.point} : QStringList());
    }

    // Cut at its NUL, "/media/a<NUL>b" would have made the folder "/media/a"
    // a volume whose Trash is listed.
    const LayoutOverride layout(Kind::desktop);
    const QString cut = systemRoot() + QStringLiteral("/media/a");
    Fixture::writeFile(cut + QStringLiteral("/notes.txt"), 1);
    Fixture::writeFile(table, "36 25 8:17 / /media/a\\000b rw - ext4 /dev/sdb1 rw\n");
    EXPECT_EQ(Trash::itemFolders(home()), QStringList());
}

// A 255-byte name already taken in the Trash is shortened to a free one; in
// the desktop layout the record's name must fit too.
TEST_F(TrashMoveTest, LongNamesAreShortenedToAFreeOne)
{
    // 251 letters and ".txt" make 255 bytes, the longest name common file systems take, so even "
    // 2" cannot be added without shortening the stem.
    const QString longName = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    ASSERT_EQ(Paths::encode(longName).size(), 255);
    for (const Kind kind : {Kind::macOS, Kind::desktop}) {
        SCOPED_TRACE(kind == Kind::macOS ? "macOS layout" : "desktop layout");
        const LayoutOverride layout(kind);
        Fixture::resetDir(home());
        const Trash trash(home());
        Fixture::writeFile(scratch() + QStringLiteral("/a/") + longName, QByteArray("a"));
        Fixture::writeFile(scratch() + QStringLiteral("/b/") + longName, QByteArray("b"));
        const auto first = trash.moveToTrash(scratch() + QStringLiteral("/a/") + longName);
        const auto second = trash.moveToTrash(scratch() + QStringLiteral("/b/") + longName);
        ASSERT_TRUE(first.ok()) << first.error->description.toStdString();
        ASSERT_TRUE(second.ok()) << second.error->description.toStdString();
        EXPECT_NE(first.trashedPath, second.trashedPath);
        EXPECT_TRUE(Paths::lastComponent(second.trashedPath).endsWith(QStringLiteral(" 2.txt")));
        EXPECT_EQ(Fixture::readFile(second.trashedPath), QByteArray("b"));
        // The flat Trash can keep the first name whole. With a record, ".trashinfo" adds 10 bytes
        // to the item's name, so a name of 255 bytes has to shrink even when nothing else has
        // taken it.
        if (kind == Kind::macOS)
            EXPECT_EQ(Paths::lastComponent(first.trashedPath), longName);
        else
            EXPECT_TRUE(Fixture::exists(desktopTrash() + QStringLiteral("/info/") +
                                        Paths::lastComponent(first.trashedPath) + QStringLiteral(".trashinfo")));
    }
}

// File operations that refuse to move a folder its owner cannot write, as
// the kernel does for a user who is not root.
class FolderWritePermission : public FaultInjectingFileOperations {
public:
    std::optional<FileError> moveItemAt(int folder, const QString& name, int toFolder, const QString& toName,
                                        const QString& path) override
    {
        // Moving a folder to another parent rewrites its ".." entry, which is why the kernel asks
        // for write permission on the folder itself. The mode is read at the moment of each move,
        // so a second try after a chmod gets through. A link is examined itself and so never
        // counts as a folder.
        struct stat st;
        if (::fstatat(folder, Paths::encode(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            !(st.st_mode & S_IWUSR))
            return FileError::fromErrno(EACCES, FileError::Operation::move, path);
        // The base class still gets its turn, so an error set with failOn applies to a writable
        // folder as well.
        return FaultInjectingFileOperations::moveItemAt(folder, name, toFolder, toName, path);
    }
};

TEST_F(TrashMoveTest, AReadOnlyFolderOfTheUserMovesAndKeepsItsMode)
{
    const QString folder = scratch() + QStringLiteral("/Read Only");
    Fixture::writeFile(folder + QStringLiteral("/inside"), 1);
    ASSERT_EQ(::chmod(Paths::encode(folder).constData(), 0555), 0);
    // Root passes over the mode bits, so without this class the test would say nothing when it
    // runs as root.
    FolderWritePermission files;
    const auto moved = Trash(home(), files).moveToTrash(folder);
    ASSERT_TRUE(moved.ok()) << moved.error->description.toStdString();
    // The move is refused while the owner's write bit is missing, so its success with mode 0555 at
    // the end shows that the bit was set for the move and taken away again.
    EXPECT_EQ(modeOf(moved.trashedPath), 0555u);
    EXPECT_FALSE(moved.deniedForAnotherOwner());

    // A refusal that making the folder writable does not lift stays a
    // refusal, and the folder keeps its mode.
    Fixture::writeFile(folder + QStringLiteral("/inside"), 1);
    ASSERT_EQ(::chmod(Paths::encode(folder).constData(), 0555), 0);
    // This refusal does not look at the mode, so it comes again after the folder has been made
    // writable.
    files.failOn(FaultInjectingFileOperations::Op::move, folder, EACCES);
    const auto refused = Trash(home(), files).moveToTrash(folder);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(modeOf(folder), 0555u);
    EXPECT_FALSE(refused.deniedForAnotherOwner()) << "the user's own item";
    ::chmod(Paths::encode(folder).constData(), 0755);
}

TEST_F(TrashMoveTest, OnlyTheItemsOwnRefusalOnAnotherOwnersItemIsForAnAdministrator)
{
    const QString item = scratch() + QStringLiteral("/theirs");
    Fixture::writeFile(item, 1);
    // Changing a file's owner needs root. Without another owner the expectations below would test
    // nothing.
    if (!Fixture::giveToAnotherUser(item))
        GTEST_SKIP() << "cannot give a file to another user here";
    FaultInjectingFileOperations files;
    // The Trash can be prepared and takes entries; only the item's move is denied, and the item
    // belongs to someone else. Both together make it a case for an administrator.
    files.failOn(FaultInjectingFileOperations::Op::move, item, EPERM);
    const auto denied = Trash(home(), files).moveToTrash(item);
    EXPECT_TRUE(denied.deniedForAnotherOwner());

    files.clear();
    // The first attempt prepared the Trash. It has to go, because the error set next strikes only
    // when the folder is created.
    FileOperations::standard().removeItem(home() + QStringLiteral("/.Trash"));
    files.failOn(FaultInjectingFileOperations::Op::create, home() + QStringLiteral("/.Trash"), EACCES);
    const auto trashRefused = Trash(home(), files).moveToTrash(item);
    ASSERT_FALSE(trashRefused.ok());
    EXPECT_TRUE(trashRefused.error->isPermissionFailure());
    // The item is still another user's and the error is again one of permission, so only where it
    // arose makes the difference.
    EXPECT_FALSE(trashRefused.deniedForAnotherOwner()) << "the Trash refused, not the item";
}

// The home Trash is the user's alone: a Trash folder of another user, or one
// that others may write, would hand them what the user discards. Such a
// Trash takes nothing; the refusal is the Trash's, not the item's.
TEST_F(TrashMoveTest, AHomeTrashThatIsNotTheUsersAloneTakesNothing)
{
    const auto theirs = [](const QString& path) { return Fixture::giveToAnotherUser(path); };
    // Gives back a function that sets the mode on the folder it is handed, so that a table row can
    // hold the mode. Like the change of owner above, it reports whether the folder was really
    // spoiled.
    const auto writable = [](mode_t mode) {
        return [mode](const QString& path) { return ::chmod(Paths::encode(path).constData(), mode) == 0; };
    };
    struct Case {
        const char* what;
        Kind layout;
        QString folder;  // the folder spoiled, which the error names
        std::function<bool(const QString&)> spoil;
    };
    // One folder is spoiled in each row while the others stay at 0700. In 0703 the last digit has
    // the write bit for others, in 0770 the middle one has it for the group; either is enough for
    // a refusal.
    const Case cases[] = {
        {"the Trash is another user's", Kind::desktop, desktopTrash(), theirs},
        {"the Trash may be written by others", Kind::desktop, desktopTrash(), writable(0777)},
        {"its files may be written by others", Kind::desktop, desktopTrash() + QStringLiteral("/files"), writable(0703)},
        {"its files are another user's", Kind::desktop, desktopTrash() + QStringLiteral("/files"), theirs},
        {"its info may be written by the group", Kind::desktop, desktopTrash() + QStringLiteral("/info"), writable(0770)},
        {"the flat Trash is another user's", Kind::macOS, home() + QStringLiteral("/.Trash"), theirs},
        {"the flat Trash may be written by others", Kind::macOS, home() + QStringLiteral("/.Trash"), writable(0777)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LayoutOverride layout(c.layout);
        Fixture::resetDir(home());
        Fixture::resetDir(scratch());
        // The folders of both layouts are made in each case, so that the spoiled one is the only
        // thing wrong.
        for (const QString& folder : {desktopTrash(), desktopTrash() + QStringLiteral("/files"),
                                      desktopTrash() + QStringLiteral("/info"), home() + QStringLiteral("/.Trash")})
            makeFolder(folder, 0700);
        if (!c.spoil(c.folder))
            continue;  // another owner needs root
        const QString item = scratch() + QStringLiteral("/report.pdf");
        Fixture::writeFile(item, 1);

        const Trash::MoveResult moved = Trash(home()).moveToTrash(item);
        ASSERT_FALSE(moved.ok());
        EXPECT_EQ(moved.error->posixErrno, EACCES);
        // The error names the spoiled folder and not the item, which tells the user what to put
        // right.
        EXPECT_EQ(moved.error->path, c.folder);
        EXPECT_FALSE(moved.itemMoveFailed);
        // The search covers the whole home folder, so an item that landed in some other Trash
        // there would show up as well.
        EXPECT_EQ(placesOf(QStringLiteral("report.pdf"), home()), QStringList());
        EXPECT_TRUE(entries(desktopTrash() + QStringLiteral("/info")).isEmpty());
        EXPECT_TRUE(Fixture::exists(item));
    }
}

// A Trash whose own folder takes no entry (read-only, as the user left it)
// refuses the rename as the kernel refuses a user who is not root. That is
// the Trash's refusal, however the item is owned: no administrator may
// settle it by deleting the item for good.
TEST_F(TrashMoveTest, ATrashThatTakesNoEntryRefusesForItselfNotForTheItem)
{
    struct Case {
        const char* what;
        Kind layout;
        QString files;
    };
    const Case cases[] = {
        {"desktop layout", Kind::desktop, desktopTrash() + QStringLiteral("/files")},
        {"macOS layout", Kind::macOS, home() + QStringLiteral("/.Trash")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LayoutOverride layout(c.layout);
        Fixture::resetDir(home());
        makeFolder(desktopTrash(), 0700);
        makeFolder(desktopTrash() + QStringLiteral("/info"), 0700);
        // Owned by the user and closed to everyone else, so it passes as the user's own Trash, but
        // mode 0500 has no write bit and the folder takes no entry.
        makeFolder(c.files, 0500);
        const QString item = scratch() + QStringLiteral("/theirs");
        Fixture::writeFile(item, 1);
        // Where root may, the item is another user's, as an orphan of the
        // system's would be.
        Fixture::giveToAnotherUser(item);
        FaultInjectingFileOperations files;
        // Root could write the folder in spite of its mode, so the kernel's answer is injected. It
        // arrives as an error of the item's move, the same as when the item itself is refused.
        files.failOn(FaultInjectingFileOperations::Op::move, item, EACCES);

        const Trash::MoveResult moved = Trash(home(), files).moveToTrash(item);
        ASSERT_FALSE(moved.ok());
        EXPECT_TRUE(moved.error->isPermissionFailure());
        // The injected error was bound to the item's path, yet the one reported names the Trash's
        // folder. The folder's missing write bit settles whose refusal it is, and so neither flag
        // below may point to the item.
        EXPECT_EQ(moved.error->path, c.files);
        EXPECT_FALSE(moved.itemMoveFailed);
        EXPECT_FALSE(moved.deniedForAnotherOwner());
        EXPECT_TRUE(Fixture::exists(item));
        EXPECT_TRUE(entries(desktopTrash() + QStringLiteral("/info")).isEmpty());
        ::chmod(Paths::encode(c.files).constData(), 0700);
    }
}

// A file on another mounted file system goes to that volume's Trash. The
// tmpfs lives in a private mount namespace of one thread, which needs root
// (CI runs as root); elsewhere the test is skipped.
TEST_F(TrashMoveTest, AnItemOnAnotherVolumeGoesToThatVolumesTrash)
{
    const LayoutOverride layout(Kind::desktop);
    const QString volume = scratch() + QStringLiteral("/volume");
    Fixture::makeDir(volume);
    const QString uid = QString::number(::geteuid());
    // The volume's Trash folders: the shared one, the user's folder in it,
    // the user's own.
    const QString shared = volume + QStringLiteral("/.Trash");
    const QString inShared = shared + QLatin1Char('/') + uid;
    const QString own = volume + QStringLiteral("/.Trash-") + uid;
    // Everyone may write the shared Trash, and the sticky bit keeps users from renaming or
    // removing each other's folders in it.
    const auto sticky = [=] { makeFolder(shared, 01777); };
    // The mode is right and only the owner is wrong, so the owner alone has to rule the folder
    // out.
    const auto theirs = [](const QString& path) {
        makeFolder(path, 0700);
        ASSERT_TRUE(Fixture::giveToAnotherUser(path));
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString trash;  // none: the move is refused and the item stays
    };
    // The rows follow one order of choice: the user's folder in a shared Trash that is a real
    // folder with the sticky bit, then the user's own ".Trash-" folder, then a refusal. A fault in
    // the first, or in "files" or "info" inside it, leads on to the second. A fault in the second
    // ends the search, and the item stays where it is.
    const Case cases[] = {
        {"no shared Trash", [] {}, own},
        {"a shared sticky Trash", sticky, inShared},
        {"a shared Trash without the sticky bit", [&] { makeFolder(shared, 0777); }, own},
        {"a link in the shared Trash's place",
         [&] {
             // The target has the mode a shared Trash needs, so only the link can be the reason to
             // pass it over.
             makeFolder(volume + QStringLiteral("/target"), 01777);
             Fixture::makeLink(volume + QStringLiteral("/target"), shared);
         },
         own},
        // Folders another user made beforehand on a volume everyone can
        // write, or that others may write, are not the user's Trash.
        {"the user's folder in the shared Trash is another user's",
         [&] {
             sticky();
             theirs(inShared);
         },
         own},
        {"the user's folder in the shared Trash may be written by others",
         [&] {
             sticky();
             makeFolder(inShared, 0777);
         },
         own},
        {"its files are another user's",
         [&] {
             sticky();
             makeFolder(inShared, 0700);
             theirs(inShared + QStringLiteral("/files"));
         },
         own},
        {"its info may be written by the group",
         [&] {
             sticky();
             makeFolder(inShared, 0700);
             makeFolder(inShared + QStringLiteral("/info"), 0770);
         },
         own},
        {"the user's own Trash is another user's", [&] { theirs(own); }, {}},
        {"the user's own Trash may be written by others", [&] { makeFolder(own, 0777); }, {}},
        {"its files are a link",
         [&] {
             // The Trash itself is as it should be; the link in place of "files" is the only
             // fault.
             makeFolder(own, 0700);
             makeFolder(volume + QStringLiteral("/elsewhere"), 0700);
             Fixture::makeLink(volume + QStringLiteral("/elsewhere"), own + QStringLiteral("/files"));
         },
         {}},
        {"neither form is the user's",
         [&] {
             sticky();
             theirs(inShared);
             makeFolder(own, 0707);
         },
         {}},
    };

    // Where the kernel reports the volume, links on the way resolved.
    const QString top = QFileInfo(volume).canonicalFilePath();
    bool mounted = false;
    // A mount namespace can be left by one thread alone, so the rest of the test program keeps its
    // view of the file systems. Joining the thread at once also makes it sound to read "mounted"
    // afterwards.
    std::thread([&] {
        // The order matters. First the thread gets its own namespace, then its mounts are made
        // private, since a shared one would pass the new mount on to the outside, and only then is
        // the tmpfs mounted. Any failure leaves "mounted" false.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("sorvane-test", Paths::encode(volume).constData(), "tmpfs", 0, "size=4m") != 0)
            return;
        mounted = true;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.prepare();
            const QString item = volume + QStringLiteral("/Projects/build.log");
            Fixture::writeFile(item, QByteArray("log"));
            const auto moved = Trash(home()).moveToTrash(item);
            // Falling back to the home Trash would mean copying the file across volumes, so it
            // must not appear there even when the volume offers no Trash.
            EXPECT_FALSE(Fixture::exists(desktopTrash() + QStringLiteral("/files/build.log")));
            if (c.trash.isEmpty()) {
                ASSERT_FALSE(moved.ok());
                EXPECT_FALSE(moved.itemMoveFailed);
                // The item is still in its old place and nowhere else on the volume, and no record
                // was left behind by an attempt that was given up.
                EXPECT_EQ(placesOf(QStringLiteral("build.log"), volume), QStringList{item});
                EXPECT_EQ(placesOf(QStringLiteral("build.log.trashinfo"), volume), QStringList());
            } else {
                ASSERT_TRUE(moved.ok()) << moved.error->description.toStdString();
                // The expected path swaps the volume's path for its resolved form: what follows
                // the volume in the Trash's path, such as "/.Trash-0" for root, is added to the
                // resolved top.
                EXPECT_EQ(moved.trashedPath, top + c.trash.mid(volume.size()) + QStringLiteral("/files/build.log"));
                EXPECT_EQ(Fixture::readFile(moved.trashedPath), QByteArray("log"));
                // Exactly one place, so the item is gone from "Projects" and no folder that was
                // passed over holds a copy.
                EXPECT_EQ(placesOf(QStringLiteral("build.log"), volume),
                          QStringList{c.trash + QStringLiteral("/files/build.log")});
                EXPECT_EQ(modeOf(c.trash), 0700u);
                // The path is relative to the volume's top, so the record stays right when the
                // volume is mounted somewhere else.
                const QByteArray record = Fixture::readFile(c.trash + QStringLiteral("/info/build.log.trashinfo"));
                EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=Projects/build.log\nDeletionDate="))
                    << record.constData();
            }
            // Each case builds its folders on an empty volume; a Trash left from the case before
            // would change which one is chosen.
            for (const QString& name : entries(volume))
                FileOperations::standard().removeItem(volume + QLatin1Char('/') + name);
        }
        ::umount2(Paths::encode(volume).constData(), MNT_DETACH);
    }).join();
    // Skipped out here because the thread's function can only return, not skip the test.
    if (!mounted)
        GTEST_SKIP() << "no private mount namespace here";
}

}  // namespace
