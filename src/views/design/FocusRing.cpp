#include "views/design/FocusRing.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>

namespace Design {

namespace {

constexpr const char* ownRingProperty = "_sorvane_drawsOwnFocusRing";
constexpr const char* focusSeenProperty = "_sorvane_focusSeen";
constexpr double overlayRadius = 6;

// The widget whose focus came from the keyboard; cleared by a click.
QPointer<QWidget>& keyboardFocus()
{
    static QPointer<QWidget> widget;
    return widget;
}

// Whether the last key or button the user pressed was a key. Focus that
// moves without a reason of its own (a focused button hidden by its own
// click hands the focus on "as by Tab", a page puts it somewhere, a dialog
// opens) counts as the keyboard's only after a key.
bool& keyboardLast()
{
    static bool keyboard = false;
    return keyboard;
}

// A scroll area holding a page or a panel is no control: Tab passes over it
// and it has no ring. Lists, tables and text areas are controls.
bool isPageScrollArea(const QWidget* widget)
{
    return qobject_cast<const QScrollArea*>(widget) != nullptr;
}

bool isTextField(const QWidget* widget)
{
    if (const auto* field = qobject_cast<const QLineEdit*>(widget))
        return !field->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// The ring of a widget that draws none itself: a layer over it (over the
// viewport of a list or table) that lets every click through and is shown
// only while the ring is.
class FocusRingOverlay : public QWidget {
public:
    explicit FocusRingOverlay(QWidget* target)
        : QWidget(target), target_(target), view_(qobject_cast<QAbstractItemView*>(target))
    {
        setObjectName(QStringLiteral("design.focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        target_->installEventFilter(this);
        if (view_)
            view_->viewport()->installEventFilter(this);
        hide();
    }

    // Puts the layer where the ring belongs and shows or hides it. A list
    // or table destroyed while it has the focus loses it only in QWidget's
    // destructor, after its own: what is left is no view any more, and the
    // layer, which goes with it, lets it be.
    void follow()
    {
        if (view_ && qobject_cast<QAbstractItemView*>(target_) != view_)
            return;
        if (view_ && view_->selectionModel() != watched_) {
            if (watched_)
                disconnect(watched_, nullptr, this, nullptr);
            watched_ = view_->selectionModel();
            if (watched_)
                connect(watched_, &QItemSelectionModel::currentChanged, this, [this] { update(); });
        }
        setGeometry(view_ ? view_->viewport()->geometry() : target_->rect());
        const bool shown = showsFocusRing(target_);
        if (shown)
            raise();
        setVisible(shown);
        update();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest:
            if (isVisible() || object == target_)
                follow();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(object, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF shape = view_ ? QRectF(focusRingRect(*view_)) : QRectF(rect());
        const double radius = std::min(overlayRadius, shape.height() / 2);
        paintFocusRing(painter, shape, radius, appearanceOf(target_->palette()));
    }

private:
    QWidget* target_;
    QAbstractItemView* view_;
    QPointer<QItemSelectionModel> watched_;
};

FocusRingOverlay* overlayOf(QWidget* widget, bool create)
{
    // Only the widget's own layer: a child that is itself a target has its own.
    for (QObject* child : widget->children()) {
        if (auto* overlay = dynamic_cast<FocusRingOverlay*>(child))
            return overlay;
    }
    return create ? new FocusRingOverlay(widget) : nullptr;
}

bool wantsOverlay(const QWidget* widget)
{
    return !widget->isWindow() && (widget->focusPolicy() & Qt::TabFocus) &&
           !widget->property(ownRingProperty).toBool() && !isPageScrollArea(widget);
}

// Watches every focus change of the application: remembers whether the
// focus came from the keyboard and redraws the rings that change.
class FocusWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        switch (type) {
        case QEvent::KeyPress:
            keyboardLast() = true;
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            keyboardLast() = false;
            return false;
        case QEvent::Polish:
            if (auto* scroll = qobject_cast<QScrollArea*>(object))
                scroll->setFocusPolicy(Qt::NoFocus);
            return false;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            break;
        default:
            return false;
        }
        if (!object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        if (type == QEvent::FocusIn) {
            const QPointer<QWidget> previous = keyboardFocus();
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::MouseFocusReason:
                keyboardFocus() = nullptr;
                break;
            case Qt::ShortcutFocusReason:
                keyboardFocus() = widget;
                break;
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::OtherFocusReason:
                keyboardFocus() = keyboardLast() ? widget : nullptr;
                break;
            case Qt::ActiveWindowFocusReason:
                // A dialog opened from the keyboard shows where its focus
                // starts (the button that Return and Space press); one
                // opened by a click shows none. A window coming back shows
                // the focus as it left it.
                if (qobject_cast<QDialog*>(widget->window()) && !widget->window()->property(focusSeenProperty).toBool())
                    keyboardFocus() = keyboardLast() ? widget : nullptr;
                break;
            default:
                // A popup or a menu closing: the focus returns as it left.
                break;
            }
            if (!widget->isWindow())
                widget->window()->setProperty(focusSeenProperty, true);
            if (previous && previous != widget)
                refresh(previous);
        }
        refresh(widget);
        return false;
    }

private:
    static void refresh(QWidget* widget)
    {
        widget->update();
        if (!wantsOverlay(widget))
            return;
        if (FocusRingOverlay* overlay = overlayOf(widget, widget->hasFocus()))
            overlay->follow();
    }
};

}  // namespace

QColor focusRingColour(Appearance appearance)
{
    return Tint::blue.withOpacity(appearance == Appearance::dark ? 0.85 : 0.75, appearance);
}

void paintFocusRing(QPainter& painter, const QRectF& shape, double radius, Appearance appearance)
{
    if (shape.width() <= 0 || shape.height() <= 0)
        return;
    const double width = std::min({focusRingWidth, shape.width() / 2, shape.height() / 2});
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addRoundedRect(shape, radius, radius);
    band.addRoundedRect(shape.adjusted(width, width, -width, -width), std::max(0.0, radius - width),
                        std::max(0.0, radius - width));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(band, focusRingColour(appearance));
    painter.restore();
}

bool showsFocusRing(const QWidget* widget)
{
    if (!widget || !widget->hasFocus())
        return false;
    return widget == keyboardFocus() || isTextField(widget);
}

void installFocusRings()
{
    static QPointer<FocusWatch> watch;
    if (watch || !qApp)
        return;
    watch = new FocusWatch(qApp);
    qApp->installEventFilter(watch);
}

void drawsOwnFocusRing(QWidget* widget)
{
    widget->setProperty(ownRingProperty, true);
    installFocusRings();
}

QRect focusRingRect(const QAbstractItemView& view)
{
    const QRect area = view.viewport()->rect();
    const QModelIndex current = view.currentIndex();
    if (!current.isValid())
        return area;
    QRect item = view.visualRect(current);
    if (item.isEmpty())
        return area;
    const auto* list = qobject_cast<const QListView*>(&view);
    const bool rows = qobject_cast<const QTableView*>(&view) || qobject_cast<const QTreeView*>(&view) ||
                      (list && list->viewMode() == QListView::ListMode && list->flow() == QListView::TopToBottom);
    if (rows)
        item = QRect(area.left(), item.top(), area.width(), item.height());
    return item;
}

}  // namespace Design
