#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace Design {

// A small indeterminate progress indicator: eight ticks turning while on
// screen, through Motion::start (so at rest under Reduce Motion).
class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySpinner(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int ticks = 8;
    QVariantAnimation turn_;
    int step_ = 0;
};

}  // namespace Design
