/*
 * Sizes and paints a push button as a rounded tint with a white symbol and text. sizeHint and
 * paintEvent add up the same symbol, gap and text widths, so a change to one has to be made in the
 * other.
 */
#include "views/design/TintedButton.h"

#include "views/design/Icons.h"

#include <QFontMetrics>
#include <QPainter>

namespace Design {

namespace {
constexpr int symbolSize = 14;
constexpr int gap = 6;
constexpr int horizontalPadding = 14;
constexpr int buttonHeight = 30;
}  // namespace

TintedButton::TintedButton(const QString& text, AdaptiveColor tint, QString systemImage, QWidget* parent)
    : QPushButton(text, parent), tint_(tint), systemImage_(std::move(systemImage))
{
    setFont(Design::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TintedButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A text 60 wide gives 28 + 60 = 88, or 108 with a symbol.
    int width = horizontalPadding * 2 + metrics.horizontalAdvance(text());
    if (!systemImage_.isEmpty())
        width += symbolSize + gap;
    return QSize(width, buttonHeight);
}

void TintedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    QColor fill = tint_.resolve(appearance);
    if (isDown())
        fill = fill.darker(115);
    // Stays set for the rest of the painting, so a disabled button fades as a whole, text and
    // symbol included.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(shape, 7, 7);
    // The ring lies inside the fill's edge, where the widget's rectangle cannot clip it.
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(fill, 0.5), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), 6, 6);
    }

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int content = textWidth + (systemImage_.isEmpty() ? 0 : symbolSize + gap);
    // Centres symbol and text as one block: content 80 wide in a button of 108 starts at 14.
    int x = (width() - content) / 2;
    if (!systemImage_.isEmpty()) {
        Icons::paint(painter, QRectF(x, (this->height() - symbolSize) / 2.0, symbolSize, symbolSize), systemImage_,
                     Qt::white);
        x += symbolSize + gap;
    }
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(QRect(x, 0, textWidth + 1, this->height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace Design
