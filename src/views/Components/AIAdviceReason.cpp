/*
 * Shows the reason of an advice as a short wrapped caption. elidedLines does the line breaking,
 * and both the height calculation and the painting go through it with the same font and line
 * limit, so the space asked for matches the text drawn. setAdvice decides whether the widget is
 * visible, and the size and paint methods repeat its test for a missing or empty reason.
 */
#include "views/Components/AIAdviceReason.h"

#include "views/Components/PlainToolTip.h"
#include "views/design/Tokens.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

using namespace Design;

namespace {

QFont captionFont()
{
    return Design::font(10);
}

}  // namespace

// Lays the text out line by line and stops at the limit. With a limit of 2 and text that needs
// five lines, the first line is kept as wrapped, and everything from the start of the second is
// elided into one line. Empty text, or a width or limit of zero or less, gives an empty list.
QStringList elidedLines(const QString& text, const QFont& font, double width, int maximumLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0 || maximumLines <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line is read, since it decides how much text the line
        // holds.
        line.setLineWidth(width);
        if (lines.size() == maximumLines - 1) {
            // The last line shown takes the rest, cut with an ellipsis.
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Wrapping at a space leaves that space at the end of the line; trimming removes it.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

AIAdviceReason::AIAdviceReason(std::optional<AIAdvice> advice, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAdvice(std::move(advice));
}

void AIAdviceReason::setAdvice(std::optional<AIAdvice> advice)
{
    advice_ = std::move(advice);
    const bool shown = advice_ && !advice_->reason.isEmpty();
    setToolTip(shown ? plainToolTip(advice_->reason) : QString());
    setVisible(shown);
    // New advice can change the height, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

QStringList AIAdviceReason::shownLines() const
{
    if (!advice_ || advice_->reason.isEmpty())
        return {};
    return elidedLines(advice_->reason, captionFont(), width(), maximumLines);
}

int AIAdviceReason::heightForWidth(int width) const
{
    if (!advice_ || advice_->reason.isEmpty())
        return 0;
    const QFontMetricsF metrics(captionFont());
    const auto lines = elidedLines(advice_->reason, captionFont(), width, maximumLines).size();
    // At least one line is counted, because a width of zero or less yields no lines. Two lines at
    // a spacing of 12.3 give 24.6, rounded up to 25.
    return int(std::ceil(std::max<qsizetype>(lines, 1) * metrics.lineSpacing()));
}

QSize AIAdviceReason::sizeHint() const
{
    if (!advice_ || advice_->reason.isEmpty())
        return {0, 0};
    const QFontMetricsF metrics(captionFont());
    // The preferred width is capped at 420: a reason 150 wide asks for 150 and one line, while one
    // 900 wide asks for 420 and wraps.
    const int width = int(std::ceil(std::min(metrics.horizontalAdvance(advice_->reason), 420.0)));
    return {width, heightForWidth(width)};
}

QSize AIAdviceReason::minimumSizeHint() const
{
    // One line is enough as a minimum, and the height is zero when there is no reason to show.
    return {40, sizeHint().height() > 0 ? int(std::ceil(QFontMetricsF(captionFont()).lineSpacing())) : 0};
}

void AIAdviceReason::paintEvent(QPaintEvent*)
{
    if (!advice_ || advice_->reason.isEmpty())
        return;
    QPainter painter(this);
    const Appearance appearance = appearanceOf(palette());
    painter.setPen(advice_->verdict == AIAdvice::Verdict::keep ? Tint::orange.resolve(appearance)
                                                               : secondaryText(appearance));
    painter.setFont(captionFont());
    const QFontMetricsF metrics(painter.font());
    // Text is placed by its baseline, so the first line starts one ascent down. With an ascent of
    // 9 and a spacing of 12, the baselines are 9 and 21.
    double y = metrics.ascent();
    for (const QString& line : shownLines()) {
        painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}
