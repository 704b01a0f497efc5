/*
 * Builds the duplicates page for the gallery in five conditions: idle, mid-scan, failed, without
 * duplicates, and with results. Every page function makes a DuplicatesSheet, which carries the
 * real view on a real finder, and where files are needed it writes them below the home folder
 * first. Scans start through the page's model, and the sheet is handed back after the event queue
 * has been flushed, so the widgets have caught up with the model.
 */
#include "platform/Home.h"
#include "services/DuplicateFinder/DuplicateFinder.h"
#include "viewmodels/DuplicateFinder/DuplicateFinderModel.h"
#include "viewmodels/DuplicateFinder/DuplicateTestSupport.h"
#include "views/DuplicateFinder/DuplicateFinderView.h"
#include "views/design/Components.h"
#include "views/gallery/Gallery.h"

#include <QCoreApplication>
#include <QFile>
#include <QAbstractButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

// Handling one event can post others, such as a layout request after a text change, so the two
// calls are repeated for five rounds. It does not wait for timers or for work on other threads.
void flushEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The page on the window's backdrop, after a real scan of a fixture folder.
// A scan held at its gate is let go before the page goes, and the gate
// stands until the page has gone.
class DuplicatesSheet : public Design::AmbientBackdrop {
public:
    explicit DuplicatesSheet(bool gated = false)
    {
        // The gate exists before the finder is made, and so before a scan can start.
        if (gated)
            gate_ = std::make_unique<ScanGate>();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        DuplicateFinderView::Options options;
        options.chooser = [](QWidget*, std::function<void(const QString&)>) {};
        page_ = new DuplicateFinderView(std::make_unique<DuplicateFinder>(), std::move(options), this);
        layout->addWidget(page_);
        resize(1200, 800);
    }
    ~DuplicatesSheet() override
    {
        if (gate_)
            gate_->release();
        // Without this the base class would delete the page as its child, but only after the
        // members, gate_ among them, had been destroyed.
        delete page_;
    }

    DuplicateFinderView& page() { return *page_; }
    ScanGate* gate() { return gate_.get(); }

    void scanAndWait(const QString& folder)
    {
        page_->model().startScan(folder);
        // qWaitFor runs the event loop while it waits, up to 60 seconds, so the model can change
        // state meanwhile.
        [[maybe_unused]] const bool done =
            QTest::qWaitFor([&] { return page_->model().state() != DuplicateFinderModel::State::scanning; }, 60000);
        flushEvents();
    }

private:
    std::unique_ptr<ScanGate> gate_;
    DuplicateFinderView* page_;
};

QString galleryFolder(const QString& name)
{
    return Home::path() + QStringLiteral("/Gallery/") + name;
}

SORVANE_GALLERY_PAGE(QStringLiteral("duplicates-idle"), [] {
    auto sheet = std::make_unique<DuplicatesSheet>();
    flushEvents();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("duplicates-scanning"), [] {
    auto sheet = std::make_unique<DuplicatesSheet>(true);
    const QString folder = galleryFolder(QStringLiteral("Scanning"));
    makeDuplicateFolder(folder, 3);
    Fixture::writeFile(folder + QStringLiteral("/gate"), 1);
    sheet->page().model().startScan(folder);
    // Holds the page function until the scan stands at the gate; otherwise the page could be
    // pictured before the scan is under way, or after it has ended.
    sheet->gate()->waitUntilReached();
    QTest::qWait(50);
    flushEvents();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("duplicates-failed"), [] {
    auto sheet = std::make_unique<DuplicatesSheet>();
    // Nothing here creates this folder, which is what makes the scan fail.
    sheet->scanAndWait(galleryFolder(QStringLiteral("Missing Folder")));
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("duplicates-empty"), [] {
    auto sheet = std::make_unique<DuplicatesSheet>();
    const QString folder = galleryFolder(QStringLiteral("Tidy Folder"));
    // The two files differ in length as well as content, 3 bytes against 5, so they cannot form a
    // group.
    Fixture::writeFile(folder + QStringLiteral("/notes.txt"), QByteArray("one"));
    Fixture::writeFile(folder + QStringLiteral("/plan.txt"), QByteArray("other"));
    sheet->scanAndWait(folder);
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("duplicates-results"), [] {
    auto sheet = std::make_unique<DuplicatesSheet>();
    const QString folder = galleryFolder(QStringLiteral("Photos"));
    // The fixture is written once; a later build of this page under the same home finds it and
    // goes straight to the scan.
    if (!QFile::exists(folder)) {
        makeDuplicateFolder(folder, 4);
        // Besides the copies the folder gets two special entries: a link to g0/keep, and a hard
        // link, which is a second name for the data of g1/keep and not another copy.
        Fixture::makeLink(folder + QStringLiteral("/g0/keep"), folder + QStringLiteral("/shortcut"));
        ::link(qPrintable(folder + QStringLiteral("/g1/keep")), qPrintable(folder + QStringLiteral("/second name")));
    }
    sheet->scanAndWait(folder);
    DuplicateFinderModel& model = sheet->page().model();
    // The indexes below need at least two groups, the first with two files and the second with
    // three.
    const DuplicateGroup& first = model.result()->groups[0];
    model.setSelected(first.files[1].url, true);
    model.setSelected(model.result()->groups[1].files[2].url, true);
    if (auto* toggle = sheet->findChild<QAbstractButton*>(QStringLiteral("duplicates.skippedToggle")))
        toggle->setChecked(true);
    flushEvents();
    return sheet;
}, AppSection::Kind::duplicates);

}  // namespace
