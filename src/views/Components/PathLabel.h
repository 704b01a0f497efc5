#pragma once

#include "views/design/ElidingLabel.h"

// A path on one line (in the fixed-width font unless asked otherwise),
// shortened in its middle when the room is too small; the whole path is its
// tooltip, its accessible name and what "Copy" takes. It asks for no width
// of its own, so a long path never widens the page that shows it.
class PathLabel : public Design::ElidingLabel {
    Q_OBJECT
public:
    PathLabel(double points, QFont::Weight weight, Design::TextTone tone, QWidget* parent = nullptr,
              bool monospaced = true);

    void setPath(const QString& path);
    QString path() const { return fullText(); }

    QSize minimumSizeHint() const override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
