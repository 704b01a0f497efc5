/*
 * Registers gallery pages for the Apple features view, its storage tab and the device backup
 * dialog, each in a fixed state. A page builds a sheet with chosen options, such as a system
 * version, a measurement or a backup service, then switches tabs and starts scans through the
 * view's own methods. Scans finish in the background, so a page waits for them before it selects,
 * expands or scrolls anything. Backups are small files written for the purpose, and the removal
 * report is set on the state directly.
 */
#include "platform/Home.h"
#include "platform/SystemRoot.h"
#include "support/LayoutOverride.h"
#include "views/AppleFeatures/AppleFeaturesPageSupport.h"
#include "views/gallery/Gallery.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "services/DeviceBackupService/DeviceBackupService.h"

namespace {

// The options hold a bare pointer to the workspace, so it has to outlive every sheet. A function's
// static lives until the program ends, and the pages share the one object.
FakeWorkspace& galleryWorkspace()
{
    static FakeWorkspace workspace;
    return workspace;
}

}  // namespace

SORVANE_GALLERY_PAGE(QStringLiteral("apple-features"), [] {
    // On 15.1 the image and extension rows are not there yet.
    auto sheet = std::make_unique<AppleFeaturesSheet>(
        QStringLiteral("features"), AppleFeaturesView::Options{.workspace = &galleryWorkspace(),
                                                               .version = OperatingSystemVersion{15, 1, 0},
                                                               .measure = {},
                                                               .backupService = {}});
    // The toggle is looked up by name and skipped if it is not found, in which case the page is
    // shown as it opened.
    if (auto* toggle = sheet->findChild<QAbstractButton*>(QStringLiteral("appleFeatures.toggle.intelligence")))
        toggle->setChecked(true);
    QCoreApplication::processEvents();
    return sheet;
}, AppSection::Kind::appleFeatures);

// The desktop layout: each tab says why it has nothing here.
SORVANE_GALLERY_PAGE(QStringLiteral("apple-features-desktop"), [] {
    // The override is a local object, so it covers the building of the sheet and ends when this
    // function returns.
    const LayoutOverride layout(PlatformLayout::Kind::desktop);
    return std::make_unique<AppleFeaturesSheet>(
        QStringLiteral("features-desktop"), AppleFeaturesView::Options{.workspace = &galleryWorkspace(),
                                                                       .version = std::nullopt,
                                                                       .measure = {},
                                                                       .backupService = {}});
});

SORVANE_GALLERY_PAGE(QStringLiteral("apple-features-storage-desktop"), [] {
    // It must still be in place for the change of tab below, not just for the constructor.
    const LayoutOverride layout(PlatformLayout::Kind::desktop);
    auto sheet = std::make_unique<AppleFeaturesSheet>(
        QStringLiteral("storage-desktop"), AppleFeaturesView::Options{.workspace = &galleryWorkspace(),
                                                                      .version = std::nullopt,
                                                                      .measure = {},
                                                                      .backupService = {}});
    sheet->page().setPage(AppleFeaturesView::Page::storage);
    return sheet;
});

// No measurement is given and no scan is started, so the tab appears as it is before a first
// measurement.
SORVANE_GALLERY_PAGE(QStringLiteral("apple-features-storage-unmeasured"), [] {
    auto sheet = std::make_unique<AppleFeaturesSheet>(
        QStringLiteral("unmeasured"), AppleFeaturesView::Options{.workspace = &galleryWorkspace(),
                                                                 .version = OperatingSystemVersion{26, 0, 0},
                                                                 .measure = {},
                                                                 .backupService = {}});
    sheet->page().setPage(AppleFeaturesView::Page::storage);
    return sheet;
}, AppSection::Kind::appleFeatures);

SORVANE_GALLERY_PAGE(QStringLiteral("apple-features-storage"), [] {
    // The gate is opened and the answer filled in before make() is called: the closure copies the
    // answer, so a later change would not reach it. With the gate left closed the scan would hold
    // until the wait below runs out.
    GatedMeasure measure;
    *measure.hold = false;
    measure.answer = sampleInventory(SystemRoot::path(), Home::path());
    auto sheet = std::make_unique<AppleFeaturesSheet>(
        QStringLiteral("storage"), AppleFeaturesView::Options{.workspace = &galleryWorkspace(),
                                                              .version = OperatingSystemVersion{26, 0, 0},
                                                              .measure = measure.make(),
                                                              .backupService = {}});
    AppleFeaturesView* page = &sheet->page();
    page->setPage(AppleFeaturesView::Page::storage);
    page->scanInventory();
    // The wait runs the event loop for up to 20 seconds. Its result is not used: after a timeout
    // the page is shown while still measuring.
    [[maybe_unused]] const bool measured = QTest::qWaitFor([&] { return !page->isMeasuring(); }, 20000);
    return sheet;
}, AppSection::Kind::appleFeatures);

namespace {

// The Storage tab of a page whose backup folder holds three backups and an
// unfinished one, scanned.
std::unique_ptr<AppleFeaturesSheet> backupsSheet(const QString& name)
{
    // The name keeps the folders of the two backup pages apart. The backup service gets the same
    // home that the backups are written to.
    const QString home = TestEnvironment::processFolder() + QStringLiteral("/backups-") + name;
    writeDeviceBackup(home, QStringLiteral("00008110-001A2B3C4D5E6F70"), 2'400'000);
    writeDeviceBackup(home, QStringLiteral("00008030-000C1D2E3F405162"), 900'000);
    writeDeviceBackup(home, QStringLiteral("00008101-0012A4B6C8D0E2F4"), 120'000);
    // The backup is written complete and then loses its Manifest.db, which makes it the unfinished
    // one and gives the issues section something to show.
    const QString unfinished = writeDeviceBackup(home, QStringLiteral("00008120-0004B2C3D4E5F607"), 10);
    QFile::remove(unfinished + QStringLiteral("/Manifest.db"));
    auto sheet = std::make_unique<AppleFeaturesSheet>(
        name, AppleFeaturesView::Options{.workspace = &galleryWorkspace(),
                                         .version = OperatingSystemVersion{26, 0, 0},
                                         .measure = {},
                                         .backupService = std::make_shared<DeviceBackupService>(home)});
    AppleFeaturesView& page = sheet->page();
    page.setPage(AppleFeaturesView::Page::storage);
    page.scanBackups();
    // The backups can be read from the page only after the scan, so the callers rely on this wait.
    // After 20 seconds the sheet is returned even if the scan goes on.
    [[maybe_unused]] const bool scanned = QTest::qWaitFor([&] { return !page.isScanningBackups(); }, 20000);
    flushEvents();
    return sheet;
}

}  // namespace

SORVANE_GALLERY_PAGE(QStringLiteral("apple-features-backups"), [] {
    auto sheet = backupsSheet(QStringLiteral("list"));
    AppleFeaturesView& page = sheet->page();
    // Selects the first two backups, or fewer if the scan found fewer. A backup is named by its
    // path, as the page itself reports it.
    for (qsizetype i = 0; i < 2 && i < page.backups().size(); ++i)
        page.setBackupSelected(page.backups()[i].path, true);
    flushEvents();
    if (auto* issues = page.findChild<QWidget*>(QStringLiteral("appleFeatures.backupIssues")))
        if (auto* toggle = issues->findChild<QAbstractButton*>(QStringLiteral("disclosure")))
            toggle->setChecked(true);
    // The section is at the end of the tab.
    if (auto* scroll = page.findChild<QScrollArea*>())
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    return sheet;
}, AppSection::Kind::appleFeatures);

SORVANE_GALLERY_PAGE(QStringLiteral("apple-features-backup-report"), [] {
    auto sheet = backupsSheet(QStringLiteral("report"));
    // The report needs a path that looks real, so it takes the first scanned backup; if there is
    // none, an empty path stands in.
    const QString root = sheet->page().backups().isEmpty() ? QString() : sheet->page().backups()[0].path;
    // The result holds one removed path and one failure, so both halves of the report appear. No
    // removal is run and the files stay where they are.
    sheet->bundle().state->setDeviceBackupRemovalResult(DeviceBackupRemovalResult{
        {root},
        {QStringLiteral("00008030-000C1D2E3F405162: The backup changed. Scan again after the backup finishes")}});
    // The page builds the report when it handles the change of state, so the events run before its
    // path list is looked up.
    flushEvents();
    if (auto* paths = sheet->page().findChild<QWidget*>(QStringLiteral("appleFeatures.backupReport.paths")))
        if (auto* toggle = paths->findChild<QAbstractButton*>(QStringLiteral("disclosure")))
            toggle->setChecked(true);
    return sheet;
});

// The dialog gets its backups as plain values, so no files are written and the sizes can be large:
// 48.3 and 12.7 billion bytes, 61 billion together. The callback does nothing, so confirming here
// removes nothing.
SORVANE_GALLERY_PAGE(
    QStringLiteral("device-backup-confirmation"),
    [] {
        const QString root = Home::path() + QStringLiteral("/Library/Application Support/MobileSync/Backup/");
        QList<DeviceBackup> backups;
        for (const auto& [name, size] : {std::pair{"00008110-001A2B3C4D5E6F70", 48'300'000'000LL},
                                         std::pair{"00008030-000C1D2E3F405162", 12'700'000'000LL}})
            backups.append(DeviceBackup{root + QLatin1String(name), size, QDateTime(), QString(), {}});
        return std::make_unique<DeviceBackupConfirmation>(backups, true, [] {}, nullptr);
    },
    QSize(560, 330));
