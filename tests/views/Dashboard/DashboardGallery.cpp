/*
 * Builds the Overview page in five fixed situations for the gallery: idle, scanning, results,
 * cleaning and cleaned. Each entry makes a sheet with its own state bundle, drives the fake
 * scanner and cleaner to the wanted point, and opens the page last, so that the page starts out in
 * that phase. Unfinished phases stay put because the fake is simply left without a final answer.
 */
#include "support/TestEnvironment.h"
#include "viewmodels/ScanProgressTicker.h"
#include "views/Dashboard/DashboardView.h"
#include "views/design/Components.h"
#include "views/gallery/Gallery.h"
#include "views/Shell/ShellTestSupport.h"

#include <QVBoxLayout>

namespace {

// The Overview on a state object of its own, over the window background.
class OverviewSheet : public Design::AmbientBackdrop {
public:
    explicit OverviewSheet(const QString& name)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/gallery-overview-") +
                                                name))
    {
        // The state object's clock stands at 9:30; the page looks two hours later.
        bundle_->state->loadDiskInfo();
        // The numbers are total, free, used and purgeable bytes, with used being total less free:
        // 494.38 GB less 128.6 GB is 365.78 GB. The request made just above has to exist before it
        // can be answered.
        answerDisk({494'380'000'000, 128'600'000'000, 365'780'000'000, 12'400'000'000});
    }
    // The page refers to the state inside the bundle. Left to QWidget, the page would be deleted
    // only after the bundle_ member had already gone, so it is deleted here first.
    ~OverviewSheet() override { delete page_; }

    StateBundle& bundle() { return *bundle_; }
    AppState& state() { return *bundle_->state; }

    // Answers the latest disk request, so at least one must have been made. Flushing the events
    // lets the result reach the state before the caller goes on.
    void answerDisk(const DiskInfo& disk)
    {
        auto promise = bundle_->scanner->diskCalls.back();
        promise->addResult(disk);
        promise->finish();
        flushEvents();
    }

    void openPage()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        DashboardView::Options options;
        options.clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(11, 30), Qt::UTC); };
        // No timer is started, so the relative times on the sheet stay as the fixed clock gives
        // them.
        options.everyMinute = [](QObject*, std::function<void()>) {};
        // Questions are swallowed without an answer, so a click in the gallery cannot start a
        // cleanup.
        options.confirm = [](QWidget*, const QString&, const QString&, std::function<void(bool)>) {};
        page_ = new DashboardView(state(), {}, options, this);
        layout->addWidget(page_);
    }

private:
    std::unique_ptr<StateBundle> bundle_;
    // Null until openPage() runs; deleting it in the destructor is harmless then.
    DashboardView* page_ = nullptr;
};

// Starts from the shared fixture and sets three categories anew; assigning through the key
// replaces a list that was already there.
QHash<CleaningCategory, QList<CleanableItem>> galleryJunk(const QString& home)
{
    QHash<CleaningCategory, QList<CleanableItem>> junk = fixtureJunk(home);
    junk[CleaningCategory::trashBins] = {makeItem(home + "/.Trash/old-installer.dmg", 812'000'000,
                                                  CleaningCategory::trashBins)};
    junk[CleaningCategory::nodeCache] = {makeItem(home + "/.npm/_cacache", 640'000'000, CleaningCategory::nodeCache),
                                         makeItem(home + "/.cache/yarn", 96'000'000, CleaningCategory::nodeCache,
                                                  false)};
    junk[CleaningCategory::largeFiles] = {makeItem(home + "/Downloads/recording.mov", 2'100'000'000,
                                                   CleaningCategory::largeFiles, false)};
    return junk;
}

SORVANE_GALLERY_PAGE(QStringLiteral("overview-idle"), [] {
    auto sheet = std::make_unique<OverviewSheet>(QStringLiteral("idle"));
    sheet->openPage();
    return sheet;
}, AppSection::overview());

// The page opens in the middle of a scan, because the fifth category never gets its answer.
SORVANE_GALLERY_PAGE(QStringLiteral("overview-scanning"), [] {
    auto sheet = std::make_unique<OverviewSheet>(QStringLiteral("scanning"));
    StateBundle& bundle = sheet->bundle();
    sheet->state().startSmartScan();
    flushEvents();
    const QHash<CleaningCategory, QList<CleanableItem>> junk = galleryJunk(Home::path());
    // The first four categories are measured; the fifth is being scanned.
    for (size_t i = 0; i < 4; ++i) {
        // The events are flushed after each answer so that the state takes it in before the next
        // call is looked up. A category without an entry in the junk is answered with an empty
        // list.
        bundle.scanner->answer(i, junk.value(bundle.scanner->calls.at(i).category));
        flushEvents();
    }
    sheet->state().scanTicker().setPath(Home::path() + QStringLiteral("/.Trash/Photos Library backup/resources/"
                                                                      "derivatives/masters/4/48F1C2A0-large.jpeg"));
    sheet->openPage();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("overview-results"), [] {
    auto sheet = std::make_unique<OverviewSheet>(QStringLiteral("results"));
    sheet->bundle().scanWith(galleryJunk(Home::path()));
    sheet->openPage();
    return sheet;
}, AppSection::overview());

// The cleaner reports 62 percent and then nothing more, so the sheet stays in the cleaning phase.
// The flush before it lets the clean call arrive, without which at(0) would have nothing to
// return.
SORVANE_GALLERY_PAGE(QStringLiteral("overview-cleaning"), [] {
    auto sheet = std::make_unique<OverviewSheet>(QStringLiteral("cleaning"));
    StateBundle& bundle = sheet->bundle();
    bundle.scanWith(galleryJunk(Home::path()));
    sheet->state().cleanAll();
    flushEvents();
    bundle.cleaner->cleanCalls.at(0).progress(0.62);
    flushEvents();
    sheet->openPage();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("overview-cleaned"), [] {
    auto sheet = std::make_unique<OverviewSheet>(QStringLiteral("cleaned"));
    StateBundle& bundle = sheet->bundle();
    // Set before cleanAll(), so that the fake answers the clean call by itself and reports the
    // given items as removed. The flush below then carries the state on to cleaned.
    bundle.cleaner->autoClean = [](const QList<CleanableItem>& items) { return removed(items); };
    bundle.scanWith(galleryJunk(Home::path()));
    sheet->state().cleanAll();
    flushEvents();
    sheet->openPage();
    return sheet;
});

}  // namespace
