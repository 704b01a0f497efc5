/*
 * Registers gallery pages that show the space explorer in its idle, scanning, loaded, empty and
 * failed states. Each builder creates a sheet that owns a page together with the workspace and
 * manual scans the page is wired to, then drives the page's model into the wanted state. The
 * scanning page feeds one hand-made progress report to a manual scan, while the loaded, empty and
 * failed pages write real folders and wait for a real scan to end. The folder must therefore be on
 * disk before the sheet is asked to choose it.
 */
#include "viewmodels/SpaceExplorer/SpaceExplorerTestSupport.h"
#include "views/SpaceExplorer/SpaceExplorerView.h"

#include "support/FakeWorkspace.h"
#include "support/Fixture.h"
#include "support/TestEnvironment.h"
#include "views/gallery/Gallery.h"

#include <QTest>
#include <QVBoxLayout>

namespace {

// The page with scans answered by the test, or by its own explorer when
// `manual` is false; the folder dialog answers `pick`.
class SpaceExplorerSheet : public QWidget {
public:
    SpaceExplorerSheet(const QString& pick, bool manual)
    {
        SpaceExplorerView::Options options;
        options.workspace = &workspace_;
        options.folderPicker = [pick](QWidget*, std::function<void(const QString&)> chosen) { chosen(pick); };
        if (manual)
            options.scan = scans_.scan();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new SpaceExplorerView(std::move(options), this);
        layout->addWidget(page_);
    }
    // The page holds a pointer to workspace_. Left to QWidget's own child cleanup, it would
    // outlive the members, which are destroyed before the base class.
    ~SpaceExplorerSheet() override { delete page_; }

    SpaceExplorerView& page() { return *page_; }
    ManualScans& scans() { return scans_; }

    // The picker answers at once, so the scan is under way when the wait begins. After ten seconds
    // without an end, the sheet is shown in whatever phase it has reached.
    void chooseAndWait()
    {
        page_->model().chooseFolder();
        const bool done = QTest::qWaitFor(
            [&] { return page_->model().phase() != SpaceExplorerViewModel::Phase::scanning; }, 10000);
        Q_UNUSED(done);
        runPostedWork();
    }

private:
    FakeWorkspace workspace_;
    ManualScans scans_;
    SpaceExplorerView* page_ = nullptr;
};

QString galleryFolder(const QString& name)
{
    const QString folder = TestEnvironment::processFolder() + QStringLiteral("/space-explorer-gallery/") + name;
    Fixture::resetDir(folder);
    return folder;
}

}  // namespace

SORVANE_GALLERY_PAGE(QStringLiteral("space-explorer-idle"), [] {
    return std::make_unique<SpaceExplorerSheet>(QString(), true);
}, AppSection::Kind::spaceExplorer);

// The manual scan is never finished, so the page stays on its progress card. The last two numbers
// are 2 inaccessible and 17 skipped items.
SORVANE_GALLERY_PAGE(QStringLiteral("space-explorer-scanning"), [] {
    const QString folder = QStringLiteral("/home/robin/Projects");
    auto sheet = std::make_unique<SpaceExplorerSheet>(folder, true);
    sheet->page().model().chooseFolder();
    sheet->scans().calls.at(0)->progress(
        {folder, folder + QStringLiteral("/website/node_modules/react-dom/cjs"), 3'482'112'000, 48'256, 2, 17});
    runPostedWork();
    return sheet;
});

// Caches adds up to 24 × 600,000 + 2,000,000 = 16,400,000 bytes of content, ahead of Mail with
// 5,500,000. The shortcut link gives the scan something to skip.
SORVANE_GALLERY_PAGE(QStringLiteral("space-explorer-results"), [] {
    const QString root = galleryFolder(QStringLiteral("Library"));
    for (int i = 0; i < 24; ++i)
        Fixture::writeFile(root + QStringLiteral("/Caches/app-%1/blob").arg(i), 600'000);
    Fixture::writeFile(root + QStringLiteral("/Caches/app-3/blob-2"), 2'000'000);
    Fixture::makeLink(root + QStringLiteral("/Caches/app-1"), root + QStringLiteral("/Caches/shortcut"));
    Fixture::writeFile(root + QStringLiteral("/Mail/V10/inbox.mbox"), 4'200'000);
    Fixture::writeFile(root + QStringLiteral("/Mail/V10/sent.mbox"), 1'300'000);
    Fixture::writeFile(root + QStringLiteral("/Preview.app/Contents/MacOS/Preview"), 2'400'000);
    Fixture::writeFile(root + QStringLiteral("/Containers/com.example.notes/Data/notes.db"), 900'000);
    Fixture::writeFile(root + QStringLiteral("/recording.mov"), 3'100'000);
    Fixture::writeFile(root + QStringLiteral("/.DS_Store"), 6'148);
    auto sheet = std::make_unique<SpaceExplorerSheet>(root, false);
    sheet->chooseAndWait();
    return sheet;
}, AppSection::Kind::spaceExplorer);

SORVANE_GALLERY_PAGE(QStringLiteral("space-explorer-empty"), [] {
    auto sheet = std::make_unique<SpaceExplorerSheet>(galleryFolder(QStringLiteral("Empty")), false);
    sheet->chooseAndWait();
    return sheet;
}, AppSection::Kind::spaceExplorer);

// The chosen root is itself a link, which the scan refuses even though its target is a real
// folder.
SORVANE_GALLERY_PAGE(QStringLiteral("space-explorer-failed"), [] {
    const QString base = galleryFolder(QStringLiteral("Failed"));
    Fixture::makeDir(base + QStringLiteral("/Real"));
    Fixture::makeLink(base + QStringLiteral("/Real"), base + QStringLiteral("/Shortcut to Real"));
    auto sheet = std::make_unique<SpaceExplorerSheet>(base + QStringLiteral("/Shortcut to Real"), false);
    sheet->chooseAndWait();
    return sheet;
}, AppSection::Kind::spaceExplorer);
