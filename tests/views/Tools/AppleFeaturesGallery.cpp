/*
 * Builds two gallery pages of the same view, one for an older system version with a toggle opened
 * and one with a filled storage list. Both use one shared fake workspace.
 */
#include "platform/Home.h"
#include "platform/SystemRoot.h"
#include "views/Tools/AppleFeaturesPageSupport.h"
#include "views/gallery/Gallery.h"

#include <QToolButton>

namespace {

FakeWorkspace& galleryWorkspace()
{
    // Static because the returned pages keep a pointer to it and live on after the builder has
    // ended.
    static FakeWorkspace workspace;
    return workspace;
}

}  // namespace

SORVANE_GALLERY_PAGE(QStringLiteral("apple-features"), [] {
    // On 15.1 the image and extension rows are not there yet.
    auto page = std::make_unique<AppleFeaturesView>(
        AppleFeaturesView::Options{.workspace = &galleryWorkspace(), .version = OperatingSystemVersion{15, 1, 0}, .measure = {}});
    // The toggle is found by its object name; if none matches, the page is shown as it is.
    if (auto* toggle = page->findChild<QToolButton*>(QStringLiteral("appleFeatures.toggle.intelligence")))
        toggle->setChecked(true);
    QCoreApplication::processEvents();
    return page;
});

SORVANE_GALLERY_PAGE(QStringLiteral("apple-features-storage"), [] {
    GatedMeasure measure;
    *measure.hold = false;
    measure.answer = sampleInventory(SystemRoot::path(), Home::path());
    auto page = std::make_unique<AppleFeaturesView>(AppleFeaturesView::Options{
        .workspace = &galleryWorkspace(), .version = OperatingSystemVersion{26, 0, 0}, .measure = measure.make()});
    page->setPage(AppleFeaturesView::Page::storage);
    page->scanInventory();
    // Measuring ends later, so the builder runs the event loop for up to 20 seconds before it
    // hands over the page.
    [[maybe_unused]] const bool measured = QTest::qWaitFor([&] { return !page->isMeasuring(); }, 20000);
    return page;
});
