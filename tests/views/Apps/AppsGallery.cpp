/*
 * Puts the uninstaller's page into fixed states and registers each under a gallery name. A sheet
 * lists applications; where one is chosen, its search is answered at once with prepared paths,
 * except on the scanning page. File sizes come from a worker thread, so the pages that show them
 * set the sizes, choose the application and then wait for the size cache to fill. Desktop pages
 * with applications list what the shared fetcher reads while a fixture is in place; the others use
 * the sample applications or an empty list.
 */
#include "views/Apps/AppsPageSupport.h"
#include "logic/scanning/AppInfoFetcher.h"
#include "platform/Home.h"
#include "support/DesktopAppsFixture.h"
#include "support/LayoutOverride.h"
#include "views/design/Alert.h"
#include "views/gallery/Gallery.h"

#include <QPainter>
#include <QPushButton>

namespace {

// Notion chosen with its files measured, the logs folded and the files
// outside the Library left unticked, as the search leaves them.
class FilesSheet : public AppsSheet {
public:
    explicit FilesSheet(const QString& name) : AppsSheet(name)
    {
        const QList<InstalledApp> apps = sampleApps();
        list(apps);
        const InstalledApp& notion = apps.at(1);
        const QStringList found = notionFiles(notion, Home::path());
        // One size for each path of notionFiles(), in its order. The loop below runs to the end of
        // `found`, so a path added there needs a size here.
        const qint64 sizes[] = {512'300'000, 48'200'000, 310'500'000, 2'400'000, 12'288, 6'100'000, 180'224,
                                1'900'000'000, 96'000'000};
        for (int i = 0; i < found.size(); ++i)
            this->sizes.set(found[i], sizes[i]);
        choose(notion, found);
        // The wait ends once every path is in the cache, or after 10 seconds, when the page is
        // shown as it stands.
        [[maybe_unused]] const bool measured =
            QTest::qWaitFor([&] { return page().filesView()->sizeCache().size() == found.size(); }, 10000);
        page().filesView()->setGroupExpanded(LeftoverGroup::logs, false);
        flushEvents();
    }
};

// The bulk confirmation, laid on the page it belongs to.
class ConfirmSheet : public FilesSheet {
public:
    ConfirmSheet() : FilesSheet(QStringLiteral("confirm"))
    {
        // The base constructor has already answered the search and left files ticked, so this
        // raises a question, which the fake confirmer records.
        page().filesView()->requestBulkRemoval();
        alert_ = Gallery::questionAlert(confirmer.questions.last(), this);
        // The window system frames and dims a sheet; here a scrim and a border stand in.
        scrim_ = new Scrim(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        FilesSheet::resizeEvent(event);
        alert_->move((width() - alert_->width()) / 2, 60);
        scrim_->setGeometry(rect());
        scrim_->sheet = alert_->geometry();
        // The scrim has to cover the page and the alert has to cover the scrim, hence this order.
        scrim_->raise();
        alert_->raise();
    }

private:
    struct Scrim : QWidget {
        using QWidget::QWidget;
        QRect sheet;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(0, 0, 0, 70));
            painter.setPen(QColor(128, 128, 128, 140));
            // A one pixel pen reaches one pixel past the rectangle's width: for a sheet over x 100
            // to 299 the lines fall on 99 and 300, just outside it.
            painter.drawRect(sheet.adjusted(-1, -1, 0, 0));
        }
    };
    Scrim* scrim_;
    Design::Alert* alert_;
};

// Defined where the unnamed namespace is opened again below; within one source file both are the
// same namespace.
std::unique_ptr<QWidget> desktopFiles();

// The desktop layout's own in the desktop layout.
SORVANE_GALLERY_PAGE(QStringLiteral("uninstaller-files"), []() -> std::unique_ptr<QWidget> {
    if (PlatformLayout::isDesktop())
        return desktopFiles();
    return std::make_unique<FilesSheet>(QStringLiteral("files"));
}, AppSection::Kind::apps);

SORVANE_GALLERY_PAGE(QStringLiteral("uninstaller-confirm"), [] { return std::make_unique<ConfirmSheet>(); });

SORVANE_GALLERY_PAGE(QStringLiteral("uninstaller-scanning"), [] {
    auto sheet = std::make_unique<AppsSheet>(QStringLiteral("scanning"));
    const QList<InstalledApp> apps = sampleApps();
    sheet->list(apps);
    sheet->state().setSelectedApp(apps.at(2));
    // The search gets no answer, which keeps the page in its scanning state.
    sheet->state().scanForAppFiles(apps.at(2));
    flushEvents();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("uninstaller-no-files"), [] {
    auto sheet = std::make_unique<AppsSheet>(QStringLiteral("no-files"));
    const QList<InstalledApp> apps = sampleApps();
    sheet->list(apps);
    // An empty answer ends the search, unlike no answer at all.
    sheet->choose(apps.at(4), {});
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("uninstaller-no-apps"), [] {
    auto sheet = std::make_unique<AppsSheet>(QStringLiteral("no-apps"));
    sheet->list({});
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("uninstaller-select-app"), [] {
    auto sheet = std::make_unique<AppsSheet>(QStringLiteral("select-app"));
    sheet->list(sampleApps());
    return sheet;
});

}  // namespace

namespace {

// The desktop's applications, one of each kind, read as the listing reads them.
QList<InstalledApp> desktopApps(const DesktopAppsFixture&)
{
    // The parameter is not read; it makes the caller hold a fixture while the fetcher runs.
    return AppInfoFetcher::shared().fetchInstalledApps();
}

// The AppImage chosen, with what the search finds for it on the desktop.
std::unique_ptr<QWidget> desktopFiles()
{
    const DesktopAppsFixture fixture(Home::path());
    auto sheet = std::make_unique<AppsSheet>(QStringLiteral("desktop-files"));
    const QList<InstalledApp> apps = desktopApps(fixture);
    sheet->list(apps);
    // The result is used without a check against end(), so the fixture has to provide an AppImage.
    const auto photo = std::find_if(apps.begin(), apps.end(), [](const InstalledApp& a) { return a.kind == AppKind::appImage; });
    const QStringList found = QStringList{photo->path, fixture.appImageConfig()} + photo->ownFiles;
    for (const QString& path : found)
        sheet->sizes.set(path, path == photo->path ? 40'000 : 4'096);
    sheet->choose(*photo, found);
    [[maybe_unused]] const bool measured =
        QTest::qWaitFor([&] { return sheet->page().filesView()->sizeCache().size() == found.size(); }, 10000);
    flushEvents();
    return sheet;
}

SORVANE_GALLERY_PAGE(QStringLiteral("uninstaller-desktop-files"), desktopFiles);

// A system package: only its files in the home can be chosen.
SORVANE_GALLERY_PAGE(QStringLiteral("uninstaller-desktop-system"), [] {
    const DesktopAppsFixture fixture(Home::path());
    auto sheet = std::make_unique<AppsSheet>(QStringLiteral("desktop-system"));
    const QList<InstalledApp> apps = desktopApps(fixture);
    sheet->list(apps);
    const auto editor =
        std::find_if(apps.begin(), apps.end(), [](const InstalledApp& a) { return a.kind == AppKind::systemPackage; });
    sheet->sizes.set(fixture.systemPackageCache(), 2'400'000);
    // The package's own path is left out of the answer, so one size completes the cache.
    sheet->choose(*editor, {fixture.systemPackageCache()});
    [[maybe_unused]] const bool measured =
        QTest::qWaitFor([&] { return sheet->page().filesView()->sizeCache().size() == 1; }, 10000);
    flushEvents();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("uninstaller-desktop-no-apps"), [] {
    // Declared before the sheet, so the page is both built and listed under the desktop layout.
    const LayoutOverride layout(PlatformLayout::Kind::desktop);
    auto sheet = std::make_unique<AppsSheet>(QStringLiteral("desktop-no-apps"));
    sheet->list({});
    return sheet;
});

}  // namespace
