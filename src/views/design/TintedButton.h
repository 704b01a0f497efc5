#pragma once

#include "views/design/Tokens.h"

#include <QPushButton>

namespace Design {

// The prominent bordered button of a page: a rounded fill of one tint with
// white text and an optional symbol before it; faded while disabled.
class TintedButton : public QPushButton {
    Q_OBJECT
public:
    TintedButton(const QString& text, AdaptiveColor tint, QString systemImage = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor tint_;
    QString systemImage_;
};

}  // namespace Design
