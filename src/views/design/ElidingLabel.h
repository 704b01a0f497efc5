#pragma once

#include "views/design/ToneLabel.h"

namespace Design {

// A one-line plain-text label that keeps its whole text and shows it cut in
// the middle to its width, whole while it fits (so a selection takes all of
// it). A text given when it is made shows whole until it is first laid out.
class ElidingLabel : public ToneLabel {
    Q_OBJECT
public:
    ElidingLabel(const QString& text, double points, QFont::Weight weight, TextTone tone, QWidget* parent = nullptr);
    // In the font it inherits.
    ElidingLabel(const QString& text, TextTone tone, QWidget* parent = nullptr);

    const QString& fullText() const { return full_; }
    // Shows `text`, cut to the present width.
    void setFullText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString full_;
};

}  // namespace Design
