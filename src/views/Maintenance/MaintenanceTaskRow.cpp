/*
 * Draws one maintenance task as a row and keeps its changing parts in step with the state. The
 * constructor lays out everything the task fixes: tile, name, badges, detail and any reason it is
 * unavailable. It also creates the result area and the spinner, both hidden until setState shows
 * them. A click on Run only calls the given callback, so the decision to ask or run lies with the
 * owner. Separately, hover drives an animated amount from 0 to 1 that paintEvent turns into the
 * highlight.
 */
#include "views/Maintenance/MaintenanceTaskRow.h"

#include "models/Localizable.h"
#include "views/Components/PlainToolTip.h"
#include "views/Maintenance/MaintenancePresentation.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/HoverWatch.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"
#include "views/design/SymbolView.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr double badgeSymbolPoints = 8;

// Used for both measuring and painting, so the size hint fits the text that is drawn.
QFont badgeFont()
{
    return Design::font(10, QFont::DemiBold);
}

}  // namespace

// The text is painted rather than held by a label, so it is also set as the accessible name for
// screen readers.
MaintenanceBadge::MaintenanceBadge(QString text, QString symbol, Design::AdaptiveColor tint, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), symbol_(std::move(symbol)), tint_(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

// Adds up what paintEvent draws: 6 padding, 8 symbol, 3 gap, the text and 6 padding. Rounding may
// go down, so one pixel is added to the width: text 30.4 wide gives 53.4, rounded to 53, then 54.
// A change to these distances has to be made in paintEvent too.
QSize MaintenanceBadge::sizeHint() const
{
    const QFontMetricsF metrics(badgeFont());
    const double width = 6 + badgeSymbolPoints + 3 + metrics.horizontalAdvance(text_) + 6;
    const double height = 1 + std::max(metrics.height(), badgeSymbolPoints) + 1;
    return QSizeF(width, height).toSize().grownBy(QMargins(0, 0, 1, 0));
}

void MaintenanceBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Design::Appearance appearance = Design::appearanceOf(palette());
    const QColor tint = tint_.resolve(appearance);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint_.withOpacity(0.12, appearance));
    // A radius of half the height makes the ends full half circles, such as 7 for a badge 14 high.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // Centred vertically: in a badge 14 high the 8-point symbol starts at 3.
    const QRectF symbolBox(6, (box.height() - badgeSymbolPoints) / 2, badgeSymbolPoints, badgeSymbolPoints);
    Design::Icons::paint(painter, symbolBox, symbol_, tint);
    painter.setPen(tint);
    painter.setFont(badgeFont());
    // The text starts at 6 + 8 + 3 = 17. Its rectangle is as wide as the whole badge and so
    // reaches past the right edge, which is harmless as the text is left-aligned and sizeHint
    // reserved room for it.
    painter.drawText(QRectF(symbolBox.right() + 3, 0, box.width(), box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text_);
}

// Copies the task, so the row does not depend on the caller's list. onRun has to hold a function,
// since the click handler calls it without a check.
MaintenanceTaskRow::MaintenanceTaskRow(const MaintenanceTask& task, std::function<void()> onRun, QWidget* parent)
    : QWidget(parent), task_(task)
{
    using namespace Design;
    setObjectName(QStringLiteral("maintenance.row.") + task.id);
    setAttribute(Qt::WA_Hover);
    watchHover(*this, [this](bool on) { hover(on); });
    // As tall as its content: the list scrolls rather than squeezing rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* row = Design::row(12, this, {4, 4, 4, 4});

    const QString symbol = MaintenancePresentation::symbol(task.category);
    row->addWidget(new IconTile(symbol, {.tint = Tint::blue, .size = 28, .corner = 8}, this), 0, Qt::AlignVCenter);

    auto* column = Design::column(3);
    auto* titleLine = Design::row(6);
    auto* name = new ToneLabel(task.name, 13, QFont::Medium, TextTone::primary(), this);
    name->setObjectName(QStringLiteral("maintenance.name"));
    titleLine->addWidget(name);
    if (task.needsAdmin) {
        auto* badge = new MaintenanceBadge(Localizable::tr("Admin"), QStringLiteral("lock.fill"), Tint::orange, this);
        badge->setObjectName(QStringLiteral("maintenance.badge.admin"));
        titleLine->addWidget(badge);
    }
    if (task.isDisruptive) {
        auto* badge = new MaintenanceBadge(Localizable::tr("Disruptive"),
                                           QStringLiteral("exclamationmark.triangle.fill"), Tint::red, this);
        badge->setObjectName(QStringLiteral("maintenance.badge.disruptive"));
        titleLine->addWidget(badge);
    }
    titleLine->addStretch(1);
    column->addLayout(titleLine);

    auto* detail = new ToneLabel(task.detail, 11, QFont::Normal, TextTone::secondary(), this);
    detail->setObjectName(QStringLiteral("maintenance.detail"));
    detail->setWordWrap(true);
    column->addWidget(detail);

    // A task this system cannot run says why, under its description.
    if (!task.isAvailable()) {
        auto* reason = new ToneLabel(task.unavailableReason, 11, QFont::Normal, TextTone::tertiary(), this);
        reason->setObjectName(QStringLiteral("maintenance.unavailable"));
        reason->setWordWrap(true);
        column->addWidget(reason);
    }

    // The result badge: a label and up to three selectable lines of output.
    resultBox_ = new QWidget(this);
    resultBox_->setObjectName(QStringLiteral("maintenance.result"));
    auto* resultColumn = Design::column(2, resultBox_, {0, 1, 0, 0});
    resultLine_ = Design::row(4);
    resultText_ = new ToneLabel(QString(), 11, QFont::DemiBold, TextTone::primary(), resultBox_);
    resultText_->setObjectName(QStringLiteral("maintenance.result.label"));
    resultColumn->addLayout(resultLine_);
    resultLine_->addWidget(resultText_);
    resultLine_->addStretch(1);
    output_ = new ToneLabel(QString(), TextTone::secondary(), resultBox_);
    output_->setObjectName(QStringLiteral("maintenance.result.output"));
    output_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    output_->setFont(mono);
    // Long lines are cut at the row's edge rather than widening the page.
    output_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    resultColumn->addWidget(output_);
    resultBox_->hide();
    column->addWidget(resultBox_);
    row->addLayout(column, 1);

    run_ = new Design::Button(Localizable::tr("Run"), this);
    run_->setObjectName(QStringLiteral("maintenance.run"));
    run_->setMinimumWidth(44 + 16);
    run_->setAccessibleName(Localizable::tr("Run") + QLatin1Char(' ') + task.name);
    // The row does not mark itself as running; the spinner appears when setState is told so.
    connect(run_, &QPushButton::clicked, this, [onRun = std::move(onRun)] { onRun(); });
    // The reason is also given as tooltip and accessible description, so the disabled button
    // explains itself.
    if (!task.isAvailable()) {
        run_->setEnabled(false);
        run_->setToolTip(plainToolTip(task.unavailableReason));
        run_->setAccessibleDescription(task.unavailableReason);
    }
    row->addWidget(run_, 0, Qt::AlignVCenter);

    // Shares its place with the Run button: setState shows exactly one of the two.
    spinnerFrame_ = new QWidget(this);
    spinnerFrame_->setFixedWidth(68);
    auto* spinnerLayout = new QHBoxLayout(spinnerFrame_);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new ActivitySpinner(spinnerFrame_);
    spinner_->setObjectName(QStringLiteral("maintenance.spinner"));
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    spinnerFrame_->hide();
    row->addWidget(spinnerFrame_, 0, Qt::AlignVCenter);

    hoverAnimation_.setEasingCurve(MotionTokens::snappy.easingCurve());
    hoverAnimation_.setDuration(MotionTokens::snappy.durationMs());
    // Each animation step stores the amount and repaints, as paintEvent reads nothing but
    // hoverAmount_ to set the strength.
    connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverAmount_ = value.toDouble();
        update();
    });
}

QLabel* MaintenanceTaskRow::resultLabel() const
{
    return resultText_;
}

QLabel* MaintenanceTaskRow::outputLabel() const
{
    return output_;
}

// Can be called on every refresh: the button and spinner follow the running flag each time, but
// the result area is rebuilt only when the result differs from the one shown.
void MaintenanceTaskRow::setState(bool isRunning, const std::optional<MaintenanceResult>& result)
{
    run_->setVisible(!isRunning);
    spinnerFrame_->setVisible(isRunning);
    // Must come after the two lines above, since a run can start or end while the result stays the
    // same. hasShown_ tells the first call apart, because shown_ starts empty and would equal an
    // absent result.
    if (hasShown_ && shown_ == result)
        return;
    hasShown_ = true;
    shown_ = result;
    resultBox_->setVisible(result.has_value());
    // The icon depends on success or failure and is made anew. Deleting the old one also takes it
    // out of the layout, and the pointer is cleared because the next check may return without
    // making another.
    delete resultIcon_;
    resultIcon_ = nullptr;
    if (!result)
        return;
    const Design::AdaptiveColor tint = result->success ? Design::Tint::green : Design::Tint::red;
    resultIcon_ = new Design::SymbolView(result->success ? QStringLiteral("checkmark.circle.fill")
                                                         : QStringLiteral("xmark.octagon.fill"),
                                         tint, 11, resultBox_);
    // Position 0 puts the icon before the label and keeps the stretch last.
    resultLine_->insertWidget(0, resultIcon_);
    resultText_->setTone(Design::TextTone::of(tint));
    resultText_->setText(result->success ? Localizable::tr("Completed") : Localizable::tr("Failed"));
    output_->setText(MaintenancePresentation::outputPreview(result->output));
    // The label holds at most three lines, so the tooltip carries the entire output.
    output_->setToolTip(plainToolTip(result->output));
    // A result without output shows its label line alone, with no blank line below.
    output_->setVisible(!result->output.isEmpty());
}

// Starts from the current amount, so leaving halfway through does not jump: at 0.4 the highlight
// fades from 0.4 to 0.
void MaintenanceTaskRow::hover(bool on)
{
    hoverAnimation_.stop();
    hoverAnimation_.setStartValue(hoverAmount_);
    hoverAnimation_.setEndValue(on ? 1.0 : 0.0);
    Design::Motion::start(hoverAnimation_);
    // If starting did not leave the animation running, the end value is set directly; otherwise
    // the highlight could stay at its old strength.
    if (hoverAnimation_.state() != QAbstractAnimation::Running) {
        hoverAmount_ = on ? 1.0 : 0.0;
        update();
    }
}

void MaintenanceTaskRow::paintEvent(QPaintEvent*)
{
    if (hoverAmount_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Design::withAlpha(Design::primaryText(Design::appearanceOf(palette())), 0.06 * hoverAmount_));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}
