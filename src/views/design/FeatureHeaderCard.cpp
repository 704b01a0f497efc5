/*
 * Builds the card on the shared page heading and keeps the row and labels it returns, so that
 * later calls change the card directly. The constructor makes the total line at once but hidden;
 * setReclaimable then only changes its text and visibility, and addTrailing appends to the row
 * that already holds the tile and the texts.
 */
#include "views/design/FeatureHeaderCard.h"

#include "views/design/PageHeading.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>

namespace Design {

FeatureHeaderCard::FeatureHeaderCard(const QString& symbol, AdaptiveColor tint, const QString& title,
                                     const QString& subtitle, QWidget* parent)
    : CardSurface({.padding = 18, .elevation = CardElevation::standard, .cornerRadius = 10}, parent)
{
    const PageHeading heading = pageHeading(title, subtitle,
                                            {.symbol = symbol,
                                             .tile = {.tint = tint, .size = 56, .corner = 14},
                                             .tileAlignment = Qt::AlignVCenter,
                                             .spacing = 16,
                                             .titlePoints = 22,
                                             .titleWeight = QFont::DemiBold,
                                             .subtitlePoints = 12},
                                            this);
    row_ = heading.row;
    title_ = heading.title;
    subtitle_ = heading.subtitle;
    reclaimable_ = new ToneLabel(QString(), 11.5, QFont::Medium, TextTone::of(tint), this);
    reclaimable_->setContentsMargins(0, 2, 0, 0);
    reclaimable_->hide();
    // Joins the heading's own text column, so the total stands under the subtitle and beside the
    // tile, not below the whole row.
    heading.texts->addWidget(reclaimable_);
    contentLayout()->addLayout(row_);
}

void FeatureHeaderCard::setReclaimable(const std::optional<QString>& text)
{
    reclaimable_->setText(text.value_or(QString()));
    // Visibility follows whether there is a value, not its text: an empty string still shows the
    // line, and only nullopt hides it.
    reclaimable_->setVisible(text.has_value());
}

void FeatureHeaderCard::addTrailing(QWidget* control)
{
    row_->addWidget(control, 0, Qt::AlignVCenter);
}

void FeatureHeaderCard::addToPage(QBoxLayout& column, QWidget* header)
{
    auto* margins = new QVBoxLayout;
    margins->setContentsMargins(20, 16, 20, 12);
    margins->addWidget(header);
    column.addLayout(margins);
}

}  // namespace Design
