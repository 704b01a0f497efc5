#pragma once

#include "views/design/Components.h"

#include <optional>

class QBoxLayout;
class QHBoxLayout;

namespace Design {

class ToneLabel;

// The card that opens a feature page: the feature's symbol on a large tile,
// its title over its subtitle (wrapped) and, once the page has one, the
// reclaimable total in the feature's tint under them. A page may put a
// control at the card's trailing edge.
class FeatureHeaderCard : public CardSurface {
    Q_OBJECT
public:
    // `title` and `subtitle` are shown as given (translated already).
    FeatureHeaderCard(const QString& symbol, AdaptiveColor tint, const QString& title, const QString& subtitle,
                      QWidget* parent = nullptr);

    // The total line; hidden when none.
    void setReclaimable(const std::optional<QString>& text);
    // Puts `control` at the trailing edge, centred on the card's height.
    void addTrailing(QWidget* control);

    ToneLabel* titleLabel() const { return title_; }
    ToneLabel* subtitleLabel() const { return subtitle_; }
    ToneLabel* reclaimableLabel() const { return reclaimable_; }

    // Puts `header` at the top of a page's `column`: 20 from the sides, 16
    // above and 12 below.
    static void addToPage(QBoxLayout& column, QWidget* header);

private:
    QHBoxLayout* row_;
    ToneLabel* title_;
    ToneLabel* subtitle_;
    ToneLabel* reclaimable_;
};

}  // namespace Design
