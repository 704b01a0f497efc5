/*
 * Builds the cards of a scanning page on CardSurface, with one corner radius for all of them. The
 * constructors lay out the fixed parts and leave the titles, figures and messages empty; the page
 * fills them through the accessors. What the page adds later goes into layouts kept for that
 * purpose, and where a layout ends in a stretch the new widget is inserted just before it, so that
 * stretch has to stay the last item.
 */
#include "views/design/ScanCards.h"

#include "models/Localizable.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Button.h"
#include "views/design/Divider.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QProgressBar>

namespace Design {

namespace {

constexpr double cornerRadius = 10;

}  // namespace

CardSurface* scanPageCard(double padding, CardElevation elevation, std::optional<AdaptiveColor> tint, QWidget* parent)
{
    return new CardSurface({padding, std::nullopt, elevation, tint, cornerRadius}, parent);
}

ScanningCard::ScanningCard(Look look, QWidget* parent)
    : CardSurface({24, std::nullopt, CardElevation::standard, look.tint, cornerRadius}, parent)
{
    QVBoxLayout* items = contentLayout();
    items->setSpacing(16);
    auto* top = row(look.rowSpacing);
    top->addWidget(new ActivitySpinner(this));
    texts_ = column(look.textSpacing);
    title_ = new ToneLabel(QString(), 16, QFont::DemiBold, TextTone::primary(), this);
    texts_->addWidget(title_);
    // The texts take all the spare width, which pushes the Stop button to the trailing edge.
    top->addLayout(texts_, 1);
    stop_ = new Button(Localizable::tr("Stop"), {.symbol = QStringLiteral("stop.circle")}, this);
    top->addWidget(stop_);
    items->addLayout(top);
    bar_ = new QProgressBar(this);
    // An empty range from 0 to 0 is how QProgressBar is told to show a busy bar without a
    // percentage.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    items->addWidget(bar_);
    chips_ = row(8);
    // The stretch keeps the chips at the leading edge; addChip relies on it being the last item.
    chips_->addStretch(1);
    items->addLayout(chips_);
}

void ScanningCard::addLine(QWidget* line)
{
    texts_->addWidget(line);
}

void ScanningCard::addChip(QWidget* chip)
{
    // The last item is the stretch. The first chip finds a count of 1 and goes to index 0, the
    // second a count of 2 and goes to index 1, so chips keep the order in which they were added.
    chips_->insertWidget(chips_->count() - 1, chip);
}

ResultSummaryCard::ResultSummaryCard(const QString& warning, QWidget* parent)
    : CardSurface({16, std::nullopt, CardElevation::flat, std::nullopt, cornerRadius}, parent)
{
    auto* line = row(20);
    auto* figures = column(3);
    figure_ = new ToneLabel(QString(), 21, QFont::DemiBold, TextTone::primary(), this);
    figureCaption_ = new ToneLabel(QString(), 12.5, QFont::Normal, TextTone::secondary(), this);
    figures->addWidget(figure_);
    figures->addWidget(figureCaption_);
    line->addLayout(figures);
    line->addWidget(Divider::vertical(38, this));
    auto* lines = column(5);
    line_ = new ToneLabel(QString(), 13, QFont::Medium, TextTone::primary(), this);
    caption_ = new ToneLabel(QString(), 11, QFont::Normal, TextTone::secondary(), this);
    lines->addWidget(line_);
    lines->addWidget(caption_);
    line->addLayout(lines);
    // Takes the spare width, so that the warning stands at the trailing edge.
    line->addStretch(1);
    // The chip is not hidden here: a page with a complete result has to hide it.
    warning_ = new StatusChip(warning, QStringLiteral("exclamationmark.triangle"), Tint::orange, this);
    line->addWidget(warning_);
    contentLayout()->addLayout(line);
}

MessageCard::MessageCard(const QString& name, const QString& symbol, AdaptiveColor tint, Look look, QWidget* parent)
    : CardSurface({look.padding, std::nullopt, CardElevation::standard, tint, cornerRadius}, parent)
{
    setObjectName(name);
    QVBoxLayout* items = contentLayout();
    items->setSpacing(look.spacing);
    // This stretch and the equal one at the end share the spare height and so hold the content in
    // the middle of the card.
    items->addStretch(1);
    items->addWidget(new IconTile(symbol, {tint, 54, 15}, this), 0, Qt::AlignHCenter);
    title_ = new ToneLabel(QString(), 18, QFont::DemiBold, TextTone::primary(), this);
    title_->setObjectName(name + QStringLiteral(".title"));
    items->addWidget(title_, 0, Qt::AlignHCenter);
    message_ = new ToneLabel(QString(), 13, QFont::Normal, TextTone::secondary(), this);
    message_->setObjectName(name + QStringLiteral(".message"));
    message_->setAlignment(Qt::AlignHCenter);
    message_->setWrapWidth(look.messageWidth);
    items->addWidget(message_, 0, Qt::AlignHCenter);
    items->addStretch(1);
}

void MessageCard::addAction(QWidget* action)
{
    // Inserts before the closing stretch: the first action lands right under the message and later
    // ones follow in order. Appending instead would put the action below the stretch, at the
    // bottom edge of the card.
    contentLayout()->insertWidget(contentLayout()->count() - 1, action, 0, Qt::AlignHCenter);
}

}  // namespace Design
