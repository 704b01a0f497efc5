/*
 * Keeps a label's text colour in step with its palette: the tone is resolved against the
 * appearance that palette shows and written to its WindowText role, again after each palette
 * change. A wrapping label also has its height fixed to its text, so a new font or text has to
 * refit it.
 */
#include "views/design/ToneLabel.h"

#include <QEvent>

#include <algorithm>

namespace Design {

QColor TextTone::resolve(Appearance appearance) const
{
    switch (kind) {
    case Kind::primary:
        return primaryText(appearance);
    case Kind::secondary:
        return secondaryText(appearance);
    case Kind::tertiary:
        return withAlpha(secondaryText(appearance), 0.7);
    case Kind::tint:
        return tint.resolve(appearance);
    }
    return primaryText(appearance);
}

ToneLabel::ToneLabel(const QString& text, double points, QFont::Weight weight, TextTone tone, QWidget* parent)
    : QLabel(parent), tone_(tone)
{
    setTextFormat(Qt::PlainText);
    // Inside a button a label would take the button's text colour.
    setForegroundRole(QPalette::WindowText);
    setText(text);
    setFont(Design::font(points, weight));
    applyTone();
}

ToneLabel::ToneLabel(const QString& text, TextTone tone, QWidget* parent) : QLabel(parent), tone_(tone)
{
    setTextFormat(Qt::PlainText);
    setForegroundRole(QPalette::WindowText);
    setText(text);
    applyTone();
}

void ToneLabel::setTone(TextTone tone)
{
    tone_ = tone;
    applyTone();
}

// The width is kept because later refits need it; 0 means the label does not wrap. Once this is
// set, change the text through setLabelText(), since plain setText() leaves the old fixed height.
void ToneLabel::setWrapWidth(int width)
{
    wrapWidth_ = width;
    setWordWrap(true);
    setFixedWidth(width);
    fitHeight();
}

void ToneLabel::setLabelText(const QString& text)
{
    setText(text);
    fitHeight();
}

void ToneLabel::fitHeight()
{
    // A label that has never held text answers no height for a width.
    if (wrapWidth_ > 0)
        setFixedHeight(std::max(0, heightForWidth(wrapWidth_)));
}

void ToneLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        applyTone();
    if (event->type() == QEvent::FontChange)
        fitHeight();
    QLabel::changeEvent(event);
}

void ToneLabel::applyTone()
{
    QPalette colours = palette();
    const QColor colour = tone_.resolve(appearanceOf(colours));
    // setPalette() raises another PaletteChange, which leads back here through changeEvent(). That
    // second pass finds the colour already in place and stops.
    if (colours.color(QPalette::WindowText) != colour) {
        colours.setColor(QPalette::WindowText, colour);
        setPalette(colours);
    }
}

}  // namespace Design
