/*
 * Builds a centred column between two equal stretches and fixes the size of each text when the
 * view is made. The icon animates itself: its first show without Reduce Motion starts a pop and an
 * endless drift, which write a scale and an offset that the next paint reads. The texts and the
 * button are passed to the staggered reveal with rising indexes, top to bottom. The view keeps its
 * content, because the button's click calls the action stored there.
 */
#include "views/design/EmptyStateView.h"

#include "views/design/ToneLabel.h"

#include "models/Localizable.h"
#include "views/design/Charts.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace Design {

double emptyStateIconScale(bool popped, bool reduceMotion)
{
    return popped || reduceMotion ? 1.0 : 0.8;
}

double emptyStateIconOffset(bool floating, bool reduceMotion)
{
    if (reduceMotion)
        return 0;
    return floating ? -5.0 : 5.0;
}

// The cosine gives +5 at 0 s, 0 at 1.2 s, -5 at 2.4 s and +5 again at 4.8 s. The value at 0 equals
// the resting offset of an icon not yet floating, so the drift starts without a jump.
double emptyStateFloatOffset(double seconds)
{
    // An ease-in-out (sine) half cycle of 2.4 s each way.
    return 5.0 * std::cos(std::numbers::pi * seconds / 2.4);
}

namespace {

constexpr double circleSide = 96;
// Must be at least the 5 points of travel in emptyStateFloatOffset, or the circle is cut off at
// the ends of its float.
constexpr double floatRoom = 5;

// The symbol in its circle. The widget leaves room for the float so the
// items below never move.
class EmptyStateIcon : public QWidget {
public:
    EmptyStateIcon(QString systemImage, std::optional<AdaptiveColor> tint, QWidget* parent)
        : QWidget(parent), systemImage_(std::move(systemImage)), tint_(tint)
    {
        // 96 wide and 96 + 2 * 5 = 106 tall.
        setFixedSize(static_cast<int>(circleSide), static_cast<int>(circleSide + 2 * floatRoom));
        const bool reduced = Motion::reduced();
        // Under Reduce Motion these give the final look at once, scale 1 and offset 0, since no
        // animation will follow.
        scale_ = emptyStateIconScale(false, reduced);
        offset_ = emptyStateIconOffset(false, reduced);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        // The flag is set only when the animations really start. A first show under Reduce Motion
        // leaves it false, so a later show without it can still play them.
        if (started_ || Motion::reduced())
            return;
        started_ = true;
        const Spring pop{0.4, 0.6};
        auto* popIn = new QVariantAnimation(this);
        // Reduce Motion was ruled out above, so false is passed and the pop runs from 0.8 to 1.
        popIn->setStartValue(emptyStateIconScale(false, false));
        popIn->setEndValue(emptyStateIconScale(true, false));
        popIn->setDuration(pop.durationMs());
        popIn->setEasingCurve(pop.easingCurve());
        connect(popIn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            scale_ = value.toDouble();
            update();
        });
        Motion::start(*popIn);

        auto* drift = new QVariantAnimation(this);
        drift->setStartValue(0.0);
        // The value is the time in seconds, 0 to 4.8 over 4800 ms, and the easing comes from the
        // cosine. Duration and end value must change together, and must span a whole cycle, or the
        // loop jumps where it restarts.
        drift->setEndValue(4.8);
        drift->setDuration(4800);
        drift->setLoopCount(-1);
        connect(drift, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            offset_ = emptyStateFloatOffset(value.toDouble());
            update();
        });
        Motion::start(*drift);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = appearanceOf(palette());
        const QColor base = tint_ ? tint_->resolve(appearance) : secondaryText(appearance);
        // The origin moves to the circle's centre before scaling, so the pop grows from the
        // middle. The offset is applied outside the scale and keeps its full size during the pop.
        painter.translate(width() / 2.0, height() / 2.0 + offset_);
        painter.scale(scale_, scale_);
        const QRectF circle(-circleSide / 2, -circleSide / 2, circleSide, circleSide);
        QColor fill = base;
        // Multiplying keeps a translucent tint in proportion: a base alpha of 0.5 gives a fill of
        // 0.05.
        fill.setAlphaF(static_cast<float>(base.alphaF() * 0.1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        QColor ring = base;
        ring.setAlphaF(static_cast<float>(base.alphaF() * 0.16));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 1));
        // Half the pen width inward, so the whole ring lies inside the 96-point circle and the
        // widget's edge can't clip it.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        const double symbol = 40 * 1.2;
        Icons::paint(painter, QRectF(-symbol / 2, -symbol / 2, symbol, symbol), systemImage_, base);
    }

private:
    QString systemImage_;
    std::optional<AdaptiveColor> tint_;
    double scale_ = 0.8;
    double offset_ = 0;
    // Keeps a second show from replaying the pop and adding another pair of animations.
    bool started_ = false;
};

}  // namespace

// The argument is moved into content_ first, so the body must read content_ and not the parameter.
EmptyStateView::EmptyStateView(Content content, QWidget* parent) : QWidget(parent), content_(std::move(content))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(12);
    stack->addStretch();

    icon_ = new EmptyStateIcon(content_.systemImage, content_.tint, this);
    stack->addWidget(icon_, 0, Qt::AlignHCenter);

    title_ = new QLabel(Localizable::tr(content_.title.toUtf8().constData()), this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Design::font(15, QFont::Bold));
    title_->setAlignment(Qt::AlignCenter);
    // A long title ("Not on this system: <why>") wraps at 480, so that it
    // fits the narrowest page; a short one keeps its own width.
    title_->setWordWrap(true);
    // The extra point keeps rounding from wrapping a short title. A text 200 wide gets 201, one
    // 900 wide gets 480 and wraps.
    const int titleWidth = std::min(title_->fontMetrics().horizontalAdvance(title_->text()) + 1, 480);
    // Needs the font and word wrap set above, as the height depends on both. heightForWidth can
    // answer -1, which the maximum turns into 0.
    title_->setFixedSize(titleWidth, std::max(0, title_->heightForWidth(titleWidth)));
    stack->addWidget(title_, 0, Qt::AlignHCenter);
    staggered(title_, 0, emptyStateRevealDelay);

    description_ = new ToneLabel(Localizable::tr(content_.description.toUtf8().constData()), TextTone::secondary(), this);
    description_->setTextFormat(Qt::PlainText);
    description_->setFont(Design::font(12));
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // At most 300 wide; a short text keeps its own width. A centred item
    // gets no height for its width from the box layout, so the wrapped
    // lines' height is fixed with the width.
    const int natural = description_->fontMetrics().horizontalAdvance(description_->text()) + 1;
    const int descriptionWidth = std::min(natural, static_cast<int>(emptyStateDescriptionWidth));
    description_->setFixedSize(descriptionWidth, std::max(0, description_->heightForWidth(descriptionWidth)));
    // An empty description takes no room.
    description_->setVisible(!content_.description.isEmpty());
    {
        QPalette colours = description_->palette();
        colours.setColor(QPalette::WindowText, secondaryText(appearanceOf(colours)));
        description_->setPalette(colours);
    }
    stack->addWidget(description_, 0, Qt::AlignHCenter);
    staggered(description_, 1, emptyStateRevealDelay);

    // Both are required: an empty std::function would throw when the button is clicked.
    if (content_.action && content_.actionLabel) {
        stack->addSpacing(4);
        button_ = new GlowProminentButton(Localizable::tr(content_.actionLabel->toUtf8().constData()), GlowProminentButton::Kind::accent);
        // The button is made without a parent, so this hands its ownership to the view.
        button_->setParent(this);
        connect(button_, &QPushButton::clicked, this, [this] { content_.action(); });
        stack->addWidget(button_, 0, Qt::AlignHCenter);
        staggered(button_, 2, emptyStateRevealDelay);
    }
    stack->addStretch();
}

}  // namespace Design
