/*
 * Tests finding local device backups and moving them to the Trash, with real folders under the
 * fixture's home and a DeviceBackupService that works on them. The page keeps the found backups
 * and the selection, while the state object keeps the removal's progress and result, which
 * therefore outlive the page. Scans and removals end while the test waits in the event loop. A
 * gate in the exclusions reader holds a scan, and a replaceable trash handler holds a move, so a
 * test can inspect the page at a known point.
 */
#include "logic/utilities/AppIdentity.h"
#include "services/DeviceBackupService/DeviceBackupService.h"
#include "platform/Trash.h"
#include "support/Fixture.h"
#include "views/AppleFeatures/AppleFeaturesPageSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

namespace P = DeviceBackupPresenter;

}  // namespace

class DeviceBackupSectionTest : public FixtureTest {
protected:
    void TearDown() override
    {
        // Comes first, because a test that ended early may have left a scan waiting at the gate,
        // and that scan could not finish while the page and state are taken down.
        scanGate->release();
        page.reset();
        bundle.reset();
        FixtureTest::TearDown();
    }

    QString root() const { return home() + QStringLiteral("/Library/Application Support/MobileSync/Backup"); }

    // Writes what the scan accepts as a complete backup: the manifest and info files, and a
    // Status.plist whose SnapshotState is "finished". The payload is the size of one data file, so
    // tests can give backups different sizes.
    QString makeBackup(const QString& name, qint64 payload = 4096)
    {
        const QString folder = root() + QLatin1Char('/') + name;
        for (const char* file : {"Manifest.plist", "Info.plist", "Manifest.db"})
            Fixture::writeFile(folder + QLatin1Char('/') + QLatin1String(file), QByteArray("x"));
        Fixture::writeFile(folder + QStringLiteral("/Status.plist"),
                           QByteArray("<plist version=\"1.0\"><dict><key>SnapshotState</key><string>finished</string>"
                                      "</dict></plist>"));
        Fixture::writeFile(folder + QStringLiteral("/ab/abcdef"), payload);
        return folder;
    }

    // Without a trash handler the service does its own move, which lands in .Trash under the
    // fixture's home. Call this after setting up folders or before, since nothing is scanned until
    // scan() or the button asks for it.
    AppleFeaturesView& open(AppleFeaturesView::Measure measure = {}, DeviceBackupService::TrashHandler trash = {})
    {
        bundle = std::make_unique<StateBundle>(scratch() + QStringLiteral("/state"));
        service = std::make_shared<DeviceBackupService>(
            home(), DeviceBackupService::Options{.trashHandler = std::move(trash),
                                                 .exclusions = [reads = exclusionReads, gate = scanGate] {
                                                     // Runs inside a scan. Counting comes after the gate,
                                                     // so a held scan has not been counted yet. The
                                                     // counter is a plain int: read it when no scan is
                                                     // running. Both pointers are copied, so the callable
                                                     // does not depend on the fixture object.
                                                     gate->pass();
                                                     ++*reads;
                                                     return QStringList();
                                                 },
                                                 .limits = {}});
        page = std::make_unique<AppleFeaturesView>(*bundle->state,
                                                   AppleFeaturesView::Options{.workspace = &workspace,
                                                                              .version = OperatingSystemVersion{26, 0, 0},
                                                                              .measure = std::move(measure),
                                                                              .backupService = service});
        // Selected before the first show, since the backup section and its buttons belong to the
        // storage tab.
        page->setPage(AppleFeaturesView::Page::storage);
        page->resize(1000, 900);
        page->show();
        settle();
        return *page;
    }

    static void settle()
    {
        flushEvents();
        // Several tests assert that a list or report is gone. A widget still waiting for its
        // deferred deletion would be found by name and fail them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Needs the gate open, or it runs into the timeout. The assertion returns from this helper
    // alone: after a timeout the calling test goes on with its next line, already marked as
    // failed.
    void scan()
    {
        page->scanBackups();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isScanningBackups(); }, 20000));
        settle();
    }

    QString shown(const QString& name) const
    {
        const auto* label = page->findChild<QLabel*>(name);
        return label && label->isVisibleTo(page.get()) ? label->text() : QString();
    }

    // Reads the page's data and not its widgets, so it gives the found backups in page order even
    // where no row is drawn.
    QStringList rows() const
    {
        QStringList names;
        for (const DeviceBackup& backup : page->backups())
            names << backup.name();
        return names;
    }

    // Waits on the state object and never touches the page, so it also works after page.reset().
    void waitForRemoval()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bundle->state->deviceBackupRemovalInProgress(); }, 20000));
        settle();
    }

    FakeWorkspace workspace;
    std::shared_ptr<int> exclusionReads = std::make_shared<int>(0);
    // Holds a scan where it reads the exclusions, until the test lets it go.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        // Guarded by the mutex, since the test thread changes it while a scan may be reading it in
        // pass().
        bool held = false;
        void hold()
        {
            std::lock_guard lock(mutex);
            held = true;
        }
        void release()
        {
            {
                std::lock_guard lock(mutex);
                held = false;
            }
            // Notifies after the lock is dropped, so that a woken thread does not run straight
            // into a mutex that is still taken.
            opened.notify_all();
        }
        void pass()
        {
            std::unique_lock lock(mutex);
            // The predicate lets a scan through at once when the gate is open, and sends it back
            // to waiting after a spurious wakeup. A release() that came before the wait is not
            // lost either, because held is already false.
            opened.wait(lock, [&] { return !held; });
        }
    };
    std::shared_ptr<Gate> scanGate = std::make_shared<Gate>();
    std::unique_ptr<StateBundle> bundle;
    std::shared_ptr<DeviceBackupService> service;
    std::unique_ptr<AppleFeaturesView> page;
};

TEST_F(DeviceBackupSectionTest, TwoQuickPressesScanOnceAndStopDropsTheAnswer)
{
    makeBackup(QStringLiteral("one"));
    open();
    EXPECT_EQ(page->findBackupsButton()->text(), QStringLiteral("Find backups"));
    // Held before the first press, so the scan cannot finish between the two presses and make the
    // second a legitimate new scan.
    scanGate->hold();
    page->findBackupsButton()->click();
    page->findBackupsButton()->click();
    EXPECT_TRUE(page->isScanningBackups());
    EXPECT_FALSE(page->findBackupsButton()->isEnabled());
    EXPECT_EQ(shown(QStringLiteral("appleFeatures.backupProgress")), QStringLiteral("Checking local backups…"));
    scanGate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isScanningBackups(); }, 20000));
    settle();
    // One read stands for one scan: the second press met a disabled button, on which click() does
    // nothing.
    EXPECT_EQ(*exclusionReads, 1);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("one")});
    EXPECT_EQ(page->findBackupsButton()->text(), QStringLiteral("Scan again"));

    // Stopped at once: the answer that comes back afterwards is dropped. The
    // scan is held so that it cannot answer inside the call that starts it.
    scanGate->hold();
    page->scanBackups();
    page->stopBackupScan();
    scanGate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isScanningBackups(); }, 20000));
    settle();
    // The backup found by the first scan is gone as well. A stopped backup scan leaves no earlier
    // list, unlike a stopped storage measurement, which keeps its previous results.
    EXPECT_TRUE(page->backups().isEmpty());
    EXPECT_FALSE(page->backupsScanned());
    EXPECT_EQ(shown(QStringLiteral("appleFeatures.removalNotice")), QLatin1String(P::scanStoppedNotice));
    EXPECT_EQ(page->findBackupsButton()->text(), QStringLiteral("Find backups"));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("appleFeatures.backupList")));
}

TEST_F(DeviceBackupSectionTest, EmptyScansSayWhetherIssuesHideBackups)
{
    open();
    scan();
    // No backup has been written at this point, and that counts as an ordinary empty result: no
    // issue is listed.
    EXPECT_EQ(shown(QStringLiteral("appleFeatures.noBackups")), QStringLiteral("No complete local device backups were found."));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("appleFeatures.backupIssues")));

    Fixture::makeDir(scratch() + QStringLiteral("/elsewhere"));
    // A link inside the backup folder that leads outside it. The scan neither offers it as a
    // backup nor drops it silently, but reports it as one location left out, which also changes
    // the wording of the empty message.
    Fixture::makeLink(scratch() + QStringLiteral("/elsewhere"), root() + QStringLiteral("/linked"));
    scan();
    auto* issues = page->findChild<QWidget*>(QStringLiteral("appleFeatures.backupIssues"));
    ASSERT_TRUE(issues);
    auto* toggle = issues->findChild<QAbstractButton*>(QStringLiteral("disclosure"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("1 backup location could not be included"));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(shown(QStringLiteral("appleFeatures.noBackups")),
              QStringLiteral("No backups are available to select. Review the scan issues above."));
}

TEST_F(DeviceBackupSectionTest, ConfirmingMovesTheSelectionAndPrunesOnlyMovedRows)
{
    GatedMeasure measure;
    *measure.hold = false;
    measure.answer = sampleInventory(systemRoot(), home());
    makeBackup(QStringLiteral("a"), 16384);
    makeBackup(QStringLiteral("b"), 8192);
    makeBackup(QStringLiteral("c"));
    open(measure.make());
    // Measured before the backups are touched, so the test can see the removal throw this
    // inventory away.
    page->scanInventory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isMeasuring(); }, 20000));
    scan();
    ASSERT_EQ(rows(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_FALSE(page->reviewButton()->isEnabled());

    page->findChild<QCheckBox*>(QStringLiteral("appleFeatures.select.a"))->click();
    page->findChild<QCheckBox*>(QStringLiteral("appleFeatures.select.b"))->click();
    EXPECT_EQ(shown(QStringLiteral("appleFeatures.selectedCount")), QStringLiteral("2 selected"));
    ASSERT_TRUE(page->reviewButton()->isEnabled());
    // "b" changes after the review: only "a" moves.
    Fixture::writeFile(root() + QStringLiteral("/b/ab/new"), 1);
    // Return answers "Cancel": the removal is never the default.
    page->reviewButton()->click();
    // A guarded pointer, because the dialog may delete itself when it closes. The check after the
    // key press accepts either a deleted dialog or a hidden one.
    QPointer<DeviceBackupConfirmation> first = page->confirmation();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->moveButton()->isDefault());
    EXPECT_TRUE(first->cancelButton()->isDefault());
    QTest::keyClick(first, Qt::Key_Return);
    flushEvents();
    EXPECT_FALSE(first && first->isVisible());
    EXPECT_FALSE(bundle->state->deviceBackupRemovalInProgress());

    page->reviewButton()->click();
    DeviceBackupConfirmation* sheet = page->confirmation();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 560);
    // Still two backups: cancelling the first dialog left the selection as it was.
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("deviceBackupConfirmation.title"))->text(),
              QStringLiteral("Move 2 backups to the Trash?"));
    EXPECT_EQ(sheet->windowTitle(), AppIdentity::name()) << "the heading is not repeated in the title bar";
    EXPECT_LE(sheet->findChild<QWidget*>(QStringLiteral("deviceBackupConfirmation.list"))->height(), 220);
    sheet->moveButton()->click();
    // The move starts at once; on a busy machine it may already have ended.
    EXPECT_TRUE(bundle->state->deviceBackupRemovalInProgress() || bundle->state->deviceBackupRemovalResult());
    waitForRemoval();

    // "b" stays because its move was refused, and "c" was never selected. The selection is emptied
    // all the same, so "b" is not left ticked for another try.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(page->backupSelection().isEmpty());
    // One backup did move, so the measured sizes no longer hold and the inventory is dropped with
    // a notice.
    EXPECT_FALSE(page->inventory());
    EXPECT_EQ(page->inventoryNotice(), QLatin1String(P::storageChangedNotice));
    const std::optional<DeviceBackupRemovalResult> result = bundle->state->deviceBackupRemovalResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->removedPaths, QStringList{root() + QStringLiteral("/a")});
    EXPECT_EQ(result->errors, QStringList{QStringLiteral("b: The backup changed. Scan again after the backup finishes: ")
                                          + root() + QStringLiteral("/b")});
    EXPECT_EQ(shown(QStringLiteral("appleFeatures.backupReport.title")), QStringLiteral("1 backup moved to the Trash"));
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/a/Status.plist")));

    // Nothing moved: the measurement stays. Dismissing the report clears it.
    page->scanInventory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isMeasuring(); }, 20000));
    // After the prune, index 0 is "b", and the page still holds the record from before its extra
    // file was written. With no new scan the removal is refused again, so 0 backups move and the
    // inventory stays valid.
    page->removeBackups({page->backups().at(0)});
    waitForRemoval();
    EXPECT_TRUE(page->inventory());
    EXPECT_EQ(shown(QStringLiteral("appleFeatures.backupReport.title")), QStringLiteral("0 backups moved to the Trash"));
    page->findChild<QPushButton*>(QStringLiteral("appleFeatures.backupReport.dismiss"))->click();
    settle();
    EXPECT_FALSE(bundle->state->deviceBackupRemovalResult());
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("appleFeatures.backupReport")));
}

// Tries the removal at three levels while a smart scan runs: the review button, the confirmation
// sheet, and removeBackups() itself. Each has to hold it back, because the scan can start after an
// earlier check has passed.
TEST_F(DeviceBackupSectionTest, RemovalWaitsForAScanOrCleanToFinish)
{
    makeBackup(QStringLiteral("a"));
    open();
    scan();
    page->setBackupSelected(root() + QStringLiteral("/a"), true);
    settle();
    ASSERT_TRUE(page->reviewButton()->isEnabled());

    bundle->state->startSmartScan();
    settle();
    // Makes sure the scan is still running, since the checks below mean nothing without it.
    ASSERT_TRUE(bundle->state->scanState().isScanning());
    EXPECT_FALSE(page->reviewButton()->isEnabled());
    EXPECT_EQ(shown(QStringLiteral("appleFeatures.backupsWait")), QLatin1String(P::waitNotice));
    // Called directly because the button is disabled. The sheet still opens, but it shows the wait
    // line and its move button is off.
    page->reviewSelectedBackups();
    ASSERT_TRUE(page->confirmation());
    EXPECT_FALSE(page->confirmation()->moveButton()->isEnabled());
    EXPECT_TRUE(page->confirmation()->findChild<QLabel*>(QStringLiteral("deviceBackupConfirmation.wait")));
    page->confirmation()->cancelButton()->click();

    // Goes past both the button and the sheet. The refusal has to leave the folder on disk and put
    // the wait notice on the page.
    page->removeBackups(page->backups());
    settle();
    EXPECT_FALSE(bundle->state->deviceBackupRemovalInProgress());
    EXPECT_EQ(shown(QStringLiteral("appleFeatures.removalNotice")), QLatin1String(P::waitNotice));
    EXPECT_TRUE(Fixture::exists(root() + QStringLiteral("/a/Status.plist")));
}

TEST_F(DeviceBackupSectionTest, ARemovalHoldsThePageAndEndsAfterThePageIsGone)
{
    makeBackup(QStringLiteral("a"), 8192);
    makeBackup(QStringLiteral("b"));
    // The first move waits until the test lets it go. The test holds the
    // service, so the page can go while the move waits.
    auto entered = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    const QString home = this->home();
    // Announces itself, waits for the test, then does a real move. An empty optional means the
    // move worked; a string is the reason it did not. The home path is copied in, so the handler
    // needs nothing from the fixture.
    open({}, [entered, release, home](int folder, const QString& name, const QString& path) -> std::optional<QString> {
        *entered = true;
        while (!*release)
            QThread::msleep(1);
        const Trash::MoveResult moved = Trash(home).moveToTrash(folder, name, path);
        return moved.ok() ? std::nullopt : std::optional<QString>(moved.error->description);
    });
    scan();
    page->removeBackups(page->backups());
    // Waits until the handler has been entered, so the checks below see a move truly under way and
    // not one still being prepared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered->load(); }, 20000));
    settle();
    ASSERT_TRUE(bundle->state->deviceBackupRemovalInProgress());
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("appleFeatures.tab.storage"))->isEnabled());
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("appleFeatures.removalLine"))->isVisibleTo(page.get()));
    EXPECT_FALSE(page->measureButton()->isEnabled());
    EXPECT_FALSE(page->findBackupsButton()->isEnabled());
    // The buttons are disabled, so the methods are called directly: neither a measurement nor a
    // scan may start while folders are being moved.
    page->scanInventory();
    page->scanBackups();
    EXPECT_FALSE(page->isMeasuring());
    EXPECT_FALSE(page->isScanningBackups());
    EXPECT_EQ(shown(QStringLiteral("appleFeatures.backupProgress")),
              QStringLiteral("Checking and moving selected backups to the Trash…"));

    // The page goes while "a" is being moved: "b" stays.
    page.reset();
    *release = true;
    waitForRemoval();
    // The move already begun is completed and reported, and the cancellation is added as an error
    // line in place of "b". The result is read from the state object, as there is no page left to
    // show it.
    EXPECT_EQ(bundle->state->deviceBackupRemovalResult(),
              (DeviceBackupRemovalResult{{root() + QStringLiteral("/a")}, {DeviceBackupRemovalResult::cancellationLine()}}));
    // The state has to accept a new removal afterwards; a flag left set by the vanished page would
    // block later ones for good.
    EXPECT_TRUE(bundle->state->canRemoveDeviceBackups());
    EXPECT_TRUE(Fixture::exists(root() + QStringLiteral("/b/Status.plist")));
}
