/*
 * Builds the page's fixed header once and below it swaps one content widget per scan phase. A
 * change in a watched state field runs refresh(), which updates the header and then either
 * refreshes the current content or has showPhase() replace it, with a fade between the two. A
 * timer separately renews the relative time in the header. Cleaning takes two steps:
 * prepareCleanupConfirmation() stores the selected items and asks, then answerConfirmation() hands
 * their ids to the state object or drops them. Clock, timer and confirmation are replaceable
 * functions in the options.
 */
#include "views/Dashboard/DashboardView.h"

#include "models/Localizable.h"
#include "views/Dashboard/DashboardContents.h"
#include "views/Dashboard/DashboardPresenter.h"
#include "views/Components/StateWatch.h"
#include "views/design/Alert.h"
#include "views/design/Charts.h"
#include "views/design/Components.h"
#include "views/design/Motion.h"
#include "views/design/ScrollingPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Design;
using namespace Dashboard;

namespace {

// The clean confirmation as a window-modal alert.
void confirmWithAlert(QWidget* page, const QString& title, const QString& message,
                      std::function<void(bool)> answer)
{
    // The order of the buttons matters: the handler below takes index 0 as consent, so the
    // destructive button has to stay first.
    auto* alert = new Alert(title, message,
                            {{QStringLiteral("Clean selected items"), Alert::Role::destructive},
                             {QStringLiteral("Cancel"), Alert::Role::cancel}},
                            page);
    alert->setObjectName(QStringLiteral("dashboard.confirmation"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The alert is the connection's context, so the handler and the callback it owns go away with
    // it. Any pressed() value other than 0 counts as a refusal.
    QObject::connect(alert, &QDialog::finished, alert,
                     [alert, answer = std::move(answer)](int) { answer(alert->pressed() == 0); });
    // open() returns at once, so the answer arrives later, after the caller has already gone on.
    alert->open();
}

// The timer is a child of the owner and stops with it. The first tick comes only after a full
// minute, so the caller has to show its initial text itself.
void everyMinuteWithTimer(QObject* owner, std::function<void()> tick)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(60 * 1000);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(tick));
    timer->start();
}

}  // namespace

DashboardView::DashboardView(AppState& state, DetailPages::Navigate onNavigate, QWidget* parent)
    : DashboardView(state, std::move(onNavigate), Options{}, parent)
{
}

DashboardView::DashboardView(AppState& state, DetailPages::Navigate onNavigate, Options options, QWidget* parent)
    : QWidget(parent), state_(state), onNavigate_(std::move(onNavigate)), options_(std::move(options))
{
    setObjectName(QStringLiteral("page.overview"));
    // The defaults must be in place before the header is filled below, because that already calls
    // the clock, and calling an empty std::function throws.
    if (!options_.clock)
        options_.clock = [] { return QDateTime::currentDateTime(); };
    if (!options_.everyMinute)
        options_.everyMinute = everyMinuteWithTimer;
    if (!options_.confirm)
        options_.confirm = confirmWithAlert;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = Design::pageScrollArea(this);
    outer->addWidget(scroll);

    auto* columnHost =
        Design::scrollingColumn(scroll, {.maximumWidth = 1180, .columnStretch = 1, .roomStretch = 0});
    column_ = Design::column(20, columnHost, {28, 24, 28, 24});

    // Header: title and subtitle, the chip and the last activity.
    auto* header = Design::row(16);
    auto* titles = Design::column(5);
    auto* title = new ToneLabel(Localizable::tr("Overview"), 24, QFont::DemiBold, Tone::primary(), columnHost);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.45);
    title->setFont(titleFont);
    titles->addWidget(title);
    subtitle_ = new ToneLabel(QString(), 13, QFont::Normal, Tone::secondary(), columnHost);
    subtitle_->setObjectName(QStringLiteral("dashboard.subtitle"));
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    // Holds only the last activity for now; refreshHeader() puts the chip at index 0, above it.
    chipColumn_ = Design::column(7);
    lastActivity_ = new ToneLabel(QString(), 10.5, QFont::Normal, Tone::tertiary(), columnHost);
    lastActivity_->setObjectName(QStringLiteral("dashboard.lastActivity"));
    chipColumn_->addWidget(lastActivity_, 0, Qt::AlignRight);
    header->addLayout(chipColumn_);
    column_->addLayout(header);
    // This stretch has to stay the last item, since showPhase() inserts at count() - 1. With
    // header and stretch the count is 2, so the content lands at index 1. Deleting a content takes
    // its layout item along, which brings the count back to 2.
    column_->addStretch(1);

    // The first fill needs the labels and layouts made above. It is not animated, as there is no
    // earlier content to replace.
    refreshHeader();
    showPhase(state_.scanState().kind(), false);

    // Fields whose changes lead to refresh(). A state value that the header or a content starts to
    // read belongs in this list too, or the page may show it late.
    watch_ = new StateWatch(state_,
                            {AppState::Field::scanState, AppState::Field::categoryResults,
                             AppState::Field::diskInfo, AppState::Field::totalJunkSize,
                             AppState::Field::totalFreedSpace, AppState::Field::scanProgress,
                             AppState::Field::scanWasCancelled, AppState::Field::lastScanDate,
                             AppState::Field::cleanProgress, AppState::Field::currentScanCategory,
                             AppState::Field::lastCleanedDate, AppState::Field::selectedCleanupItems,
                             AppState::Field::deselectedItems, AppState::Field::hasFullDiskAccess,
                             AppState::Field::cleanError, AppState::Field::lastCleanupHadFailures},
                            [this] { refresh(); }, this);
    // "2 hours ago" goes out of date without any change in the state, so this text needs a clock
    // of its own.
    options_.everyMinute(this, [this] { refreshLastActivity(); });
}

DashboardView::~DashboardView() = default;

QWidget* DashboardView::content() const
{
    return content_;
}

// Without a navigation callback the request is dropped.
void DashboardView::navigate(const AppSection& section) const
{
    if (onNavigate_)
        onNavigate_(section);
}

// Repeated reports of the same segment stop here, so the idle content is told only of real
// changes. In other phases the value is stored and nobody is told; the cast also yields null when
// there is no content yet.
void DashboardView::setHoveredSegment(std::optional<QString> id)
{
    if (hoveredSegment_ == id)
        return;
    hoveredSegment_ = std::move(id);
    if (auto* idle = qobject_cast<IdleContent*>(content_.data()))
        idle->followHover(hoveredSegment_);
}

// Within a phase, such as when the scan progress moves, the content keeps its widgets and only
// refreshes. A move from scanning to completed builds a new one.
void DashboardView::refresh()
{
    refreshHeader();
    const ScanState::Kind phase = state_.scanState().kind();
    // A stopped scan and a finished one show different results: a new
    // content, as for a new phase.
    const bool resultsChanged =
        phase == ScanState::Kind::completed && content_ &&
        content_->property("cancelled").toBool() != state_.scanWasCancelled();
    if (phase != shownPhase_ || !content_ || resultsChanged)
        showPhase(phase, true);
    else
        content_->refresh();
}

void DashboardView::refreshHeader()
{
    subtitle_->setText(headerSubtitle(state_.scanState(), state_.scanWasCancelled()));
    const HeaderStatus status = headerStatus(state_.scanState(), state_.scanWasCancelled(),
                                             state_.hasFullDiskAccess(), state_.lastCleanupHadFailures());
    // The chip is rebuilt only when its label or symbol differs, so frequent progress updates
    // leave it alone. The tint is not compared, so two statuses that differ in tint alone would
    // keep the old chip.
    if (!chip_ || chip_->label() != status.label || chipSymbol_ != status.symbol) {
        delete chip_;
        chip_ = new StatusChip(status.label, status.symbol, status.tint, subtitle_->parentWidget());
        chip_->setObjectName(QStringLiteral("dashboard.status"));
        chip_->setAccessibleName(status.label);
        chipSymbol_ = status.symbol;
        chipColumn_->insertWidget(0, chip_, 0, Qt::AlignRight);
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip_->show();
    }
    refreshLastActivity();
}

void DashboardView::refreshLastActivity()
{
    lastActivity_->setText(lastCareText(state_.lastCleanedDate(), state_.lastScanDate(), options_.clock()));
}

void DashboardView::showPhase(ScanState::Kind phase, bool animated)
{
    // The picture has to be taken before the old content is deleted. A hidden page has nothing to
    // fade, so it skips this.
    if (animated && content_ && content_->isVisible())
        leave(*content_);
    // Deleted at once, not later, so the layout does not hold the old and the new content
    // together.
    delete content_;
    shownPhase_ = phase;
    PhaseContent* next = nullptr;
    switch (phase) {
    case ScanState::Kind::idle:
        next = new IdleContent(*this);
        break;
    case ScanState::Kind::scanning:
        next = new ScanningContent(*this);
        break;
    case ScanState::Kind::completed:
        next = new ResultsContent(*this);
        // Records which kind of result this content was built for; refresh() compares it with the
        // current flag to notice a switch within the same phase.
        next->setProperty("cancelled", state_.scanWasCancelled());
        break;
    case ScanState::Kind::cleaning:
        next = new CleaningContent(*this);
        break;
    case ScanState::Kind::cleaned:
        next = new CleanedContent(*this);
        break;
    }
    // The content sits between the header and the closing stretch.
    column_->insertWidget(column_->count() - 1, next);
    // Shown now, not on the layout's next turn, so that what the page shows
    // matches the state as soon as the refresh is over.
    next->show();
    content_ = next;
    if (!animated)
        return;

    // The entrance: a fade, with a 5-point rise unless motion is reduced.
    // This runs under Reduce Motion too, as a fade alone.
    const RevealLook start = phaseEntrance(Motion::reduced());
    auto* effect = new RevealEffect(next);
    // Set before control returns to the event loop, so the first painted frame is already faded
    // out and the content does not flash.
    effect->setLook(start);
    next->setGraphicsEffect(effect);
    auto* entrance = new QVariantAnimation(next);
    entrance->setDuration(phaseTransitionMs);
    entrance->setEasingCurve(QEasingCurve::OutCubic);
    entrance->setStartValue(0.0);
    entrance->setEndValue(1.0);
    // The widget owns the effect and destroys it when it is cleared at the end; the guard then
    // turns null, and a late value change does nothing.
    QPointer<RevealEffect> guard(effect);
    // The value is already eased: halfway, at 100 ms, OutCubic gives 0.875, so the content is
    // 87.5% opaque and 5 * 0.125 = 0.625 points low.
    connect(entrance, &QVariantAnimation::valueChanged, next, [guard, start](const QVariant& value) {
        const double progress = value.toDouble();
        if (guard)
            guard->setLook({progress, start.offsetY * (1 - progress)});
    });
    // Clearing the effect lets the content paint directly again. The animation is a child of the
    // content, so a phase change in the middle of the entrance ends both.
    connect(entrance, &QAbstractAnimation::finished, next, [next] { next->setGraphicsEffect(nullptr); });
    entrance->start(QAbstractAnimation::DeleteWhenStopped);
}

void DashboardView::leave(QWidget& old)
{
    // The old content leaves as a picture of itself, fading out while it
    // sinks 5 points (the fade alone when motion is reduced), over the new
    // one that comes in at the same place.
    auto* ghost = new QLabel(old.parentWidget());
    ghost->setObjectName(QStringLiteral("dashboard.leaving"));
    ghost->setPixmap(old.grab());
    // The picture is in no layout, so it keeps this place while the new content takes over the old
    // one's slot.
    ghost->setGeometry(old.geometry());
    // Keeps the fading picture from catching clicks meant for the new content.
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    const double sink = phaseEntrance(Motion::reduced()).offsetY;
    auto* effect = new RevealEffect(ghost);
    effect->setLook({1, 0});
    ghost->setGraphicsEffect(effect);
    ghost->show();
    ghost->raise();
    auto* exit = new QVariantAnimation(ghost);
    exit->setDuration(phaseTransitionMs);
    exit->setEasingCurve(QEasingCurve::OutCubic);
    exit->setStartValue(0.0);
    exit->setEndValue(1.0);
    // The entrance in reverse: at 100 ms the picture is 12.5% opaque and has sunk 4.375 of 5
    // points. No guard is needed, as the effect stays with the picture until that is destroyed.
    connect(exit, &QVariantAnimation::valueChanged, ghost, [effect, sink](const QVariant& value) {
        const double progress = value.toDouble();
        effect->setLook({1 - progress, sink * progress});
    });
    // Takes the effect and the animation along. If phases change faster than the fade, several
    // pictures can exist for a moment, and each removes itself.
    connect(exit, &QAbstractAnimation::finished, ghost, &QObject::deleteLater);
    exit->start(QAbstractAnimation::DeleteWhenStopped);
}

void DashboardView::prepareCleanupConfirmation()
{
    // A snapshot: changing the selection while the question is open does not alter what the answer
    // applies to. It is stored before asking because a replaced confirm function may answer
    // immediately.
    pendingCleanItems_ = Dashboard::pendingCleanItems(state_);
    showConfirmation_ = !pendingCleanItems_.isEmpty();
    if (!showConfirmation_)
        return;
    // The answer can come after the page is gone; it is then ignored.
    QPointer<DashboardView> self(this);
    options_.confirm(this, cleanConfirmationTitle(pendingCleanItems_), cleanConfirmationMessage(pendingCleanItems_),
                     [self](bool confirmed) {
                         if (self)
                             self->answerConfirmation(confirmed);
                     });
}

void DashboardView::answerConfirmation(bool confirmed)
{
    showConfirmation_ = false;
    // Empties the stored list for either answer, before the clean starts, so nothing stays pending
    // after a refusal.
    const QList<CleanableItem> items = std::exchange(pendingCleanItems_, {});
    if (!confirmed)
        return;
    // The state object is given ids rather than items, and the set folds duplicates into one.
    QSet<QUuid> ids;
    for (const CleanableItem& item : items)
        ids.insert(item.id);
    state_.cleanAll(ids, false);
}
