#include "views/design/RowDelegate.h"

#include <QAbstractItemView>
#include <QPainter>

namespace Design {

RowDelegate* RowDelegate::install(QAbstractItemView& view)
{
    auto* delegate = new RowDelegate(&view);
    view.setItemDelegate(delegate);
    // A table paints the chosen row's panel in the highlight colour before
    // its delegate draws; the wash is the delegate's.
    setPaletteRole(view, QPalette::Highlight, Qt::transparent);
    return delegate;
}

QColor RowDelegate::selectionFill(Appearance appearance)
{
    return Tint::accent.withOpacity(appearance == Appearance::dark ? 0.18 : 0.12, appearance);
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Appearance appearance = appearanceOf(option.palette);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, selectionFill(appearance));
    QStyleOptionViewItem plain = option;
    // Drawn as an unchosen row on the wash: icons in their own colours.
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    const QColor text = secondaryColumns_.contains(index.column()) ? secondaryText(appearance)
                                                                   : primaryText(appearance);
    plain.palette.setColor(QPalette::Text, text);
    plain.palette.setColor(QPalette::WindowText, text);
    QStyledItemDelegate::paint(painter, plain, index);
}

}  // namespace Design
