/*
 * Recomputes the shown text from full_ whenever the width or the text changes, so widening brings
 * back letters a narrower width had cut.
 */
#include "views/design/ElidingLabel.h"

#include <algorithm>

namespace Design {

ElidingLabel::ElidingLabel(const QString& text, double points, QFont::Weight weight, TextTone tone, QWidget* parent)
    : ToneLabel(text, points, weight, tone, parent), full_(text)
{
}

ElidingLabel::ElidingLabel(const QString& text, TextTone tone, QWidget* parent)
    : ToneLabel(text, tone, parent), full_(text)
{
}

void ElidingLabel::setFullText(const QString& text)
{
    full_ = text;
    elide();
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    ToneLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::elide()
{
    // Margins wider than the label would make this width negative, so it stops at 0.
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(0, contentsRect().width()));
    if (shown != text())
        setText(shown);
}

}  // namespace Design
