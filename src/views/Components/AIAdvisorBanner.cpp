/*
 * Shows a coloured strip with an icon, a message and one button, or hides itself. What it shows
 * follows from the advisor's state and the count of kept items; refresh works it out again
 * whenever either changes, or the busy flag or the palette does. The result is stored in strip_,
 * which the click handler and the painting read, so both act on the strip that was last set up.
 */
#include "views/Components/AIAdvisorBanner.h"

#include "models/Localizable.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Design;

namespace {

// The strip `none` also maps to green, but that colour is not seen: the widget is hidden then, and
// paintEvent returns early.
AdaptiveColor stripTint(AIAdvisorBannerStrip strip)
{
    return strip == AIAdvisorBannerStrip::failure ? Tint::orange : Tint::green;
}

}  // namespace

// A failed state is tested first, so it hides the offer even when keepCount is 3. Without a
// failure, a count of zero or less gives no strip.
AIAdvisorBannerStrip aiAdvisorBannerStrip(const AIAdvisor::State& state, int keepCount)
{
    if (state.kind == AIAdvisor::State::Kind::failed)
        return AIAdvisorBannerStrip::failure;
    if (keepCount >= 1)
        return AIAdvisorBannerStrip::keep;
    return AIAdvisorBannerStrip::none;
}

AIAdvisorBanner::AIAdvisorBanner(AIAdvisor& advisor, std::function<void()> deselect, QWidget* parent)
    : QWidget(parent), advisor_(advisor), deselect_(std::move(deselect))
{
    auto* layout = Design::row(10, this, {28, 10, 28, 10});
    icon_ = new QLabel(this);
    icon_->setFixedSize(16, 16);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setFont(Design::font(12));
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    action_ = new Design::Button(QString(), {.style = Design::Button::Style::plain, .tint = Design::Tint::accent}, this);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    layout->addWidget(text_, 1, Qt::AlignVCenter);
    layout->addSpacing(8);
    layout->addWidget(action_, 0, Qt::AlignVCenter);

    // One button serves both strips, so its action is chosen at the press. An empty deselect_ is
    // skipped, since calling an empty std::function throws.
    connect(action_, &QPushButton::clicked, this, [this] {
        if (strip_ == AIAdvisorBannerStrip::failure)
            advisor_.dismissFailure();
        else if (strip_ == AIAdvisorBannerStrip::keep && !busy_ && deselect_)
            deselect_();
    });
    // Only the state feeds the strip; other changes of the advisor are ignored.
    connect(&advisor_, &AIAdvisor::changed, this, [this](AIAdvisor::Field field) {
        if (field == AIAdvisor::Field::state)
            refresh();
    });
    refresh();
}

void AIAdvisorBanner::setKeepCount(int count)
{
    keepCount_ = count;
    refresh();
}

void AIAdvisorBanner::setBusy(bool busy)
{
    busy_ = busy;
    refresh();
}

void AIAdvisorBanner::refresh()
{
    // keepCount_ is kept even while a failure is shown, so the offer can return once the failure
    // is gone.
    strip_ = aiAdvisorBannerStrip(advisor_.state(), keepCount_);
    switch (strip_) {
    case AIAdvisorBannerStrip::failure:
        text_->setText(advisor_.state().message);  // finished text, shown as it is
        text_->setWordWrap(true);
        action_->setText(Localizable::tr("Dismiss"));
        // Must be set here, because the keep strip may have left the shared button disabled while
        // the page was busy.
        action_->setEnabled(true);
        break;
    case AIAdvisorBannerStrip::keep:
        text_->setText(Localizable::tr("%n selected item is marked Keep by the AI.",
                                       "%n selected items are marked Keep by the AI.", keepCount_));
        text_->setWordWrap(false);
        action_->setText(Localizable::tr("Deselect them"));
        action_->setEnabled(!busy_);
        break;
    case AIAdvisorBannerStrip::none:
        // The old text and button stay as they were; setVisible below hides them with the widget.
        break;
    }
    const Appearance appearance = appearanceOf(palette());
    // The pixmap has its colour painted in and is made for the screen's pixel ratio, so it is
    // drawn anew on each refresh.
    icon_->setPixmap(Icons::pixmap(strip_ == AIAdvisorBannerStrip::failure ? QStringLiteral("exclamationmark.triangle")
                                                                           : QStringLiteral("sparkles"),
                                   16, stripTint(strip_).resolve(appearance), devicePixelRatioF()));
    setVisible(strip_ != AIAdvisorBannerStrip::none);
    // Going from one strip to the other changes the background tint even when the size stays the
    // same, so a repaint is asked for.
    update();
}

void AIAdvisorBanner::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The icon does not follow the palette by itself. Without this it would keep the colour of the
    // old appearance.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void AIAdvisorBanner::paintEvent(QPaintEvent*)
{
    if (strip_ == AIAdvisorBannerStrip::none)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), stripTint(strip_).withOpacity(0.08, appearanceOf(palette())));
}
