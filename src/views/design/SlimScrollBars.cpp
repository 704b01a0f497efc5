/*
 * Gives the scroll bars of one area a proxy style that handles scroll bars itself and passes every
 * other control to the base style. subControlRect works out where the handle and the paging zones
 * lie; QScrollBar asks it when the mouse is used and drawComplexControl asks it when painting, so
 * the handle is grabbed where it is seen. One style object serves all the bars and belongs to the
 * application, because QWidget::setStyle does not take ownership.
 */
#include "views/design/SlimScrollBars.h"

#include "views/design/Tokens.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace Design {

namespace {

constexpr int extent = 8;
constexpr int minimumHandle = 24;
constexpr double handleWidth = 5;

class SlimScrollBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ScrollBarExtent)
            return extent;
        if (metric == PM_ScrollBarSliderMin)
            return minimumHandle;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // Splits the bar into the zone before the handle, the handle and the zone after it, which
    // together fill the whole length. With length 200, range 0 to 300 and page step 100, the
    // handle is 100 * 200 / 400 = 50 long; at position 150 it starts at 75, so the zones are 0 to
    // 75, 75 to 125 and 125 to 200.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const bool vertical = bar->orientation == Qt::Vertical;
        const QRect whole = bar->rect;
        const int length = vertical ? whole.height() : whole.width();
        const int range = bar->maximum - bar->minimum;
        // The product is taken in 64 bits because a long document's page step times the length
        // could overflow an int. Without a range the handle fills the bar.
        int handle = range > 0 ? int(qint64(bar->pageStep) * length / (range + bar->pageStep)) : length;
        // The lower bound is cut to the bar's length since std::clamp needs its bounds in order: a
        // bar 10 long gets a handle of 10, not 24.
        handle = std::clamp(handle, std::min(minimumHandle, length), length);
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle,
                                                  bar->upsideDown);
        const auto span = [&](int from, int size) {
            return vertical ? QRect(whole.left(), whole.top() + from, whole.width(), size)
                            : QRect(whole.left() + from, whole.top(), size, whole.height());
        };
        switch (sub) {
        case SC_ScrollBarSlider:
            return span(start, handle);
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + handle, length - start - handle);
        case SC_ScrollBarGroove:
            return whole;
        default:
            return {};  // no arrows
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // With nothing to scroll the strip stays empty, without a full-length handle.
        if (bar->maximum <= bar->minimum)
            return;
        const Appearance appearance = appearanceOf(bar->palette);
        // Stronger while the pointer is over the bar or the handle is the active part, as in a
        // drag.
        const bool active = (bar->state & State_MouseOver) || (bar->activeSubControls & SC_ScrollBarSlider);
        QRectF handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
        // Centres the handle across the strip: (8 - 5) / 2 leaves 1.5 on each side. Along the bar
        // it stops 2 short of each end of its zone.
        const double inset = (extent - handleWidth) / 2;
        handle = bar->orientation == Qt::Vertical ? handle.adjusted(inset, 2, -inset, -2)
                                                  : handle.adjusted(2, inset, -2, -inset);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(secondaryText(appearance), active ? 0.60 : 0.30));
        painter->drawRoundedRect(handle, handleWidth / 2, handleWidth / 2);
        painter->restore();
    }
};

QStyle* slimStyle()
{
    // The application deletes the style as its child; the QPointer then turns null, and a later
    // call makes a new style instead of returning a dangling pointer.
    static QPointer<QStyle> style;
    if (!style) {
        style = new SlimScrollBarStyle();
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

void useSlimScrollBars(QAbstractScrollArea& area)
{
    for (QScrollBar* bar : {area.verticalScrollBar(), area.horizontalScrollBar()}) {
        bar->setStyle(slimStyle());
        // Makes the bar repaint when the pointer enters or leaves, which the handle's change of
        // opacity depends on.
        bar->setAttribute(Qt::WA_Hover);
        bar->setAutoFillBackground(false);
    }
}

}  // namespace Design
