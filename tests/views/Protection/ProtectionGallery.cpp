/*
 * Builds gallery pages that show the protection view idle, running and complete, and in the
 * desktop layout. The audits run on scripted answers, and all pages share one fake workspace.
 * Pages meant to look finished wait for the complete phase before they are returned.
 */
#include "views/Protection/ProtectionPageSupport.h"
#include "support/LayoutOverride.h"
#include "views/gallery/Gallery.h"

namespace {

FakeWorkspace& galleryWorkspace()
{
    // Static because the pages keep a pointer to it and live on after the function that built them
    // has returned.
    static FakeWorkspace workspace;
    return workspace;
}

// The desktop layout: the disk encryption and the firewall read, the other
// three not on this system, the settings buttons disabled.
std::unique_ptr<QWidget> desktopAudit()
{
    // Has to come before the page is built and stay until the audit is complete, as both happen
    // under the desktop layout.
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    auto page = std::make_unique<ProtectionView>(
        ProtectionAudit([](ProtectionCommand, const CancelToken&) { return toolAnswer("active\ninactive\ninactive"); },
                        {}, {},
                        [] {
                            return ProtectionFinding{ProtectionCheck::fileVault, ProtectionStatus::enabled,
                                                     QStringLiteral("The disk that holds your home folder is "
                                                                    "encrypted."),
                                                     std::nullopt};
                        }),
        ProtectionView::Options{&galleryWorkspace()});
    page->runAudit();
    waitForPhase(*page, ProtectionView::Phase::complete);
    return page;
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
    // Returned without waiting: the checks are still held, so the page stays in its running phase.
    return page;
});

// The desktop layout's audit in the desktop layout.
SORVANE_GALLERY_PAGE(QStringLiteral("protection-complete"), []() -> std::unique_ptr<QWidget> {
    if (PlatformLayout::isDesktop())
        return desktopAudit();
    auto page = std::make_unique<ProtectionView>(SampleAudit().make(), ProtectionView::Options{&galleryWorkspace()});
    page->runAudit();
    waitForPhase(*page, ProtectionView::Phase::complete);
    return page;
}, AppSection::Kind::protection);

SORVANE_GALLERY_PAGE(QStringLiteral("protection-desktop"), desktopAudit);
