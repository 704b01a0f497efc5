/*
 * Prepares the login items page for the gallery in three states: filled, still loading and empty.
 * Each entry returns a sheet with its own state object.
 */
#include "views/LoginItems/LoginItemsPageSupport.h"
#include "views/gallery/Gallery.h"

SORVANE_GALLERY_PAGE(QStringLiteral("login-items-list"), [] {
    auto sheet = std::make_unique<LoginItemsSheet>(QStringLiteral("list"));
    sheet->bundle().loginItems->autoList = sampleLoginItems(Home::path());
    sheet->page().show();
    flushEvents();
    return sheet;
}, AppSection::Kind::loginItems);

SORVANE_GALLERY_PAGE(QStringLiteral("login-items-loading"), [] {
    auto sheet = std::make_unique<LoginItemsSheet>(QStringLiteral("loading"));
    // No autoList is set, so the listing stays unanswered and the page keeps its loading state.
    sheet->bundle().state->loadLoginItems();
    flushEvents();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("login-items-empty"), [] {
    auto sheet = std::make_unique<LoginItemsSheet>(QStringLiteral("empty"));
    sheet->bundle().loginItems->autoList = QList<LoginItem>{};
    sheet->bundle().state->loadLoginItems();
    flushEvents();
    return sheet;
});
