#include "views/design/FeatureHeaderCard.h"

#include "views/design/ToneLabel.h"

#include <QBoxLayout>

namespace Design {

FeatureHeaderCard::FeatureHeaderCard(const QString& symbol, AdaptiveColor tint, const QString& title,
                                     const QString& subtitle, QWidget* parent)
    : CardSurface({.padding = 18, .elevation = CardElevation::standard, .cornerRadius = 10}, parent)
{
    row_ = new QHBoxLayout;
    row_->setSpacing(16);
    row_->addWidget(new IconTile(symbol, {.tint = tint, .size = 56, .corner = 14}, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new ToneLabel(title, 22, QFont::DemiBold, TextTone::primary(), this);
    subtitle_ = new ToneLabel(subtitle, 12, QFont::Normal, TextTone::secondary(), this);
    subtitle_->setWordWrap(true);
    reclaimable_ = new ToneLabel(QString(), 11.5, QFont::Medium, TextTone::of(tint), this);
    reclaimable_->setContentsMargins(0, 2, 0, 0);
    reclaimable_->hide();
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addWidget(reclaimable_);
    row_->addLayout(texts, 1);
    contentLayout()->addLayout(row_);
}

void FeatureHeaderCard::setReclaimable(const std::optional<QString>& text)
{
    reclaimable_->setText(text.value_or(QString()));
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
