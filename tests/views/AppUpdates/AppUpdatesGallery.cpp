/*
 * Registers gallery pages that show the app updates view in fixed states, driven by a fake brew
 * script instead of a real Homebrew. A page writes the script and its JSON answers first, then
 * builds a sheet, shows it and runs the updater's flows to their end, so the view is settled when
 * it is returned. The script sits at one path under the system root that the pages share, so each
 * page has to put it there or remove it for itself.
 */
#include "views/AppUpdates/AppUpdatesPageSupport.h"
#include "platform/PlatformLayout.h"
#include "views/gallery/Gallery.h"

namespace {

ManagedAppUpdate cask(const char* token, const char* installed, const char* current, bool pinned = false)
{
    return {QString::fromUtf8(token), {QString::fromUtf8(installed)}, QString::fromUtf8(current), pinned};
}

QString brewFolder(const QString& name)
{
    return TestEnvironment::processFolder() + QStringLiteral("/gallery-brew-") + name;
}

// Where no Homebrew is installed, as on this desktop.
std::unique_ptr<QWidget> withoutHomebrew()
{
    // A page built earlier may have left its fake brew here, and with it the updater would find a
    // Homebrew. Both places go before the sheet is built.
    QFile::remove(SystemRoot::resolve(QStringLiteral("/opt/homebrew/bin/brew")));
    QFile::remove(SystemRoot::resolve(QStringLiteral("/usr/local/bin/brew")));
    auto sheet = std::make_unique<AppUpdatesSheet>(QStringLiteral("none"));
    sheet->page().show();
    flushEvents();
    return sheet;
}

}  // namespace

// Outdated casks with a pinned one and a missing bundle, two selected, and
// the outcome of the upgrade before; in the desktop layout, the page without
// Homebrew.
SORVANE_GALLERY_PAGE(QStringLiteral("app-updates"), []() -> std::unique_ptr<QWidget> {
    if (PlatformLayout::isDesktop())
        return withoutHomebrew();
    const QString folder = brewFolder(QStringLiteral("list"));
    writeFakeBrew(folder);
    const QList<ManagedAppUpdate> after{cask("firefox", "126.0", "127.0.2"), cask("photo-tool@beta", "3.1", "3.2"),
                                        cask("slack", "4.38.121", "4.39.90", true), cask("visual-studio-code", "1.89.1", "1.90.0")};
    // The list before the upgrade is the later one plus "rectangle": five casks are found by the
    // check and four remain after the upgrade.
    QList<ManagedAppUpdate> before = after;
    before.append(cask("rectangle", "0.79", "0.80"));
    Fixture::writeFile(folder + "/outdated.json", outdatedDocument(before));
    Fixture::writeFile(folder + "/after-upgrade.json", outdatedDocument(after));
    Fixture::writeFile(folder + "/info.json",
                       R"({"casks":[{"token":"firefox","name":["Firefox"],"artifacts":[{"app":["Firefox.app"]}]},
                                   {"token":"visual-studio-code","name":["Microsoft Visual Studio Code"],
                                    "artifacts":[{"app":["Visual Studio Code.app"]}]}]})");
    auto sheet = std::make_unique<AppUpdatesSheet>(QStringLiteral("list"));
    sheet->page().show();
    finishFlow(sheet->updater().checkForUpdates());
    // The cask is handed straight to the updater, so no selection or confirmation is involved. The
    // fake brew then swaps in the shorter list.
    finishFlow(sheet->updater().upgrade({cask("rectangle", "0.79", "0.80")}));
    sheet->updater().setSelected(true, QStringLiteral("firefox"));
    sheet->updater().setSelected(true, QStringLiteral("visual-studio-code"));
    flushEvents();
    return sheet;
}, AppSection::Kind::appUpdates);

SORVANE_GALLERY_PAGE(QStringLiteral("app-updates-no-homebrew"), withoutHomebrew);

SORVANE_GALLERY_PAGE(QStringLiteral("app-updates-failed"), [] {
    const QString folder = brewFolder(QStringLiteral("failed"));
    writeFakeBrew(folder);
    // The script only tests that this file exists, so it can be empty.
    Fixture::writeFile(folder + "/outdated-fails", QByteArray());
    auto sheet = std::make_unique<AppUpdatesSheet>(QStringLiteral("failed"));
    sheet->page().show();
    finishFlow(sheet->updater().checkForUpdates());
    return sheet;
});
