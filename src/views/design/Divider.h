#pragma once

#include "views/design/ToneLabel.h"

#include <QWidget>

namespace Design {

// A hairline between rows in the primary colour at 0.1 (unless given another
// tone), starting `inset` points from the leading edge; or, standing upright,
// between two columns.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(double inset = 0, QWidget* parent = nullptr);
    // An upright hairline `height` points tall.
    static Divider* vertical(int height, QWidget* parent = nullptr);

    // Draws the line in `tone` at `opacity`.
    void setTone(TextTone tone, double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double inset_;
    bool vertical_ = false;
    TextTone tone_ = TextTone::primary();
    double opacity_ = 0.1;
};

}  // namespace Design
