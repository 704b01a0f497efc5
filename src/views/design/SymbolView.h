#pragma once

#include "views/design/ToneLabel.h"
#include "views/design/Tokens.h"

#include <QWidget>

#include <optional>

namespace Design {

// A symbol drawn at its size, in a tint or, when none is given, in a text
// tone; centred in a box that may be wider than the symbol.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(QString symbol, double points, QWidget* parent = nullptr);
    SymbolView(QString symbol, AdaptiveColor tint, double points, QWidget* parent = nullptr);

    void setTint(std::optional<AdaptiveColor> tint);
    void setTone(TextTone tone);
    void setBoxWidth(double width);
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double points_;
    double boxWidth_;
    std::optional<AdaptiveColor> tint_;
    TextTone tone_ = TextTone::secondary();
};

}  // namespace Design
