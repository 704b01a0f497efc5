/*
 * Builds the gallery pages of the leftovers watcher: switched off, watching without alerts, and
 * with alerts, for the standard and the desktop layout. Each sets up a LeftoversSheet under its
 * own name, switches the watcher on where needed, delivers made-up alerts, and then asks for the
 * page and flushes the events. The files in the alerts are given as paths and sizes.
 */
#include "views/Leftovers/LeftoversPageSupport.h"
#include "views/gallery/Gallery.h"

#include "platform/Home.h"
#include "support/DesktopHome.h"
#include "support/LayoutOverride.h"
#include "views/Leftovers/LeftoverAlertCard.h"

namespace {

SORVANE_GALLERY_PAGE(QStringLiteral("leftovers-off"), [] {
    auto sheet = std::make_unique<LeftoversSheet>(QStringLiteral("off"));
    sheet->page();
    flushEvents();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("leftovers-watching"), [] {
    auto sheet = std::make_unique<LeftoversSheet>(QStringLiteral("watching"));
    sheet->state().setLeftoversWatcher(true);
    sheet->page();
    flushEvents();
    return sheet;
});

// Declared ahead because the page below calls it; the definition follows in the second unnamed
// namespace, which within one source file is the same namespace.
std::unique_ptr<QWidget> desktopAlert();

// Two alerts; in the newer one the user unticked two files. The desktop
// layout's own in the desktop layout.
SORVANE_GALLERY_PAGE(QStringLiteral("leftovers-alerts"), []() -> std::unique_ptr<QWidget> {
    // The two branches return different pointer types, which is why the lambda spells out its
    // return type.
    if (PlatformLayout::isDesktop())
        return desktopAlert();
    auto sheet = std::make_unique<LeftoversSheet>(QStringLiteral("alerts"));
    sheet->state().setLeftoversWatcher(true);
    const QString library = Home::path() + QStringLiteral("/Library");
    sheet->deliver(makeLeftoverAlert(
        QStringLiteral("Pixel Studio"), QStringLiteral("com.pixelworks.studio"),
        {{library + QStringLiteral("/Application Support/Pixel Studio"), 418'300'000},
         {library + QStringLiteral("/Caches/com.pixelworks.studio"), 96'200'000}}));
    // Kept in a variable because the paths of its items are needed again for the unticking. It is
    // delivered second, which makes it the newer alert.
    const LeftoverAlert notes = makeLeftoverAlert(
        QStringLiteral("Quick Notes"), QStringLiteral("org.example.quicknotes.desktop-helper"),
        {{library + QStringLiteral("/Application Support/Quick Notes"), 12'400'000},
         {library + QStringLiteral("/Caches/org.example.quicknotes"), 31'700'000},
         {library + QStringLiteral("/Logs/Quick Notes"), 204'800},
         {library + QStringLiteral("/Preferences/org.example.quicknotes.plist"), 4'096}});
    sheet->deliver(notes);
    sheet->page();
    flushEvents();
    // The selection is changed on the page after it has taken in the alerts. In the order listed
    // above, these are the Caches and Logs entries, together 31,904,800 bytes, which leaves
    // 12,404,096 ticked.
    sheet->page().setSelected(notes.items[1].path, false);
    sheet->page().setSelected(notes.items[2].path, false);
    flushEvents();
    return sheet;
}, AppSection::Kind::leftoversWatcher);

}  // namespace

namespace {

SORVANE_GALLERY_PAGE(QStringLiteral("leftovers-desktop-watching"), [] {
    // The override is a local object and ends with this function, so the page has to be built and
    // its events flushed while it stands.
    const LayoutOverride layout(PlatformLayout::Kind::desktop);
    auto sheet = std::make_unique<LeftoversSheet>(QStringLiteral("desktop-watching"));
    sheet->state().setLeftoversWatcher(true);
    sheet->page();
    flushEvents();
    return sheet;
});

// An AppImage moved to the Trash: its files in the XDG folders.
std::unique_ptr<QWidget> desktopAlert()
{
    // Supplies the config, cache and data folders below the home folder, so the alert's paths
    // follow them and are not spelled out here.
    const DesktopHome desktop(Home::path());
    auto sheet = std::make_unique<LeftoversSheet>(QStringLiteral("desktop-alert"));
    sheet->state().setLeftoversWatcher(true);
    sheet->deliver(makeLeftoverAlert(QStringLiteral("PhotoTool"), QStringLiteral("PhotoTool-2.1-x86_64"),
                                     {{desktop.config() + QStringLiteral("/PhotoTool"), 1'200'000},
                                      {desktop.cache() + QStringLiteral("/PhotoTool"), 48'500'000},
                                      {desktop.data() + QStringLiteral("/applications/appimagekit-phototool.desktop"),
                                       4'096}}));
    sheet->page();
    flushEvents();
    return sheet;
}

// The same function serves "leftovers-alerts" in the desktop layout, so a change to it shows in
// both pages. It sets no layout itself and uses the one in force.
SORVANE_GALLERY_PAGE(QStringLiteral("leftovers-desktop-alert"), desktopAlert);

}  // namespace
