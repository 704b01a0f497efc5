#pragma once

#include <QMargins>
#include <QScrollArea>
#include <QWidget>

namespace Design {

// A scroll area as a scrolling page has it: no frame, its content as wide as
// the area (no horizontal scroll bar), the page's own background behind it.
QScrollArea* pageScrollArea(QWidget* parent);

// Where a page's column stands in the width its scroll area gives it.
struct ColumnPlacement {
    int maximumWidth = QWIDGETSIZE_MAX;
    // How the width is shared between the column and the room beside it.
    int columnStretch = 100;
    int roomStretch = 1;
    // Room on both sides; else only after the column (it keeps to the
    // leading edge).
    bool centred = true;
    QMargins margins = {};
};

// Fills `scroll` with a canvas holding one column widget placed as
// `placement` says, and returns the column widget (the page sets its
// layout).
QWidget* scrollingColumn(QScrollArea* scroll, const ColumnPlacement& placement);

}  // namespace Design
