/*
 * Turns a widget's enter and leave events into calls of a callback, through an event filter that
 * is the widget's child.
 */
#include "views/design/HoverWatch.h"

#include <QEvent>
#include <QWidget>

namespace Design {

namespace {

class HoverFilter : public QObject {
public:
    HoverFilter(QWidget& widget, std::function<void(bool)> changed)
        : QObject(&widget), widget_(widget), changed_(std::move(changed))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &widget_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
            changed_(event->type() == QEvent::Enter);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& widget_;
    std::function<void(bool)> changed_;
};

}  // namespace

void watchHover(QWidget& widget, std::function<void(bool hovering)> changed)
{
    // The widget, as the parent, owns and deletes the filter. A second call adds another filter,
    // so both callbacks then run.
    new HoverFilter(widget, std::move(changed));
}

}  // namespace Design
