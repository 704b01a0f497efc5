#include "views/Protection/ProtectionPageSupport.h"
#include "views/gallery/Gallery.h"

namespace {

FakeWorkspace& galleryWorkspace()
{
    static FakeWorkspace workspace;
    return workspace;
}

}  // namespace

SORVANE_GALLERY_PAGE(QStringLiteral("protection-idle"), [] {
    return std::make_unique<ProtectionView>(SampleAudit().make(), ProtectionView::Options{&galleryWorkspace()});
});

SORVANE_GALLERY_PAGE(QStringLiteral("protection-running"), [] {
    SampleAudit sample;
    *sample.hold = true;  // released when the page goes
    auto page = std::make_unique<ProtectionView>(sample.make(), ProtectionView::Options{&galleryWorkspace()});
    page->runAudit();
    return page;
});

SORVANE_GALLERY_PAGE(QStringLiteral("protection-complete"), [] {
    auto page = std::make_unique<ProtectionView>(SampleAudit().make(), ProtectionView::Options{&galleryWorkspace()});
    page->runAudit();
    waitForPhase(*page, ProtectionView::Phase::complete);
    return page;
}, AppSection::Kind::protection);
