/*
 * Turns performance readings, startup items and snapshots into display text and builds the widgets
 * that show them. The presenter functions are plain conversions without state, used by the rows
 * here and by the page. Apart from the meter, which takes new readings through setReading, a row
 * is built once from its data and has no way to update it, so changed data needs a new row. Rows
 * perform no action themselves: the reveal and delete buttons call the function handed to the
 * constructor.
 */
#include "views/Performance/PerformanceRows.h"

#include "models/Localizable.h"
#include "platform/SystemWords.h"
#include "services/PerformanceInspector/PerformanceInspector.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Button.h"
#include "views/design/Charts.h"
#include "views/design/Components.h"
#include "views/design/ElidingLabel.h"
#include "views/design/HoverWatch.h"
#include "views/design/Icons.h"
#include "views/design/SymbolView.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPushButton>

#include <cmath>

using namespace Design;

namespace PerformancePresenter {

// Not-a-number needs its own test: comparisons with it are false, so it would pass both the check
// for negatives and std::min. Positive infinity ends up as a full meter.
double meterFill(double value)
{
    if (std::isnan(value) || value < 0)
        return 0;
    return std::min(value, 1.0);
}

// Non-finite input becomes 0 before the cast, since converting it to an integer is undefined. The
// result is not capped: 0.416 gives "42%" and 1.25 gives "125%", while meterFill stops at 1.
QString cpuDetail(double cpuUsage)
{
    const double percent = std::isfinite(cpuUsage) ? std::round(cpuUsage * 100) : 0;
    return QString::number(qint64(percent)) + u'%';
}

namespace {

// Drops trailing zeros after the decimal point, then the point itself: "6.20" becomes "6.2" and
// "16.00" becomes "16". The test for a point protects whole numbers, or "100" would shrink to "1".
QString trimmedNumber(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

// Switches to gigabytes at 1000, not 1024, so the number never needs four digits before the switch
// except by rounding: 1000 MB is shown as "0.98 GB". Below 10 MB one decimal is kept, and negative
// counts are treated as 0, giving "0 MB".
QString megabytesOrGigabytes(qint64 bytes)
{
    constexpr double mebibyte = 1024.0 * 1024.0;
    const double megabytes = std::max<qint64>(bytes, 0) / mebibyte;
    if (megabytes < 1000)
        return trimmedNumber(megabytes, megabytes < 10 ? 1 : 0) + QStringLiteral(" MB");
    return trimmedNumber(megabytes / 1024.0, 2) + QStringLiteral(" GB");
}

}  // namespace

QString memoryDetail(qint64 used, qint64 total)
{
    QString text = Localizable::tr("%@ of %@");
    // The first replacement uses up the first mark, so the second search finds the other one. A
    // translation must therefore keep both marks, with the used amount first; 512 MiB of 16 GiB
    // reads "512 MB of 16 GB" in English.
    text.replace(text.indexOf(QLatin1String("%@")), 2, megabytesOrGigabytes(used));
    text.replace(text.indexOf(QLatin1String("%@")), 2, megabytesOrGigabytes(total));
    return text;
}

QString snapshotDate(const QDateTime& date, const QLocale& locale)
{
    const QDateTime local = date.toLocalTime();
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Seconds are cut from the locale's own pattern, so "HH:mm:ss" becomes "HH:mm" and the 12 or
    // 24 hour choice is kept. The date's order is fixed; its month name comes from the locale.
    time.remove(QStringLiteral(":ss"));
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + u' ' + locale.toString(local.time(), time);
}

QString startupSymbol(PerformanceStartupDomain domain)
{
    // Any domain other than the system daemon shares the bolt symbol.
    return domain == PerformanceStartupDomain::systemDaemon ? QStringLiteral("gearshape.2.fill")
                                                            : QStringLiteral("bolt.horizontal.circle.fill");
}

QString snapshotSymbol(PerformanceSnapshot::Kind kind)
{
    return kind == PerformanceSnapshot::Kind::systemUpdate ? QStringLiteral("macbook.and.iphone")
                                                           : QStringLiteral("clock.arrow.circlepath");
}

AdaptiveColor snapshotTint(PerformanceSnapshot::Kind kind)
{
    return kind == PerformanceSnapshot::Kind::systemUpdate ? Tint::orange : Tint::purple;
}

QString foundText(qsizetype count)
{
    return Localizable::tr("%lld found").replace(QStringLiteral("%lld"), QString::number(count));
}

QString issuesTitle(qsizetype count)
{
    return Localizable::tr("Some information could not be read (") + QString::number(count) + u')';
}

}  // namespace PerformancePresenter

namespace {

// Takes the family from the system's fixed font but the size from Design::font, so paths match the
// size of the text around them.
QFont monospaced(double points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(Design::font(points).pointSizeF());
    return font;
}

// Hands back the label it was given so the call can be nested in another expression.
ToneLabel* selectable(ToneLabel* label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A selectable label cut in the middle to its width, the whole text in its
// tooltip.
ElidingLabel* middleElided(const QString& text, const QFont& font, TextTone tone, QWidget* parent)
{
    auto* label = new ElidingLabel(text, tone, parent);
    label->setFont(font);
    label->setMinimumWidth(40);
    // The Ignored policy keeps a long path's natural width from stretching the row: the label
    // takes the width it is given, down to 40, and cuts its text to fit.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(plainToolTip(text));
    selectable(label);
    return label;
}

}  // namespace

// The value text starts empty, so the meter has no reading to show until setReading is called.
ResourceMeter::ResourceMeter(const QString& title, AdaptiveColor tint, QWidget* parent) : QWidget(parent)
{
    auto* column = Design::column(8, this);
    auto* line = Design::row(8);
    line->addWidget(new ToneLabel(title, 12.5, QFont::Medium, TextTone::secondary(), this));
    line->addStretch(1);
    detail_ = new ToneLabel(QString(), 15, QFont::DemiBold, TextTone::primary(), this);
    line->addWidget(detail_);
    column->addLayout(line);
    bar_ = new CapsuleBar({.fill = tint, .trackOpacity = 0.08, .preferredWidth = 120, .mirrors = false}, this);
    // Lets pointer events over the bar pass to the meter widget behind it.
    bar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(bar_);
}

void ResourceMeter::setReading(double value, const QString& detail)
{
    // The text is shown as passed and just the bar is limited, so a value of 1.25 can read "125%"
    // beside a full bar.
    detail_->setText(detail);
    bar_->setValue(PerformancePresenter::meterFill(value));
}

QString ResourceMeter::detail() const
{
    return detail_->text();
}

double ResourceMeter::fill() const
{
    return bar_->value();
}

StartupItemRow::StartupItemRow(const PerformanceStartupItem& item, std::function<void()> onReveal, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    // The callback reaches setHovering, which uses reveal_, a member set near the end of this
    // constructor.
    watchHover(*this, [this](bool hovering) { setHovering(hovering); });
    auto* row = Design::row(12, this, {16, 10, 16, 10});
    const AdaptiveColor tileTint = item.isDisabled ? Tint::neutral : Tint::accent;
    row->addWidget(new IconTile(PerformancePresenter::startupSymbol(item.domain), {.tint = tileTint, .size = 28, .corner = 8},
                                this),
                   0, Qt::AlignTop);

    auto* column = Design::column(3);
    auto* line = Design::row(6);
    auto* label = new ToneLabel(item.label, 13, QFont::Medium, TextTone::primary(), this);
    // The label comes from the item's data; as plain text, anything in it that resembles markup is
    // shown literally.
    label->setTextFormat(Qt::PlainText);
    line->addWidget(label);
    // "Disabled" takes the place of the domain's name, so a disabled item no longer says which
    // domain it belongs to except through its symbol.
    const QString domainChip =
        item.isDisabled ? Localizable::tr("Disabled") : SystemWords::tr(PerformanceStartupDomains::titleKey(item.domain));
    chips_.append(domainChip);
    line->addWidget(new StatusChip(domainChip, std::nullopt, item.isDisabled ? Tint::neutral : Tint::neutral, this));
    // At most two triggers become chips and further ones are left out. An item with five triggers
    // ends up with three chips, counting the first; one with none has a single chip.
    for (const QString& trigger : item.triggers.mid(0, 2)) {
        chips_.append(trigger);
        line->addWidget(new StatusChip(trigger, std::nullopt, Tint::purple, this));
    }
    line->addStretch(1);
    column->addLayout(line);

    // An item without a program still gets the line, with an orange notice in place of the path;
    // programText() then returns that notice.
    const bool declared = item.program.has_value();
    program_ = middleElided(declared ? *item.program : Localizable::tr("Program not declared in this plist"),
                            monospaced(12), declared ? TextTone::secondary() : TextTone::of(Tint::orange), this);
    column->addWidget(program_);
    column->addWidget(middleElided(item.sourcePath, monospaced(11), TextTone::tertiary(), this));
    row->addLayout(column, 1);
    row->addSpacing(8);

    auto* reveal = new Button(QString(), {.style = Button::Style::plain, .symbol = QStringLiteral("folder")}, this);
    reveal->setFixedSize(26, 26);
    reveal->setToolTip(SystemWords::tr("Reveal plist in Finder"));
    reveal->setAccessibleName(SystemWords::tr("Reveal plist in Finder"));
    reveal->setObjectName(QStringLiteral("performance.revealStartupItem"));
    connect(reveal, &QPushButton::clicked, this, [onReveal = std::move(onReveal)] {
        if (onReveal)
            onReveal();
    });
    reveal_ = reveal;
    row->addWidget(reveal, 0, Qt::AlignTop);
    // Gives the reveal button its resting opacity from the start. It must follow the assignment of
    // reveal_, which setHovering dereferences.
    setHovering(false);
}

QStringList StartupItemRow::chips() const
{
    return chips_;
}

QString StartupItemRow::programText() const
{
    return program_->fullText();
}

void StartupItemRow::setHovering(bool hovering)
{
    hovering_ = hovering;
    // The opacity effect is created on the first call and reused afterwards; the button owns it.
    // At rest the button is dimmed to 0.55, not hidden, so it can still be seen and clicked
    // without hovering.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(reveal_->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(reveal_);
        reveal_->setGraphicsEffect(effect);
    }
    effect->setOpacity(hovering ? 1.0 : 0.55);
    update();
}

void StartupItemRow::paintEvent(QPaintEvent*)
{
    if (!hovering_)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), withAlpha(TextTone::primary().resolve(appearanceOf(palette())), 0.025));
}

// Two flags shape the Delete button: isDeleting puts a spinner in this row, and deletionInProgress
// disables the button in any row it is passed to. While snapshot A is being deleted, A shows a
// disabled spinner button and B a disabled "Delete".
SnapshotRow::SnapshotRow(const PerformanceSnapshot& snapshot, bool isDeleting, bool deletionInProgress,
                         std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
{
    auto* row = Design::row(12, this, {16, 10, 16, 10});
    row->addWidget(new IconTile(PerformancePresenter::snapshotSymbol(snapshot.kind),
                                {.tint = PerformancePresenter::snapshotTint(snapshot.kind), .size = 28, .corner = 8}, this),
                   0, Qt::AlignTop);
    auto* column = Design::column(3);
    auto* line = Design::row(8);
    headline_ = PerformanceSnapshotKinds::title(snapshot.kind);
    line->addWidget(new ToneLabel(headline_, 13, QFont::Medium, TextTone::primary(), this));
    if (snapshot.date) {
        const QString when = PerformancePresenter::snapshotDate(*snapshot.date);
        // The headline repeats the two labels as one string; without a date it is the kind alone.
        headline_ += u' ' + when;
        line->addWidget(new ToneLabel(when, 12, QFont::Normal, TextTone::secondary(), this));
    }
    line->addStretch(1);
    column->addLayout(line);
    column->addWidget(middleElided(snapshot.identifier, monospaced(11), TextTone::tertiary(), this));
    row->addLayout(column, 1);

    auto* trailing = Design::column(6);
    trailing->addWidget(new ToneLabel(Localizable::tr("Size unavailable"), 11, QFont::Normal, TextTone::secondary(), this),
                        0, Qt::AlignRight);
    // A snapshot for which no deletion timestamp can be derived gets no button, and deleteButton()
    // stays null.
    if (PerformanceInspector::deletionTimestamp(snapshot)) {
        auto* button = new Button(QString(), {.tint = Tint::red, .size = Button::Size::small}, this);
        button->setObjectName(QStringLiteral("performance.deleteSnapshot"));
        if (isDeleting) {
            auto* spinner = new ActivitySpinner(button);
            // The spinner sits in a layout inside the button, which has no text in this state; the
            // minimum width keeps it from shrinking to the spinner.
            auto* inside = new QHBoxLayout(button);
            inside->setContentsMargins(6, 2, 6, 2);
            inside->addWidget(spinner, 0, Qt::AlignCenter);
            button->setMinimumWidth(70);
        } else {
            button->setText(Localizable::tr("Delete"));
            button->setSymbol(QStringLiteral("trash"));
        }
        // Set in both states, because the spinner button has no text for a screen reader to read.
        button->setAccessibleName(Localizable::tr("Delete"));
        button->setEnabled(!deletionInProgress);
        connect(button, &QPushButton::clicked, this, [onDelete = std::move(onDelete)] {
            if (onDelete)
                onDelete();
        });
        delete_ = button;
        trailing->addWidget(button, 0, Qt::AlignRight);
    }
    trailing->addStretch(1);
    row->addLayout(trailing);
}

QString SnapshotRow::headline() const
{
    return headline_;
}

EmptyInspectionRow::EmptyInspectionRow(const QString& systemImage, const QString& title, const QString& detail,
                                       QWidget* parent)
    : QWidget(parent)
{
    auto* row = Design::row(10, this, {16, 14, 16, 14});
    auto* symbol = new SymbolView(systemImage, Tint::green, 18, this);
    symbol->setBoxWidth(30);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* column = Design::column(2);
    column->addWidget(new ToneLabel(title, 13, QFont::Medium, TextTone::primary(), this));
    // The detail may be empty, as for the snapshots card on a desktop system; its label is added
    // all the same.
    auto* text = new ToneLabel(detail, 12, QFont::Normal, TextTone::secondary(), this);
    text->setWordWrap(true);
    column->addWidget(text);
    row->addLayout(column, 1);
}
