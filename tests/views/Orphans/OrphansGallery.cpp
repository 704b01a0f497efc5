/*
 * Registers gallery pages that show the orphans page filled, searching and empty, with desktop
 * variants. Each builder makes an OrphansSheet under its own name, prepares entries and sizes if
 * it needs them, runs or holds a search and returns the sheet to the gallery. Sizes are set before
 * the search, because search() also waits for them to be measured.
 */
#include "views/Orphans/OrphansPageSupport.h"
#include "views/gallery/Gallery.h"

#include "platform/Home.h"
#include "support/DesktopAppsFixture.h"
#include "support/LayoutOverride.h"

namespace {

// Declared ahead because the first page calls it, while its body stands further down.
std::unique_ptr<QWidget> desktopOrphans();

// The desktop layout's own in the desktop layout.
SORVANE_GALLERY_PAGE(QStringLiteral("orphans-list"), []() -> std::unique_ptr<QWidget> {
    if (PlatformLayout::isDesktop())
        return desktopOrphans();
    auto sheet = std::make_unique<OrphansSheet>(QStringLiteral("list"));
    const QStringList made = makeSampleOrphans(Home::path());
    // Matched by position with the five paths of makeSampleOrphans(), so the two lists must keep
    // the same length.
    const qint64 sizes[] = {812'400'000, 24'600'000, 3'100'000, 184'320, 9'800'000};
    for (qsizetype i = 0; i < made.size(); ++i)
        sheet->setSize(made[i], sizes[i]);
    sheet->search();
    sheet->page().setSelected(made[0], true);
    sheet->page().setSelected(made[2], true);
    flushEvents();
    return sheet;
}, AppSection::Kind::orphans);

SORVANE_GALLERY_PAGE(QStringLiteral("orphans-searching"), [] {
    auto sheet = std::make_unique<OrphansSheet>(QStringLiteral("searching"));
    sheet->files.held = true;
    // Starts the search directly, since the sheet's search() would wait up to ten seconds for an
    // end that the held listing prevents.
    sheet->state().findOrphans();
    flushEvents();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("orphans-empty"), [] {
    return std::make_unique<OrphansSheet>(QStringLiteral("empty"));
});

}  // namespace

namespace {

// The desktop: the data of two Flatpaks installed nowhere any more.
std::unique_ptr<QWidget> desktopOrphans()
{
    const DesktopAppsFixture fixture(Home::path());
    auto sheet = std::make_unique<OrphansSheet>(QStringLiteral("desktop"));
    const QStringList gone = fixture.goneFlatpakData();
    sheet->setSize(gone[0], 184'300'000);
    sheet->setSize(gone[1], 2'900'000);
    sheet->search();
    sheet->page().setSelected(gone[0], true);
    flushEvents();
    return sheet;
}

SORVANE_GALLERY_PAGE(QStringLiteral("orphans-desktop"), desktopOrphans);

SORVANE_GALLERY_PAGE(QStringLiteral("orphans-desktop-empty"), [] {
    // The override lasts until the lambda returns, so it covers the building of the sheet.
    const LayoutOverride layout(PlatformLayout::Kind::desktop);
    return std::make_unique<OrphansSheet>(QStringLiteral("desktop-empty"));
});

}  // namespace
