#pragma once

#include "views/design/Tokens.h"

#include <QPushButton>

class QLineEdit;

#include <optional>

namespace Design {

// The one button family of every page and dialog. A button has a style, a
// size, an optional tint and an optional symbol before its text (6 points
// apart); it follows the appearance as it is drawn, shows the focus ring while
// it has the keyboard focus, and fades while disabled. As on every Qt button,
// "&&" in the text shows an ampersand. A button with a menu
// draws a small chevron after its text. A symbol without text makes a square
// symbol button.
class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Style {
        prominent,    // a fill of the tint, white text: the main action of a page
        destructive,  // the destructive red gradient, white text: a removal; never a default button
        bordered,     // a card-coloured fill with a hairline edge, primary text
        plain,        // no fill until the pointer is over it; text and symbol in the tint
        link,         // text in the tint without padding, underlined under the pointer
    };
    enum class Size { regular, small };

    struct Look {
        Style style = Style::bordered;
        // prominent: the fill (accent when none); plain and link: the text
        // (secondary text for plain and accent for link when none);
        // bordered: text and symbol (primary text and a secondary symbol
        // when none).
        std::optional<AdaptiveColor> tint = std::nullopt;
        QString symbol = {};
        Size size = Size::regular;
    };

    // Sizes of a button, in points; pure, so tests can table them.
    struct Metrics {
        double height;
        double padding;  // left and right
        double symbol;
        double gap;      // between symbol and text
        double fontPoints;
        double radius;
    };
    static Metrics metrics(Style style, Size size);
    // The colours of a face: fill (may be clear), edge (may be clear), text.
    struct Face {
        QColor fill;
        QColor edge;
        QColor text;
        QColor symbol;
    };
    static Face face(const Look& look, Appearance appearance, bool hovered, bool pressed, bool enabled);

    explicit Button(const QString& text = {}, QWidget* parent = nullptr);
    Button(const QString& text, Look look, QWidget* parent = nullptr);

    // The small plain clear symbol at the end of a search field, named and
    // tipped "Clear search": a click empties `field`.
    static Button* clearingSearch(QLineEdit& field, QWidget* parent);

    const Look& look() const { return look_; }
    void setLook(Look look);
    void setTint(std::optional<AdaptiveColor> tint);
    void setSymbol(const QString& symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont faceFont() const;
    double contentWidth() const;

    Look look_;
};

// Opens and closes a part of a page: a chevron that points to the trailing
// side while closed and down while open (checked), with an optional title
// after it in the secondary colour.
class DisclosureButton : public Button {
    Q_OBJECT
public:
    explicit DisclosureButton(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace Design
