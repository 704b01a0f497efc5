#pragma once

#include <functional>

class QWidget;

namespace Design {

// Tells `changed` true when the pointer enters `widget` and false when it
// leaves, for as long as the widget lives: the hover of a painted control
// without overriding its enter and leave events.
void watchHover(QWidget& widget, std::function<void(bool hovering)> changed);

}  // namespace Design
