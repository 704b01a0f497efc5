#pragma once

#include "views/design/Tokens.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMarginsF>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

class QFontMetricsF;
class QPainter;
class QVBoxLayout;

// The small building blocks pages assemble their screens from. Each draws
// from its own fields and the tokens; none keeps other state or calls a
// service. Sizes are in device-independent pixels (the design's points).
namespace Design {

// --- Pure geometry, free of pixels so tests can table it. ---

struct TileLook {
    double fillOpacity;   // of the tint
    double edgeOpacity;   // of the tint, 0.5 wide stroked inside
    bool whiteSymbol;     // else the symbol is in the tint
};
TileLook iconTileLook(bool vivid, bool glow);
double iconTileSymbolPoints(double size);

enum class CardElevation { flat, standard, raised };
struct CardShadow {
    double opacity;  // of black
    double radius;
    QPointF offset;
};
CardShadow cardShadow(CardElevation elevation);
// The accent bar of a card: 36 x 2, centred, 1 below the top edge.
QRectF cardAccentBar(const QRectF& card);
// The space around a card's rounded shape that its shadow needs.
QMarginsF cardShadowMargins(CardElevation elevation);
// The space around any shape that `shadow` needs; none for an invisible one.
QMarginsF shadowMargins(const CardShadow& shadow);
// A soft shadow under a rounded rectangle: rings of falling opacity around
// the offset shape.
void paintShadow(QPainter& painter, const QRectF& shape, double cornerRadius, const CardShadow& shadow);

QMarginsF glowButtonPadding(bool large);
double glowButtonOpacity(bool pressed);
double glowButtonFontPoints(bool large);

// Text whose ASCII digits all take the width of the widest digit, so a
// changing number keeps its width.
double tabularTextWidth(const QFontMetricsF& metrics, const QString& text);
void drawTabularText(QPainter& painter, QPointF baseline, const QString& text);

// The box of the item lists' checkbox (15 x 15 in `box`): filled with the
// tint and ticked in white when on, filled with a white bar when partly on (a
// group whose items are only partly chosen), an outline when off. Rows
// painted by a delegate draw it where `AnimatedCheckbox` would.
void paintCheckbox(QPainter& painter, const QRectF& box, Qt::CheckState state, AdaptiveColor tint,
                   Appearance appearance);
inline void paintCheckbox(QPainter& painter, const QRectF& box, bool on, AdaptiveColor tint, Appearance appearance)
{
    paintCheckbox(painter, box, on ? Qt::Checked : Qt::Unchecked, tint, appearance);
}
// The outline of an unticked box, a radio circle or a switch that is off: the
// primary colour at 0.5 in light and 0.45 in dark, at least 3:1 against the
// card in both, where a fainter line disappears (in dark above all).
double checkboxOffEdgeOpacity(Appearance appearance);

// --- Widgets. ---

// The window background: Surface.window over the whole widget.
class AmbientBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit AmbientBackdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A tinted square holding a symbol.
class IconTile : public QWidget {
    Q_OBJECT
public:
    struct Style {
        AdaptiveColor tint = Tint::accent;
        double size = 32;
        double corner = 8;
        bool glow = false;
        bool vivid = false;
    };
    IconTile(QString systemName, Style style, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString systemName_;
    Style style_;
};

// The card that frames a group of content: put the content into layout().
class CardSurface : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double padding = 16;
        std::optional<AdaptiveColor> accent = std::nullopt;
        CardElevation elevation = CardElevation::standard;
        std::optional<AdaptiveColor> tint = std::nullopt;
        double cornerRadius = 14;
    };
    explicit CardSurface(Style style, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
    QVBoxLayout* content_;
};

// A small status badge; the label is shown verbatim, digits at one width.
class StatusChip : public QWidget {
    Q_OBJECT
public:
    StatusChip(QString label, std::optional<QString> systemImage, AdaptiveColor tint, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString label_;
    std::optional<QString> systemImage_;
    AdaptiveColor tint_;
};

// The caption above a group: 15 semibold, no colour of its own.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit SectionHeader(QString title, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

// The large gradient capsule button: the accent pair or the destructive pair.
class GlowProminentButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { accent, destructive };
    GlowProminentButton(const QString& text, Kind kind, bool large = false, bool breathes = false,
                        QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    bool breathes() const { return breathes_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    bool large_;
    bool breathes_;
};

// The checkbox of item lists: a 15 x 15 box, 8 apart from its label; the
// whole row is the hit area. A tristate box shows its partial state.
class AnimatedCheckbox : public QCheckBox {
    Q_OBJECT
public:
    explicit AnimatedCheckbox(const QString& text, AdaptiveColor tint = Tint::accent, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    AdaptiveColor tint_;
};

// A page's busy state: `text` in secondary tone above an indeterminate bar
// `barWidth` wide, both centred in the space the widget is given; the bar
// is named after the text for assistive tools.
QWidget* busyState(const QString& text, int barWidth, QWidget* parent);
// Lays `parts` out on `pane` one above the other, each centred across it and
// all together in the middle of its height, the first `gap` above the rest:
// the shape of every busy pane.
void centredStack(QWidget& pane, const QList<QWidget*>& parts, int gap);

// Box layouts `spacing` apart, inset by `margins` (none unless given); set on
// `parent` when given.
QHBoxLayout* row(int spacing, QWidget* parent = nullptr, const QMargins& margins = {});
QVBoxLayout* column(int spacing, QWidget* parent = nullptr, const QMargins& margins = {});

}  // namespace Design
