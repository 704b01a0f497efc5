/*
 * Picks the words and colour of an advice chip and draws it as a tinted capsule with a symbol and
 * a label. The look is a plain function of verdict and context. Measuring and painting are static
 * and share the same insets and font, so a view that paints its own rows gets the same chip as the
 * widget, which passes its stored label and tint to them.
 */
#include "views/Components/AIAdviceChip.h"

#include "models/Localizable.h"
#include "views/design/Icons.h"

#include <QFontMetricsF>
#include <QPainter>

using namespace Design;

namespace {

constexpr double symbolSize = 8;
constexpr double gap = 4;
constexpr double horizontalInset = 7;
constexpr double verticalInset = 3;

// Used for both measuring and drawing; a different font in either place would make the label miss
// its capsule.
QFont labelFont()
{
    return Design::font(10, QFont::DemiBold);
}

}  // namespace

AIAdviceChipLook aiAdviceChipLook(AIAdvice::Verdict verdict, AIAdvisorContext context)
{
    const bool malware = context == AIAdvisorContext::malware;
    switch (verdict) {
    case AIAdvice::Verdict::remove:
        // The macro only marks the text for translation and yields the literal itself. The
        // constructor of AIAdviceChip does the translating.
        return malware ? AIAdviceChipLook{QT_TRANSLATE_NOOP("Localizable", "AI: looks unwanted"), Tint::red}
                       : AIAdviceChipLook{QT_TRANSLATE_NOOP("Localizable", "AI: safe to remove"), Tint::green};
    case AIAdvice::Verdict::keep:
        return malware ? AIAdviceChipLook{QT_TRANSLATE_NOOP("Localizable", "AI: looks legitimate"), Tint::green}
                       : AIAdviceChipLook{QT_TRANSLATE_NOOP("Localizable", "AI: keep"), Tint::orange};
    case AIAdvice::Verdict::review:
        break;
    }
    // Reached by the review verdict in both contexts, and by a value that matches no case.
    return {QT_TRANSLATE_NOOP("Localizable", "AI: check first"), Tint::neutral};
}

AIAdviceChip::AIAdviceChip(const AIAdvice& advice, AIAdvisorContext context, QWidget* parent)
    : QWidget(parent), tint_(aiAdviceChipLook(advice.verdict, context).tint)
{
    label_ = Localizable::tr(aiAdviceChipLook(advice.verdict, context).label);
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AIAdviceChip::sizeHint() const { return chipSize(label_); }

QSize AIAdviceChip::chipSize(const QString& label)
{
    const QFontMetricsF metrics(labelFont());
    // A label 60 wide gives 7 + 8 + 4 + 60 + 7 = 86.
    const double width = horizontalInset + symbolSize + gap + metrics.horizontalAdvance(label) + horizontalInset;
    const double height = verticalInset + std::max(metrics.height(), symbolSize) + verticalInset;
    // Rounded up first, because toSize rounds to the nearest integer: a height of 18.4 would
    // become 18 and cut the chip, while this gives 19.
    return QSizeF(std::ceil(width), std::ceil(height)).toSize();
}

void AIAdviceChip::paintChip(QPainter& painter, const QRectF& capsule, const QString& label,
                             Design::AdaptiveColor tint, Design::Appearance appearance)
{
    // The painter may belong to a view that goes on painting its row, so its pen, brush, font and
    // hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = tint.resolve(appearance);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint.withOpacity(0.12, appearance));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    Icons::paint(painter,
                 QRectF(capsule.left() + horizontalInset, capsule.top() + (capsule.height() - symbolSize) / 2,
                        symbolSize, symbolSize),
                 QStringLiteral("sparkles"), colour);
    painter.setFont(labelFont());
    painter.setPen(colour);
    const QFontMetricsF metrics(painter.font());
    // drawText with a point takes the baseline, not the top. In a capsule 18 high at top 0, text
    // 12 high with an ascent of 9 gets its baseline at 3 + 9 = 12.
    const double baseline = capsule.top() + (capsule.height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(capsule.left() + horizontalInset + symbolSize + gap, baseline), label);
    painter.restore();
}

void AIAdviceChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The appearance is read from the palette at each paint, so the chip follows a switch between
    // light and dark.
    paintChip(painter, QRectF(rect()), label_, tint_, appearanceOf(palette()));
}
