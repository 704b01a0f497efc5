/*
 * Builds the widgets of the privacy pages and the short texts that carry a size or a count. A row
 * keeps no tick of its own: the check box holds it, and a click on the box, a click elsewhere on
 * the row and toggle() all reach the callback through the box's toggled signal. setChecked() is
 * the silent way in, so a page can push its selection into a row without hearing it back. The
 * constructors lay out the content once; after that only the tick, the hover shade and a section's
 * note change.
 */
#include "views/Privacy/PrivacyPageParts.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "views/Components/AIAdviceChip.h"
#include "views/Components/AIAdviceReason.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Components.h"
#include "views/design/HoverWatch.h"
#include "views/design/SymbolView.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace PrivacyPageParts {

SectionLine::SectionLine(const QString& symbol, Design::AdaptiveColor tint, const QString& title,
                         const QString& sizeText, QWidget* parent)
    : QWidget(parent)
{
    auto* column = Design::column(4, this, {4, 10, 8, 4});
    auto* row = Design::row(8);
    column->addLayout(row);
    row->addWidget(new Design::SymbolView(symbol, tint, 14, this));
    title_ = new Design::ToneLabel(title, 13, QFont::DemiBold, Design::TextTone::primary(), this);
    size_ = new Design::ToneLabel(sizeText, 12, QFont::Normal, Design::TextTone::secondary(), this);
    row->addWidget(title_);
    row->addStretch(1);
    row->addWidget(size_);
}

QString SectionLine::title() const
{
    return title_->text();
}

QString SectionLine::sizeText() const
{
    return size_->text();
}

// The note's line is built on the first call and put below the title row; later calls only swap
// the text, so a section never shows two notes. An empty text does not take the line away again.
void SectionLine::setNote(const QString& note)
{
    if (note_) {
        note_->setText(note);
        return;
    }
    auto* line = new QWidget(this);
    // The left inset of 22 is the header symbol's 14 plus the row spacing of 8, so the note starts
    // about where the title starts.
    auto* noteRow = Design::row(4, line, {22, 0, 0, 0});
    noteRow->addWidget(new Design::SymbolView(QStringLiteral("exclamationmark.triangle.fill"), Design::Tint::orange, 11,
                                              line));
    note_ = new Design::ToneLabel(note, 11, QFont::Normal, Design::TextTone::of(Design::Tint::orange), line);
    note_->setObjectName(QStringLiteral("privacy.section.note"));
    noteRow->addWidget(note_);
    noteRow->addStretch(1);
    // The cast holds because the constructor installs a box layout, the outer column, on this
    // widget.
    static_cast<QBoxLayout*>(layout())->addWidget(line);
}

ItemRow::ItemRow(Content content, bool checked, std::function<void(bool)> onToggle, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), onToggle_(std::move(onToggle))
{
    setAttribute(Qt::WA_Hover);
    Design::watchHover(*this, [this](bool hovering) {
        hovering_ = hovering;
        update();
    });
    auto* row = Design::row(10, this, {4, 3, 8, 3});
    checkbox_ = new Design::AnimatedCheckbox(QString(), content_.tint, this);
    // Ticked before the signal is connected, so building a row for an item that is already
    // selected does not call back.
    checkbox_->setChecked(checked);
    // The check box is made without text, so its accessible name has to come from the item.
    checkbox_->setAccessibleName(content_.name);
    // An empty callback is allowed, and calling an empty std::function would throw, hence the
    // test.
    connect(checkbox_, &QCheckBox::toggled, this, [this](bool on) {
        if (onToggle_)
            onToggle_(on);
    });
    row->addWidget(checkbox_, 0, Qt::AlignVCenter);
    row->addWidget(new Design::IconTile(content_.symbol, {.tint = content_.tint,
                                                          .size = content_.tileSize,
                                                          .corner = content_.tileCorner,
                                                          .glow = false,
                                                          .vivid = false},
                                        this),
                   0, Qt::AlignVCenter);

    auto* column = Design::column(2);
    auto* name = new Design::ToneLabel(content_.name, 13, QFont::Normal, Design::TextTone::primary(), this);
    name->setObjectName(QStringLiteral("privacy.row.name"));
    column->addWidget(name);
    if (!content_.detail.isEmpty()) {
        auto* detail = new Design::ToneLabel(content_.detail, 11, QFont::Normal, Design::TextTone::secondary(), this);
        detail->setWordWrap(true);
        detail->setObjectName(QStringLiteral("privacy.row.detail"));
        column->addWidget(detail);
    }
    if (!content_.warning.isEmpty()) {
        auto* line = new QWidget(this);
        auto* warningRow = Design::row(4, line);
        warningRow->addWidget(new Design::SymbolView(QStringLiteral("exclamationmark.triangle.fill"),
                                                     Design::Tint::orange, 11, line));
        warning_ = new Design::ToneLabel(content_.warning, 11, QFont::Normal, Design::TextTone::of(Design::Tint::orange),
                                         line);
        warning_->setObjectName(QStringLiteral("privacy.row.warning"));
        warningRow->addWidget(warning_);
        warningRow->addStretch(1);
        column->addWidget(line);
    }
    // Advice without a reason adds no line here but still gets its chip further down.
    if (content_.advice && !content_.advice->reason.isEmpty())
        column->addWidget(new AIAdviceReason(content_.advice, this));
    // The stretch of 1 gives the texts the spare width, which pushes the chip and the size to the
    // row's end.
    row->addLayout(column, 1);

    if (content_.advice) {
        chip_ = new AIAdviceChip(*content_.advice, content_.context, this);
        row->addWidget(chip_, 0, Qt::AlignVCenter);
    }
    auto* size = new Design::ToneLabel(content_.sizeText, 12, QFont::Normal, Design::TextTone::secondary(), this);
    size->setObjectName(QStringLiteral("privacy.row.size"));
    row->addWidget(size, 0, Qt::AlignVCenter);
}

bool ItemRow::isChecked() const
{
    return checkbox_->isChecked();
}

void ItemRow::setChecked(bool checked)
{
    const QSignalBlocker block(checkbox_);
    checkbox_->setChecked(checked);
}

// Unlike setChecked(), this lets the box emit its signal, so the callback runs as it does for a
// click.
void ItemRow::toggle()
{
    checkbox_->toggle();
}

void ItemRow::paintEvent(QPaintEvent*)
{
    if (!hovering_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Design::withAlpha(Design::primaryText(Design::appearanceOf(palette())), 0.06));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

// Only the release counts, and only inside the row: a press dragged off the row changes nothing. A
// click on the check box is accepted there and does not arrive here to toggle it a second time.
void ItemRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A click anywhere on the row outside the check box toggles it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
    QWidget::mouseReleaseEvent(event);
}

// `text` is the English key, translated here. The equal stretches above and below keep the spinner
// and its label in the middle.
QWidget* scanningView(const char* text, QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setSpacing(16);
    column->addStretch(1);
    auto* spinner = new Design::ActivitySpinner(view);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = new Design::ToneLabel(Localizable::tr(text), 13, QFont::Normal, Design::TextTone::secondary(), view);
    label->setObjectName(QStringLiteral("privacy.scanning.text"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

namespace {

// Translates first and fills in the number afterwards, because the text with its placeholder is
// the lookup key. The number is written without digit grouping: 1200 turns "Clear Selected (%lld)"
// into "Clear Selected (1200)".
QString counted(const char* format, qsizetype count)
{
    return Localizable::tr(format).replace(QStringLiteral("%lld"), QString::number(qint64(count)));
}

}  // namespace

QString reclaimableText(qint64 bytes)
{
    return Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "%@ clearable"))
        .replace(QStringLiteral("%@"), ByteCountFormatter::string(bytes));
}

QString clearSelectedLabel(qsizetype count)
{
    return counted(QT_TRANSLATE_NOOP("Localizable", "Clear Selected (%lld)"), count);
}

QString confirmationTitle(qsizetype count)
{
    return counted(QT_TRANSLATE_NOOP("Localizable", "Clear %lld item(s)?"), count);
}

}  // namespace PrivacyPageParts
