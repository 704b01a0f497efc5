/*
 * Lays out the sidebar beside a detail column, which holds the access banner above the current
 * page, and keeps both in step with the shared state. Navigation runs one way: a destination is
 * selected in the sidebar, and the sidebar's signal replaces the page and checks the banner again.
 * Changes of the state arrive through one handler that moves the banner, navigates, hands a failed
 * clean to the access request or shows it in an alert. One animation serves all page changes and
 * another the banner, each working on the opacity effect its target has at that moment. What the
 * state already holds is read once when the window is built, and waiting requests are taken up
 * when it is first shown.
 */
#include "views/Shell/MainWindow.h"

#include "models/Localizable.h"
#include "platform/SystemWords.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "viewmodels/AppState.h"
#include "views/Shell/DetailPages.h"
#include "views/Shell/PermissionSheet.h"
#include "views/Shell/Sidebar.h"
#include "views/Shell/SidebarNavRow.h"
#include "views/design/Alert.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"
#include "views/design/ToneLabel.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Design;

// ---- AccessBanner ----

AccessBanner::AccessBanner(QWidget* parent) : QWidget(parent)
{
    // The banner changes no state itself. Its two buttons only emit signals, and the main window
    // decides what they do.
    setObjectName(QStringLiteral("accessBanner"));
    auto* row = Design::row(12, this, {14, 10, 14, 10});

    row->addWidget(new IconTile(QStringLiteral("lock.shield"), {Tint::orange, 32, 8, false, false}, this));

    auto* texts = Design::column(2);
    auto* title = new ToneLabel(SystemWords::tr("Full Disk Access is off"), 13, QFont::DemiBold, TextTone::primary(), this);
    title->setObjectName(QStringLiteral("accessBanner.title"));
    auto* detail = new ToneLabel(Localizable::tr("Protected caches and app containers will be skipped."), 11.5,
                                 QFont::Normal, TextTone::secondary(), this);
    detail->setObjectName(QStringLiteral("accessBanner.detail"));
    texts->addWidget(title);
    texts->addWidget(detail);
    row->addLayout(texts);
    // The stretch takes up the spare width, which keeps both buttons at the trailing edge.
    row->addStretch(1);

    auto* setUp = new GlowProminentButton(Localizable::tr("Set up"), GlowProminentButton::Kind::accent, false, false,
                                          this);
    setUp->setObjectName(QStringLiteral("accessBanner.setUp"));
    connect(setUp, &QPushButton::clicked, this, &AccessBanner::setUpRequested);
    row->addWidget(setUp);

    auto* close = new Button(QString(),
                             {.style = Button::Style::plain, .symbol = QStringLiteral("xmark"), .size = Button::Size::small},
                             this);
    close->setObjectName(QStringLiteral("accessBanner.dismiss"));
    // The button has a symbol and no text, so the tooltip and the accessible name are what tell
    // the user its purpose.
    close->setToolTip(Localizable::tr("Dismiss"));
    close->setAccessibleName(Localizable::tr("Dismiss"));
    connect(close, &QPushButton::clicked, this, &AccessBanner::dismissRequested);
    row->addWidget(close);
}

void AccessBanner::paintEvent(QPaintEvent*)
{
    // The colour is resolved at every paint from the current palette, so a switch between light
    // and dark needs only a repaint.
    const Appearance appearance = appearanceOf(palette());
    const QColor orange = Tint::orange.resolve(appearance);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(orange, 0.075));
    painter.drawRoundedRect(shape, 12, 12);
    // The border is drawn inside the shape.
    painter.setBrush(Qt::NoBrush);
    // A pen 0.5 wide covers 0.25 on either side of its path. Moving the path in by 0.25 and
    // reducing the radius from 12 to 11.75 makes the border's outer edge meet the edge of the
    // fill.
    painter.setPen(QPen(withAlpha(orange, 0.18), 0.5));
    painter.drawRoundedRect(shape.adjusted(0.25, 0.25, -0.25, -0.25), 11.75, 11.75);
}

// ---- MainWindow ----

MainWindow::MainWindow(AppState& state, QWidget* parent) : MainWindow(state, Options{}, parent) {}

MainWindow::MainWindow(AppState& state, Options options, QWidget* parent)
    : QWidget(parent),
      state_(state),
      permission_(options.permission ? *options.permission : PermissionCoordinator::shared()),
      advisor_(options.advisor),
      makePage_(std::move(options.makePage)),
      pageAnimation_(new QVariantAnimation(this)),
      bannerAnimation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setMinimumSize(minimumFrameWidth, minimumFrameHeight);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged down to nothing, so the sidebar stays reachable.
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    layout->addWidget(split);

    sidebar_ = new Sidebar(state_, split);
    detail_ = new AmbientBackdrop(split);
    detail_->setObjectName(QStringLiteral("detail"));
    split->addWidget(sidebar_);
    split->addWidget(detail_);
    // Extra width goes to the detail side when the window grows. The starting sizes add up to the
    // minimum frame width.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({Sidebar::idealColumnWidth, minimumFrameWidth - Sidebar::idealColumnWidth});

    detailLayout_ = Design::column(0, detail_);
    // The holder carries the margins around the banner, so hiding or squeezing it removes the gap
    // as well. The animation works on the holder, not on the banner.
    bannerHolder_ = new QWidget(detail_);
    auto* bannerLayout = new QVBoxLayout(bannerHolder_);
    bannerLayout->setContentsMargins(20, 14, 20, 0);
    banner_ = new AccessBanner(bannerHolder_);
    bannerLayout->addWidget(banner_);
    // Hidden explicitly, because updateBanner() reads isHidden() to learn whether the banner is
    // up, even before the window is shown.
    bannerHolder_->setVisible(false);
    detailLayout_->addWidget(bannerHolder_);

    connect(banner_, &AccessBanner::setUpRequested, this, [this] {
        // The answer can come after this window is gone, so the callback captures a guarded
        // pointer to the state and not `this`.
        QPointer<AppState> state(&state_);
        permission_.requestAccess(PermissionCoordinator::PromptContext::general(),
                                  PermissionCoordinator::Presentation::mainWindow, {}, [state] {
                                      if (state)
                                          state->checkFullDiskAccess();
                                  });
    });
    // Only the state is changed here; the banner leaves when the change comes back through
    // handleStateChange().
    connect(banner_, &AccessBanner::dismissRequested, this, [this] { state_.setFdaBannerDismissed(true); });

    // The banner slides in from the top and fades (a plain fade under
    // Reduce Motion, which shows the end at once).
    bannerAnimation_->setDuration(MotionTokens::gentle.durationMs());
    bannerAnimation_->setEasingCurve(MotionTokens::gentle.easingCurve());
    connect(bannerAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double shown = value.toDouble();
        // `shown` runs between 0 and 1 and scales the height the holder asks for: with a hint of
        // 72, a value of 0.5 allows 36 pixels, and the page below moves along.
        bannerHolder_->setMaximumHeight(int(bannerHolder_->sizeHint().height() * shown));
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bannerHolder_->graphicsEffect()))
            effect->setOpacity(shown);
    });
    connect(bannerAnimation_, &QVariantAnimation::finished, this, [this] {
        // The end value tells which way the run went: 1 leaves the banner up, 0 hides it. Dropping
        // the effect and the height limit lets the holder paint and size itself normally again. A
        // run stopped partway does not emit finished, so this cleanup waits for the run that
        // replaces it.
        const bool shown = bannerAnimation_->endValue().toDouble() > 0.5;
        bannerHolder_->setGraphicsEffect(nullptr);
        bannerHolder_->setMaximumHeight(QWIDGETSIZE_MAX);
        bannerHolder_->setVisible(shown);
    });

    pageAnimation_->setDuration(pageTransitionMs);
    pageAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    pageAnimation_->setStartValue(0.0);
    pageAnimation_->setEndValue(1.0);
    connect(pageAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double progress = value.toDouble();
        if (!page_)
            return;
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page_->graphicsEffect()))
            effect->setOpacity(progress);
        // The top margin shrinks from pageOffset to 0; at progress 0.75 a quarter of it is left.
        // It belongs to the whole column, so a visible banner shifts together with the page.
        detailLayout_->setContentsMargins(0, int(std::lround(pageOffset * (1 - progress))), 0, 0);
    });
    connect(pageAnimation_, &QVariantAnimation::finished, this, [this] {
        detailLayout_->setContentsMargins(0, 0, 0, 0);
        if (page_)
            page_->setGraphicsEffect(nullptr);
    });

    // The banner depends on the selected page as well as on the state, so it is checked after
    // every change of selection.
    connect(sidebar_, &Sidebar::selectionChanged, this, [this](const AppSection& section) {
        showPage(section);
        updateBanner();
    });
    connect(&state_, &AppState::changed, this, [this](AppState::Field field) { handleStateChange(int(field)); });
    // The user may have granted access in another program, so coming back to this one is a moment
    // to ask again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
        if (applicationState == Qt::ApplicationActive)
            applicationBecameActive();
    });

    // The Full Disk Access sheet of requests made for this window.
    PermissionSheet::attach(this, permission_, PermissionCoordinator::Presentation::mainWindow);

    // Changes made before the connections above were not heard, so the present state is applied by
    // hand. The retry comes before the alert because it clears a failure that access would fix.
    showPage(AppSection::overview());
    updateBanner();
    retryFixableFailureIfNeeded();
    presentCleanErrorIfNeeded();
}

std::optional<AppSection> MainWindow::selectedSection() const
{
    return sidebar_->selectedSection();
}

AccessBanner* MainWindow::accessBanner() const
{
    // isHidden() reports the explicit hide, not whether the window is on screen, so this also
    // works before the first show. A banner that is still fading out counts as present.
    return bannerHolder_->isHidden() ? nullptr : banner_;
}

void MainWindow::navigate(const AppSection& section)
{
    // The page is not replaced here but by the sidebar's selectionChanged, which keeps the
    // selected row and the page together.
    sidebar_->select(section);
}

void MainWindow::applicationBecameActive()
{
    state_.checkFullDiskAccess();
    permission_.refreshStatus();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show goes on. Later ones, such as after minimising, must not navigate again.
    if (std::exchange(appeared_, true))
        return;
    // Access may have changed since the last probe, such as on the
    // introduction's permission page just before this content replaced it:
    // the banner follows a fresh answer, not the one from the launch.
    state_.checkFullDiskAccess();
    // A request that came before the window: update settings first, then an
    // application handed over for removal; otherwise the focus starts on the
    // selected row.
    if (state_.showUpdateSettings()) {
        navigate(AppSection::Kind::settings);
    } else if (state_.pendingExternalApp()) {
        navigate(AppSection::Kind::apps);
        // The request is used up here, so it cannot open the uninstaller a second time.
        state_.setPendingExternalApp(std::nullopt);
    } else if (const auto selected = selectedSection()) {
        navigate(*selected);
    }
}

void MainWindow::showPage(const AppSection& section)
{
    // A run still under way would go on with the old page's progress on the new page. The run
    // started below begins again from 0.
    pageAnimation_->stop();
    if (page_) {
        // The old page goes with everything it held; it may be the sender of
        // the navigation that brought us here, so it is deleted later.
        page_->hide();
        detailLayout_->removeWidget(page_);
        page_->deleteLater();
    }
    // A custom maker may return null for a destination it does not handle, which then gets the
    // standard page.
    QWidget* page = makePage_ ? makePage_(section, detail_) : nullptr;
    if (!page)
        page = DetailPages::make(
            section, state_, permission_, [this](const AppSection& target) { navigate(target); }, detail_, advisor_);
    page_ = page;
    detailLayout_->addWidget(page, 1);
    // The page is made transparent before it is shown, so it does not flash at full strength ahead
    // of the fade. setGraphicsEffect() takes ownership of the effect.
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    page->show();
    Motion::start(*pageAnimation_);
}

void MainWindow::updateBanner()
{
    const std::optional<AppSection> selected = selectedSection();
    // The settings page never carries the banner. Elsewhere it takes both missing access and a
    // banner not yet dismissed.
    const bool wanted = !(selected && selected->kind() == AppSection::Kind::settings) &&
                        !state_.hasFullDiskAccess() && !state_.fdaBannerDismissed();
    // During a run the holder is visible in both directions, so the end value tells where the
    // banner is heading. If it is fading out and is wanted again, `shown` is false and a run back
    // in starts; if it is already fading in, nothing is restarted.
    const bool shown = bannerAnimation_->state() == QAbstractAnimation::Running
                           ? bannerAnimation_->endValue().toDouble() > 0.5
                           : !bannerHolder_->isHidden();  // also before the window is shown
    if (wanted == shown)
        return;
    bannerAnimation_->stop();
    // The holder must be visible for both directions: a leaving banner is hidden only when its run
    // has finished.
    bannerHolder_->setVisible(true);
    auto* effect = new QGraphicsOpacityEffect(bannerHolder_);
    // Installing an effect deletes the one before it, such as that of a run just stopped.
    bannerHolder_->setGraphicsEffect(effect);
    // A run begins at its full starting value, not where the stopped one left off: a fade-out
    // halted at 0.4 is followed by a fade-in from 0.
    bannerAnimation_->setStartValue(wanted ? 0.0 : 1.0);
    bannerAnimation_->setEndValue(wanted ? 1.0 : 0.0);
    effect->setOpacity(wanted ? 0.0 : 1.0);
    Motion::start(*bannerAnimation_);
}

void MainWindow::handleStateChange(int value)
{
    using Field = AppState::Field;
    switch (Field(value)) {
    case Field::hasFullDiskAccess:
    case Field::fdaBannerDismissed:
        updateBanner();
        break;
    case Field::pendingExternalApp:
        // An application handed over for removal: show the uninstaller and
        // take the request.
        if (state_.pendingExternalApp()) {
            // Clearing the request may raise this same field again; the test above then finds no
            // application, and the handling ends there.
            navigate(AppSection::Kind::apps);
            state_.setPendingExternalApp(std::nullopt);
        }
        break;
    case Field::showUpdateSettings:
        if (state_.showUpdateSettings())
            navigate(AppSection::Kind::settings);
        break;
    case Field::cleanErrorIsFDAFixable:
        // The retry has to come first. It clears both failure fields, so the alert check after it
        // finds nothing to show and closes an alert that is already open.
        retryFixableFailureIfNeeded();
        presentCleanErrorIfNeeded();
        break;
    case Field::cleanError:
        presentCleanErrorIfNeeded();
        break;
    default:
        break;
    }
}

void MainWindow::retryFixableFailureIfNeeded()
{
    // A failure that Full Disk Access would fix shows no alert: its items go
    // to the access request, whose sheet opens over this window, and are
    // cleaned again once access is granted. Only a change to true starts a
    // request; both failure fields are cleared before it opens.
    const bool fixable = state_.cleanErrorIsFDAFixable();
    // The value is stored before the fields are cleared below, so a change signal sent by that
    // clearing cannot start a second request. It is stored when false too, which prepares for the
    // next failure: true, false, true makes two requests, while true, true makes one.
    const bool wasFixable = std::exchange(fixableFailureSeen_, fixable);
    if (!fixable || wasFixable)
        return;
    // The items are copied before the failure fields are cleared, so changes to the state from
    // here on do not affect what is retried.
    const QList<CleanableItem> items = state_.pendingPermissionRetryItems();
    state_.setCleanError(std::nullopt);
    state_.setCleanErrorIsFDAFixable(false);
    state_.requestFullDiskAccessAndRetry(items, PermissionCoordinator::PromptContext::cleanup(items.size()));
}

void MainWindow::presentCleanErrorIfNeeded()
{
    // A failure that access would fix goes to the access request instead.
    const bool wanted = state_.cleanError().has_value() && !state_.cleanErrorIsFDAFixable();
    if (!wanted) {
        // The failure was cleared elsewhere or turned out to be fixable by access, so an alert
        // still open no longer applies.
        if (cleanErrorAlert_)
            cleanErrorAlert_->close();
        return;
    }
    // One alert at a time: both failure fields lead here, and one failure may change each of them.
    if (cleanErrorAlert_)
        return;
    auto* alert = new Alert(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Couldn't clean everything")),
                            state_.cleanError().value_or(QString()),
                            {{QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "OK")), Alert::Role::cancel}}, window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setObjectName(QStringLiteral("cleanErrorAlert"));
    cleanErrorAlert_ = alert;
    // However the alert closes, the failure has been seen.
    connect(alert, &QDialog::finished, this, [this] {
        // Clearing the error can lead back into presentCleanErrorIfNeeded() through the state's
        // change signal, where no error is left and no new alert opens. Each field is set only if
        // it still holds something.
        if (state_.cleanError())
            state_.setCleanError(std::nullopt);
        if (state_.cleanErrorIsFDAFixable())
            state_.setCleanErrorIsFDAFixable(false);
    });
    // open() makes the alert modal to its window and returns at once, so the result arrives
    // through the finished handler above.
    alert->open();
}
