/*
 * Checks how the cleaning engine works through a list of items and sorts each into an outcome:
 * removed, moved to the trash, already gone, refused, failed, protected, or left for an
 * administrator pass. Tests build files below a scratch home and system root, run the engine once
 * or more, then compare the result, the log, the reported progress and the disk. Failures that are
 * hard to provoke come from replaced file operations, immutable files, mounts and holding
 * processes, and tests whose setup needs special rights skip themselves. Stub executables that
 * write to a file when started show that no outside tool was run.
 */
#include "CleaningEngineTestSupport.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/HoldingProcess.h"
#include "support/PrivateBindMount.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

using Fixture::exists;
using Op = FaultInjectingFileOperations::Op;

namespace {

// The engine reports paths as sets, so expectations built here do not depend on the order of the
// items.
QSet<QString> paths(std::initializer_list<QString> list)
{
    return QSet<QString>(list.begin(), list.end());
}


}  // namespace

// Adds no state of its own; it gives these tests a suite name and serves as the base for the
// managed data tests further down.
class CleaningEngineLoopTest : public CleaningEngineTest {};

TEST_F(CleaningEngineLoopTest, EmptyListGivesTheEmptyResultWithoutProgressOrLog)
{
    const auto result = clean({});
    EXPECT_EQ(result.freedSpace, 0);
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    EXPECT_TRUE(result.trashedPaths.isEmpty());
    EXPECT_TRUE(result.requiresAdmin.isEmpty());
    EXPECT_TRUE(result.protectedPaths.isEmpty());
    // With no items there is no share to report, so not even a final 1.0 is expected.
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(systemLog.records().isEmpty());
}

TEST_F(CleaningEngineLoopTest, RemovesFilesAndFoldersAndCountsScannedSizesWhateverTheSelection)
{
    Fixture::writeFile(h("/Library/Caches/com.example/a/b.cache"), 5000);
    Fixture::writeFile(h("/Library/Logs/app.log"), 10);
    Fixture::writeFile(sys("/private/var/log/install.log"), 10);
    // The engine does not look at the selection flag. Whoever calls it must pass just the items
    // that are to go, since a deselected one is removed like the rest.
    CleanableItem deselected = item(h("/Library/Logs/app.log"), CleaningCategory::systemJunk, 20);
    deselected.isSelected = false;

    const auto result = clean({item(h("/Library/Caches/com.example"), CleaningCategory::userCache, 4096), deselected,
                               item(sys("/private/var/log/install.log"), CleaningCategory::systemJunk, 7)});
    // The first item holds a 5000-byte file but was scanned as 4096, and the sum uses the scanned
    // figure: 4096 + 20 + 7 = 4123.
    EXPECT_EQ(result.freedSpace, 4096 + 20 + 7) << "scanned sizes, not measured again";
    EXPECT_EQ(result.itemsCleaned, 3);
    EXPECT_EQ(result.cleanedPaths,
              paths({h("/Library/Caches/com.example"), h("/Library/Logs/app.log"), sys("/private/var/log/install.log")}));
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_FALSE(exists(h("/Library/Caches/com.example")));
    EXPECT_FALSE(exists(h("/Library/Logs/app.log")));
    EXPECT_FALSE(exists(sys("/private/var/log/install.log")));
    // Removing an item leaves its parent folder in place, even when that folder is now empty.
    EXPECT_TRUE(exists(h("/Library/Caches")));
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
}

TEST_F(CleaningEngineLoopTest, ProgressAdvancesOncePerItemHoweverItEnds)
{
    Fixture::writeFile(h("/Library/Caches/gone-soon"), 1);
    preferences->setStringList(QLatin1String(CleanupExclusions::preferenceKey), {h("/Library/Caches/kept")});
    // Four items with four different endings: excluded, already gone, refused by the path policy,
    // and removed.
    const auto result = clean({
        item(h("/Library/Caches/kept"), CleaningCategory::userCache, 1, QStringLiteral("Kept")),
        item(h("/Library/Caches/missing")),
        item(h("/Documents/not-allowed")),
        item(h("/Library/Caches/gone-soon")),
    });
    // Each ending moves progress by 1/4. An early exit from the loop that skipped the report would
    // leave a gap here.
    EXPECT_EQ(progress, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    // The missing item is not counted, so the one real removal makes up the whole count.
    EXPECT_EQ(result.itemsCleaned, 1);
}

TEST_F(CleaningEngineLoopTest, ProgressMovesWithinALongRemovalAsItsFilesGo)
{
    // A report interval of 0 stands for a removal that runs longer than the
    // interval: the share then moves inside the item, by the bytes of what
    // it unlinked against its scanned size, and never reaches the item's end
    // before the item has ended.
    constexpr int files = 64;
    // The remainder of i by 4 spreads the 64 files over four subfolders of 16, so that the removal
    // has to descend and progress must carry across folders.
    for (int i = 0; i < files; ++i)
        Fixture::writeFile(h("/Library/Caches/big/") + QString::number(i % 4) + QStringLiteral("/f") +
                               QString::number(i),
                           4096);
    Fixture::writeFile(h("/Library/Caches/small"), 10);
    auto o = options();
    o.progressInterval = std::chrono::milliseconds(0);
    CleaningEngine engine(home(), o);
    // With two items each owns half of the range: the small one ends at 0.5, and the large one
    // fills 0.5 to 1.0. Half of its 64 * 4096 bytes unlinked would stand at 0.75.
    const auto result = clean(engine, {item(h("/Library/Caches/small"), CleaningCategory::userCache, 4096),
                                       item(h("/Library/Caches/big"), CleaningCategory::userCache, files * 4096)});
    EXPECT_EQ(result.itemsCleaned, 2);
    EXPECT_FALSE(exists(h("/Library/Caches/big")));
    // Stops the test here if there are too few reports, because the range cut out below needs the
    // first and last entries to exist and at least two between them.
    ASSERT_GE(progress.size(), 4U);
    EXPECT_EQ(progress.front(), 0.5);
    EXPECT_EQ(progress.back(), 1.0);
    // Drops the report that ends the small item and the one that ends the large item; what remains
    // was reported while the large item was being removed.
    const std::vector<double> within(progress.begin() + 1, progress.end() - 1);
    EXPECT_GE(within.size(), 2U) << "the share moved inside the large item";
    EXPECT_LT(within.size(), size_t(files)) << "not a report per file";
    // Progress must not move backwards, neither inside an item nor from one item to the next.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    for (const double value : within) {
        EXPECT_GT(value, 0.5);
        EXPECT_LT(value, 1.0);
    }
}

TEST_F(CleaningEngineLoopTest, ExclusionComesFirstAndNamesTheItem)
{
    Fixture::writeFile(h("/Library/Caches/private/data"), 10);
    // The exclusion names the folder and the item is a file below it, so the match has to cover
    // descendants.
    preferences->setStringList(QLatin1String(CleanupExclusions::preferenceKey), {h("/Library/Caches/private")});

    auto result = clean({item(h("/Library/Caches/private/data"), CleaningCategory::userCache, 10,
                              QStringLiteral("Private data"))});
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("Excluded from cleanup: Private data")});
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    EXPECT_TRUE(exists(h("/Library/Caches/private/data")));
    // A folder that holds an excluded entry is excluded too.
    result = clean({item(h("/Library/Caches"), CleaningCategory::userCache, 10, QStringLiteral("Caches"))});
    // Cleaning the parent would take the excluded folder with it, so the whole item is refused
    // instead of being removed around the exclusion.
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("Excluded from cleanup: Caches")});

    // "/" covers every path, before any category rule looks at it.
    preferences->setStringList(QLatin1String(CleanupExclusions::preferenceKey), {QStringLiteral("/")});
    // The second path would be unsupported for an AI app. Getting the exclusion text instead shows
    // that the exclusion is tested before the category's own rules.
    result = clean({item(h("/Library/Caches/private/data")),
                    item(QStringLiteral("/x"), CleaningCategory::aiApps, 1, QStringLiteral("AI"))});
    EXPECT_EQ(result.errors, (QStringList{QStringLiteral("Excluded from cleanup: Item"),
                                          QStringLiteral("Excluded from cleanup: AI")}));
    // Checked once at the end, so it covers all three runs above.
    EXPECT_TRUE(systemLog.records().isEmpty()) << "exclusions are not logged";
    EXPECT_TRUE(exists(h("/Library/Caches/private/data")));
}

TEST_F(CleaningEngineLoopTest, MissingItemsOnlyJoinTheCleanedPathsAndDuplicatesCountOnce)
{
    Fixture::writeFile(h("/Library/Caches/dup"), 10);
    // The first entry removes the file, so the second finds nothing and is treated like the path
    // that never existed.
    const auto result = clean({item(h("/Library/Caches/dup"), CleaningCategory::userCache, 300),
                               item(h("/Library/Caches/dup"), CleaningCategory::userCache, 300),
                               item(h("/Library/Caches/never-there"), CleaningCategory::userCache, 50)});
    EXPECT_EQ(result.itemsCleaned, 1);
    // One removal of 300, not 600, and nothing for the 50 bytes of the missing file.
    EXPECT_EQ(result.freedSpace, 300);
    EXPECT_EQ(result.cleanedPaths, paths({h("/Library/Caches/dup"), h("/Library/Caches/never-there")}));
    EXPECT_TRUE(result.errors.isEmpty());
    // An item that has vanished since the scan is an ordinary case and leaves no trace in the log.
    EXPECT_TRUE(systemLog.records().isEmpty());
}

TEST_F(CleaningEngineLoopTest, UnsafePathsAreRefusedWithTheirTexts)
{
    Fixture::writeFile(h("/Documents/thesis.tex"), 10);
    Fixture::writeFile(h("/outside/secret"), 10);
    // The link lies in a folder that may be cleaned but leads to one that may not, which makes it
    // the bait for the next three items.
    Fixture::makeLink(h("/outside"), h("/Library/Caches/link-to-outside"));
    // The system's "/var" may be a link; where it leads is judged by the policy.
    Fixture::writeFile(sys("/elsewhere/log/x"), 1);
    Fixture::makeLink(sys("/elsewhere"), sys("/var"));
    Fixture::writeFile(h("/.ssh/id_rsa"), 1);

    const auto result = clean({
        item(h("/Documents/thesis.tex"), CleaningCategory::systemJunk),
        item(h("/Library/Caches/link-to-outside/secret")),
        item(h("/Library/Caches/link-to-outside")),
        // A link along the path is refused before the existence test.
        item(h("/Library/Caches/link-to-outside/does-not-exist")),
        item(sys("/var/log/x"), CleaningCategory::systemJunk),
        item(h("/Library/Caches/../../.ssh/id_rsa"), CleaningCategory::userCache),
    });
    const QString warn = QStringLiteral("Skipped symlink or unsafe path: ");
    // The texts come in two forms. A link met on the way gives the path alone, while a path that
    // was resolved and then rejected by the policy also shows where it leads. In the last row two
    // ".." cancel "Library/Caches", leaving ".ssh/id_rsa" directly below the home folder.
    const QStringList expected{
        warn + h("/Documents/thesis.tex") + QStringLiteral(" -> ") + h("/Documents/thesis.tex"),
        warn + h("/Library/Caches/link-to-outside/secret"),
        warn + h("/Library/Caches/link-to-outside"),
        warn + h("/Library/Caches/link-to-outside/does-not-exist"),
        warn + sys("/var/log/x") + QStringLiteral(" -> ") + sys("/elsewhere/log/x"),
        warn + h("/Library/Caches/../../.ssh/id_rsa") + QStringLiteral(" -> ") + h("/.ssh/id_rsa"),
    };
    // The size is asserted first so that a missing or extra refusal prints the whole list of
    // errors.
    ASSERT_EQ(result.errors.size(), 6) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.errors, expected);
    EXPECT_EQ(systemLog.messages(LogLevel::warning), expected);
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    EXPECT_TRUE(exists(h("/.ssh/id_rsa")));
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_TRUE(exists(h("/Documents/thesis.tex")));
    EXPECT_TRUE(exists(h("/outside/secret")));
    // The link itself stays too; the refusal does not fall back to unlinking it.
    EXPECT_TRUE(exists(h("/Library/Caches/link-to-outside")));
    EXPECT_TRUE(exists(sys("/elsewhere/log/x")));
}

// Fault: a path that is not absolute was resolved against the program's
// current folder. It is refused before anything looks at it.
TEST_F(CleaningEngineLoopTest, RelativeAndNulPathsAreRefusedBeforeAnythingResolvesThem)
{
    Fixture::writeFile(h("/Library/Caches/victim"), 10);
    Fixture::writeFile(h("/Library/Caches/a"), 10);
    const QString previous = QDir::currentPath();
    // With the home folder as current folder, a relative path would really lead to the victim
    // file. Without this step the test could pass merely because nothing was found.
    ASSERT_TRUE(QDir::setCurrent(home()));
    // A C call reads a path up to its first NUL, so this text would act on "/Library/Caches/a",
    // which exists, while a check on the full string would see a different path.
    const QString withNul = h("/Library/Caches/a") + QChar(u'\0') + QStringLiteral("/b");
    const auto result = clean({
        item(QStringLiteral("Library/Caches/victim")),
        item(QStringLiteral("./Library/Caches/victim"), CleaningCategory::dockerCache),
        item(QStringLiteral("~/Library/Caches/victim"), CleaningCategory::systemJunk),
        // Nothing after the runtime prefix: not a runtime, and not a file path either.
        item(QStringLiteral("simctl-runtime:"), CleaningCategory::xcodeJunk),
        item(QString(), CleaningCategory::userCache),
        item(withNul),
    });
    // The current folder belongs to the whole process, so it is restored before the expectations,
    // ahead of any later test.
    ASSERT_TRUE(QDir::setCurrent(previous));
    const QString warn = QStringLiteral("Skipped symlink or unsafe path: ");
    // None of these texts has an arrow, since no path was resolved. The empty path therefore
    // leaves just the prefix.
    EXPECT_EQ(result.errors,
              (QStringList{warn + QStringLiteral("Library/Caches/victim"), warn + QStringLiteral("./Library/Caches/victim"),
                           warn + QStringLiteral("~/Library/Caches/victim"), warn + QStringLiteral("simctl-runtime:"), warn,
                           warn + withNul}));
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    EXPECT_TRUE(exists(h("/Library/Caches/victim")));
    EXPECT_TRUE(exists(h("/Library/Caches/a")));
}

// Fault: the removal acted on the raw path text, where ".." after a link
// climbs out of the link's target, while every check had judged the path
// with ".." taken away by text. The removal now acts on the judged path.
TEST_F(CleaningEngineLoopTest, DotDotBehindALinkCannotRedirectTheRemoval)
{
    // The file system follows the link to "work/target" and then climbs to "work", so the raw path
    // names this file. Taken by text, "link/.." cancels out and the path names the victim in
    // Caches.
    Fixture::writeFile(h("/Documents/work/victim"), 10);  // where "link/.." really leads
    Fixture::makeDir(h("/Documents/work/target"));
    Fixture::makeLink(h("/Documents/work/target"), h("/Library/Caches/link"));
    Fixture::writeFile(h("/Library/Caches/victim"), 10);

    const auto result = clean({item(h("/Library/Caches/link/../victim"))});
    // The item is not refused, because the path left after the text rule is an allowed one.
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.itemsCleaned, 1);
    EXPECT_TRUE(exists(h("/Documents/work/victim")));
    EXPECT_FALSE(exists(h("/Library/Caches/victim")));
    // The link was never part of the judged path, so it is neither followed nor removed.
    EXPECT_TRUE(exists(h("/Library/Caches/link")));
}

// Fault: a local snapshot listed under purgeable space re-ran the purge and
// was reported as cleaned.
TEST_F(CleaningEngineLoopTest, SnapshotItemsAreRefusedAndDoNotRunThePurge)
{
    // The stub appends a line on each start, so the mere existence of this file shows that the
    // tool was run.
    const QString counter = scratch() + QStringLiteral("/purges");
    Fixture::writeExecutable(sys("/usr/sbin/diskutil"), "echo \"$@\" >> '" + counter.toUtf8() + "'\n");
    const QString snapshot = QStringLiteral("com.apple.TimeMachine.2024-01-15-123456.local");
    // The member function needs "this" here because the local variable of the same name already
    // hides it.
    auto options = this->options();
    // A fixed reading keeps the real disk of the test machine out of the outcome.
    options.freeSpace = [](const QString&) {
        VolumeSpace::Reading<VolumeSpace::FileSystemSize> reading;
        reading.value = VolumeSpace::FileSystemSize{2000, 1000};
        return reading;
    };
    CleaningEngine engine(home(), options);

    // The item's path is a bare snapshot name, not a file path. It has to be recognised as a
    // snapshot, otherwise it would end up with the text for unsafe paths.
    const auto result = clean(engine, {CleanableItem::make(QStringLiteral("TM Snapshot: ") + snapshot, snapshot,
                                                           5'000'000'000, CleaningCategory::purgeableSpace, true)});
    const QString text = QStringLiteral("Local snapshots are not removed by cleaning: ") + snapshot;
    EXPECT_EQ(result.errors, QStringList{text});
    EXPECT_EQ(systemLog.messages(LogLevel::warning), QStringList{text});
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_EQ(result.freedSpace, 0);
    // No file means that the stub was not started even once.
    EXPECT_FALSE(exists(counter));
}

// Runs `beforeRemoval` once, right before the first removal goes ahead: after
// every check of the engine.
class LateSwapFileOperations : public FileOperations {
public:
    // May be left empty, in which case removals pass straight through to the real operations.
    std::function<void()> beforeRemoval;

    std::optional<FileError> removeItemWithoutFollowingLinks(const QString& path, const QStringList& permittedLinks,
                                                             RemovalTally* tally = nullptr) override
    {
        // The hook is emptied before it is called, so it runs for one removal and the same object
        // can serve further runs unchanged.
        if (beforeRemoval)
            std::exchange(beforeRemoval, nullptr)();
        return FileOperations::removeItemWithoutFollowingLinks(path, permittedLinks, tally);
    }
};

TEST_F(CleaningEngineLoopTest, AFolderSwappedForALinkAfterTheChecksIsNotFollowed)
{
    const QString folder = h("/Library/Caches/app");
    Fixture::writeFile(folder + QStringLiteral("/data"), 10);
    Fixture::writeFile(h("/Documents/data"), 10);
    LateSwapFileOperations files;
    // Renames the checked folder to "app.real" and puts a link to Documents in its place. The
    // item's path "app/data" now leads to "/Documents/data", though every check saw the original
    // folder.
    files.beforeRemoval = [&] {
        ASSERT_EQ(::rename(folder.toUtf8().constData(), (folder + QStringLiteral(".real")).toUtf8().constData()), 0);
        Fixture::makeLink(h("/Documents"), folder);
    };
    // The item is a file below the swapped folder, so the link sits in the middle of the path,
    // where an ordinary unlink would follow it.
    const auto result = clean({item(folder + QStringLiteral("/data"), CleaningCategory::userCache, 10,
                                    QStringLiteral("Data"))},
                              files);
    ASSERT_EQ(result.errors.size(), 1);
    // Just the start of the text is compared, since the reason after it comes from the system
    // error.
    EXPECT_TRUE(result.errors.first().startsWith(QStringLiteral("Data at ") + folder + QStringLiteral("/data: ")));
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_TRUE(exists(h("/Documents/data")));
    EXPECT_TRUE(exists(folder + QStringLiteral(".real/data")));

    // The system's own "/tmp" link is entered.
    Fixture::writeFile(sys("/private/tmp/cache.db"), 10);
    // The target is relative, so it resolves inside the scratch system root and not to the
    // machine's own folder.
    Fixture::makeLink(QStringLiteral("private/tmp"), sys("/tmp"));
    // The hook was used up in the first run, so this removal goes ahead undisturbed. It shows that
    // the refusal of links along a path has an exception for this system link.
    const auto viaTmp = clean({item(sys("/tmp/cache.db"), CleaningCategory::systemJunk, 10)}, files);
    EXPECT_TRUE(viaTmp.errors.isEmpty()) << viaTmp.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(viaTmp.itemsCleaned, 1);
    EXPECT_FALSE(exists(sys("/private/tmp/cache.db")));
}

TEST_F(CleaningEngineLoopTest, PermissionFailuresGoToTheAdministratorPassOrProtectedPaths)
{
    FaultInjectingFileOperations files;
    const QString cache = h("/Library/Caches/root-owned");
    const QString logs = h("/Library/Logs/locked");
    const QString protectedFile = h("/Library/Caches/protected");
    Fixture::writeFile(cache, 1);
    Fixture::writeFile(logs, 1);
    Fixture::writeFile(protectedFile, 1);
    // The faults make the removals fail by path, so the outcome is the same whether or not the
    // test runs as root.
    files.failOn(Op::remove, cache, EACCES);
    files.failOn(Op::remove, logs, EPERM);
    files.failOn(Op::remove, protectedFile, EPERM);
    // The extended attribute is what marks the file as protected in these tests. Some file systems
    // refuse user attributes, so the result is kept and the expectations depend on it.
    const bool canMark = ::setxattr(protectedFile.toUtf8().constData(), "user.com.apple.rootless", "1", 1, 0) == 0;

    const CleanableItem first = item(cache);
    const CleanableItem second = item(logs, CleaningCategory::systemJunk);
    const auto result = clean({first, second, item(protectedFile)}, files);
    // A permission failure is not an error yet: the item goes to one of the two other lists.
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
    if (canMark) {
        // EACCES and EPERM lead to the same list, in the order of the items. For the marked file
        // the same EPERM means that more rights would not help, so it is reported as protected
        // instead.
        EXPECT_EQ(result.requiresAdmin, (QList<CleanableItem>{first, second}));
        EXPECT_EQ(result.protectedPaths, paths({protectedFile}));
        EXPECT_EQ(systemLog.messages(LogLevel::info),
                  (QStringList{QStringLiteral("Deferring to admin pass: ") + cache,
                               QStringLiteral("Deferring to admin pass: ") + logs,
                               QStringLiteral("Skipping SIP-protected path: ") + protectedFile}));
    } else {
        // Without the mark the third file looks like any other permission failure and is deferred
        // with the first two.
        EXPECT_EQ(result.requiresAdmin.size(), 3) << "without user attributes nothing is marked protected";
    }
    EXPECT_TRUE(exists(cache));
    EXPECT_TRUE(exists(logs));
}

TEST_F(CleaningEngineLoopTest, AFolderThatCannotBeRemovedWhollyIsDeferredWithWhatWasLeft)
{
    const QString folder = h("/Library/Caches/app");
    const QString locked = folder + QStringLiteral("/sub/locked");
    const QString frozen = h("/Library/Caches/frozen");
    Fixture::writeFile(folder + QStringLiteral("/a"), 10);
    Fixture::writeFile(folder + QStringLiteral("/sub/b"), 10);
    Fixture::writeFile(locked, 10);
    Fixture::writeFile(frozen, 10);
    Fixture::writeFile(h("/outside/kept"), 1);
    // A link inside the item is to be unlinked as an entry; the folder it leads to must stay.
    Fixture::makeLink(h("/outside"), folder + QStringLiteral("/sub/to-outside"));
    // Setting the immutable attribute needs special rights and a file system that supports it.
    if (!Fixture::setImmutable(locked, true) || !Fixture::setImmutable(frozen, true))
        GTEST_SKIP() << "cannot set the immutable attribute here";
    const CleanableItem app = item(folder);
    const auto result = clean({app, item(frozen)});
    // Both attributes are cleared before any expectation, because an immutable file would also
    // resist the cleanup of the scratch folder.
    Fixture::setImmutable(locked, false);
    Fixture::setImmutable(frozen, false);

    // The folder's own entry is not protected, so the item is retried with
    // rights; what could go is gone, the rest is reported, nothing outside
    // was followed.
    EXPECT_EQ(result.requiresAdmin, QList<CleanableItem>{app});
    // The frozen file carries the attribute itself, so it counts as protected. In the other item
    // the attribute sits deeper, on one file below the folder.
    EXPECT_EQ(result.protectedPaths, paths({frozen}));
    EXPECT_TRUE(result.errors.isEmpty());
    // A partly emptied folder does not count as cleaned, even though several of its files are
    // gone.
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_FALSE(exists(folder + QStringLiteral("/a")));
    EXPECT_FALSE(exists(folder + QStringLiteral("/sub/b")));
    EXPECT_FALSE(exists(folder + QStringLiteral("/sub/to-outside")));
    EXPECT_TRUE(exists(locked));
    EXPECT_TRUE(exists(frozen));
    EXPECT_TRUE(exists(h("/outside/kept")));
}

TEST_F(CleaningEngineLoopTest, ARemovalStopsAtAnotherFileSystemAndSaysSo)
{
    const QString folder = h("/Library/Caches/app");
    const QString mountPoint = folder + QStringLiteral("/mounted");
    Fixture::writeFile(folder + QStringLiteral("/a"), 10);
    Fixture::makeDir(mountPoint);
    // Mounting needs rights that an ordinary user lacks, so the test is skipped without them.
    if (::mount("none", mountPoint.toUtf8().constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a file system here";
    // Written after the mount, so the file lies on the mounted file system and not in the folder
    // beneath it.
    Fixture::writeFile(mountPoint + QStringLiteral("/other-volume"), 10);
    const auto result = clean({item(folder, CleaningCategory::userCache, 10, QStringLiteral("App cache"))});
    // Looked up while the file system is still mounted; a tmpfs loses its contents on unmounting,
    // so a later look would find nothing either way.
    const bool otherVolumeKept = exists(mountPoint + QStringLiteral("/other-volume"));
    ::umount(mountPoint.toUtf8().constData());

    EXPECT_TRUE(otherVolumeKept);
    EXPECT_FALSE(exists(folder + QStringLiteral("/a")));
    // The text starts with the item and its path, but the reason names the mount point, so the
    // user can see what stopped the removal.
    EXPECT_EQ(result.errors,
              QStringList{QStringLiteral("App cache at ") + folder + QStringLiteral(": ") +
                          FileError::fromErrno(EXDEV, FileError::Operation::remove, mountPoint).description});
    EXPECT_EQ(result.itemsCleaned, 0);
    // Administrator rights would not change the boundary, so the item is not handed on.
    EXPECT_TRUE(result.requiresAdmin.isEmpty());
}

// Fault: only the device number was compared, so a bind mount of a folder
// of the same file system inside an item was entered and emptied.
TEST_F(CleaningEngineLoopTest, ARemovalStopsAtABindMountOfTheSameFileSystem)
{
    const QString outside = scratch() + QStringLiteral("/outside");
    // Kept by their source paths, which stay reachable after the private mount is gone.
    const QStringList kept{outside + QStringLiteral("/a"), outside + QStringLiteral("/sub/b")};
    for (const QString& file : kept)
        Fixture::writeFile(file, 10);
    const QString folder = h("/Library/Caches/app");
    // The mount point lies two levels down, so the boundary has to be noticed during the descent
    // and not just at the item itself.
    const QString mountPoint = folder + QStringLiteral("/deep/mounted");
    Fixture::writeFile(folder + QStringLiteral("/a"), 10);
    Fixture::makeDir(mountPoint);

    // Declared outside the callback so that the result can be examined once the mount is gone.
    CleaningEngine::CleaningResult result;
    // The engine is made inside, so that its thread shares the namespace.
    if (!withPrivateBindMount(outside, mountPoint, [&] {
            result = clean({item(folder, CleaningCategory::userCache, 10, QStringLiteral("App cache"))});
        }))
        GTEST_SKIP() << "no private mount namespace here";

    for (const QString& file : kept)
        EXPECT_TRUE(exists(file)) << file.toStdString();
    // What lay beside the mount point was removed before or despite the stop, so this outcome is a
    // partial removal and not a refusal up front.
    EXPECT_FALSE(exists(folder + QStringLiteral("/a")));
    EXPECT_EQ(result.errors,
              QStringList{QStringLiteral("App cache at ") + folder + QStringLiteral(": ") +
                          FileError::fromErrno(EXDEV, FileError::Operation::remove, mountPoint).description});
    EXPECT_EQ(result.itemsCleaned, 0);
    EXPECT_TRUE(result.requiresAdmin.isEmpty());
}

// Fault: an item that was itself a mount point (a network or bind mount in
// a cache folder) was entered: everything on the mounted file system was
// deleted before the removal failed at the mount point ("busy").
TEST_F(CleaningEngineLoopTest, AnItemThatIsAMountPointIsLeftAsItIs)
{
    // Linux can bind a folder onto a folder and a file onto a file, so both kinds are tried.
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a file");
        const QString source = scratch() + (folder ? QStringLiteral("/remote") : QStringLiteral("/remote.img"));
        // The file whose survival matters: one deep inside the mounted folder, or the mounted file
        // itself.
        const QString kept = folder ? source + QStringLiteral("/photos/a.jpg") : source;
        Fixture::writeFile(kept, 10);
        const QString mountPoint = h("/Library/Caches/mounted");
        // The mount point has to exist beforehand and be of the same kind as the source.
        if (folder)
            Fixture::makeDir(mountPoint);
        else
            Fixture::writeFile(mountPoint, 1);

        CleaningEngine::CleaningResult result;
        if (!withPrivateBindMount(source, mountPoint, [&] {
                result = clean({item(mountPoint, CleaningCategory::userCache, 10, QStringLiteral("Mounted"))});
            }))
            GTEST_SKIP() << "no private mount namespace here";

        EXPECT_TRUE(exists(kept));
        EXPECT_EQ(result.errors,
                  QStringList{QStringLiteral("Mounted at ") + mountPoint + QStringLiteral(": ") +
                              FileError::fromErrno(EXDEV, FileError::Operation::remove, mountPoint).description});
        EXPECT_EQ(result.itemsCleaned, 0);
        // Nothing was removed, so the 10 scanned bytes are not counted.
        EXPECT_EQ(result.freedSpace, 0);
        // Both rounds use the same path, so the empty folder of the first has to go before the
        // second can write a file there.
        FileOperations::standard().removeItem(mountPoint);
    }
}

// "Freed" counts only what the removal freed: a file that another name
// still links, or that a process holds open, stays allocated when the item's
// name for it goes.
namespace {

// What keeps the first file's blocks allocated after its name inside the item is gone.
enum class Holding { none, otherName, openByAProcess };

// One row of the table below. The fields describe how the item is built, and the last one how much
// of it should count as freed.
struct FreedCase {
    const char* label;
    // The item: one file, or a folder of two files of which the first is held.
    bool folder;
    // Applies to the first file; the second file of a folder is not held from outside.
    Holding holding;
    // The second file of the folder is another name of the first.
    bool secondNameInside;
    // What is freed, in files' worth of blocks.
    int freedFiles;

    // GoogleTest finds this by argument lookup and prints the label; without it a row would appear
    // as raw bytes.
    friend void PrintTo(const FreedCase& row, std::ostream* out) { *out << row.label; }
};

class CleaningEngineFreedTest : public CleaningEngineTest, public ::testing::WithParamInterface<FreedCase> {};

// The size a file takes up on disk, not its length. st_blocks counts units of 512 bytes whatever
// the block size, so 5000 bytes in two 4096-byte blocks give 16 units, or 8192.
qint64 blocksOf(const QString& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.toUtf8().constData(), &st), 0) << path.toStdString();
    return qint64(st.st_blocks) * 512;
}

}  // namespace

// Builds the item of one row, lets something hold the first file if the row asks for it, and
// compares the freed space. The item's name must go in every row; the held blocks affect just the
// sum.
TEST_P(CleaningEngineFreedTest, CountsOnlyWhatTheRemovalFreed)
{
    const FreedCase& row = GetParam();
    const QString itemPath = h(row.folder ? "/Library/Caches/app" : "/Library/Caches/app.bin");
    const QString first = row.folder ? itemPath + QStringLiteral("/a.bin") : itemPath;
    Fixture::writeFile(first, 5000);
    if (row.folder) {
        const QString second = itemPath + QStringLiteral("/b.bin");
        if (row.secondNameInside) {
            // A hard link, so both names share one set of blocks although a scan by name counts
            // them twice.
            ASSERT_EQ(::link(first.toUtf8().constData(), second.toUtf8().constData()), 0);
        } else {
            Fixture::writeFile(second, 5000);
        }
    }
    const qint64 fileBlocks = blocksOf(first);
    // As the scan measured it: a file by its length, a folder by the blocks
    // of each name below it.
    const qint64 scanned = row.folder ? 2 * fileBlocks : 5000;

    // Lies outside the item, so this second name survives the removal and keeps the data.
    const QString elsewhere = scratch() + QStringLiteral("/other-name");
    if (row.holding == Holding::otherName) {
        ASSERT_EQ(::link(first.toUtf8().constData(), elsewhere.toUtf8().constData()), 0);
    }
    // Lives until the end of the test, so the file is still open while the engine removes it.
    std::optional<HoldingProcess> holder;
    if (row.holding == Holding::openByAProcess) {
        holder.emplace(QStringList{first});
        ASSERT_TRUE(holder->ok());
        // Done before cleaning, so that the holder can be found below the system root the engine
        // works with.
        holder->showIn(systemRoot());
    }

    const auto result = clean({item(itemPath, CleaningCategory::userCache, scanned)});
    EXPECT_FALSE(exists(itemPath)) << "removed all the same";
    EXPECT_EQ(result.itemsCleaned, 1);
    EXPECT_EQ(result.cleanedPaths, paths({itemPath}));
    // With 8192 bytes of blocks per file, a folder is scanned as 16384. If one file is held, or
    // both names are the same file, 8192 counts as freed. A single file counts its scanned 5000 or
    // nothing.
    const qint64 freed = row.folder ? row.freedFiles * fileBlocks : row.freedFiles * scanned;
    EXPECT_EQ(result.freedSpace, freed);
}

// The label becomes part of the test name, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Items, CleaningEngineFreedTest,
    ::testing::Values(FreedCase{"File", false, Holding::none, false, 1},
                      FreedCase{"FileWithAnotherName", false, Holding::otherName, false, 0},
                      FreedCase{"FileHeldOpen", false, Holding::openByAProcess, false, 0},
                      FreedCase{"FolderWithAFileOfAnotherName", true, Holding::otherName, false, 1},
                      FreedCase{"FolderWithAFileHeldOpen", true, Holding::openByAProcess, false, 1},
                      // Both names go: the file is freed, once.
                      FreedCase{"FolderHoldingTwoNamesOfAFile", true, Holding::none, true, 1}),
    [](const ::testing::TestParamInfo<FreedCase>& info) { return std::string(info.param.label); });

TEST_F(CleaningEngineLoopTest, PermissionFailuresOfAIAppDataAreNeverEscalated)
{
    FaultInjectingFileOperations files;
    const QString logs = h("/.ollama/logs");
    Fixture::writeFile(logs + QStringLiteral("/server.log"), 10);
    // The fault is set on the folder that is the item, not on the log file inside it.
    files.failOn(Op::remove, logs, EACCES);
    const auto result = clean({item(logs, CleaningCategory::aiApps),
                               item(h("/.ollama/models"), CleaningCategory::aiApps)},
                              files);
    // The same EACCES in a user cache would go to the administrator pass; for an AI app it is a
    // final error.
    const QString text = QStringLiteral("AI app cleanup requires access as the current user: ") + logs;
    EXPECT_EQ(result.errors,
              (QStringList{text, QStringLiteral("Unsupported AI app cleanup path: ") + h("/.ollama/models")}));
    EXPECT_EQ(systemLog.messages(LogLevel::warning), QStringList{text}) << "the unsupported path is not logged";
    EXPECT_TRUE(result.requiresAdmin.isEmpty());
    EXPECT_TRUE(exists(logs + QStringLiteral("/server.log")));

    // With the fault gone the same item is cleaned, which shows that the failure above came from
    // the permission and not from the path.
    files.clear();
    const auto again = clean({item(logs, CleaningCategory::aiApps, 64)}, files);
    EXPECT_EQ(again.itemsCleaned, 1);
    EXPECT_EQ(again.freedSpace, 64);
    EXPECT_FALSE(exists(logs));
}

TEST_F(CleaningEngineLoopTest, OtherFailuresNameTheItemAndTheReason)
{
    FaultInjectingFileOperations files;
    const QString busy = h("/Library/Caches/busy");
    Fixture::writeFile(busy, 1);
    // EBUSY is not a matter of permission, so it must not lead to the administrator pass.
    files.failOn(Op::remove, busy, EBUSY);
    const auto result = clean({item(busy, CleaningCategory::userCache, 1, QStringLiteral("Busy cache"))}, files);
    const QString text = QStringLiteral("Busy cache at ") + busy + QStringLiteral(": ") +
                         FileError::fromErrno(EBUSY, FileError::Operation::remove, busy).description;
    EXPECT_EQ(result.errors, QStringList{text});
    // The log holds the user's text with a prefix in front, so the two can be matched.
    EXPECT_EQ(systemLog.messages(LogLevel::error), QStringList{QStringLiteral("Clean failed: ") + text});
    EXPECT_TRUE(result.requiresAdmin.isEmpty());
    EXPECT_TRUE(result.cleanedPaths.isEmpty());
}

// A large file is offered as the one file it was when scanned. A folder put
// in its place since (a project unpacked under the same name) is no large
// file: it stays whole, and the failure says why.
TEST_F(CleaningEngineLoopTest, ALargeFileReplacedByAFolderIsNotRemovedAsATree)
{
    const QString file = h("/Downloads/project.iso");
    // A folder at the path of an item that claims to be a large file; its category is what forbids
    // removing it as a tree.
    const QString replaced = h("/Downloads/project");
    Fixture::writeFile(file, 100);
    Fixture::writeFile(replaced + QStringLiteral("/src/main.c"), 1);
    // The real file goes first and is removed, so the refusal of the second item cannot come from
    // a rule against the location.
    const auto result = clean({item(file, CleaningCategory::largeFiles, 100, QStringLiteral("Image")),
                               item(replaced, CleaningCategory::largeFiles, 100, QStringLiteral("Project"))});
    EXPECT_EQ(result.itemsCleaned, 1);
    EXPECT_EQ(result.cleanedPaths, paths({file}));
    EXPECT_FALSE(exists(file));
    EXPECT_TRUE(exists(replaced + QStringLiteral("/src/main.c")));
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors.first().startsWith(QStringLiteral("Project at ") + replaced + QStringLiteral(": ")));
    // The failure is about the kind of entry, so more rights are not asked for.
    EXPECT_TRUE(result.requiresAdmin.isEmpty());
}

TEST_F(CleaningEngineLoopTest, DockerItemsWithAPathAreDeletedAsFiles)
{
    const QString counter = scratch() + QStringLiteral("/prunes");
    // The stub stands where the engine could find docker, so a prune would leave a trace instead
    // of failing silently.
    Fixture::writeExecutable(sys("/usr/local/bin/docker"), "echo x >> '" + counter.toUtf8() + "'\n");
    Fixture::writeFile(h("/Library/Containers/com.docker.docker/Data/log/vm.log"), 10);
    // The category alone does not decide the method: an absolute path makes this an ordinary
    // removal, with the scanned 900 bytes as its size.
    const auto result =
        clean({item(h("/Library/Containers/com.docker.docker/Data/log"), CleaningCategory::dockerCache, 900)});
    EXPECT_EQ(result.itemsCleaned, 1);
    EXPECT_EQ(result.freedSpace, 900);
    EXPECT_FALSE(exists(h("/Library/Containers/com.docker.docker/Data/log")));
    EXPECT_FALSE(exists(counter));
}

// Paths of one made-up workspace. Its data and its lock are siblings below the same workspace
// folder, so the lock can outlive the data when that is moved.
class CleaningEngineManagedDataTest : public CleaningEngineLoopTest {
protected:
    QString workspaceData() const
    {
        return h("/Library/Developer/XcodeBuildMCP/workspaces/App-0123456789ab/DerivedData");
    }
    QString lockFolder() const
    {
        return h("/Library/Developer/XcodeBuildMCP/workspaces/App-0123456789ab/locks/filesystem-lifecycle.lock");
    }
};

TEST_F(CleaningEngineManagedDataTest, BusyLockLeavesTheDataAndAFreeLockTrashesItAndIsReleased)
{
    Fixture::writeFile(workspaceData() + QStringLiteral("/Build/out.o"), 10);
    // An owner that is plainly not the engine: another token, and process 1, which runs for as
    // long as the system does.
    XcodeBuildMCPDerivedDataSupport::LockOwner owner;
    owner.token = QStringLiteral("OUTSIDE-TOOL");
    owner.pid = 1;
    owner.purpose = QStringLiteral("build");
    // The lock is a folder with the owner's record inside, so writing this file is enough to make
    // it look taken.
    Fixture::writeFile(lockFolder() + QStringLiteral("/owner.json"), owner.encoded());

    const CleanableItem data = item(workspaceData(), CleaningCategory::xcodeJunk, 777, QStringLiteral("App"));
    auto result = clean({data});
    const QString text = QStringLiteral("Skipped XcodeBuildMCP DerivedData: lifecycle lock is unavailable: ") +
                         workspaceData();
    EXPECT_EQ(result.errors, QStringList{text});
    EXPECT_EQ(systemLog.messages(LogLevel::warning), QStringList{text});
    EXPECT_TRUE(exists(workspaceData() + QStringLiteral("/Build/out.o")));
    // The record is compared as a whole, so the engine may neither delete the lock nor write its
    // own name into it.
    EXPECT_EQ(XcodeBuildMCPDerivedDataSupport::readLockOwner(lockFolder()), owner) << "someone else's lock stays";

    // Stands for the other tool finishing; the same item is then tried again.
    FileOperations::standard().removeItem(lockFolder());
    result = clean({data});
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.itemsCleaned, 1);
    // The scanned size counts as freed although the data now lies in the trash.
    EXPECT_EQ(result.freedSpace, 777);
    // The old place is reported as cleaned and the new place as trashed, so the two sets hold
    // different paths for one item.
    EXPECT_EQ(result.cleanedPaths, paths({workspaceData()}));
    EXPECT_EQ(result.trashedPaths, paths({h("/.Trash/DerivedData")}));
    EXPECT_TRUE(exists(h("/.Trash/DerivedData/Build/out.o")));
    EXPECT_FALSE(exists(workspaceData()));
    EXPECT_FALSE(exists(lockFolder())) << "the lock is released after the move";
}

TEST_F(CleaningEngineManagedDataTest, LegacyLayoutMovesWithoutALockAndPermissionFailuresAreNotEscalated)
{
    // The older layout has no workspace folder and so no lock to take.
    const QString legacy = h("/Library/Developer/MobileBuildMCP/DerivedData");
    Fixture::writeFile(legacy + QStringLiteral("/x"), 1);
    Fixture::writeFile(workspaceData() + QStringLiteral("/y"), 1);
    FaultInjectingFileOperations files;
    // The fault is on moving, since this data goes to the trash and is not unlinked.
    files.failOn(Op::move, workspaceData(), EACCES);

    const auto result = clean({item(legacy, CleaningCategory::xcodeJunk), item(workspaceData(), CleaningCategory::xcodeJunk)},
                              files);
    // One entry, from the legacy item; the failed move adds none.
    EXPECT_EQ(result.trashedPaths, paths({h("/.Trash/DerivedData")}));
    EXPECT_FALSE(exists(legacy));
    // A permission failure here ends as an error. Nothing is passed to the administrator pass,
    // unlike the same failure for an ordinary cache.
    EXPECT_EQ(result.errors,
              QStringList{QStringLiteral("Refusing administrator escalation for XcodeBuildMCP DerivedData: ") +
                          workspaceData()});
    EXPECT_TRUE(result.requiresAdmin.isEmpty());
    EXPECT_TRUE(exists(workspaceData() + QStringLiteral("/y")));
    EXPECT_FALSE(exists(lockFolder())) << "the lock is released after a failed move too";
}

TEST_F(CleaningEngineManagedDataTest, ManagedDataReachedThroughALinkIsRefused)
{
    Fixture::writeFile(workspaceData() + QStringLiteral("/y"), 1);
    // The link's own path looks like ordinary Xcode data, for which no workspace lock would be
    // expected, while its target is the managed folder.
    Fixture::makeLink(workspaceData(), h("/Library/Developer/Xcode/DerivedData"));
    const auto result = clean({item(h("/Library/Developer/Xcode/DerivedData"), CleaningCategory::xcodeJunk)});
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors.first().startsWith(QStringLiteral("Skipped symlink or unsafe path: ")));
    // The managed data is intact, so the link was not used as a way to it.
    EXPECT_TRUE(exists(workspaceData() + QStringLiteral("/y")));
}
