#pragma once

#include <QWidget>

namespace Design {

// A hairline between rows in the primary colour at 0.1, starting `inset`
// points from the leading edge; or, standing upright, between two columns.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(double inset = 0, QWidget* parent = nullptr);
    // An upright hairline `height` points tall.
    static Divider* vertical(int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double inset_;
    bool vertical_ = false;
};

}  // namespace Design
