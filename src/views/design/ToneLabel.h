#pragma once

#include "views/design/Tokens.h"

#include <QLabel>

#include <optional>

namespace Design {

// The tones of text: primary, secondary, tertiary, or a tint.
struct TextTone {
    enum class Kind { primary, secondary, tertiary, tint };
    Kind kind = Kind::primary;
    AdaptiveColor tint{};

    static TextTone primary() { return {Kind::primary, {}}; }
    static TextTone secondary() { return {Kind::secondary, {}}; }
    static TextTone tertiary() { return {Kind::tertiary, {}}; }
    static TextTone of(AdaptiveColor colour) { return {Kind::tint, colour}; }

    QColor resolve(Appearance appearance) const;
};

// A plain-text label in a tone, resolved again whenever the palette changes,
// so it follows the appearance. Texts are never read as rich text.
class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(const QString& text, double points, QFont::Weight weight = QFont::Normal,
              TextTone tone = TextTone::primary(), QWidget* parent = nullptr);
    // In the font it inherits.
    ToneLabel(const QString& text, TextTone tone, QWidget* parent = nullptr);

    void setTone(TextTone tone);

    // Wraps the text at exactly `width` and keeps the label as tall as its
    // lines, also where a centring layout would give it no height for its
    // width.
    void setWrapWidth(int width);
    // Sets the text and, when wrapping, fits the height again.
    void setLabelText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();
    void fitHeight();
    TextTone tone_;
    int wrapWidth_ = 0;
};

}  // namespace Design
