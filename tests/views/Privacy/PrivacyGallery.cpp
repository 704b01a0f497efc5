#include "views/Privacy/PrivacyPageSupport.h"
#include "platform/PlatformLayout.h"
#include "views/gallery/Gallery.h"

namespace {

using BrowserSheet = PrivacySheet<PrivacyCleanView>;
using TracesSheet = PrivacySheet<SystemPrivacyView>;

// Shown at the gallery's size before it is grabbed, so rows made while the
// sheet was hidden are laid out.
template <typename Sheet>
std::unique_ptr<Sheet> laidOut(std::unique_ptr<Sheet> sheet)
{
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->resize(1200, 800);
    sheet->show();
    flushEvents();
    return sheet;
}

}  // namespace

SORVANE_GALLERY_PAGE(QStringLiteral("browser-privacy-list"), [] {
    auto sheet = std::make_unique<BrowserSheet>(QStringLiteral("browser-list"));
    using B = PrivacyItem::Browser;
    using K = PrivacyItem::Kind;
    QList<PrivacyItem> items = sampleBrowserData();
    // The desktop has no Safari: its scan finds nothing of it.
    const bool desktop = PlatformLayout::isDesktop();
    if (desktop)
        items.removeIf([](const PrivacyItem& item) { return item.browser == B::safari; });
    // Firefox is running: its section asks to quit it, its rows are disabled.
    for (PrivacyItem& item : items)
        item.browserRunning = item.browser == B::firefox;
    const auto find = [&](B browser, K kind) {
        return *std::find_if(items.begin(), items.end(),
                             [&](const PrivacyItem& item) { return item.browser == browser && item.kind == kind; });
    };
    sheet->bundle().browserPrivacy->autoScan = items;
    sheet->page().show();
    flushEvents();
    // Chrome's cookies and sessions ticked; the advisor would keep the cookies.
    sheet->page().setSelected(find(B::chrome, K::cookies).id, true);
    sheet->page().setSelected(find(B::chrome, K::sessions).id, true);
    advise(sheet->advisor(),
           QList<PrivacyItem>{find(B::chrome, K::cookies), find(B::chrome, K::caches),
                              find(desktop ? B::brave : B::safari, K::caches)},
           {"keep", "remove", "review"}, AIAdvisorContext::browserPrivacy);
    return laidOut(std::move(sheet));
}, AppSection::Kind::privacy);

SORVANE_GALLERY_PAGE(QStringLiteral("browser-privacy-empty"), [] {
    auto sheet = std::make_unique<BrowserSheet>(QStringLiteral("browser-empty"));
    sheet->bundle().browserPrivacy->autoScan = QList<PrivacyItem>{};
    sheet->page().show();
    flushEvents();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("system-privacy-list"), [] {
    auto sheet = std::make_unique<TracesSheet>(QStringLiteral("system-list"));
    QList<SystemPrivacyItem> items = sampleTraces();
    // The desktop keeps no saved window state and no download quarantine
    // history: its scan finds neither.
    if (PlatformLayout::isDesktop())
        items.removeIf([](const SystemPrivacyItem& item) {
            return item.kind == SystemPrivacyItem::Kind::savedAppState
                   || item.kind == SystemPrivacyItem::Kind::quarantineHistory;
        });
    sheet->bundle().systemPrivacy->autoScan = items;
    sheet->page().show();
    flushEvents();
    for (const SystemPrivacyItem& item : items)
        if (item.kind == SystemPrivacyItem::Kind::clipboard || item.kind == SystemPrivacyItem::Kind::shellHistory)
            sheet->page().setSelected(item.id, true);
    return laidOut(std::move(sheet));
}, AppSection::Kind::systemPrivacy);

SORVANE_GALLERY_PAGE(QStringLiteral("system-privacy-scanning"), [] {
    auto sheet = std::make_unique<TracesSheet>(QStringLiteral("system-scanning"));
    sheet->page().show();  // the scan it starts never answers here
    flushEvents();
    return sheet;
});
