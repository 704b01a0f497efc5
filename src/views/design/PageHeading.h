#pragma once

#include "views/design/Components.h"

#include <QFont>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;

namespace Design {

class ToneLabel;

// How a page's heading looks: a symbol tile (none without a symbol) beside
// the page's title over its subtitle, which wraps.
struct PageHeadingLook {
    QString symbol = {};
    IconTile::Style tile = {};
    Qt::Alignment tileAlignment = {};
    // Between the tile, the texts and what the page adds after them.
    int spacing = 14;
    // Between the title and the subtitle.
    int textSpacing = 4;
    double titlePoints = 26;
    QFont::Weight titleWeight = QFont::Bold;
    double subtitlePoints = 13;
};

struct PageHeading {
    // The page adds its controls here, after the texts (which stretch).
    QHBoxLayout* row;
    // The title over the subtitle; a page may add lines under them.
    QVBoxLayout* texts;
    ToneLabel* title;
    ToneLabel* subtitle;
};

// The heading of a page: its widgets belong to `owner`; the row is laid on
// `rowOwner` when given, else the page puts it in a layout of its own.
PageHeading pageHeading(const QString& title, const QString& subtitle, const PageHeadingLook& look, QWidget* owner,
                        QWidget* rowOwner = nullptr);

}  // namespace Design
