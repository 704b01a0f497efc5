#pragma once

#include <QWidget>

namespace Design {

// A hairline between rows in the primary colour at 0.1, starting `inset`
// points from the leading edge.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(double inset = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double inset_;
};

}  // namespace Design
