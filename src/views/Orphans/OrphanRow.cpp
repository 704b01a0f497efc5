#include "views/Orphans/OrphanRow.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/SystemWords.h"
#include "views/Cleanup/CleanupFileRow.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace OrphanRow {

namespace {

QFont nameFont() { return Design::font(13); }
QFont pathFont() { return Design::font(11); }
QFont sizeFont() { return Design::font(12); }

}  // namespace

Geometry layout(const QRect& row)
{
    Geometry g;
    // Inset 4 across and 2 down, as the hover fill.
    const QRect inner = row.adjusted(4 + 8, 2, -(4 + 8), -2);
    const int mid = inner.center().y();
    g.checkbox = QRect(inner.left(), mid - 7, 15, 15);
    g.icon = QRect(g.checkbox.right() + 1 + 10, mid - 8, 16, 16);
    g.size = QRect(inner.right() + 1 - 84, inner.top(), 84, inner.height());
    g.reveal = QRect(g.size.left() - 8 - 22, mid - 11, 22, 22);
    const int textLeft = g.icon.right() + 1 + 10;
    const int textWidth = std::max(0, g.reveal.left() - 8 - textLeft);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics pathMetrics(pathFont());
    const int top = mid - (nameMetrics.height() + 2 + pathMetrics.height()) / 2 + 1;
    g.name = QRect(textLeft, top, textWidth, nameMetrics.height());
    g.path = QRect(textLeft, top + nameMetrics.height() + 2, textWidth, pathMetrics.height());
    return g;
}

void fillMenu(QMenu& menu, const MenuActions& actions)
{
    const auto add = [&menu](const char* text, const char* name, const std::function<void()>& action) {
        QAction* item = menu.addAction(SystemWords::tr(text));
        item->setObjectName(QString::fromLatin1(name));
        QObject::connect(item, &QAction::triggered, &menu, [action] {
            if (action)
                action();
        });
    };
    add("Reveal in Finder", "orphans.menu.reveal", actions.reveal);
    add("Copy Path", "orphans.menu.copyPath", actions.copyPath);
    menu.addSeparator();
    add("Always Ignore", "orphans.menu.ignore", actions.ignore);
    add("Move to Trash", "orphans.menu.trash", actions.trash);
}

int Model::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(paths_.size());
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= paths_.size())
        return {};
    const QString& path = paths_.at(index.row());
    switch (role) {
    case PathRole:
        return path;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return Paths::lastComponent(path);
    case Qt::CheckStateRole:
        return selection_.contains(path) ? Qt::Checked : Qt::Unchecked;
    case SizeRole: {
        const auto found = sizes_.constFind(path);
        return found == sizes_.constEnd() ? QVariant() : QVariant(*found);
    }
    default:
        return {};
    }
}

void Model::setPaths(const QStringList& paths)
{
    if (paths == paths_)
        return;
    beginResetModel();
    paths_ = paths;
    endResetModel();
}

void Model::setSelection(const QSet<QString>& selection)
{
    const QSet<QString> before = std::exchange(selection_, selection);
    for (int row = 0; row < paths_.size(); ++row) {
        if (before.contains(paths_.at(row)) != selection_.contains(paths_.at(row)))
            Q_EMIT dataChanged(index(row), index(row), {Qt::CheckStateRole});
    }
}

void Model::setSizes(const QHash<QString, qint64>& sizes)
{
    sizes_ = sizes;
    if (!paths_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(paths_.size()) - 1), {SizeRole});
}

QIcon Delegate::fileIcon(const QString& path) const
{
    const auto found = iconCache_.constFind(path);
    if (found != iconCache_.constEnd())
        return *found;
    const QIcon icon = icons_.icon(QFileInfo(path));
    iconCache_.insert(path, icon);
    return icon;
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Design::Appearance appearance = Design::appearanceOf(option.palette);
    const QColor primary = Design::primaryText(appearance);
    const QColor secondary = Design::secondaryText(appearance);
    const QColor tertiary = Design::withAlpha(primary, 0.45);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const Geometry g = layout(option.rect);
    const QString path = index.data(Model::PathRole).toString();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option.state & QStyle::State_Enabled))
        painter->setOpacity(0.5);
    if (hovered) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Design::withAlpha(primary, 0.06));
        painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 2, -4, -2), 6, 6);
    }
    Design::paintCheckbox(*painter, QRectF(g.checkbox),
                          index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked, Design::Tint::pink,
                          appearance);
    const QIcon icon = fileIcon(path);
    if (icon.isNull())
        Design::Icons::paint(*painter, QRectF(g.icon), QStringLiteral("doc"), secondary);
    else
        icon.paint(painter, g.icon);

    painter->setFont(nameFont());
    painter->setPen(primary);
    painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(CleanupFileRow::singleLine(Paths::lastComponent(path)),
                                                        Qt::ElideRight, g.name.width()));
    painter->setFont(pathFont());
    painter->setPen(tertiary);
    painter->drawText(g.path, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(CleanupFileRow::singleLine(path), Qt::ElideMiddle,
                                                        g.path.width()));
    if (hovered)
        Design::Icons::paint(*painter, QRectF(g.reveal).adjusted(4, 4, -4, -4), QStringLiteral("folder"), secondary);

    const QVariant size = index.data(Model::SizeRole);
    if (size.isValid()) {
        const QString text = ByteCountFormatter::string(size.toLongLong());
        painter->setFont(sizeFont());
        painter->setPen(secondary);
        const QFontMetricsF metrics(painter->font());
        const double width = Design::tabularTextWidth(metrics, text);
        const double baseline = g.size.center().y() + (metrics.ascent() - metrics.descent()) / 2.0;
        Design::drawTabularText(*painter, QPointF(g.size.right() + 1 - width, baseline), text);
    }
    painter->restore();
}

QSize Delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), rowHeight};
}

bool Delegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                           const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        pressedIndex_ = index;
        pressedAt_ = mouse->position().toPoint();
        return true;
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || pressedIndex_ != index)
        return false;
    pressedIndex_ = QPersistentModelIndex();
    const QPoint at = mouse->position().toPoint();
    const QString path = index.data(Model::PathRole).toString();
    const QRect reveal = layout(option.rect).reveal;
    if (reveal.contains(at) && reveal.contains(pressedAt_))
        Q_EMIT this->reveal(path);
    else
        Q_EMIT toggle(path);
    return true;
}

bool Delegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                         const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = layout(option.rect).reveal.contains(event->pos())
                            ? SystemWords::tr("Reveal in Finder")
                            : plainToolTip(index.data(Model::PathRole).toString());
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

}  // namespace OrphanRow
