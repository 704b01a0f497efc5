/*
 * Runs the device backup service against small backup trees built on disk in a fixture home, and
 * checks both what a scan reports and what a removal moves. The helpers write those trees and work
 * out from lstat the identities and sizes the service should arrive at. Scan tests compare the
 * returned backups and issue lines with exact text. Removal tests scan first and then pass the
 * resulting DeviceBackup values to trash(), often after changing the disk or the exclusions in
 * between. That order matters, because the removal checks the disk against what the scan recorded.
 */
#include "services/DeviceBackupService/DeviceBackupService.h"

#include "platform/Trash.h"
#include "support/Fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Builds a Status.plist with the given SnapshotState. A `size` above the natural length is reached
// exactly by putting spaces between the opening <dict> and the key, where XML ignores them, so the
// list stays valid at any padded length. A smaller size, such as the default 0, leaves the list as
// it is.
QByteArray statusList(const QByteArray& state, qsizetype size = 0)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>";
    const QByteArray tail = "<key>SnapshotState</key><string>" + state + "</string></dict>\n</plist>\n";
    QByteArray list = head + tail;
    if (size > list.size())
        list = head + QByteArray(size - list.size(), ' ') + tail;
    return list;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Uses lstat, so a symbolic link is described itself and not its target. The call's result is not
// checked: for a missing path the zeroed struct comes back, and a sum of blocks would simply gain
// 0.
struct stat statusOf(const QString& path)
{
    struct stat st {};
    ::lstat(encoded(path).constData(), &st);
    return st;
}

// The identity text of an entry, as the fingerprint records it.
QByteArray identityText(const QString& path)
{
    const struct stat st = statusOf(path);
    // The order of the fields, the ':' between them and the closing ":0" all enter the hash, so
    // this text has to match the service's byte for byte. The access time is left out, which is
    // why reading a file does not alter its identity.
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':'
           + QByteArray::number(uint(st.st_mode)) + ':' + QByteArray::number(qlonglong(st.st_size)) + ':'
           + QByteArray::number(qlonglong(st.st_blocks)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec))
           + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':'
           + QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + ':' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec))
           + ":0";
}

void touch(const QString& path)
{
    // The first entry is the access time, set to now; the second is the modification time, set to
    // 12345 seconds after the epoch. Setting them also moves the change time on, so the identity
    // text differs afterwards even though the content and size stay the same.
    const timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, encoded(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

}  // namespace

// Shared base for the scan and removal tests: it knows where backups live below the fixture home
// and how to make one that passes the scan.
class DeviceBackupServiceTest : public FixtureTest {
protected:
    using Options = DeviceBackupService::Options;

    QString root() const { return home() + QStringLiteral("/Library/Application Support/MobileSync/Backup"); }
    QString backupPath(const QString& name) const { return root() + QLatin1Char('/') + name; }

    // A finished backup: the four files and `payload` bytes in "ab/abcdef".
    QString makeBackup(const QString& name, qint64 payload = 4096)
    {
        // Makes seven entries in all: the folder itself, four files, "ab" and "ab/abcdef". The
        // limit tests count on this number, so a file added here shifts their boundaries. The list
        // says "finished", without which the scan would report the backup as incomplete.
        const QString folder = backupPath(name);
        Fixture::writeFile(folder + QStringLiteral("/Manifest.plist"), QByteArray("<plist version=\"1.0\"><dict/></plist>"));
        Fixture::writeFile(folder + QStringLiteral("/Info.plist"), QByteArray("<plist version=\"1.0\"><dict/></plist>"));
        Fixture::writeFile(folder + QStringLiteral("/Manifest.db"), QByteArray("SQLite format 3"));
        Fixture::writeFile(folder + QStringLiteral("/Status.plist"), statusList("finished"));
        Fixture::writeFile(folder + QStringLiteral("/ab/abcdef"), payload);
        return folder;
    }

    // Waits for the scan and unwraps its outcome. A failure of the whole scan is recorded against
    // the running test and turned into an empty result, so callers must check sizes before they
    // index into the lists.
    static DeviceBackupScanResult scanned(DeviceBackupService& service)
    {
        const DeviceBackupScanOutcome outcome = service.scan().result();
        if (const auto* failure = std::get_if<DeviceBackupScanFailure>(&outcome)) {
            ADD_FAILURE() << "scan failed: " << failure->description.toStdString();
            return {};
        }
        return std::get<DeviceBackupScanResult>(outcome);
    }

    // Gives the "name: message: path" form of an issue line. The path is passed in because it
    // differs by case: a link is reported with its own path, an incomplete backup with that of the
    // folder holding it.
    static QString issue(const QString& name, const char* message, const QString& path)
    {
        return name + QStringLiteral(": ") + QLatin1String(message) + QStringLiteral(": ") + path;
    }

    // Exclusions the test changes; `afterCalls` lists apply from that read on.
    struct Exclusions {
        // The three values are shared pointers so that the source held by the service and the test
        // see the same state. A test can therefore change the exclusions after the service has
        // been built.
        std::shared_ptr<QStringList> paths = std::make_shared<QStringList>();
        std::shared_ptr<int> reads = std::make_shared<int>(0);
        std::shared_ptr<int> from = std::make_shared<int>(0);

        DeviceBackupService::ExclusionsSource source() const
        {
            return [paths = paths, reads = reads, from = from] {
                // Reads are numbered from 0 and counted even when the answer is empty. With `from`
                // at 1, read 0 gives an empty list and read 1 gives `paths`, which lets an
                // exclusion appear halfway through a removal.
                return (*reads)++ >= *from ? *paths : QStringList();
            };
        }
    };
};

TEST_F(DeviceBackupServiceTest, NoBackupFolderIsAnEmptyResultAndAFolderOnALinkIsOneIssue)
{
    DeviceBackupService service(home());
    EXPECT_EQ(service.root(), root());
    // A missing backup folder is the normal state of a home without backups, so it must give
    // neither an issue nor a failure.
    EXPECT_EQ(scanned(service), DeviceBackupScanResult{});

    // The real folders are in the scratch area and only the MobileSync component is a link, so the
    // scan has to refuse a link in the middle of the path, not just at its end.
    Fixture::makeDir(scratch() + QStringLiteral("/MobileSync/Backup"));
    Fixture::makeLink(scratch() + QStringLiteral("/MobileSync"),
                      home() + QStringLiteral("/Library/Application Support/MobileSync"));
    const DeviceBackupScanResult viaLink = scanned(service);
    EXPECT_TRUE(viaLink.backups.isEmpty());
    // The assertion stops the test here if there is no issue, since the next check indexes the
    // list. The line has no backup name in front, because the trouble lies with the folder that
    // holds them all.
    ASSERT_EQ(viaLink.issues.size(), 1);
    // O_DIRECTORY | O_NOFOLLOW on a link answers ENOTDIR here.
    EXPECT_EQ(viaLink.issues[0], QString::fromLocal8Bit(std::strerror(ENOTDIR)));
}

TEST_F(DeviceBackupServiceTest, ListsCompleteBackupsLargestFirstWithTheirMeasure)
{
    // At 64 KiB this one takes more space than the others, which share one payload size and so
    // fall back to the order of their names.
    const QString big = makeBackup(QStringLiteral("big"), 64 * 1024);
    makeBackup(QStringLiteral("b"));
    makeBackup(QStringLiteral("z"));
    // Decomposed "á" sorts as the composed U+00E1, after "z".
    makeBackup(QStringLiteral("a\u0301"));
    // A plain file beside the backups is passed over without a word, whereas the link below has to
    // show up as an issue.
    Fixture::writeFile(root() + QStringLiteral("/stray.txt"), 10);
    Fixture::makeDir(scratch() + QStringLiteral("/elsewhere"));
    Fixture::makeLink(scratch() + QStringLiteral("/elsewhere"), root() + QStringLiteral("/linked"));
    // Has to follow the creation of the files, since adding an entry to a folder sets the folder's
    // modification time anew. The time is checked below as the backup's `modifiedAt`.
    touch(big);

    DeviceBackupService service(home());
    const DeviceBackupScanResult result = scanned(service);
    QStringList names;
    for (const DeviceBackup& backup : result.backups)
        names << backup.name();
    // Sorting by the raw characters would put the decomposed name first, as it starts with a plain
    // "a". Its place at the end shows that names are composed before they are compared.
    EXPECT_EQ(names, (QStringList{QStringLiteral("big"), QStringLiteral("b"), QStringLiteral("z"),
                                  QStringLiteral("a\u0301")}));
    EXPECT_EQ(result.issues,
              QStringList{issue(QStringLiteral("linked"), "Symbolic links are excluded", root() + QStringLiteral("/linked"))});

    const DeviceBackup& first = result.backups[0];
    EXPECT_EQ(first.path, big);
    EXPECT_EQ(first.modifiedAt, QDateTime::fromSecsSinceEpoch(12345, Qt::UTC));
    // A SHA-256 digest has 32 bytes, hence 64 hexadecimal digits, and they are expected in lower
    // case.
    EXPECT_EQ(first.fingerprint.size(), 64);
    EXPECT_EQ(first.fingerprint, first.fingerprint.toLower());
    // The size is the space taken on disk, not the length of the files, and it includes the
    // folders themselves: the empty string stands for the backup folder and "/ab" for its
    // subfolder. st_blocks counts units of 512 bytes whatever the file system's block size.
    qint64 blocks = 0;
    for (const QString& entry : {QString(), QStringLiteral("/Manifest.plist"), QStringLiteral("/Info.plist"),
                                 QStringLiteral("/Manifest.db"), QStringLiteral("/Status.plist"), QStringLiteral("/ab"),
                                 QStringLiteral("/ab/abcdef")})
        blocks += statusOf(big + entry).st_blocks;
    EXPECT_EQ(first.allocatedSize, blocks * 512);
    // Two numbers are kept for each component of the root path, the last being the inode of the
    // root itself. "/" adds none: a root of "/a/b" would give four numbers.
    const qsizetype components = root().split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
    ASSERT_EQ(first.ancestors.size(), 2 * components);
    EXPECT_EQ(first.ancestors.last(), quint64(statusOf(root()).st_ino));
    EXPECT_NE(result.backups[1].fingerprint, first.fingerprint);

    // Reading a backup changes nothing that the fingerprint covers.
    EXPECT_EQ(scanned(service), result);
}

TEST_F(DeviceBackupServiceTest, AnUnreadableNameInTheBackupFolderFailsTheWholeScan)
{
    makeBackup(QStringLiteral("good"));
    // The byte 0xFF cannot occur in UTF-8, so the name is put together from raw bytes and made
    // with mkdir directly; a QString could not carry it.
    ASSERT_EQ(::mkdir((encoded(root()) + "/bad\xff").constData(), 0755), 0);
    DeviceBackupService service(home());
    const DeviceBackupScanOutcome outcome = service.scan().result();
    // The valid backup "good" does not rescue the scan: a name that cannot be read in the backup
    // folder gives a failure, not an issue next to a partial list. `cancelled` stays false, which
    // tells this apart from a stopped scan.
    ASSERT_TRUE(std::holds_alternative<DeviceBackupScanFailure>(outcome));
    const auto& failure = std::get<DeviceBackupScanFailure>(outcome);
    EXPECT_FALSE(failure.cancelled);
    EXPECT_EQ(failure.description, QStringLiteral("A backup contains an unreadable filename: ") + root());
}

TEST_F(DeviceBackupServiceTest, BackupsThatAreNotCompleteAndIntactBecomeIssues)
{
    // One way to spoil a finished backup and the issue line it must lead to. `spoil` runs on a
    // complete backup, so the change it makes is the only reason for the refusal.
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> spoil;
        QString message;  // followed by ": " and the backup folder's path, when it has one
        bool withPath = true;
    };
    const QString fifoError = QStringLiteral("A backup contains a symbolic link, special file, or cloud-only item");
    // The first four lists differ in how they fail to say "finished": another state, no state, the
    // word inside an array instead of a dictionary, and no bytes at all. They share one message.
    // Text that is no property list has a message of its own, without a path.
    const QList<Case> cases{
        {"inProgress", [](const QString& f) { Fixture::writeFile(f + QStringLiteral("/Status.plist"), statusList("new")); },
         QStringLiteral("This backup is incomplete or in progress. Use Finder to manage it")},
        {"noState",
         [](const QString& f) {
             Fixture::writeFile(f + QStringLiteral("/Status.plist"), QByteArray("<plist version=\"1.0\"><dict/></plist>"));
         },
         QStringLiteral("This backup is incomplete or in progress. Use Finder to manage it")},
        {"arrayList",
         [](const QString& f) {
             Fixture::writeFile(f + QStringLiteral("/Status.plist"),
                                QByteArray("<plist version=\"1.0\"><array><string>finished</string></array></plist>"));
         },
         QStringLiteral("This backup is incomplete or in progress. Use Finder to manage it")},
        {"emptyList", [](const QString& f) { Fixture::writeFile(f + QStringLiteral("/Status.plist"), QByteArray()); },
         QStringLiteral("This backup is incomplete or in progress. Use Finder to manage it")},
        {"notAList", [](const QString& f) { Fixture::writeFile(f + QStringLiteral("/Status.plist"), QByteArray("{}")); },
         QStringLiteral("The backup's status list is not a property list"), false},
        {"noDatabase", [](const QString& f) { QFile::remove(f + QStringLiteral("/Manifest.db")); },
         QString::fromLocal8Bit(std::strerror(ENOENT)), false},
        {"databaseFolder",
         [](const QString& f) {
             // The file must go first to free the name. The entry then exists but has the wrong
             // type, so the message differs from that of a missing database, which is the system's
             // own text for ENOENT.
             QFile::remove(f + QStringLiteral("/Manifest.db"));
             Fixture::makeDir(f + QStringLiteral("/Manifest.db"));
         },
         QStringLiteral("Only completed local device backups can be reviewed")},
        {"statusPipe",
         [](const QString& f) {
             // Opening a named pipe for reading can wait forever for a writer, so the type of the
             // entry must be settled without such an open. A scan that got this wrong would hang
             // here instead of failing.
             QFile::remove(f + QStringLiteral("/Status.plist"));
             ASSERT_EQ(::mkfifo(encoded(f + QStringLiteral("/Status.plist")).constData(), 0600), 0);
         },
         QStringLiteral("Only completed local device backups can be reviewed")},
        {"linkInside",
         [](const QString& f) { Fixture::makeLink(f + QStringLiteral("/Info.plist"), f + QStringLiteral("/ab/link")); },
         fifoError},
        {"pipeInside",
         [](const QString& f) { ASSERT_EQ(::mkfifo(encoded(f + QStringLiteral("/ab/pipe")).constData(), 0600), 0); },
         fifoError},
    };
    for (const Case& c : cases) {
        // Empties the backup folder, so each round sees just "fine" and one spoiled backup. "fine"
        // must still be listed, which shows that one bad backup does not hide its neighbours.
        Fixture::resetDir(root());
        makeBackup(QStringLiteral("fine"));
        const QString name = QString::fromLatin1(c.name);
        c.spoil(makeBackup(name));
        DeviceBackupService service(home());
        const DeviceBackupScanResult result = scanned(service);
        ASSERT_EQ(result.backups.size(), 1) << c.name;
        EXPECT_EQ(result.backups[0].name(), QStringLiteral("fine")) << c.name;
        const QString expected = name + QStringLiteral(": ") + c.message + (c.withPath ? QStringLiteral(": ") + root() : QString());
        EXPECT_EQ(result.issues, QStringList{expected}) << c.name;
    }
}

TEST_F(DeviceBackupServiceTest, StatusListsUpToOneMebibyteAreRead)
{
    // Both lists are valid and say "finished"; only the padding differs, by one byte. 1048576 is
    // 1024 * 1024, so the first sits exactly on the limit and the second just above it.
    const QString exact = makeBackup(QStringLiteral("exact"));
    Fixture::writeFile(exact + QStringLiteral("/Status.plist"), statusList("finished", 1048576));
    const QString over = makeBackup(QStringLiteral("over"));
    Fixture::writeFile(over + QStringLiteral("/Status.plist"), statusList("finished", 1048577));
    // Confirms on disk that the padding gave the intended lengths; otherwise the test could pass
    // without touching the boundary.
    ASSERT_EQ(statusOf(exact + QStringLiteral("/Status.plist")).st_size, 1048576);
    ASSERT_EQ(statusOf(over + QStringLiteral("/Status.plist")).st_size, 1048577);

    DeviceBackupService service(home());
    const DeviceBackupScanResult result = scanned(service);
    ASSERT_EQ(result.backups.size(), 1);
    EXPECT_EQ(result.backups[0].name(), QStringLiteral("exact"));
    EXPECT_EQ(result.issues, QStringList{issue(QStringLiteral("over"),
                                               "This backup is incomplete or in progress. Use Finder to manage it", root())});
}

TEST_F(DeviceBackupServiceTest, AStatusListSwappedForANamedPipeNeverBlocksTheScan)
{
    // The list flips between a file and a pipe while scans run: whichever
    // each check sees, the scan answers and never waits on the pipe.
    const QString list = makeBackup(QStringLiteral("flipping")) + QStringLiteral("/Status.plist");
    const QByteArray file = encoded(list);
    // Both stand-by entries lie beside the list, so the swaps are hard links within one folder.
    // The pipe copy stays there throughout, which is why the loop asks only for a result and does
    // not look at its backups or issues.
    const QByteArray fileCopy = encoded(list + QStringLiteral(".file"));
    const QByteArray pipeCopy = encoded(list + QStringLiteral(".pipe"));
    Fixture::writeFile(list + QStringLiteral(".file"), statusList("finished"));
    ASSERT_EQ(::mkfifo(pipeCopy.constData(), 0600), 0);
    std::atomic<bool> running = true;
    std::thread swapper([&] {
        bool pipe = false;
        // Each round removes the name and links the other entry in its place. Between the two
        // calls there is no list at all, so a scan can meet a file, a pipe or a missing entry, and
        // can see one at a check and another at the open.
        while (running) {
            pipe = !pipe;
            ::unlink(file.constData());
            ::link(pipe ? pipeCopy.constData() : fileCopy.constData(), file.constData());
        }
    });
    DeviceBackupService service(home(), Options{.trashHandler = {}, .exclusions = [] { return QStringList(); }, .limits = {}});
    // Repeated scans give the swap many chances to fall between two steps of the service. A
    // failure of the whole scan is not accepted either: trouble within one backup must stay within
    // that backup.
    for (int i = 0; i < 200; ++i) {
        const DeviceBackupScanOutcome outcome = service.scan().result();
        ASSERT_TRUE(std::holds_alternative<DeviceBackupScanResult>(outcome));
    }
    // Has to be cleared before the join, as the swapper leaves its loop only when it sees false.
    running = false;
    swapper.join();
}

TEST_F(DeviceBackupServiceTest, LimitsHoldAtTheirValueAndRefuseOneMore)
{
    // The backup below has 8 entries (its folder included), 5 names in its
    // folder and entries 2 levels below it.
    struct Case {
        const char* name;
        DeviceBackupService::Limits limits;
        QString extra;  // a file added below the backup folder, or none
        QString refusal;
    };
    const QString backupLimit = QStringLiteral("This backup exceeds the review limit; use Finder to manage it");
    const QString folderLimit = QStringLiteral("This folder exceeds the review limit");
    // The limits are names in one folder, entries in one backup, and depth, in that order; the two
    // not under test are set well clear. "/extra" makes 6 names against 5, or 9 entries against 8.
    // Depth counts the backup folder as a level: "/ab/abcdef" is level 3 and passes,
    // "/ab/ef/deepest" is level 4 and does not.
    const QList<Case> cases{
        {"names at", {5, 100, 128}, {}, {}},
        {"names over", {5, 100, 128}, QStringLiteral("/extra"), folderLimit},
        {"entries at", {100, 8, 128}, {}, {}},
        {"entries over", {100, 8, 128}, QStringLiteral("/extra"), backupLimit},
        {"depth at", {100, 100, 3}, {}, {}},
        {"depth over", {100, 100, 3}, QStringLiteral("/ab/ef/deepest"), backupLimit},
    };
    for (const Case& c : cases) {
        Fixture::resetDir(root());
        const QString folder = makeBackup(QStringLiteral("one"));
        // Brings the count from seven entries to the eight that the "entries at" case allows.
        Fixture::writeFile(folder + QStringLiteral("/ab/second"), 1);
        if (!c.extra.isEmpty())
            Fixture::writeFile(folder + c.extra, 1);
        DeviceBackupService service(home(), Options{.trashHandler = {}, .exclusions = {}, .limits = c.limits});
        const DeviceBackupScanResult result = scanned(service);
        // An empty refusal marks a case that sits exactly on its limit and must pass without any
        // issue.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result.backups.size(), 1) << c.name;
            EXPECT_TRUE(result.issues.isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(result.backups.isEmpty()) << c.name;
            EXPECT_EQ(result.issues, QStringList{QStringLiteral("one: ") + c.refusal + QStringLiteral(": ") + root()})
                << c.name;
        }
    }
}

TEST_F(DeviceBackupServiceTest, HardLinksCountOnceAndBothNamesEnterTheFingerprint)
{
    const QString folder = makeBackup(QStringLiteral("linked"), 32 * 1024);
    // Gives the same inode a second name. Its identity text is then equal under both names, so
    // only the path part tells the two apart in the fingerprint.
    ASSERT_EQ(::link(encoded(folder + QStringLiteral("/ab/abcdef")).constData(),
                     encoded(folder + QStringLiteral("/ab/abcdeg")).constData()),
              0);
    DeviceBackupService service(home());
    const DeviceBackupScanResult result = scanned(service);
    ASSERT_EQ(result.backups.size(), 1);

    // Pre-order, children by name: path relative to the backup folder's
    // parent, NUL, identity, NUL.
    const QStringList order{QString(),
                            QStringLiteral("/Info.plist"),
                            QStringLiteral("/Manifest.db"),
                            QStringLiteral("/Manifest.plist"),
                            QStringLiteral("/Status.plist"),
                            QStringLiteral("/ab"),
                            QStringLiteral("/ab/abcdef"),
                            QStringLiteral("/ab/abcdeg")};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 blocks = 0;
    // Works the fingerprint out independently of the service. The order follows the bytes of the
    // names, so capitals come before "ab" and "Manifest.db" before "Manifest.plist". The NUL after
    // each part keeps path and identity from running together; it is added as a char, because a
    // string literal would end at it.
    for (const QString& entry : order) {
        hash.addData(QByteArray("linked" + entry.toUtf8() + '\0' + identityText(folder + entry) + '\0'));
        // The second name shares its blocks with the first, so adding them again would overstate
        // the space that the backup takes.
        if (entry != QLatin1String("/ab/abcdeg"))
            blocks += statusOf(folder + entry).st_blocks;
    }
    EXPECT_EQ(result.backups[0].fingerprint, QString::fromLatin1(hash.result().toHex()));
    EXPECT_EQ(result.backups[0].allocatedSize, blocks * 512);
}

TEST_F(DeviceBackupServiceTest, AStoppedScanFails)
{
    makeBackup(QStringLiteral("one"));
    DeviceBackupService service(home());
    std::stop_source stop;
    // Stopped before the scan begins, so the outcome does not depend on timing.
    stop.request_stop();
    const DeviceBackupScanOutcome outcome = service.scan(stop.get_token()).result();
    ASSERT_TRUE(std::holds_alternative<DeviceBackupScanFailure>(outcome));
    EXPECT_TRUE(std::get<DeviceBackupScanFailure>(outcome).cancelled);
}

// ---- removal ----

class DeviceBackupRemovalTest : public DeviceBackupServiceTest {
protected:
    // Where a moved backup is expected, given that no entry of that name was in the Trash before.
    QString trashed(const QString& name) const { return home() + QStringLiteral("/.Trash/") + name; }

    // Scans and also demands that no issue came up, so that a removal test does not go on with a
    // backup missing from its list.
    QList<DeviceBackup> scanAll(DeviceBackupService& service)
    {
        const DeviceBackupScanResult result = scanned(service);
        EXPECT_TRUE(result.issues.isEmpty()) << result.issues.join(QLatin1Char('\n')).toStdString();
        return result.backups;
    }

    // Picks a backup by name because the scan sorts by size first, which makes positions depend on
    // the payloads. A missing name is recorded as a failure and gives an empty backup.
    static DeviceBackup byName(const QList<DeviceBackup>& backups, const QString& name)
    {
        for (const DeviceBackup& backup : backups) {
            if (backup.name() == name)
                return backup;
        }
        ADD_FAILURE() << "no backup " << name.toStdString();
        return {};
    }
};

TEST_F(DeviceBackupRemovalTest, MovesReviewedBackupsToTheTrashOnceEach)
{
    makeBackup(QStringLiteral("one"));
    makeBackup(QStringLiteral("two"), 8192);
    DeviceBackupService service(home());
    const QList<DeviceBackup> backups = scanAll(service);
    ASSERT_EQ(backups.size(), 2);
    const DeviceBackup one = byName(backups, QStringLiteral("one"));
    // "one" is passed twice but may be moved and reported only once; a second attempt would find
    // its folder gone and add an error. The paths come back in the order of the request, although
    // the scan lists the larger "two" first.
    const DeviceBackupRemovalResult result = service.trash({one, one, byName(backups, QStringLiteral("two"))}).result();
    EXPECT_EQ(result.removedPaths, (QStringList{backupPath(QStringLiteral("one")), backupPath(QStringLiteral("two"))}));
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Fixture::exists(trashed(QStringLiteral("one/Status.plist"))));
    EXPECT_TRUE(Fixture::exists(trashed(QStringLiteral("two/ab/abcdef"))));
    EXPECT_FALSE(Fixture::exists(backupPath(QStringLiteral("one"))));
}

// The backup folder is built from the home's standard form: a home written
// with a trailing "/" or a "." component reviews and moves its backups like
// any other.
TEST_F(DeviceBackupRemovalTest, AHomeNotWrittenInStandardFormStillReviewsAndMoves)
{
    for (const QString& written : {home() + QStringLiteral("/"), home() + QStringLiteral("//"),
                                   home() + QStringLiteral("/./")}) {
        SCOPED_TRACE(written.toStdString());
        // Made anew in each round, as the round before moved it away. The Trash then already holds
        // a "one", so the checks below look at the reported path and the emptied place, not at the
        // name in the Trash.
        makeBackup(QStringLiteral("one"));
        DeviceBackupService service(written);
        EXPECT_EQ(service.root(), root());
        const QList<DeviceBackup> backups = scanAll(service);
        ASSERT_EQ(backups.size(), 1);
        EXPECT_EQ(backups[0].path, backupPath(QStringLiteral("one")));
        const DeviceBackupRemovalResult result = service.trash(backups).result();
        EXPECT_EQ(result.removedPaths, QStringList{backupPath(QStringLiteral("one"))});
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(Fixture::exists(backupPath(QStringLiteral("one"))));
    }
}

TEST_F(DeviceBackupRemovalTest, PathsThatAreNotABackupFolderAreRefused)
{
    makeBackup(QStringLiteral("one"));
    DeviceBackupService service(home());
    const DeviceBackup reviewed = scanAll(service).value(0);
    // In turn: the folder of all backups, a folder inside a backup, a detour through "..", a
    // trailing "/", and a relative path. The third and fourth do lead to the reviewed backup, yet
    // they are refused, so the written form of the path counts and not just where it ends up.
    for (const QString& path : {root(), backupPath(QStringLiteral("one/ab")),
                                root() + QStringLiteral("/../Backup/one"), backupPath(QStringLiteral("one/")),
                                QStringLiteral("Backup/one")}) {
        DeviceBackup backup = reviewed;
        backup.path = path;
        const DeviceBackupRemovalResult result = service.trash({backup}).result();
        EXPECT_TRUE(result.removedPaths.isEmpty()) << path.toStdString();
        ASSERT_EQ(result.errors.size(), 1) << path.toStdString();
        // Only the end of the line is compared, which leaves open what name stands in front for
        // such odd paths.
        EXPECT_TRUE(result.errors[0].endsWith(
            QStringLiteral(": Only individual device backup folders can be moved to Trash: ") + path))
            << result.errors[0].toStdString();
    }
    EXPECT_TRUE(Fixture::exists(backupPath(QStringLiteral("one/ab/abcdef"))));
}

TEST_F(DeviceBackupRemovalTest, ChangesAfterTheScanRefuseTheMove)
{
    struct Case {
        const char* name;
        // Changes the backup (or its place) after the scan; `exclusions`
        // take effect from the given read of the removal (0: its first).
        std::function<void(const QString& backup, Exclusions&)> change;
        QString message;
    };
    const QList<Case> cases{
        {"touched file",
         [](const QString& backup, Exclusions&) { touch(backup + QStringLiteral("/ab/abcdef")); },
         QStringLiteral("The backup changed. Scan again after the backup finishes")},
        {"added file",
         [](const QString& backup, Exclusions&) { Fixture::writeFile(backup + QStringLiteral("/ab/new"), 1); },
         QStringLiteral("The backup changed. Scan again after the backup finishes")},
        {"replaced ancestor",
         [](const QString& backup, Exclusions&) {
             // Moves the real Backup folder under newly made parents. The backup keeps its path,
             // its inode and its fingerprint, so only the recorded ancestors can reveal the
             // change.
             const QString support = backup.left(backup.indexOf(QLatin1String("/MobileSync/")));
             ASSERT_EQ(::rename(encoded(support).constData(), encoded(support + QStringLiteral(" old")).constData()), 0);
             Fixture::makeDir(support + QStringLiteral("/MobileSync"));
             ASSERT_EQ(::rename(encoded(support + QStringLiteral(" old/MobileSync/Backup")).constData(),
                                encoded(support + QStringLiteral("/MobileSync/Backup")).constData()),
                       0);
         },
         QStringLiteral("The backup location changed. Scan again")},
        {"excluded at the start",
         [](const QString& backup, Exclusions& e) { *e.paths = {backup}; },
         QStringLiteral("Excluded from cleanup")},
        {"excluded during the removal",
         [](const QString& backup, Exclusions& e) {
             *e.paths = {backup};
             *e.from = *e.reads + 1;
         },
         QStringLiteral("The backup location or exclusions changed. Scan again")},
        {"folder holding it excluded",
         [](const QString& backup, Exclusions& e) { *e.paths = {backup + QStringLiteral("/ab")}; },
         QStringLiteral("Excluded from cleanup")},
    };
    for (const Case& c : cases) {
        // Clears the whole home and not just the backup folder, since a case may leave a renamed
        // support folder or an entry in the Trash behind.
        Fixture::resetDir(home());
        makeBackup(QStringLiteral("one"));
        Exclusions exclusions;
        *exclusions.from = 1 << 30;
        DeviceBackupService service(home(), Options{.trashHandler = {}, .exclusions = exclusions.source(), .limits = {}});
        // The start value of `from` is far above the number of reads a scan makes, so the review
        // sees no exclusions. Both counters go back to 0 before the change is applied, so that the
        // reads of the removal are numbered from its own first one: "excluded during the removal"
        // then sets `from` to 0 + 1.
        const DeviceBackup reviewed = scanAll(service).value(0);
        *exclusions.from = 0;
        *exclusions.reads = 0;
        c.change(reviewed.path, exclusions);
        const DeviceBackupRemovalResult result = service.trash({reviewed}).result();
        EXPECT_TRUE(result.removedPaths.isEmpty()) << c.name;
        // The whole list is compared, so a refused backup must give exactly one line, and the
        // check after it makes sure that nothing reached the Trash.
        EXPECT_EQ(result.errors, QStringList{QStringLiteral("one: ") + c.message + QStringLiteral(": ") + reviewed.path})
            << c.name;
        EXPECT_FALSE(Fixture::exists(trashed(QStringLiteral("one")))) << c.name;
    }
}

TEST_F(DeviceBackupRemovalTest, AFolderSwappedOnThePathAfterTheLastCheckDoesNotRedirectTheMove)
{
    const QString original = makeBackup(QStringLiteral("one"));
    // The marker's text tells the reviewed tree from the one that later takes its path.
    Fixture::writeFile(original + QStringLiteral("/marker"), QByteArray("reviewed"));
    const QString sync = home() + QStringLiteral("/Library/Application Support/MobileSync");
    // Runs in place of the service's own move, after its checks. `folder` is an open descriptor of
    // the backup folder and still refers to it after the rename, whereas `path` by then leads to
    // the new tree. A move that went by the path would put the impostor in the Trash.
    auto handler = [&](int folder, const QString& name, const QString& path) -> std::optional<QString> {
        // Just before the move, another tree takes the parent's place.
        EXPECT_EQ(::rename(encoded(sync).constData(), encoded(sync + QStringLiteral(" moved")).constData()), 0);
        Fixture::writeFile(original + QStringLiteral("/marker"), QByteArray("impostor"));
        const Trash::MoveResult moved = Trash(home()).moveToTrash(folder, name, path);
        return moved.ok() ? std::nullopt : std::optional<QString>(moved.error->description);
    };
    DeviceBackupService service(home(), Options{.trashHandler = handler, .exclusions = {}, .limits = {}});
    const QList<DeviceBackup> backups = scanAll(service);
    const DeviceBackupRemovalResult result = service.trash(backups).result();
    // The path reported is the one that was reviewed, even though the folder lay elsewhere at the
    // moment of the move.
    EXPECT_EQ(result.removedPaths, QStringList{original});
    EXPECT_EQ(Fixture::readFile(trashed(QStringLiteral("one/marker"))), QByteArray("reviewed"));
    EXPECT_EQ(Fixture::readFile(original + QStringLiteral("/marker")), QByteArray("impostor"));
}

TEST_F(DeviceBackupRemovalTest, AFailedMoveIsOneLineAndTheOthersGoOn)
{
    makeBackup(QStringLiteral("one"));
    makeBackup(QStringLiteral("two"));
    // Moves nothing: returning no text counts as success, and returning text as the reason for a
    // failure. The service takes the handler's word for it, so "two" is reported as removed
    // although its folder is still there.
    auto handler = [&](int, const QString& name, const QString&) -> std::optional<QString> {
        if (name == QLatin1String("one"))
            return QStringLiteral("The Trash is full.");
        return std::nullopt;
    };
    DeviceBackupService service(home(), Options{.trashHandler = handler, .exclusions = {}, .limits = {}});
    const QList<DeviceBackup> backups = scanAll(service);
    const DeviceBackupRemovalResult result =
        service.trash({byName(backups, QStringLiteral("one")), byName(backups, QStringLiteral("two"))}).result();
    EXPECT_EQ(result.removedPaths, QStringList{backupPath(QStringLiteral("two"))});
    // The handler's text follows the name directly, without the path that the service's own
    // refusals carry at the end.
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("one: The Trash is full.")});
}

TEST_F(DeviceBackupRemovalTest, AStoppedRemovalKeepsWhatMovedAndEndsWithTheCancellationLine)
{
    makeBackup(QStringLiteral("one"));
    makeBackup(QStringLiteral("two"));
    std::stop_source stop;
    auto handler = [&](int folder, const QString& name, const QString& path) -> std::optional<QString> {
        // The stop comes in the middle of the first removal. That move is still carried out and
        // reported, and the request takes effect before "two" is begun.
        stop.request_stop();
        const Trash::MoveResult moved = Trash(home()).moveToTrash(folder, name, path);
        return moved.ok() ? std::nullopt : std::optional<QString>(moved.error->description);
    };
    DeviceBackupService service(home(), Options{.trashHandler = handler, .exclusions = {}, .limits = {}});
    const QList<DeviceBackup> backups = scanAll(service);
    // Fixes the order, since the test depends on "one" being the backup in hand when the stop
    // arrives.
    const QList<DeviceBackup> order{byName(backups, QStringLiteral("one")), byName(backups, QStringLiteral("two"))};
    const DeviceBackupRemovalResult result = service.trash(order, stop.get_token()).result();
    EXPECT_EQ(result.removedPaths, QStringList{backupPath(QStringLiteral("one"))});
    // A single line without a backup name covers everything not yet moved; the remaining backups
    // do not get lines of their own.
    EXPECT_EQ(result.errors,
              QStringList{QStringLiteral("Backup removal was cancelled. Remaining backups were left in place.")});
    EXPECT_TRUE(Fixture::exists(backupPath(QStringLiteral("two/Status.plist"))));
}
