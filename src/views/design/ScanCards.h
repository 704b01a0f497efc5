#pragma once

#include "views/design/Components.h"

class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The cards of a page that scans a folder: the scan under way, the summary
// of its result, and a message in place of a result.
namespace Design {

class ToneLabel;

// A card of such a page, cornered as the cards below are.
CardSurface* scanPageCard(double padding, CardElevation elevation, std::optional<AdaptiveColor> tint, QWidget* parent);

// The card of a scan under way: a spinner beside the title and the lines
// the page adds under it, a Stop button, an indeterminate bar, and the
// page's counts as chips.
class ScanningCard : public CardSurface {
    Q_OBJECT
public:
    struct Look {
        AdaptiveColor tint;
        // Between the spinner, the texts and the button.
        int rowSpacing;
        // Between the title and the lines under it.
        int textSpacing;
    };

    explicit ScanningCard(Look look, QWidget* parent = nullptr);

    ToneLabel* title() const { return title_; }
    QPushButton* stopButton() const { return stop_; }
    QProgressBar* bar() const { return bar_; }
    // Puts `line` under the title (and the lines before it).
    void addLine(QWidget* line);
    // Puts `chip` after the chips before it.
    void addChip(QWidget* chip);

private:
    QVBoxLayout* texts_;
    QHBoxLayout* chips_;
    ToneLabel* title_;
    QPushButton* stop_;
    QProgressBar* bar_;
};

// The card that sums up a finished scan: a large figure over its caption, an
// upright rule, a line over a smaller caption, and at the trailing edge a
// warning chip the page shows when the result is partial.
class ResultSummaryCard : public CardSurface {
    Q_OBJECT
public:
    ResultSummaryCard(const QString& warning, QWidget* parent = nullptr);

    ToneLabel* figure() const { return figure_; }
    ToneLabel* figureCaption() const { return figureCaption_; }
    ToneLabel* line() const { return line_; }
    ToneLabel* caption() const { return caption_; }
    StatusChip* warning() const { return warning_; }

private:
    ToneLabel* figure_;
    ToneLabel* figureCaption_;
    ToneLabel* line_;
    ToneLabel* caption_;
    StatusChip* warning_;
};

// A card whose content stands in its middle: the symbol on a tile in the
// card's tint, a title, a message wrapped at a fixed width and the page's
// actions under them. The title and message are named after the card
// ("<name>.title", "<name>.message").
class MessageCard : public CardSurface {
    Q_OBJECT
public:
    struct Look {
        double padding;
        int spacing;
        int messageWidth;
    };

    MessageCard(const QString& name, const QString& symbol, AdaptiveColor tint, Look look, QWidget* parent = nullptr);

    ToneLabel* title() const { return title_; }
    ToneLabel* message() const { return message_; }
    // Puts `action` under the message, centred.
    void addAction(QWidget* action);

private:
    ToneLabel* title_;
    ToneLabel* message_;
};

}  // namespace Design
