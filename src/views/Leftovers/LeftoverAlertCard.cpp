/*
 * Shows one leftover alert as a card with a checkable row per file, and reports the user's wishes
 * by signal without acting on them. setAlert() replaces the content and rebuilds the rows;
 * setSelection() keeps the rows and only changes their check marks. Both end in refreshFooter(),
 * which derives the count, the button text and its enabled state from the alert and selection_. A
 * click on a row emits toggled() but leaves selection_ alone, so the footer follows only when the
 * owner calls setSelection().
 */
#include "views/Leftovers/LeftoverAlertCard.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "views/Cleanup/CleanupFileRow.h"
#include "views/Components/PlainToolTip.h"
#include "views/Leftovers/LeftoversSelection.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/ElidingLabel.h"
#include "views/design/Icons.h"
#include "views/design/ListRow.h"
#include "views/design/SymbolView.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QToolButton>

namespace {

// The three fonts are shared by measuring and painting in LeftoverItemRow, so a row's height
// always matches the text drawn in it.
QFont nameFont() { return Design::font(12, QFont::Medium); }
QFont pathFont() { return Design::font(10); }
QFont sizeFont() { return Design::font(11, QFont::DemiBold); }
constexpr int kSizeWidth = 80;

// A label whose plain text is cut in the middle to the width it is given.
class MiddleElidedLabel : public Design::ElidingLabel {
public:
    using ElidingLabel::ElidingLabel;

    // The tooltip is made from the text as given, so the part cut from the label can still be read
    // there.
    void setFullText(const QString& text)
    {
        setToolTip(plainToolTip(text));
        ElidingLabel::setFullText(CleanupFileRow::singleLine(text));
    }
    // A minimum width of 0 lets the layout shrink the label as far as needed, so a long identifier
    // cannot force the card wider.
    QSize minimumSizeHint() const override { return {0, ToneLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override
    {
        // Asks for the width of the full text, not of the shortened one; otherwise a label once
        // cut would not ask for its room back.
        return {fontMetrics().horizontalAdvance(fullText()) + 2, ToneLabel::sizeHint().height()};
    }
};

}  // namespace

// The check mark lives in QAbstractButton, which also handles mouse and keyboard. The button has
// no text of its own because everything is painted, so the accessible name must be set here.
LeftoverItemRow::LeftoverItemRow(const LeftoverItem& item, QWidget* parent) : QAbstractButton(parent), item_(item)
{
    setCheckable(true);
    setObjectName(QStringLiteral("leftovers.item"));
    setAccessibleName(Paths::lastComponent(item_.path));
    setToolTip(plainToolTip(item_.path));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LeftoverItemRow::sizeHint() const
{
    const QFontMetrics name(nameFont());
    const QFontMetrics path(pathFont());
    // Checkbox 15, gap 8, text 200 and size column 80 make 303 wide. The height is both text lines
    // with 1 between them, plus 6 that paintEvent() splits into 3 above and 3 below.
    return {15 + 8 + 200 + kSizeWidth, name.height() + 1 + path.height() + 6};
}

QSize LeftoverItemRow::minimumSizeHint() const
{
    // Only the text column shrinks, from 200 to 40, which gives 143; the height stays the same.
    return {15 + 8 + 40 + kSizeWidth, sizeHint().height()};
}

void LeftoverItemRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Design::Appearance appearance = Design::appearanceOf(palette());
    const QColor primary = Design::primaryText(appearance);
    const QColor secondary = Design::secondaryText(appearance);
    Design::paintCheckbox(painter, QRectF(0, (height() - 15) / 2.0, 15, 15), isChecked(), Design::Tint::pink,
                          appearance);

    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics pathMetrics(pathFont());
    const int textLeft = 15 + 8;
    // The text gives up the size column and a gap of 8: a row 303 wide leaves 192. The lower bound
    // of 0 covers a row narrower than its fixed parts.
    const int textWidth = std::max(0, width() - textLeft - kSizeWidth - 8);
    const int top = (height() - (nameMetrics.height() + 1 + pathMetrics.height())) / 2;
    Design::ListRow::paintLine(painter, QRect(textLeft, top, textWidth, nameMetrics.height()),
                               CleanupFileRow::singleLine(Paths::lastComponent(item_.path)), nameFont(), primary,
                               Qt::ElideRight);
    const QRect pathLine(textLeft, top + nameMetrics.height() + 1, textWidth, pathMetrics.height());
    // Cut in the middle, so that both the start of the path and the file name at its end stay
    // readable.
    Design::ListRow::paintLine(painter, pathLine,
                               CleanupFileRow::singleLine(Paths::abbreviatingHome(item_.path)), pathFont(), secondary,
                               Qt::ElideMiddle);

    const QString size = ByteCountFormatter::string(item_.size);
    painter.setFont(sizeFont());
    const QFontMetricsF sizeMetrics(painter.font());
    // This local hides the widget's width(), hence this->width() below. Subtracting it from the
    // right edge aligns the sizes of all rows on the right.
    const double width = Design::tabularTextWidth(sizeMetrics, size);
    // Centres the text by its ascent and descent: with height 34, ascent 10 and descent 4 the
    // baseline is 17 + 3 = 20, so the text spans 10 to 24.
    const double baseline = height() / 2.0 + (sizeMetrics.ascent() - sizeMetrics.descent()) / 2.0;
    Design::drawTabularText(painter, QPointF(this->width() - width, baseline), size);
}

// Creates the fixed parts with empty texts and leaves the filling to setAlert() at the end, so
// first display and later updates share one path.
LeftoverAlertCard::LeftoverAlertCard(const LeftoverAlert& alert, QWidget* parent) : QWidget(parent), alert_(alert)
{
    setObjectName(QStringLiteral("leftovers.card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Design::CardSurface({.padding = 16}, this);
    outer->addWidget(card);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);

    // Header.
    auto* header = Design::row(10);
    header->addWidget(new Design::IconTile(QStringLiteral("app.dashed"), {.tint = Design::Tint::pink, .size = 34,
                                                                          .corner = 9},
                                           card),
                      0, Qt::AlignTop);
    auto* names = Design::column(2);
    name_ = new Design::ToneLabel(QString(), 15, QFont::DemiBold, Design::TextTone::primary(), card);
    name_->setObjectName(QStringLiteral("leftovers.card.name"));
    auto* identifier = new MiddleElidedLabel(QString(), Design::TextTone::secondary(), card);
    QFont mono = Design::font(11);
    mono.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    mono.setStyleHint(QFont::Monospace);
    identifier->setFont(mono);
    identifier_ = identifier;
    names->addWidget(name_);
    names->addWidget(identifier_);
    header->addLayout(names, 1);
    total_ = new Design::ToneLabel(QString(), 13, QFont::DemiBold, Design::TextTone::of(Design::Tint::pink), card);
    total_->setObjectName(QStringLiteral("leftovers.card.total"));
    header->addWidget(total_, 0, Qt::AlignTop);
    dismiss_ = new Design::Button(
        QString(), {.style = Design::Button::Style::plain, .symbol = QStringLiteral("xmark"), .size = Design::Button::Size::small},
        card);
    dismiss_->setFixedSize(22, 22);
    dismiss_->setObjectName(QStringLiteral("leftovers.card.dismiss"));
    dismiss_->setToolTip(Localizable::tr("Dismiss"));
    // The button shows only a symbol, so its name for screen readers has to come from here.
    dismiss_->setAccessibleName(Localizable::tr("Dismiss"));
    connect(dismiss_, &QAbstractButton::clicked, this, &LeftoverAlertCard::dismissRequested);
    header->addWidget(dismiss_, 0, Qt::AlignTop);
    column->addLayout(header);

    // Warning.
    auto* warning = Design::row(6);
    warning->addWidget(new Design::SymbolView(QStringLiteral("exclamationmark.triangle.fill"), Design::Tint::orange, 11,
                                              card));
    auto* warningText = new Design::ToneLabel(
        Localizable::tr("Review each file before removing. These are moved to the Trash and can be recovered."), 11,
        QFont::Normal, Design::TextTone::of(Design::Tint::orange), card);
    warningText->setWordWrap(true);
    warning->addWidget(warningText, 1);
    column->addLayout(warning);
    column->addWidget(new Design::Divider(0, card));

    // Rows have a layout of their own, so those added by a later rebuild stay between the two
    // dividers.
    rowsLayout_ = Design::column(6);
    column->addLayout(rowsLayout_);
    column->addWidget(new Design::Divider(0, card));

    // Footer.
    auto* footer = new QHBoxLayout;
    footer_ = new Design::ToneLabel(QString(), 11, QFont::Normal, Design::TextTone::secondary(), card);
    footer_->setObjectName(QStringLiteral("leftovers.card.footer"));
    clean_ = new Design::TintedButton(QString(), Design::Tint::pink, QString(), card);
    clean_->setObjectName(QStringLiteral("leftovers.card.clean"));
    connect(clean_, &QPushButton::clicked, this, &LeftoverAlertCard::cleanRequested);
    footer->addWidget(footer_);
    footer->addStretch(1);
    footer->addWidget(clean_);
    column->addLayout(footer);

    // Must come last: it writes to the labels, the rows layout and the clean button made above.
    setAlert(alert);
}

void LeftoverAlertCard::setAlert(const LeftoverAlert& alert)
{
    alert_ = alert;
    name_->setText(CleanupFileRow::singleLine(alert_.appName));
    // The cast holds because the constructor puts nothing but a MiddleElidedLabel in identifier_.
    // It is needed to reach the version of setFullText() that also sets the tooltip.
    static_cast<MiddleElidedLabel*>(identifier_)->setFullText(alert_.bundleIdentifier);
    // The total covers the whole alert whatever is selected, so setSelection() has no need to
    // update it.
    total_->setText(ByteCountFormatter::string(LeftoversSelection::totalSize(alert_)));
    rebuildRows();
    refreshFooter();
}

// selection_ outlives a change of alert, so an item whose path was already selected comes up
// checked. Row pointers held from before this call are invalid after it.
void LeftoverAlertCard::rebuildRows()
{
    // rows_ is emptied before the first delete, so it never holds a pointer to a deleted row.
    for (LeftoverItemRow* row : std::exchange(rows_, {}))
        delete row;
    for (const LeftoverItem& item : alert_.items) {
        auto* row = new LeftoverItemRow(item, this);
        row->setChecked(selection_.contains(item.path));
        // clicked() is emitted for user action but not for setChecked(), so applying a selection
        // from code does not come back as a toggled() signal.
        connect(row, &QAbstractButton::clicked, this,
                [this, row](bool checked) { Q_EMIT toggled(row->item().path, checked); });
        rowsLayout_->addWidget(row);
        rows_.append(row);
    }
}

// Paths are the key between the selection and the rows. Rows are not recreated, so they keep
// keyboard focus while their marks change.
void LeftoverAlertCard::setSelection(const QSet<QString>& selection)
{
    selection_ = selection;
    for (LeftoverItemRow* row : rows_)
        row->setChecked(selection_.contains(row->item().path));
    refreshFooter();
}

// Needs alert_ and selection_ to be up to date, so both setters store their value before calling
// it.
void LeftoverAlertCard::refreshFooter()
{
    const qsizetype selected = LeftoversSelection::selectedCount(alert_, selection_);
    footer_->setText(LeftoversSelection::footerText(selected, alert_.items.size()));
    clean_->setText(LeftoversSelection::cleanLabel(LeftoversSelection::selectedSize(alert_, selection_)));
    // Goes by the number of files and not their size, so a selection of only empty files can still
    // be cleaned.
    clean_->setEnabled(selected > 0);
    // The label contains a size and changes width with it, so the layout is told to ask for the
    // button's size again.
    clean_->updateGeometry();
}
