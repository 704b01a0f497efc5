#pragma once

#include "views/design/Button.h"

namespace Design {

// The prominent button of a page: a rounded fill of one tint with white text
// and an optional symbol before it.
class TintedButton : public Button {
    Q_OBJECT
public:
    TintedButton(const QString& text, AdaptiveColor tint, QString systemImage = {}, QWidget* parent = nullptr)
        : Button(text, {.style = Style::prominent, .tint = tint, .symbol = std::move(systemImage)}, parent)
    {
    }
};

}  // namespace Design
