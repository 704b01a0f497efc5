#include "views/Onboarding/OnboardingView.h"

#include "models/Localizable.h"
#include "platform/Continuations.h"
#include "platform/Preferences.h"
#include "platform/SystemFeedback.h"
#include "platform/Workspace.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "services/FullDiskAccessProbe/FullDiskAccessProbe.h"
#include "views/Onboarding/OnboardingScenes.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Motion.h"
#include "views/design/Tokens.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace Design;

namespace Onboarding {

std::optional<Page> pageFromRaw(int raw)
{
    if (raw < 0 || raw >= pageCount)
        return std::nullopt;
    return static_cast<Page>(raw);
}

std::optional<Page> stepTarget(Page page, int step)
{
    const int current = static_cast<int>(page);
    const int target = std::clamp(current + step, 0, pageCount - 1);
    if (target == current)
        return std::nullopt;
    return static_cast<Page>(target);
}

namespace {

AdaptiveColor backdropTint(Page page)
{
    switch (page) {
    case Page::welcome:
        return Tint::blue;
    case Page::mission:
        return Tint::purple;
    case Page::permission:
        return Tint::orange;
    case Page::ready:
        return Tint::green;
    }
    return Tint::blue;
}

}  // namespace

}  // namespace Onboarding

using namespace Onboarding;

// The dots under the pages: the current one long and strong, the others
// short and faint; the change follows a spring, with or without Reduce
// Motion.
class PageDots : public QWidget {
public:
    explicit PageDots(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(18 + 3 * 6 + 3 * 6, 6);
        animation_ = new QVariantAnimation(this);
        const Spring spring{0.35, 0.85};
        animation_->setDuration(spring.durationMs());
        animation_->setEasingCurve(spring.easingCurve());
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            position_ = value.toDouble();
            update();
        });
    }

    void setPage(int page)
    {
        animation_->stop();
        animation_->setStartValue(position_);
        animation_->setEndValue(double(page));
        animation_->start();
    }

    // How far dot `index` is the current one, 0 to 1.
    double weight(int index) const { return std::max(0.0, 1.0 - std::abs(position_ - index)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor primary = primaryText(appearanceOf(palette()));
        double x = 0;
        for (int index = 0; index < pageCount; ++index) {
            const double w = weight(index);
            const double width = 6 + 12 * w;
            painter.setBrush(withAlpha(primary, 0.15 + 0.6 * w));
            painter.drawRoundedRect(QRectF(x, 0, width, 6), 3, 3);
            x += width + 6;
        }
    }

private:
    QVariantAnimation* animation_;
    double position_ = 0;
};

// Moves one page out and the next one in: the old page (a picture of it)
// fades and slides 48 points away, the new one slides in from 48 points on
// the other side while its parts fade in by themselves (an effect over the
// page would nest theirs, which Qt cannot paint). Under Reduce Motion the
// new page is in place at once.
class PageTransition : public QObject {
public:
    explicit PageTransition(QWidget* stage) : QObject(stage), stage_(stage)
    {
        animation_ = new QVariantAnimation(this);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        connect(animation_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { apply(value.toDouble()); });
        connect(animation_, &QVariantAnimation::finished, this, [this] { finish(); });
    }

    void run(const QPixmap& old, QWidget* next, int direction)
    {
        finish();
        direction_ = direction < 0 ? -1 : 1;
        reduced_ = Motion::reduced();
        next_ = next;
        if (!old.isNull()) {
            ghost_ = new QLabel(stage_);
            ghost_->setPixmap(old);
            ghost_->setGeometry(stage_->rect());
            ghostOpacity_ = new QGraphicsOpacityEffect(ghost_);
            ghost_->setGraphicsEffect(ghostOpacity_);
            ghost_->show();
        }
        if (reduced_) {
            // Reduce Motion: the new page is in place at once.
            finish();
            return;
        }
        const Spring spring{0.45, 0.85};
        animation_->setDuration(spring.durationMs());
        animation_->setEasingCurve(spring.easingCurve());
        apply(0);
        animation_->start();
    }

    // Puts the pages where they end up.
    void finish()
    {
        if (animation_->state() == QAbstractAnimation::Running)
            animation_->stop();
        delete ghost_;
        ghost_ = nullptr;
        if (next_)
            next_->setGeometry(stage_->rect());
        next_ = nullptr;
    }

private:
    void apply(double progress)
    {
        constexpr double shift = 48;
        if (ghost_) {
            ghostOpacity_->setOpacity(1 - progress);
            ghost_->move(int(std::lround(-shift * direction_ * progress)), 0);
        }
        if (next_) {
            next_->setGeometry(stage_->rect().translated(int(std::lround(shift * direction_ * (1 - progress))), 0));
        }
    }

    QWidget* stage_;
    QVariantAnimation* animation_;
    QLabel* ghost_ = nullptr;
    QGraphicsOpacityEffect* ghostOpacity_ = nullptr;
    QPointer<QWidget> next_;
    int direction_ = 1;
    bool reduced_ = false;
};

namespace {

// The page area: the page fills it.
class Stage : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
};

// The bottom bar: a faint line along its top edge.
class BottomBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The divider colour at half opacity.
        painter.setPen(QPen(withAlpha(primaryText(appearanceOf(palette())), 0.12 * 0.5), 1));
        painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    }
};

}  // namespace

OnboardingView::OnboardingView(QWidget* parent) : OnboardingView(Options(), parent) {}

OnboardingView::OnboardingView(Options options, QWidget* parent)
    : QWidget(parent),
      preferences_(options.preferences ? *options.preferences : Preferences::standard()),
      manager_(options.manager ? *options.manager : FullDiskAccessManager::shared()),
      ownProbe_(options.probe ? nullptr : std::make_unique<FullDiskAccessManagerProbe>(manager_)),
      probe_(options.probe ? *options.probe : *ownProbe_),
      workspace_(options.workspace ? *options.workspace : Workspace::standard()),
      feedback_(options.feedback ? *options.feedback : SystemFeedback::standard()),
      timing_(options.timing)
{
    setObjectName(QStringLiteral("onboarding"));
    // The pages and the bar keep their fixed frame, centred; the backdrop
    // fills whatever room the view is given.
    frame_ = new QWidget(this);
    frame_->setObjectName(QStringLiteral("onboarding.frame"));
    frame_->setFixedSize(fixedWidth, fixedHeight);
    auto* centre = new QGridLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(frame_, 0, 0, Qt::AlignCenter);

    poll_.setInterval(timing_.pollInterval);
    poll_.setTimerType(Qt::CoarseTimer);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (page_ == Page::permission)
            refreshFda();
    });
    autoAdvance_.setSingleShot(true);
    autoAdvance_.setInterval(timing_.autoAdvanceDelay);
    connect(&autoAdvance_, &QTimer::timeout, this, [this] {
        if (page_ == Page::permission)
            advance(1);
    });
    reveal_.setSingleShot(true);
    reveal_.setInterval(timing_.revealDelay);
    connect(&reveal_, &QTimer::timeout, this, [this] { manager_.revealAppInFinder(); });

    backdropAnimation_ = new QVariantAnimation(this);
    backdropAnimation_->setDuration(800);
    backdropAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(backdropAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        backdropShift_ = value.toDouble();
        update();
    });

    auto* column = Design::column(0, frame_);

    auto* stageHolder = new QVBoxLayout;
    // Less room above the pages than the 44 points of the design: with
    // this system's fonts the permission page needs it.
    stageHolder->setContentsMargins(36, 24, 36, 12);
    auto* stage = new Stage(frame_);
    stage_ = stage;
    stageHolder->addWidget(stage_);
    column->addLayout(stageHolder, 1);
    transition_ = new PageTransition(stage_);
    stage->onResize = [this] {
        if (pageWidget_ && !pageWidget_->graphicsEffect())
            pageWidget_->setGeometry(stage_->rect());
    };

    auto* bar = new BottomBar(frame_);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(28, 16, 28, 16);
    leftButton_ = new Button(QString(), {.style = Button::Style::plain}, bar);
    leftButton_->setObjectName(QStringLiteral("onboarding.left"));
    rightButton_ = new Button(QString(), {.style = Button::Style::prominent}, bar);
    rightButton_->setObjectName(QStringLiteral("onboarding.right"));
    rightButton_->setMinimumWidth(96);
    startButton_ = new GlowProminentButton(Localizable::tr("Start"), GlowProminentButton::Kind::accent, false, true, bar);
    startButton_->setObjectName(QStringLiteral("onboarding.start"));
    dots_ = new PageDots(bar);
    row->addWidget(leftButton_);
    row->addStretch();
    row->addWidget(dots_);
    row->addStretch();
    row->addWidget(rightButton_);
    row->addWidget(startButton_);
    column->addWidget(bar);

    connect(leftButton_, &QPushButton::clicked, this, [this] {
        if (page_ == Page::welcome)
            finish();
        else
            advance(-1);
    });
    connect(rightButton_, &QPushButton::clicked, this, [this] { advance(1); });
    connect(startButton_, &QPushButton::clicked, this, [this] { finish(); });

    showPage(1);
    transition_->finish();
    updateBottomBar();
}

OnboardingView::~OnboardingView() = default;

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    manager_.triggerRegistration();
    refreshFda();
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = appearanceOf(palette());
    painter.fillRect(rect(), Surface::window.resolve(appearance));
    // The glow sits on the frame's top-trailing corner and fades out in
    // the room around it: no edge of the frame shows.
    const QPointF centre(frame_->geometry().right() + 1 + backdropShift_, frame_->geometry().top());
    QRadialGradient glow(centre, 520, centre);
    const AdaptiveColor tint = backdropTint(page_);
    glow.setColorAt(60.0 / 520.0, tint.withOpacity(0.18, appearance));
    glow.setColorAt(0.0, tint.withOpacity(0.18, appearance));
    glow.setColorAt(1.0, tint.withOpacity(0.0, appearance));
    painter.fillRect(rect(), glow);
}

void OnboardingView::advance(int step)
{
    const std::optional<Page> target = stepTarget(page_, step);
    if (!target)
        return;
    const int direction = step < 0 ? -1 : 1;
    page_ = *target;

    // The poll and the automatic step belong to the permission page alone.
    if (page_ == Page::permission) {
        poll_.start();
    } else {
        poll_.stop();
        autoAdvance_.stop();
    }

    showPage(direction);
    updateBottomBar();
    dots_->setPage(static_cast<int>(page_));

    const double shift = -30.0 * static_cast<int>(page_);
    backdropAnimation_->stop();
    if (Motion::reduced()) {
        backdropShift_ = 0;
    } else {
        backdropAnimation_->setStartValue(backdropShift_);
        backdropAnimation_->setEndValue(shift);
        backdropAnimation_->start();
    }
    update();
}

void OnboardingView::finish()
{
    if (finished_)
        return;
    finished_ = true;
    poll_.stop();
    autoAdvance_.stop();
    preferences_.setBool(QLatin1String(completeKey), true);
    Q_EMIT completed();
}

void OnboardingView::refreshFda()
{
    // One probe at a time: a slow one is not piled up behind.
    if (probeRunning_)
        return;
    probeRunning_ = true;
    Continuations::whenFinished(probe_.hasFullDiskAccess(), this, [this](std::optional<bool> granted) {
        probeRunning_ = false;
        applyProbe(granted.value_or(false));
    });
}

void OnboardingView::applyProbe(bool granted)
{
    if (granted != hasFda_) {
        hasFda_ = granted;
        if (auto* scene = qobject_cast<PermissionScene*>(pageWidget_.data()))
            scene->update(hasFda_, hasOpenedSettings_);
        else if (auto* ready = qobject_cast<ReadyScene*>(pageWidget_.data()))
            ready->setHasFda(hasFda_);
        if (granted)
            feedback_.performLevelChange();
    }
    if (!granted)
        return;
    // Also when access was held before: the page always moves on by itself
    // while access is held.
    if (page_ == Page::permission && !autoAdvance_.isActive())
        autoAdvance_.start();
}

void OnboardingView::openSettings()
{
    // There may be no settings page to open (see Workspace); the reveal
    // still follows.
    workspace_.openFullDiskAccessSettings();
    reveal_.start();
    hasOpenedSettings_ = true;
    if (auto* scene = qobject_cast<PermissionScene*>(pageWidget_.data()))
        scene->update(hasFda_, hasOpenedSettings_);
}

void OnboardingView::resetPermissions()
{
    // The reset runs on the manager's thread; registration follows once it
    // has ended, whatever it answered. The GUI thread never waits for it.
    Continuations::whenFinished(manager_.resetFullDiskAccess(), this,
                                [this](std::optional<bool>) { manager_.triggerRegistration(); });
}

std::unique_ptr<QWidget> OnboardingView::makePage()
{
    switch (page_) {
    case Page::welcome:
        return std::make_unique<WelcomeScene>();
    case Page::mission:
        return std::make_unique<MissionScene>();
    case Page::permission:
        return std::make_unique<PermissionScene>(
            hasFda_, hasOpenedSettings_,
            PermissionScene::Actions{
                .openSettings = [this] { openSettings(); },
                .revealAppInFinder = [this] { manager_.revealAppInFinder(); },
                .resetPermissions = [this] { resetPermissions(); },
            });
    case Page::ready:
        return std::make_unique<ReadyScene>(hasFda_, preferences_, feedback_, timing_.confettiDelay);
    }
    return std::make_unique<WelcomeScene>();
}

void OnboardingView::showPage(int direction)
{
    QPixmap old;
    if (pageWidget_) {
        transition_->finish();
        if (pageWidget_->isVisible())
            old = pageWidget_->grab();
        // Hidden first, so a page's pending work (the confetti) stops now.
        pageWidget_->hide();
        delete pageWidget_.data();
    }
    std::unique_ptr<QWidget> next = makePage();
    QWidget* widget = next.release();
    widget->setParent(stage_);
    widget->setGeometry(stage_->rect());
    widget->show();
    pageWidget_ = widget;
    transition_->run(old, widget, direction);
}

void OnboardingView::updateBottomBar()
{
    leftButton_->setText(page_ == Page::welcome ? Localizable::tr("Skip") : Localizable::tr("Back"));
    if (page_ != Page::ready)
        rightButton_->setText(page_ == Page::permission ? Localizable::tr("Continue") : Localizable::tr("Next"));
    rightButton_->setVisible(page_ != Page::ready);
    startButton_->setVisible(page_ == Page::ready);
}
