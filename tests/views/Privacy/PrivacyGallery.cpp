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
    QList<PrivacyItem> items = sampleBrowserData();
    // Firefox is running: its section asks to quit it, its rows are disabled.
    for (PrivacyItem& item : items)
        item.browserRunning = item.browser == PrivacyItem::Browser::firefox;
    sheet->bundle().browserPrivacy->autoScan = items;
    sheet->page().show();
    flushEvents();
    // Chrome's cookies and sessions ticked; the advisor would keep the cookies.
    sheet->page().setSelected(items[4].id, true);
    sheet->page().setSelected(items[6].id, true);
    advise(sheet->advisor(), QList<PrivacyItem>{items[4], items[3], items[0]}, {"keep", "remove", "review"},
           AIAdvisorContext::browserPrivacy);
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
