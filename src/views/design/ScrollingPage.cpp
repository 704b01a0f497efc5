#include "views/design/ScrollingPage.h"

#include "views/design/Components.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace Design {

QScrollArea* pageScrollArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget* scrollingColumn(QScrollArea* scroll, const ColumnPlacement& placement)
{
    auto* canvas = new QWidget(scroll);
    auto* placing = row(0, canvas);
    placing->setContentsMargins(placement.margins);
    auto* column = new QWidget(canvas);
    column->setMaximumWidth(placement.maximumWidth);
    if (placement.centred)
        placing->addStretch(placement.roomStretch);
    placing->addWidget(column, placement.columnStretch);
    placing->addStretch(placement.roomStretch);
    scroll->setWidget(canvas);
    // The page's backdrop shows through: setWidget turns filling on, which
    // would paint the platform's window colour under the "System" appearance.
    canvas->setAutoFillBackground(false);
    return column;
}

}  // namespace Design
