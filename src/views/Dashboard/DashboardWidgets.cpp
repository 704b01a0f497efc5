/*
 * Assembles headings, result rows, tool cards and legend entries from the design system's labels
 * and icons, and paints the path ticker, the legend dot and the hover fill itself. The widgets get
 * their content in the constructor and report back through what they were handed: a result row
 * writes its tick to the selection binding, a card calls its action, a legend entry passes on its
 * segment id. Later changes reach the ticker by signal and a legend entry through follow().
 * PlainButton is both the base of ToolCard and the opener inside a result row, so clicks and hover
 * work alike in the two.
 */
#include "views/Dashboard/DashboardWidgets.h"

#include "models/CleaningCategory.h"
#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/SystemWords.h"
#include "viewmodels/ScanProgressTicker.h"
#include "views/design/Charts.h"
#include "views/design/Components.h"
#include "views/design/HoverWatch.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Design;

namespace Dashboard {

// ---- SymbolView ----

// ---- SectionHeading ----

SectionHeading::SectionHeading(const QString& title, const std::optional<QString>& detail, QWidget* parent)
    : QWidget(parent)
{
    auto* row = Design::row(8, this);
    title_ = new ToneLabel(title, 16, QFont::DemiBold, Tone::primary(), this);
    title_->setAccessibleName(title);
    // Title and detail differ in size (16 against 10.5), so both are aligned to the bottom of the
    // row instead of being centred on each other.
    row->addWidget(title_, 0, Qt::AlignBottom);
    row->addStretch(1);
    if (detail) {
        detail_ = new ToneLabel(*detail, 10.5, QFont::Normal, Tone::tertiary(), this);
        row->addWidget(detail_, 0, Qt::AlignBottom);
    }
}

// ---- The progress bar ----

CapsuleBar* linearProgress(QWidget* parent)
{
    auto* bar = new CapsuleBar({.fill = Tint::accent, .trackOpacity = 0.09, .preferredWidth = 200, .mirrors = true},
                               parent);
    bar->setAccessibleName(QStringLiteral("progress"));
    return bar;
}

// ---- PlainButton ----

PlainButton::PlainButton(bool hoverFill, QWidget* parent)
    : QAbstractButton(parent), row_(new QHBoxLayout(this)), hoverFill_(hoverFill)
{
    // The content reaches the button's edges by default; a subclass that wants padding sets it on
    // row() afterwards, as ToolCard does.
    row_->setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_Hover);
    // The flag is stored before the signal goes out, so a slot that reads isHovering() already
    // sees the new state.
    watchHover(*this, [this](bool hovering) {
        hovering_ = hovering;
        update();
        Q_EMIT hoverChanged(hovering);
    });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The size comes from the row's children; the button's own text() and icon() are never drawn and
// count for nothing here.
QSize PlainButton::sizeHint() const
{
    return row_->sizeHint();
}

QSize PlainButton::minimumSizeHint() const
{
    return row_->minimumSize();
}

// The attribute also covers the children of `widget`, so a container of labels needs it only once.
// A widget put in through row() directly does not get it and could take the pointer from the
// button.
void PlainButton::addToRow(QWidget* widget, int stretch)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(widget, stretch);
}

void PlainButton::paintEvent(QPaintEvent*)
{
    // QAbstractButton leaves paintEvent pure virtual, so an override is needed even where nothing
    // is drawn. The children paint themselves afterwards, on top of the fill.
    if (!hoverFill_ || !hovering_)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), withAlpha(primaryText(appearanceOf(palette())), 0.035));
}

// ---- ScanPathTicker ----

namespace {

// Takes the size from the design font and only the family from the system's fixed-width font; the
// style hint steers Qt to another monospaced font if that family has no match.
QFont tickerFont()
{
    QFont font = Design::font(10.5);
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    font.setStyleHint(QFont::Monospace);
    return font;
}

// Shared by shownText() and paintEvent(), which must agree on the room for the text: it starts at
// 10 + 6 = 16, so a width of 320 leaves 304.
constexpr double tickerSymbolPoints = 10;
constexpr double tickerSpacing = 6;

}  // namespace

ScanPathTicker::ScanPathTicker(ScanProgressTicker& ticker, QWidget* parent) : QWidget(parent)
{
    setFont(tickerFont());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(Localizable::tr("Current scan path"));
    // The current path is read once, because the signal reports only later changes. The ticker is
    // not stored, and Qt drops the connection when either object goes away.
    setPath(ticker.path());
    connect(&ticker, &ScanProgressTicker::pathChanged, this, &ScanPathTicker::setPath);
}

// An empty path shows the waiting text but leaves the accessible description empty. A repaint is
// enough, since neither size hint depends on the text.
void ScanPathTicker::setPath(const QString& path)
{
    text_ = path.isEmpty() ? Localizable::tr("Preparing the next area…") : path;
    setAccessibleDescription(path);
    update();
}

// Cuts the text for the width at the time of the call, so a resize needs no extra work. Below a
// width of 16 the room would be negative (10 gives -6) and is taken as 0.
QString ScanPathTicker::shownText() const
{
    const double room = width() - tickerSymbolPoints - tickerSpacing;
    return QFontMetrics(font()).elidedText(text_, Qt::ElideMiddle, int(std::max(0.0, room)));
}

// The width is a constant and not that of the text, so a new path does not move the layout around
// it.
QSize ScanPathTicker::sizeHint() const
{
    return {320, QFontMetrics(font()).height() + 2};
}

QSize ScanPathTicker::minimumSizeHint() const
{
    return {40, QFontMetrics(font()).height() + 2};
}

void ScanPathTicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = secondaryText(appearanceOf(palette()));
    const double top = (height() - tickerSymbolPoints) / 2;
    Icons::paint(painter, QRectF(0, top, tickerSymbolPoints, tickerSymbolPoints), QStringLiteral("folder"), colour);
    painter.setPen(colour);
    painter.setFont(font());
    const QRectF textRect(tickerSymbolPoints + tickerSpacing, 0, width() - tickerSymbolPoints - tickerSpacing,
                          height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

// ---- CategoryResultRow ----

CategoryResultRow::CategoryResultRow(const CategoryResult& result, int selectedCount, SelectionBinding selection,
                                     std::function<void()> open, QWidget* parent)
    : QWidget(parent)
{
    // The untranslated value names the object, whatever the language, and also serves as the key
    // for the translated name below.
    const QString raw = CleaningCategories::rawValue(result.category);
    setObjectName(QStringLiteral("dashboard.category.") + raw);
    auto* row = Design::row(12, this, {16, 11, 16, 11});

    auto* box = new AnimatedCheckbox(QString(), Tint::accent, this);
    // Set before the signal is connected, so showing the stored state does not write it back to
    // the binding.
    box->setChecked(selection.value());
    box->setAccessibleName(Localizable::tr(raw.toUtf8().constData()));
    connect(box, &QAbstractButton::toggled, this, [selection](bool on) { selection.setValue(on); });
    checkbox_ = box;
    row->addWidget(box);

    row->addWidget(new IconTile(CleaningCategories::icon(result.category),
                                {.tint = namedColor(CleaningCategories::color(result.category)),
                                 .size = 30,
                                 .corner = 8,
                                 .glow = false},
                                this));

    // The opener is a sibling of the checkbox and not its parent, so ticking the box does not open
    // the review page.
    opener_ = new PlainButton(false, this);
    opener_->setAccessibleName(Localizable::tr(raw.toUtf8().constData()));
    auto* texts = new QWidget(opener_);
    auto* column = Design::column(2, texts);
    name_ = new ToneLabel(Localizable::tr(raw.toUtf8().constData()), 13, QFont::DemiBold, Tone::primary(), texts);
    // The counts are those passed to the constructor; ticking the box changes the binding, not
    // this label.
    count_ = new ToneLabel(selectedCountText(selectedCount, int(result.items.size())), 10.5, QFont::Normal,
                           Tone::secondary(), texts);
    column->addWidget(name_);
    column->addWidget(count_);
    opener_->addToRow(texts, 1);
    size_ = new ToneLabel(ByteCountFormatter::string(result.totalSize), 12.5, QFont::DemiBold, Tone::primary(), opener_);
    opener_->addToRow(size_);
    opener_->row()->addSpacing(8);
    auto* chevron = new SymbolView(QStringLiteral("chevron.right"), 9, opener_);
    chevron->setTone(Tone::tertiary());
    opener_->addToRow(chevron);
    // An empty callback makes the row inert; calling an empty std::function would throw.
    connect(opener_, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open)
            open();
    });
    row->addWidget(opener_, 1);
}

QString CategoryResultRow::nameText() const
{
    return name_->text();
}

QString CategoryResultRow::countText() const
{
    return count_->text();
}

QString CategoryResultRow::sizeText() const
{
    return size_->text();
}

// ---- ToolCard ----

ToolCard::ToolCard(const ToolShortcut& tool, std::function<void()> action, QWidget* parent)
    : PlainButton(true, parent)
{
    setObjectName(QStringLiteral("dashboard.tool.") + QLatin1String(tool.title));
    const QString title = Localizable::tr(tool.title);
    const QString detail = SystemWords::tr(tool.detail);
    setAccessibleName(title + QStringLiteral(", ") + detail);
    row()->setContentsMargins(14, 11, 14, 11);
    row()->setSpacing(12);
    setMinimumHeight(35);

    icon_ = new SymbolView(QString::fromLatin1(tool.symbol), 17, this);
    icon_->setBoxWidth(20);
    icon_->setTone(Tone::secondary());
    addToRow(icon_);

    auto* texts = new QWidget(this);
    auto* column = Design::column(3, texts);
    column->addWidget(new ToneLabel(title, 12.5, QFont::Medium, Tone::primary(), texts));
    auto* detailLabel = new ToneLabel(detail, 11, QFont::Normal, Tone::secondary(), texts);
    detailLabel->setWordWrap(true);
    column->addWidget(detailLabel);
    addToRow(texts, 1);
    row()->addSpacing(5);
    auto* chevron = new SymbolView(QStringLiteral("chevron.right"), 9, this);
    chevron->setTone(Tone::tertiary());
    addToRow(chevron);

    // Reuses the hover signal of the base class, so the icon and the fill change together. Leaving
    // restores the tone set above.
    connect(this, &PlainButton::hoverChanged, this, [this](bool hovering) {
        if (hovering)
            icon_->setTint(Tint::accent);
        else
            icon_->setTone(Tone::secondary());
    });
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

// ---- LegendEntry ----

double legendOpacity(const std::optional<QString>& hovered, const QString& id)
{
    // Reads as (!hovered || *hovered == id) ? 1.0 : 0.38, so the optional is opened only when it
    // holds a value. With nothing hovered each entry gets 1; with "a" hovered, "a" gets 1 and "b"
    // 0.38.
    return !hovered || *hovered == id ? 1.0 : 0.38;
}

namespace {

// The disc in front of a legend label. It keeps the adaptive colour and resolves it on each paint,
// so it follows a change of palette.
class Dot : public QWidget {
public:
    Dot(AdaptiveColor colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_.resolve(appearanceOf(palette())));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    AdaptiveColor colour_;
};

}  // namespace

LegendEntry::LegendEntry(const ChartSegment& segment, std::function<void(std::optional<QString>)> onHover,
                         QWidget* parent)
    : QWidget(parent), id_(segment.id), onHover_(std::move(onHover))
{
    setObjectName(QStringLiteral("dashboard.legend.") + segment.id);
    setAttribute(Qt::WA_Hover);
    // Entering reports this entry's id and leaving reports nullopt. The entry does not dim itself
    // here; that waits for follow().
    watchHover(*this, [this](bool hovering) {
        if (onHover_)
            onHover_(hovering ? std::optional<QString>(id_) : std::nullopt);
    });
    auto* row = Design::row(8, this);
    row->addWidget(new Dot(segment.color, this), 0, Qt::AlignVCenter);
    label_ = new ToneLabel(segment.label, 11, QFont::Normal, Tone::secondary(), this);
    value_ = new ToneLabel(segment.display, 11, QFont::DemiBold, Tone::primary(), this);
    row->addWidget(label_);
    row->addWidget(value_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Starts at 1 like target_, so a first follow() with nothing highlighted finds no difference
    // and starts no fade.
    opacity_ = new QGraphicsOpacityEffect(this);
    opacity_->setOpacity(1);
    setGraphicsEffect(opacity_);
}

QString LegendEntry::labelText() const
{
    return label_->text();
}

QString LegendEntry::valueText() const
{
    return value_->text();
}

// target_ is where the opacity is heading, not where it is now, so repeated calls for the same
// highlight leave a running fade alone. The exact comparison works because legendOpacity() returns
// one of two constants.
void LegendEntry::follow(const std::optional<QString>& hovered)
{
    const double target = legendOpacity(hovered, id_);
    if (target == target_)
        return;
    target_ = target;
    // No start value is set, so the fade begins at the opacity of the moment; an entry turned back
    // halfway does not jump.
    auto* fade = new QPropertyAnimation(opacity_, "opacity", this);
    fade->setDuration(150);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setEndValue(target);
    connect(fade, &QAbstractAnimation::finished, fade, &QObject::deleteLater);
    Motion::start(*fade);
    // Covers a fade that is no longer running when start() returns. If finished was emitted as
    // well, the second deleteLater() changes nothing.
    if (fade->state() != QAbstractAnimation::Running)
        fade->deleteLater();
}

}  // namespace Dashboard
