#pragma once

#include "models/AppSection.h"
#include "views/Components/Confirmer.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>

// The page gallery: every registered page or sheet is built twice, in the
// light and in the dark appearance, rendered offscreen and saved as
// <build folder>/gallery/<name>-<light|dark>.png. A page adds itself with
//   SORVANE_GALLERY_PAGE(name, [] { return std::make_unique<MyPage>(...); });
// A page registered with its sidebar destination is also pictured inside
// the real main window, at the window's default and minimum size, as
// gallery/window/<name>-<default|minimum>-<light|dark>.png:
//   SORVANE_GALLERY_PAGE(name, factory, AppSection::Kind::devCleanup);
// Window pictures are checked for text and controls that are cut, squeezed
// or on top of each other (layoutFaults).
namespace Design {
class Alert;
}

namespace Gallery {

using Factory = std::function<std::unique_ptr<QWidget>()>;

struct Page {
    QString name;
    Factory make;
    QSize size;
};

// A whole main window, made afresh for every picture.
struct Window {
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Test names show the picture's name, not the entry's bytes.
inline void PrintTo(const Page& page, std::ostream* out)
{
    *out << page.name.toStdString();
}
inline void PrintTo(const Window& window, std::ostream* out)
{
    *out << window.name.toStdString();
}

// Registers a page; returns true so it can initialise a static.
bool add(const QString& name, Factory make, QSize size = QSize(1200, 800));
// Registers a page that is also pictured in the main window as the page of
// `section`.
bool add(const QString& name, Factory make, const AppSection& section);
bool add(const QString& name, Factory make, QSize size, const AppSection& section);
// Registers a picture of the whole main window.
bool addWindow(const QString& name, std::function<std::unique_ptr<QWidget>()> make);

// The program's main window (menus, sidebar with badges, the access banner
// as a person without Full Disk Access sees it) on a state object of its
// own, showing what `page` makes as the page of `section`.
std::unique_ptr<QWidget> mainWindow(const AppSection& section, Factory page);
// The main window on a first start, showing the introduction at `page` (0 to 3).
std::unique_ptr<QWidget> onboardingWindow(int page);

// What a shown window cuts or squeezes, one line each: a text or control
// smaller than it needs, one that its ancestors do not show whole (and no
// scroll area can bring into view), a widget smaller than its layout
// needs, a scrolling column wider than its room, and two texts on top of
// each other.
QStringList layoutFaults(const QWidget& window);

// Every text the window shows: those of its visible labels, buttons, tabs,
// fields (and their placeholders), group titles, menu bar, item views (every
// item, also those scrolled away) and headers, and every text its visible
// widgets paint themselves; simplified, each once.
QStringList visibleTexts(const QWidget& window);

// A name of macOS, its maker's machine or its parts that the desktop layout
// does not show ("Mac", "macOS", "Finder", "Full Disk Access", "menu bar"),
// allowed where a page names an item this desktop does not have, to say it
// is not here.
struct Allowance {
    const char* phrase;  // as shown
    const char* listed;  // how the README's list of what does not work here names it
};
std::span<const Allowance> allowedMacOSNames();
// The names of macOS in `text`, each as written, apart from the allowed ones.
QStringList macOSNames(const QString& text);
// One line for each visible text of the window that names macOS.
QStringList macOSWordings(const QWidget& window);

// The alert the standard confirmer opens for `question`, shown as a plain
// child of `parent` (which places it and draws what the window system
// would), so that it is in the picture.
Design::Alert* questionAlert(const Confirmer::Question& question, QWidget* parent);

}  // namespace Gallery

#define SORVANE_GALLERY_CONCAT2(a, b) a##b
#define SORVANE_GALLERY_CONCAT(a, b) SORVANE_GALLERY_CONCAT2(a, b)
#define SORVANE_GALLERY_PAGE(...) \
    [[maybe_unused]] static const bool SORVANE_GALLERY_CONCAT(galleryPage_, __LINE__) = Gallery::add(__VA_ARGS__)
#define SORVANE_GALLERY_WINDOW(...) \
    [[maybe_unused]] static const bool SORVANE_GALLERY_CONCAT(galleryWindow_, __LINE__) = Gallery::addWindow(__VA_ARGS__)
