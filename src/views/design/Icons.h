#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

// The symbols the design names, drawn from the freedesktop icon theme
// (Adwaita, set when the platform names no theme) through Qt's SVG module and
// tinted with one colour. A name the registry does not know, or an icon the
// theme lacks, draws a placeholder (a dotted circle): drawing a symbol never
// fails.
namespace Design::Icons {

// The theme icon name for a design symbol name; none for an unknown name.
std::optional<QString> themeIconName(const QString& symbol);
// Every symbol name the registry maps to a theme icon.
QStringList knownSymbols();
// The symbols drawn from a font glyph instead (bare marks such as the question
// mark, for which the theme has no plain drawing).
QStringList drawnSymbols();
// The SVG file of the symbol in the icon theme, or none.
std::optional<QString> iconFile(const QString& symbol);

// Sets the icon theme when the platform names none that exists.
void ensureTheme();

// Draws the symbol into `rect` (kept square, centred) in `tint`.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& tint);
// The symbol as a pixmap of `size` device-independent pixels.
QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio = 1.0);
// The drawn stand-in for a symbol that has no icon.
void paintPlaceholder(QPainter& painter, const QRectF& rect, const QColor& tint);

// The program's own icon (the window's, the About row's, the drag handle's),
// carried in the program's resources.
QIcon program();

}  // namespace Design::Icons
