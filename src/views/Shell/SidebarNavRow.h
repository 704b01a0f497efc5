#pragma once

#include "views/design/Tokens.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// One destination of the sidebar as drawn: a symbol, the label, an optional
// badge at the right end, a rounded highlight for the selected row and a faint
// one under the pointer. Its whole rounded shape is the click target; the
// sidebar decides what is selected and what a click does.
class SidebarNavRow : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString label;  // English; shown translated
        QString icon;
        Design::AdaptiveColor tint;  // the badge text while selected
        std::optional<QString> badge;
        bool emphasized = false;
    };

    static constexpr double rowMinimumHeight = 34;
    static constexpr double cornerRadius = 9;
    static constexpr double horizontalPadding = 8;
    static constexpr double spacing = 10;
    static constexpr double iconFrame = 20;
    static constexpr double minimumGap = 5;

    // The row's background: the accent (0.16 dark, 0.10 light) when selected,
    // else the primary colour at 0.035 under the pointer, else clear.
    static QColor rowFill(bool isSelected, bool hovering, Design::Appearance appearance);

    explicit SidebarNavRow(Content content, QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    QString label() const;  // as shown
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }
    // The fill drawn now (mid-animation it lies between two fills).
    QColor drawnFill() const;

    void setSelected(bool selected);
    void setBadge(std::optional<QString> badge);

    // Where the badge's capsule is drawn; empty without a badge.
    QRectF badgeRect() const;
    // Where the label is drawn, and the text that fits there.
    QRectF labelRect() const;
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    // Moves the drawn fill towards the fill of the current state.
    void animateFill();
    QFont labelFont() const;
    QFont badgeFont() const;

    Content content_;
    bool selected_ = false;
    bool hovering_ = false;
    bool pressed_ = false;
    QColor drawnFill_;
    // The state behind the drawn fill once the animation ends.
    QVariantAnimation* fillAnimation_;
};
