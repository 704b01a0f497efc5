#pragma once

#include "views/design/Tokens.h"

#include <QRectF>

class QAbstractItemView;
class QPainter;
class QWidget;

// The keyboard focus ring: one look for every focusable control.
//
// The design's own controls draw it themselves with `paintFocusRing` around
// their shape while `showsFocusRing` says so. Every other focusable widget
// (text fields, pickers, lists, tables, rows a page paints) gets it from the
// application-wide watch that `installFocusRings` starts: a ring along the
// widget's edge, or around the current row of a list or table.
//
// A ring shows while the control has the focus and that focus came from the
// keyboard (Tab, a shortcut, the arrow keys of a list, a dialog's first
// control), not from a click; focus that moves by itself (a clicked button
// that hides, a dialog that opens) counts as the keyboard's only when the
// user's last press was a key. A text field shows it whenever it has the
// focus. Scroll areas that hold pages (QScrollArea) are no controls: the
// watch takes them out of the Tab chain and gives them no ring.
namespace Design {

inline constexpr double focusRingWidth = 3;

QColor focusRingColour(Appearance appearance);

// Draws the ring as a band `focusRingWidth` wide along the inside of the
// rounded rectangle `shape`, so a widget can draw it within its own bounds.
void paintFocusRing(QPainter& painter, const QRectF& shape, double radius, Appearance appearance);

// Whether `widget` shows its focus ring now.
bool showsFocusRing(const QWidget* widget);

// Starts the application-wide watch of the keyboard focus; calling it again
// does nothing. The design's controls start it when they are made; the
// program starts it before its first window.
void installFocusRings();

// Marks `widget` as one that draws its own ring, so the watch leaves it alone.
void drawsOwnFocusRing(QWidget* widget);

// The rectangle, in the coordinates of `view`'s viewport, that the ring
// surrounds in a list or table: the current row across the whole width for
// tables, trees and lists of rows, the current item otherwise; the viewport
// when there is no current item.
QRect focusRingRect(const QAbstractItemView& view);

}  // namespace Design
