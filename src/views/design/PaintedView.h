#pragma once

#include "views/design/Tokens.h"

#include <QWidget>

#include <functional>

class QPainter;

namespace Design {

// A widget drawn by a function: for a small mark or panel a page draws
// itself. The function gets an antialiased painter, the widget's rectangle
// and the appearance of its palette; what it shows it reads when called, so
// a change shows after update().
class PaintedView : public QWidget {
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter& painter, const QRectF& bounds, Appearance appearance)>;

    explicit PaintedView(Paint paint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Paint paint_;
};

}  // namespace Design
