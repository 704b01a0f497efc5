/*
 * Turns a design symbol name into a tinted picture. paint fits a square into the target and asks
 * pixmap for an image at the painter's real resolution; pixmap answers from QPixmapCache or draws,
 * trying the font-drawn marks first, then the theme's SVG file, then the placeholder. SVG files
 * are found through an index of the icon theme, built on first need after ensureTheme has settled
 * the search paths and the theme name, and rebuilt when that name changes. The program's own icon
 * takes a separate path, from a resource, with neither tint nor cache.
 */
#include "views/design/Icons.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <cmath>

namespace Design::Icons {

namespace {

constexpr const char* fallbackTheme = "Adwaita";

// One row of the table below. themeIconName takes the first match, so a second row for the same
// symbol would never be reached; several symbols may share one icon.
struct Entry {
    const char* symbol;
    const char* icon;
};

// Design symbol name -> icon of the freedesktop theme (its symbolic variant).
constexpr Entry registry[] = {
    {"ant.fill", "application-x-executable-symbolic"},
    {"app.dashed", "application-x-addon-symbolic"},
    {"app.fill", "application-x-executable-symbolic"},
    {"arrow.clockwise", "view-refresh-symbolic"},
    {"arrow.clockwise.circle", "system-reboot-symbolic"},
    {"arrow.down.app.fill", "software-update-available-symbolic"},
    {"arrow.down.circle", "folder-download-symbolic"},
    {"arrow.down.circle.fill", "folder-download-symbolic"},
    {"arrow.forward.square", "document-send-symbolic"},
    {"arrow.triangle.2.circlepath", "emblem-synchronizing-symbolic"},
    {"arrow.up.forward.square", "go-jump-symbolic"},
    {"arrow.up.right.square", "go-jump-symbolic"},
    {"battery.100", "battery-full-symbolic"},
    {"bolt.fill", "thunderbolt-symbolic"},
    {"bolt.horizontal.circle.fill", "thunderbolt-symbolic"},
    {"bolt.slash.fill", "battery-missing-symbolic"},
    {"checklist", "view-list-bullet-symbolic"},
    {"checkmark", "object-select-symbolic"},
    {"checkmark.circle", "emblem-ok-symbolic"},
    {"checkmark.circle.fill", "emblem-default-symbolic"},
    {"checkmark.seal.fill", "emblem-ok-symbolic"},
    {"checkmark.shield", "security-high-symbolic"},
    {"checkmark.shield.fill", "security-high-symbolic"},
    {"chevron.down", "go-down-symbolic"},
    {"chevron.left", "go-previous-symbolic"},
    {"chevron.left.forwardslash.chevron.right", "applications-engineering-symbolic"},
    {"chevron.right", "go-next-symbolic"},
    {"chevron.up", "go-up-symbolic"},
    {"circle.fill", "media-record-symbolic"},
    {"circle.grid.cross.fill", "emoji-food-symbolic"},
    {"circle.lefthalf.filled", "display-brightness-symbolic"},
    {"clock", "alarm-symbolic"},
    {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    {"clock.badge.checkmark.fill", "document-open-recent-symbolic"},
    {"cpu", "application-x-firmware-symbolic"},
    {"cpu.fill", "application-x-firmware-symbolic"},
    {"cube.box.fill", "package-x-generic-symbolic"},
    {"cursorarrow.click.2", "input-mouse-symbolic"},
    {"desktopcomputer", "computer-symbolic"},
    {"doc", "text-x-generic-symbolic"},
    {"doc.badge.gearshape.fill", "emblem-system-symbolic"},
    {"doc.fill", "text-x-generic-symbolic"},
    {"doc.on.clipboard.fill", "edit-paste-symbolic"},
    {"doc.on.doc", "edit-copy-symbolic"},
    {"doc.on.doc.fill", "edit-copy-symbolic"},
    {"doc.questionmark", "help-faq-symbolic"},
    {"doc.questionmark.fill", "help-faq-symbolic"},
    {"doc.text.fill", "x-office-document-symbolic"},
    {"envelope.fill", "mail-unread-symbolic"},
    {"exclamationmark.circle", "dialog-information-symbolic"},
    {"exclamationmark.circle.fill", "dialog-error-symbolic"},
    {"exclamationmark.folder", "folder-visiting-symbolic"},
    {"exclamationmark.octagon.fill", "dialog-error-symbolic"},
    {"exclamationmark.triangle", "dialog-warning-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"externaldrive", "drive-harddisk-usb-symbolic"},
    {"externaldrive.badge.person.crop", "drive-harddisk-symbolic"},
    {"eye.fill", "view-reveal-symbolic"},
    {"eye.slash", "view-conceal-symbolic"},
    {"eye.slash.fill", "view-conceal-symbolic"},
    {"folder", "folder-symbolic"},
    {"folder.badge.gearshape", "folder-open-symbolic"},
    {"folder.badge.plus", "folder-new-symbolic"},
    {"folder.fill", "folder-symbolic"},
    {"folder.fill.badge.gearshape", "folder-open-symbolic"},
    {"forward", "media-seek-forward-symbolic"},
    {"gauge.with.dots.needle.67percent", "power-profile-performance-symbolic"},
    {"gear", "emblem-system-symbolic"},
    {"gearshape.2", "preferences-other-symbolic"},
    {"gearshape.2.fill", "preferences-other-symbolic"},
    {"gearshape.fill", "emblem-system-symbolic"},
    {"globe", "web-browser-symbolic"},
    {"hammer", "applications-utilities-symbolic"},
    {"hammer.fill", "applications-utilities-symbolic"},
    {"hand.raised", "preferences-system-privacy-symbolic"},
    {"hand.raised.fill", "preferences-system-privacy-symbolic"},
    {"hand.wave.fill", "face-smile-symbolic"},
    {"info.circle", "dialog-information-symbolic"},
    {"internaldrive", "drive-harddisk-symbolic"},
    {"internaldrive.fill", "drive-harddisk-system-symbolic"},
    {"iphone.gen3", "phone-symbolic"},
    {"leaf.fill", "emoji-nature-symbolic"},
    {"line.3.horizontal.decrease.circle", "view-sort-descending-symbolic"},
    {"location", "find-location-symbolic"},
    {"lock", "changes-prevent-symbolic"},
    {"lock.fill", "changes-prevent-symbolic"},
    {"lock.shield", "channel-secure-symbolic"},
    {"lock.shield.fill", "security-high-symbolic"},
    {"macbook.and.iphone", "computer-symbolic"},
    {"macwindow", "focus-windows-symbolic"},
    {"macwindow.on.rectangle", "window-new-symbolic"},
    {"magnifyingglass", "system-search-symbolic"},
    {"memorychip", "media-flash-symbolic"},
    {"menubar.rectangle", "video-single-display-symbolic"},
    {"mic", "audio-input-microphone-symbolic"},
    {"minus.circle.fill", "list-remove-symbolic"},
    {"moon.fill", "weather-clear-night-symbolic"},
    {"mug.fill", "emoji-food-symbolic"},
    {"network", "network-wired-symbolic"},
    {"number", "view-list-ordered-symbolic"},
    {"pause.circle", "media-playback-pause-symbolic"},
    {"pause.fill", "media-playback-pause-symbolic"},
    {"person.crop.circle", "avatar-default-symbolic"},
    {"photo", "image-x-generic-symbolic"},
    {"photo.stack", "emblem-photos-symbolic"},
    {"photo.stack.fill", "emblem-photos-symbolic"},
    {"pin.fill", "view-pin-symbolic"},
    {"power", "system-shutdown-symbolic"},
    {"puzzlepiece.extension.fill", "application-x-addon-symbolic"},
    {"questionmark.diamond.fill", "dialog-question-symbolic"},
    {"safari", "web-browser-symbolic"},
    {"safari.fill", "find-location-symbolic"},
    {"shield.checkered", "security-medium-symbolic"},
    {"shield.lefthalf.filled", "security-low-symbolic"},
    {"shippingbox", "package-x-generic-symbolic"},
    {"shippingbox.fill", "package-x-generic-symbolic"},
    {"slider.horizontal.3", "preferences-system-symbolic"},
    {"sparkles", "starred-symbolic"},
    {"square.3.layers.3d.down.right", "drive-multidisk-symbolic"},
    {"square.grid.2x2", "view-app-grid-symbolic"},
    {"square.grid.2x2.fill", "view-app-grid-symbolic"},
    {"square.on.square", "edit-copy-symbolic"},
    {"square.stack.3d.up", "view-paged-symbolic"},
    {"stop.circle", "media-playback-stop-symbolic"},
    {"stop.circle.fill", "process-stop-symbolic"},
    {"storefront.fill", "system-software-install-symbolic"},
    {"sun.max.fill", "weather-clear-symbolic"},
    {"switch.2", "preferences-desktop-apps-symbolic"},
    {"terminal", "utilities-terminal-symbolic"},
    {"terminal.fill", "utilities-terminal-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"trash.fill", "user-trash-full-symbolic"},
    {"trash.slash", "edit-clear-all-symbolic"},
    {"trash.slash.fill", "edit-clear-all-symbolic"},
    {"video", "camera-video-symbolic"},
    {"viewfinder", "zoom-fit-best-symbolic"},
    {"wrench.and.screwdriver", "applications-system-symbolic"},
    {"wrench.and.screwdriver.fill", "applications-system-symbolic"},
    {"xmark", "window-close-symbolic"},
    {"xmark.circle.fill", "edit-clear-symbolic"},
    {"xmark.octagon.fill", "process-stop-symbolic"},
};

// Marks the theme has no fitting drawing for, drawn from the system font's
// bold glyph: alone, or knocked out of a filled circle. (The theme's question
// mark is a diamond with the mark cut out, which reads as a broken character.)
struct DrawnMark {
    const char* symbol;
    char16_t glyph;
    // When true, the glyph is a hole in a tinted disc; when false, the glyph itself is filled with
    // the tint.
    bool inCircle;
};

// pixmap asks this table before the theme, so a symbol listed here is drawn from the font even if
// the registry has it too. iconFile does not look here.
constexpr DrawnMark drawnMarks[] = {
    {"exclamationmark", u'!', false},
    {"questionmark", u'?', false},
    {"questionmark.circle.fill", u'?', true},
};

// The result points into the static table, so it stays valid and nobody deletes it; it is null for
// a symbol that is not in the table.
const DrawnMark* drawnMark(const QString& symbol)
{
    for (const DrawnMark& mark : drawnMarks) {
        if (symbol == QLatin1String(mark.symbol))
            return &mark;
    }
    return nullptr;
}

// The glyph's outline, scaled to fill `height` and centred in `area`.
QPainterPath glyphPath(QChar glyph, const QRectF& area, double height)
{
    QFont font = QGuiApplication::font();
    font.setWeight(QFont::Bold);
    // Only a working size: the outline is measured and rescaled below, so this number does not set
    // the final height.
    font.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, font, QString(glyph));
    const QRectF bounds = path.boundingRect();
    // A glyph without an outline has no height to divide by; its path goes back unscaled.
    if (bounds.isEmpty())
        return path;
    const double scale = height / bounds.height();
    QTransform transform;
    // QTransform applies the step added last first: the glyph's centre moves to the origin, is
    // scaled there, then moves to the centre of the area. One factor serves both directions, which
    // keeps the proportions. In an area 20 high a bare mark gets a height of 17.2, so an outline
    // 80 high is scaled by 0.215.
    transform.translate(area.center().x(), area.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(path);
}

void paintDrawnMark(QPainter& painter, const QRectF& area, const DrawnMark& mark, const QColor& tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (!mark.inCircle) {
        painter.fillPath(glyphPath(mark.glyph, area, area.height() * 0.86), tint);
    } else {
        QPainterPath shape;
        // An inset of 4 percent on each side: an area of 100 by 100 holds a circle 92 across with
        // a glyph 56 high.
        shape.addEllipse(area.adjusted(area.width() * 0.04, area.height() * 0.04, -area.width() * 0.04,
                                       -area.height() * 0.04));
        // Cuts the glyph out of the disc instead of painting it in a second colour, so whatever
        // lies behind the mark shows through.
        shape = shape.subtracted(glyphPath(mark.glyph, area, area.height() * 0.56));
        painter.fillPath(shape, tint);
    }
    painter.restore();
}

// The folders of a theme and of the themes it inherits, as the search paths find them.
void themeFolders(const QString& theme, QStringList& folders, int depth)
{
    // Bounds the recursion, which would otherwise never end for themes that inherit each other.
    // The theme itself is depth 0, so up to four levels of parents are followed.
    if (depth > 4)
        return;
    for (const QString& root : QIcon::themeSearchPaths()) {
        const QDir dir(root + QLatin1Char('/') + theme);
        if (!dir.exists(QStringLiteral("index.theme")))
            continue;
        // A theme may lie under several search paths, and each folder with an index.theme is
        // added. The folder goes in before its index is read, so it counts even if the file cannot
        // be opened.
        folders << dir.path();
        QFile index(dir.filePath(QStringLiteral("index.theme")));
        if (!index.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : index.readAll().split('\n')) {
            if (!line.startsWith("Inherits="))
                continue;
            // The 9 is the length of "Inherits=". A line "Inherits=Adwaita,hicolor" leads to
            // Adwaita only, as hicolor is left out here. Each parent is searched for under all the
            // search paths again, since it may be installed elsewhere than its child.
            for (const QByteArray& parent : line.mid(9).trimmed().split(','))
                if (!parent.isEmpty() && parent != "hicolor")
                    themeFolders(QString::fromUtf8(parent), folders, depth + 1);
        }
    }
}

// Looks an icon name up in the theme's scalable folders; the answers are kept.
std::optional<QString> findSvg(const QString& iconName)
{
    // Maps an icon name to its file path for the theme named in indexedTheme. Both outlive the
    // call, so a lookup costs one hash access until the theme name changes, and a name that is not
    // there causes no new scan.
    static QHash<QString, QString> found;
    static QString indexedTheme;
    // True before the first index is built. The theme must be settled before its name is compared
    // and stored below, or the index would be built for a name that is then replaced.
    if (indexedTheme.isEmpty())
        ensureTheme();
    if (indexedTheme != QIcon::themeName()) {
        found.clear();
        indexedTheme = QIcon::themeName();
        QStringList folders;
        themeFolders(indexedTheme, folders, 0);
        for (const QString& folder : folders) {
            QDirIterator it(folder, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo info(it.next());
                // Scalable drawings first; a theme lists them under "scalable".
                const bool scalable = info.path().contains(QStringLiteral("/scalable"));
                // The key is the file name without its last suffix: "go-up-symbolic.svg" is filed
                // as "go-up-symbolic", the form the registry uses.
                if (!found.contains(info.completeBaseName()) || scalable)
                    found.insert(info.completeBaseName(), info.filePath());
            }
        }
    }
    const auto it = found.constFind(iconName);
    if (it == found.constEnd())
        return std::nullopt;
    return *it;
}

// The largest square centred in the rectangle, so symbols are not stretched: a 30 by 20 rectangle
// at the origin gives a square of side 20 whose left edge is at 5.
QRectF squareIn(const QRectF& rect)
{
    const qreal side = std::min(rect.width(), rect.height());
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

}  // namespace

// Settles the search paths first and the theme name second, because the check for an installed
// theme looks through those paths. Calling it again is harmless: folders already listed are not
// added twice, and a theme that is found stays.
void ensureTheme()
{
    // Without a desktop's platform theme Qt searches only its resources: add
    // the icon folders of the XDG data folders.
    QStringList searchPaths = QIcon::themeSearchPaths();
    bool added = false;
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory)) {
        if (!searchPaths.contains(folder)) {
            searchPaths << folder;
            added = true;
        }
    }
    if (added)
        QIcon::setThemeSearchPaths(searchPaths);

    const QString name = QIcon::themeName();
    bool exists = false;
    // hicolor is treated like an empty name, so the fallback replaces it even where it is
    // installed.
    if (!name.isEmpty() && name != QLatin1String("hicolor")) {
        for (const QString& root : QIcon::themeSearchPaths())
            exists = exists || QFileInfo::exists(root + QLatin1Char('/') + name + QStringLiteral("/index.theme"));
    }
    // The fallback is set without a check that it is installed. If it is absent, the index finds
    // no files for it and registry symbols end as placeholders.
    if (!exists)
        QIcon::setThemeName(QString::fromLatin1(fallbackTheme));
}

// Only translates the name; a result does not mean that the current theme has such an icon, which
// iconFile finds out.
std::optional<QString> themeIconName(const QString& symbol)
{
    for (const Entry& entry : registry) {
        if (symbol == QLatin1String(entry.symbol))
            return QString::fromLatin1(entry.icon);
    }
    return std::nullopt;
}

// Lists the registry's symbols in table order. The font-drawn marks are not among them;
// drawnSymbols gives those.
QStringList knownSymbols()
{
    QStringList symbols;
    for (const Entry& entry : registry)
        symbols << QString::fromLatin1(entry.symbol);
    return symbols;
}

QStringList drawnSymbols()
{
    QStringList symbols;
    for (const DrawnMark& mark : drawnMarks)
        symbols << QString::fromLatin1(mark.symbol);
    return symbols;
}

// None has two causes: the symbol is not in the registry, or the theme has no SVG of that name. A
// font-drawn mark also gives none, though pixmap can draw it.
std::optional<QString> iconFile(const QString& symbol)
{
    const auto name = themeIconName(symbol);
    if (!name)
        return std::nullopt;
    return findSvg(*name);
}

void paintPlaceholder(QPainter& painter, const QRectF& rect, const QColor& tint)
{
    // A dotted circle, the usual stand-in for a mark that is not there; a
    // crossed box would read as a character the font cannot show.
    const QRectF square = squareIn(rect);
    const qreal side = square.width();
    // For a side of 100 the dots' centres lie on a circle 68 across and each dot is 11 wide, so
    // they reach 39.5 from the centre and stay inside the square's 50.
    const QRectF circle = square.adjusted(side * 0.16, side * 0.16, -side * 0.16, -side * 0.16);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    const int dots = 8;
    // Keeps a dot at least one unit wide, which matters for sides below about 9.
    const qreal dot = std::max<qreal>(1.0, side * 0.11);
    for (int i = 0; i < dots; ++i) {
        // Eight dots make steps of 45 degrees, beginning at the right.
        const qreal angle = 2 * M_PI * i / dots;
        const QPointF centre = circle.center() + QPointF(std::cos(angle), std::sin(angle)) * (circle.width() / 2);
        painter.drawEllipse(centre, dot / 2, dot / 2);
    }
    painter.restore();
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& tint)
{
    const QRectF square = squareIn(rect);
    // Must come before the call to pixmap, which raises any size to at least one pixel and would
    // draw an image for nothing.
    if (square.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& transform = painter.worldTransform();
    // The root of the determinant is the transform's mean scale; a pure rotation gives 1. With a
    // device ratio of 2 and a painter enlarged 1.5 times both ways, the determinant is 2.25 and
    // the scale 3, so a square of 16 gets an image of 48 pixels. The lower bound of 1 keeps a
    // shrinking painter from lowering the resolution.
    const qreal scale = ratio * std::max<qreal>(1.0, std::sqrt(std::abs(transform.determinant())));
    const QPixmap image = pixmap(symbol, static_cast<int>(std::ceil(square.width())), tint, scale);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the image's own pixels and covers all of it, so the picture fills
    // the square exactly, even when its side was rounded up for the image.
    painter.drawPixmap(square, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.restore();
}

QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio)
{
    // Rounds up so that the image is not smaller than asked: 16 at a ratio of 1.1 is 17.6 and
    // becomes 18. A size of zero or less still gives one pixel, so the image is never null for
    // lack of size.
    const int pixels = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    // Drawn once per symbol, size, tint and theme: a widget that repaints
    // many times a second (a turning spinner beside a symbol) would
    // otherwise read and render the SVG file again each time.
    const auto keyOf = [&] {
        // Holds what the drawing depends on; anything new that changes the picture must be added,
        // or a stale image would be returned. rgba() includes the alpha, so two opacities of one
        // colour are kept apart.
        return QStringLiteral("Design::Icons|%1|%2|%3|%4|%5")
            .arg(symbol, QString::number(pixels), QString::number(tint.rgba(), 16),
                 QString::number(devicePixelRatio), QIcon::themeName());
    };
    QPixmap cached;
    if (QPixmapCache::find(keyOf(), &cached))
        return cached;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF area(0, 0, pixels, pixels);
    bool drawn = false;
    if (const DrawnMark* mark = drawnMark(symbol)) {
        paintDrawnMark(painter, area, *mark, tint);
        drawn = true;
    } else if (const auto file = iconFile(symbol)) {
        QSvgRenderer renderer(*file);
        // A file that cannot be parsed leaves drawn false, so the symbol gets the placeholder
        // instead of an empty image.
        if (renderer.isValid()) {
            renderer.render(&painter, area);
            // The symbolic drawing is one colour: its shape, filled with the tint.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            // SourceIn keeps the alpha already in the image and replaces its colour: where the SVG
            // left a half-covered edge, an opaque tint ends up half transparent. It works on the
            // whole image, so it relies on the transparent fill above.
            painter.fillRect(area, tint);
            drawn = true;
        }
    }
    if (!drawn)
        paintPlaceholder(painter, area, tint);
    // Ends the drawing before the image is converted, so no painter is still active on it.
    painter.end();
    QPixmap result = QPixmap::fromImage(image);
    // Makes the pixmap count in logical units: 48 pixels at a ratio of 3 lay out as 16.
    result.setDevicePixelRatio(devicePixelRatio);
    // The first drawing may settle the theme (a missing one falls back), so
    // the entry is filed under the theme it was drawn from.
    QPixmapCache::insert(keyOf(), result);
    return result;
}

QIcon program()
{
    // Drawn by the SVG module itself, so it needs no icon-engine plug-in.
    QSvgRenderer renderer(QStringLiteral(":/icons/com.sorvane.app.svg"));
    QIcon icon;
    // The icon is still null here, which a caller can test with isNull().
    if (!renderer.isValid())
        return icon;
    // Renders the vector drawing anew for each size, so an icon shown at one of these sizes needs
    // no scaling from another.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace Design::Icons
