/*
 * Assembles a page heading as a row with an optional icon tile followed by a title above a
 * wrapping subtitle, and returns the pieces so that the page can change them later.
 */
#include "views/design/PageHeading.h"

#include "views/design/ToneLabel.h"

#include <QBoxLayout>

namespace Design {

PageHeading pageHeading(const QString& title, const QString& subtitle, const PageHeadingLook& look, QWidget* owner,
                        QWidget* rowOwner)
{
    PageHeading heading{};
    heading.row = row(look.spacing, rowOwner);
    if (!look.symbol.isEmpty())
        heading.row->addWidget(new IconTile(look.symbol, look.tile, owner), 0, look.tileAlignment);
    heading.texts = column(look.textSpacing);
    heading.title = new ToneLabel(title, look.titlePoints, look.titleWeight, TextTone::primary(), owner);
    heading.texts->addWidget(heading.title);
    heading.subtitle = new ToneLabel(subtitle, look.subtitlePoints, QFont::Normal, TextTone::secondary(), owner);
    heading.subtitle->setWordWrap(true);
    heading.texts->addWidget(heading.subtitle);
    // Stretch 1 against the tile's 0 gives the texts the remaining width, in which the subtitle
    // wraps.
    heading.row->addLayout(heading.texts, 1);
    return heading;
}

}  // namespace Design
