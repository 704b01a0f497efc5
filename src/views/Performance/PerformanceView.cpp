/*
 * Builds the performance page: a card with live CPU and memory meters above cards for startup
 * items, snapshots and read errors. Monitor signals update the meters in place, while a change in
 * the inspection model discards the lower cards and builds them anew; what must survive that, such
 * as which cards are open, is kept in the page. Sampling runs while the page is shown in an
 * active, unminimised main window of an active application, and each event touching one of these
 * conditions ends in applySamplingRequest. Deleting a snapshot goes round through the model: a
 * click marks it as pending, the change signal brings up the question, and the answer goes back to
 * the model.
 */
#include "views/Performance/PerformanceView.h"

#include "models/Localizable.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemWords.h"
#include "platform/Workspace.h"
#include "services/SystemMonitor/SystemMonitor.h"
#include "views/Components/Confirmer.h"
#include "views/Performance/PerformanceRows.h"
#include "views/Performance/ProcessResourcesView.h"
#include "views/Shell/WindowOpener.h"
#include "views/design/DisabledButton.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Alert.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/Icons.h"
#include "views/design/PageHeading.h"
#include "views/design/ScrollingPage.h"
#include "views/design/SymbolView.h"
#include "views/design/ToneLabel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>

using namespace Design;

namespace {

// A row drawn as a plain button: its children only show, the button takes
// the clicks, and a chevron at its leading edge turns down while open.
class DisclosureRow : public QAbstractButton {
public:
    // The left margin of 14 + 4 = 18 pixels keeps the children clear of the chevron, which
    // paintEvent draws there directly and which is no widget.
    explicit DisclosureRow(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout_ = row(10, this);
        layout_->setContentsMargins(chevronBox + 4, 0, 0, 0);
    }

    QHBoxLayout* content() const { return layout_; }
    // Children have to come in through here: one added straight to the layout would take the
    // clicks meant for the button.
    void add(QWidget* widget, int stretch = 0)
    {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout_->addWidget(widget, stretch);
    }

    // Takes the size from the layout's children but at least 100 by 32, so children 300 by 30 give
    // 300 by 32. With the fixed vertical policy this is also the row's height.
    QSize sizeHint() const override { return layout_->sizeHint().expandedTo(QSize(100, 32)); }

    // Opens as `expanded` says and shows `body` only while open; `expanded`
    // (the page's memory of it across rebuilds) follows every toggle.
    void disclose(QWidget* body, bool& expanded)
    {
        // The starting state is set before connecting, so it is not reported as a toggle. The
        // lambda keeps a reference to `expanded`, which must therefore outlive `body`; as the
        // connection's context, `body` ends it when destroyed.
        setChecked(expanded);
        body->setVisible(expanded);
        connect(this, &QAbstractButton::toggled, body, [body, &expanded](bool open) {
            expanded = open;
            body->setVisible(open);
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, (height() - 12) / 2.0, 12, 12);
        // Painter rotation turns about the origin, so the box's centre is moved there and back. In
        // a row 32 high the box spans y 10 to 22 and turns about (6, 16).
        painter.translate(box.center());
        if (isChecked())
            painter.rotate(90);
        painter.translate(-box.center());
        Icons::paint(painter, box, QStringLiteral("chevron.right"),
                     TextTone::secondary().resolve(appearanceOf(palette())));
    }

private:
    static constexpr int chevronBox = 14;
    QHBoxLayout* layout_;
};

// The disclosure row's accessible value.
QString expansionText(bool expanded)
{
    return expanded ? Localizable::tr("Expanded") : Localizable::tr("Collapsed");
}

}  // namespace

PerformanceView::PerformanceView(QWidget* parent) : PerformanceView(Options{}, parent) {}

// The monitor, workspace and confirmer come from the options, with the shared instance as
// fallback. They are held as references, so whatever the options supply has to outlive the page.
PerformanceView::PerformanceView(Options options, QWidget* parent)
    : Design::AmbientBackdrop(parent), options_(std::move(options)),
      monitor_(options_.monitor ? *options_.monitor : SystemMonitor::shared()),
      workspace_(options_.workspace ? *options_.workspace : Workspace::standard()),
      confirmer_(options_.confirmer ? *options_.confirmer : Confirmer::standard()),
      model_(new PerformanceInspectionModel(options_.inspector.value_or(PerformanceInspector()), this))
{
    setObjectName(QStringLiteral("page.performance"));
    setWindowTitle(Localizable::tr("Performance"));
    auto* scroll = pageScrollArea(this);
    column(0, this)->addWidget(scroll);
    auto* page = scrollingColumn(scroll, {.maximumWidth = 1040});
    auto* sections = column(14, page);
    sections->setContentsMargins(24, 24, 24, 24);

    // Header.
    QHBoxLayout* header =
        pageHeading(Localizable::tr("Performance"),
                    Localizable::tr("See current resource use and review what starts in the background."),
                    {.symbol = QStringLiteral("gauge.with.dots.needle.67percent"),
                     .tile = {.tint = Tint::accent, .size = 44, .corner = 12},
                     .tileAlignment = Qt::AlignVCenter},
                    page)
            .row;
    refresh_ = new Button(Localizable::tr("Refresh"), {.symbol = QStringLiteral("arrow.clockwise")}, page);
    refresh_->setObjectName(QStringLiteral("performance.refresh"));
    refresh_->setToolTip(Localizable::tr("Inspect startup items and local snapshots again"));
    connect(refresh_, &QPushButton::clicked, this, [this] { model_->refresh(); });
    header->addWidget(refresh_, 0, Qt::AlignVCenter);
    auto* activity = new Button(Localizable::tr("Open Activity Monitor"), page);
    activity->setObjectName(QStringLiteral("performance.openActivityMonitor"));
    connect(activity, &QPushButton::clicked, this, [this] { openActivityMonitor(); });
    if (PlatformLayout::isDesktop())
        Design::disableBecause(*activity, Localizable::tr("There is no Activity Monitor on this system."));
    header->addWidget(activity, 0, Qt::AlignVCenter);
    sections->addLayout(header);

    // Creates the meters, chips and disclosure row that refreshMeters and applySamplingRequest use
    // without a null check, so it has to come before both.
    sections->addWidget(makeLiveResources());
    // A fixed place in the page for the inspection cards: rebuildInspection swaps what is inside
    // it and leaves the live card above, with its open process list, untouched.
    contentSlot_ = column(14);
    sections->addLayout(contentSlot_);
    sections->addStretch(1);

    connect(&monitor_, &SystemMonitor::changed, this, [this] { refreshMeters(); });
    connect(model_, &PerformanceInspectionModel::changed, this, [this] { modelChanged(); });
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            appIsActive_ = state == Qt::ApplicationActive;
            applySamplingRequest();
        });
        // The filter sits on the application, not on a window, because the main window is looked
        // up anew for each event and may not be recorded yet at this point.
        application->installEventFilter(this);
    }
    // The signal reports changes only, so the current state has to be read once here.
    appIsActive_ = options_.isApplicationActive
                       ? options_.isApplicationActive()
                       : QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Brings the page to a full first state without waiting for a signal: current readings, a
    // first content widget, and one of the two chips shown.
    refreshMeters();
    rebuildInspection();
    applySamplingRequest();
}

PerformanceView::~PerformanceView()
{
    // The monitor can outlive the page, so the page's request is withdrawn here; otherwise
    // sampling could go on for an owner that no longer exists.
    monitor_.stop(owner_);
}

// All four conditions must hold. A visible page in an active application still counts as paused
// when its window is minimised or another window is active.
bool PerformanceView::resourcesAreActive() const
{
    return pageIsVisible_ && appIsActive_ && windowIsKey_ && !windowIsMinimized_;
}

QString PerformanceView::liveChipText() const
{
    return resourcesAreActive() ? liveChip_->label() : pausedChip_->label();
}

// The one place where the flags take effect: it starts or stops the monitor, swaps the two chips
// and passes the state to the process list. Call it after changing any of the flags. It does not
// compare with the previous state, so the monitor may be told to start or stop twice in a row for
// the same owner.
void PerformanceView::applySamplingRequest()
{
    const bool active = resourcesAreActive();
    if (active)
        monitor_.start(owner_, 1.5);
    else
        monitor_.stop(owner_);
    liveChip_->setVisible(active);
    pausedChip_->setVisible(!active);
    // The process list exists only while the disclosure is open.
    if (processes_)
        processes_->setActive(active);
}

void PerformanceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a window is restored.
    // They do not mean the user came to this page, so they start no new inspection; eventFilter
    // follows the window's state.
    if (event->spontaneous())
        return;
    pageIsVisible_ = true;
    appIsActive_ = options_.isApplicationActive ? options_.isApplicationActive()
                                                : QGuiApplication::applicationState() == Qt::ApplicationActive;
    // The window flags are read afresh because eventFilter ignores events until a main window is
    // recorded. Without such a window windowIsKey_ becomes false, and the page stays paused.
    QWidget* window = WindowOpener::shared().mainWindow();
    windowIsMinimized_ = window && window->isMinimized();
    windowIsKey_ = window && window->isActiveWindow();
    applySamplingRequest();
    model_->refresh();
}

// The counterpart of showEvent: leaving the page ends both the sampling and a refresh that is
// under way, whereas minimising the window, a spontaneous hide, leaves the refresh running.
void PerformanceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    pageIsVisible_ = false;
    applySamplingRequest();
    model_->stopRefresh();
}

// Watches without consuming: the event always goes on to the base class, since swallowing it here
// would keep it from its receiver anywhere in the application.
bool PerformanceView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the recorded main window counts; every other window is ignored.
    QWidget* window = WindowOpener::shared().mainWindow();
    if (window && watched == window) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            windowIsKey_ = true;
            applySamplingRequest();
            break;
        case QEvent::WindowDeactivate:
            windowIsKey_ = false;
            applySamplingRequest();
            break;
        case QEvent::WindowStateChange:
            // The state is asked of the window, because the event itself carries the old state.
            windowIsMinimized_ = window->isMinimized();
            applySamplingRequest();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs for each change in the monitor and once from the constructor. Bar and text get separate
// values: the bar takes a fraction, the memory text the used and total bytes.
void PerformanceView::refreshMeters()
{
    cpuMeter_->setReading(monitor_.cpuUsage(), PerformancePresenter::cpuDetail(monitor_.cpuUsage()));
    memoryMeter_->setReading(monitor_.memoryFraction(),
                             PerformancePresenter::memoryDetail(monitor_.memoryUsed(), monitor_.memoryTotal()));
}

// The card is created without a parent and gets one when the constructor adds it to the page's
// layout.
QWidget* PerformanceView::makeLiveResources()
{
    auto* card = new CardSurface({.padding = 16, .elevation = CardElevation::standard, .tint = Tint::accent,
                                  .cornerRadius = 10});
    card->setObjectName(QStringLiteral("performance.liveResources"));
    liveColumn_ = card->contentLayout();
    liveColumn_->setSpacing(14);

    auto* disclosure = new DisclosureRow(card);
    disclosure->setObjectName(QStringLiteral("performance.resourcesDisclosure"));
    disclosure->setAccessibleName(Localizable::tr("CPU - Memory"));
    // The row starts unchecked, so its spoken state is set to collapsed by hand; later changes are
    // made in setResourcesExpanded.
    disclosure->setAccessibleDescription(expansionText(false));
    disclosure->add(new IconTile(QStringLiteral("cpu"), {.tint = Tint::accent, .size = 30, .corner = 8}, disclosure));
    disclosure->add(new ToneLabel(Localizable::tr("CPU - Memory"), 14, QFont::DemiBold, TextTone::primary(), disclosure), 1);
    // Both chips are made once and stay in the row; applySamplingRequest shows one and hides the
    // other.
    liveChip_ = new StatusChip(Localizable::tr("Live"), QStringLiteral("circle.fill"), Tint::green, disclosure);
    pausedChip_ = new StatusChip(Localizable::tr("Paused"), QStringLiteral("pause.fill"), Tint::neutral, disclosure);
    disclosure->add(liveChip_);
    disclosure->add(pausedChip_);
    connect(disclosure, &QAbstractButton::toggled, this, [this](bool open) { setResourcesExpanded(open); });
    disclosure_ = disclosure;
    liveColumn_->addWidget(disclosure);

    auto* meters = row(18);
    cpuMeter_ = new ResourceMeter(Localizable::tr("CPU"), Tint::cyan, card);
    memoryMeter_ = new ResourceMeter(Localizable::tr("Memory in use"), Tint::purple, card);
    meters->addWidget(cpuMeter_, 1);
    meters->addWidget(Divider::vertical(52, card));
    meters->addWidget(memoryMeter_, 1);
    liveColumn_->addLayout(meters);
    return card;
}

// Whether the list is open is told by processes_ being set. A call from code first finds the row
// unchecked, checks it and returns; the toggled signal has by then re-entered this method with row
// and argument agreeing, and that inner call did the work. A click on the row starts directly at
// the inner step.
void PerformanceView::setResourcesExpanded(bool expanded)
{
    if (expanded == (processes_ != nullptr))
        return;
    if (disclosure_->isChecked() != expanded) {
        // The row's toggle comes back here.
        disclosure_->setChecked(expanded);
        return;
    }
    disclosure_->setAccessibleDescription(expansionText(expanded));
    if (!expanded) {
        // Collapsing removes the list; its monitor stops with it.
        processes_->hide();
        liveColumn_->removeWidget(processes_);
        // Deleting at once is possible because the signal that leads here comes from the
        // disclosure row, which is not part of the list. The pointer must be cleared too, as it
        // also serves as the open state.
        delete processes_;
        processes_ = nullptr;
        return;
    }
    ProcessResourcesView::Options options;
    // The factory is called for each opening, so a reopened list does not depend on the monitor of
    // the one just deleted.
    if (options_.makeProcessMonitor)
        options.monitor = options_.makeProcessMonitor();
    // The list is told the current activity when created; later changes reach it through
    // applySamplingRequest.
    processes_ = new ProcessResourcesView(resourcesAreActive(), std::move(options), this);
    liveColumn_->addWidget(processes_);
    processes_->show();
}

// Handles every kind of model change through one signal, so it may run again while the question or
// the alert is still open. The two guards keep a second one from opening on top.
void PerformanceView::modelChanged()
{
    refresh_->setEnabled(model_->loadState() != PerformanceInspectionModel::LoadState::loading);
    rebuildInspection();
    if (model_->snapshotPendingDeletion() && !confirming_)
        askToDelete(*model_->snapshotPendingDeletion());
    if (model_->deletionError() && !errorAlert_) {
        auto* alert = new Alert(QStringLiteral("Snapshot could not be deleted"), *model_->deletionError(),
                                {{QStringLiteral("OK"), Alert::Role::cancel}}, this);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the alert clears the error in the model; if it stayed, the next change signal
        // would open the alert again.
        connect(alert, &QDialog::finished, this, [this] { model_->clearDeletionError(); });
        errorAlert_ = alert;
        alert->open();
    }
}

void PerformanceView::askToDelete(const PerformanceSnapshot& snapshot)
{
    // Raised before asking, so a model change that arrives while the question is open does not ask
    // it twice.
    confirming_ = true;
    Confirmer::Question question;
    question.title = Localizable::tr("Delete local snapshot?");
    question.message = model_->snapshotDeletionMessage();
    question.confirm = Localizable::tr("Delete Snapshot");
    question.cancel = Localizable::tr("Cancel");
    question.destructive = true;
    QPointer<PerformanceView> page(this);
    const QString identifier = snapshot.identifier;
    // The answer may come after the page is gone, which the guarded pointer detects. A refusal
    // must clear the pending snapshot, or the next change signal would bring the question back.
    confirmer_.ask(this, question, [page, identifier](bool confirmed) {
        if (!page)
            return;
        page->confirming_ = false;
        if (confirmed)
            page->model_->confirmPendingDeletion();
        else
            page->model_->setSnapshotPendingDeletion(std::nullopt);
    });
}

// Replaces the whole inspection area on any model change. Scroll position and meters belong to
// widgets outside it, and the cards take their open state from the page's flags.
void PerformanceView::rebuildInspection()
{
    if (content_) {
        contentSlot_->removeWidget(content_);
        content_->hide();
        // A Delete button inside the old content can be what led here by way of the model, so the
        // widget is removed later, not while its click is still being handled. Hiding it first
        // keeps it from showing beside its replacement.
        content_->deleteLater();
        content_ = nullptr;
    }
    // Needs both the loaded state and a result. During a repeated refresh the progress card
    // therefore takes the place of the earlier cards, even if the model still holds the old
    // inspection.
    const bool loaded = model_->loadState() == PerformanceInspectionModel::LoadState::loaded && model_->inspection();
    if (!loaded) {
        content_ = makeInspectingCard();
    } else {
        const PerformanceInspection& inspection = *model_->inspection();
        content_ = new QWidget(this);
        content_->setObjectName(QStringLiteral("performance.inspection"));
        auto* cards = column(14, content_);
        // The issues card comes first and is left out when everything could be read.
        if (!inspection.issues.isEmpty())
            cards->addWidget(makeIssuesCard(inspection.issues));
        cards->addWidget(makeStartupCard(inspection.startupItems));
        cards->addWidget(makeSnapshotsCard(inspection.snapshots));
    }
    contentSlot_->addWidget(content_);
}

QWidget* PerformanceView::makeInspectingCard()
{
    auto* card = new CardSurface({.padding = 16, .elevation = CardElevation::flat, .tint = std::nullopt,
                                  .cornerRadius = 10});
    card->setObjectName(QStringLiteral("performance.inspecting"));
    auto* line = row(10);
    line->addWidget(new ActivitySpinner(card));
    line->addWidget(new ToneLabel(Localizable::tr("Inspecting startup items and local snapshots…"), 13, QFont::Normal,
                                  TextTone::secondary(), card),
                    1);
    card->contentLayout()->addLayout(line);
    return card;
}

QWidget* PerformanceView::makeIssuesCard(const QList<PerformanceInspectionIssue>& issues)
{
    auto* card = new CardSurface({.padding = 14, .elevation = CardElevation::flat, .tint = Tint::orange,
                                  .cornerRadius = 10});
    card->setObjectName(QStringLiteral("performance.issues"));
    auto* toggle = new DisclosureRow(card);
    toggle->add(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), Tint::orange, 14, toggle));
    toggle->add(new ToneLabel(PerformancePresenter::issuesTitle(issues.size()), 13, QFont::DemiBold,
                              TextTone::of(Tint::orange), toggle),
                1);
    card->contentLayout()->addWidget(toggle);
    auto* list = new QWidget(card);
    auto* lines = column(8, list);
    // The indent of 18 equals the space DisclosureRow keeps for its chevron, so the issues line up
    // with the content of the row above.
    lines->setContentsMargins(18, 6, 0, 0);
    for (const PerformanceInspectionIssue& issue : issues) {
        lines->addWidget(new ToneLabel(issue.title, 12.5, QFont::Medium, TextTone::primary(), list));
        auto* detail = new ToneLabel(issue.detail, 11.5, QFont::Normal, TextTone::secondary(), list);
        detail->setWordWrap(true);
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(detail);
    }
    card->contentLayout()->addWidget(list);
    // issuesExpanded_ belongs to the page, so a card the user opened is open again after the next
    // rebuild.
    toggle->disclose(list, issuesExpanded_);
    return card;
}

// Shows the number of items in the heading, so it can be read while the card is closed; the note,
// the settings button and the rows sit in the body that closes.
QWidget* PerformanceView::makeStartupCard(const QList<PerformanceStartupItem>& items)
{
    auto* card = new CardSurface({.padding = 14, .elevation = CardElevation::standard, .tint = std::nullopt,
                                  .cornerRadius = 10});
    card->setObjectName(QStringLiteral("performance.startup"));
    auto* toggle = new DisclosureRow(card);
    toggle->setObjectName(QStringLiteral("performance.startupDisclosure"));
    toggle->add(new IconTile(QStringLiteral("switch.2"), {.tint = Tint::accent, .size = 30, .corner = 8}, toggle));
    toggle->add(new ToneLabel(Localizable::tr("Startup and background items"), 14, QFont::DemiBold, TextTone::primary(),
                              toggle),
                1);
    toggle->add(new StatusChip(PerformancePresenter::foundText(items.size()), std::nullopt, Tint::neutral, toggle));
    card->contentLayout()->addWidget(toggle);

    auto* body = new QWidget(card);
    auto* lines = column(0, body);
    lines->setContentsMargins(0, 10, 0, 0);
    auto* note = row(10);
    auto* noteText = new ToneLabel(SystemWords::tr("Launch agents and daemons installed outside macOS system folders"),
                                   12, QFont::Normal, TextTone::secondary(), body);
    noteText->setWordWrap(true);
    note->addWidget(noteText, 1);
    auto* settings = new Button(Localizable::tr("Login Items Settings"), {.size = Button::Size::small}, body);
    settings->setObjectName(QStringLiteral("performance.loginItemsSettings"));
    connect(settings, &QPushButton::clicked, this, [this] { openLoginItemsSettings(); });
    if (PlatformLayout::isDesktop())
        Design::disableBecause(*settings, Localizable::tr("There are no System Settings on this system."));
    note->addWidget(settings);
    lines->addLayout(note);
    lines->addSpacing(8);
    lines->addWidget(new Divider(0, body));
    if (items.isEmpty()) {
        lines->addWidget(new EmptyInspectionRow(QStringLiteral("checkmark.circle.fill"),
                                                SystemWords::tr("No launchd items found"),
                                                SystemWords::tr("The inspected user and third-party launch folders "
                                                                "are empty."),
                                                body));
    } else {
        for (qsizetype i = 0; i < items.size(); ++i) {
            // The path is copied for the lambda, because `items` belongs to the model's
            // inspection, which a refresh can replace while the row is still on screen.
            const QString path = items.at(i).sourcePath;
            lines->addWidget(new StartupItemRow(items.at(i), [this, path] { reveal(path); }, body));
            // Dividers go between rows and not after the last: three items get two, a single item
            // none.
            if (i + 1 < items.size())
                lines->addWidget(new Divider(58, body));
        }
    }
    card->contentLayout()->addWidget(body);
    toggle->disclose(body, startupExpanded_);
    return card;
}

void PerformanceView::setStartupExpanded(bool expanded)
{
    // Checking the row runs the handler set up by disclose, which shows or hides the body. Without
    // a startup card, as during the first inspection, just the flag below is set and the next card
    // built starts from it.
    if (auto* toggle = findChild<QAbstractButton*>(QStringLiteral("performance.startupDisclosure")))
        toggle->setChecked(expanded);
    startupExpanded_ = expanded;
}

QWidget* PerformanceView::makeSnapshotsCard(const QList<PerformanceSnapshot>& snapshots)
{
    // The padding is 0 so the dividers can reach the card's edges; header, rows and footnote bring
    // their own margins.
    auto* card = new CardSurface({.padding = 0, .elevation = CardElevation::standard, .tint = std::nullopt,
                                  .cornerRadius = 10});
    card->setObjectName(QStringLiteral("performance.snapshots"));
    auto* lines = card->contentLayout();
    lines->setSpacing(0);
    auto* header = row(12);
    header->setContentsMargins(14, 14, 14, 14);
    header->addWidget(new IconTile(QStringLiteral("clock.arrow.circlepath"), {.tint = Tint::purple, .size = 30, .corner = 8},
                                   card));
    auto* titles = column(2);
    titles->addWidget(new ToneLabel(Localizable::tr("Local snapshots"), 14, QFont::DemiBold, TextTone::primary(), card));
    auto* subtitle = new ToneLabel(SystemWords::tr("Time Machine snapshots can be reviewed and removed individually"), 12,
                                   QFont::Normal, TextTone::secondary(), card);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    // This desktop keeps no local snapshots of the startup disk: the card
    // says so instead of a count it never took.
    const bool desktop = PlatformLayout::isDesktop();
    if (!desktop)
        header->addWidget(
            new StatusChip(PerformancePresenter::foundText(snapshots.size()), std::nullopt, Tint::purple, card));
    auto* settings = new Button(Localizable::tr("Time Machine Settings"), {.size = Button::Size::small}, card);
    settings->setObjectName(QStringLiteral("performance.timeMachineSettings"));
    connect(settings, &QPushButton::clicked, this, [this] { openTimeMachineSettings(); });
    if (desktop)
        Design::disableBecause(*settings, Localizable::tr("There are no System Settings on this system."));
    header->addWidget(settings);
    lines->addLayout(header);
    lines->addWidget(new Divider(0, card));
    // On a desktop system the list passed in is not looked at: the card ends here with a notice,
    // without a count, rows or footnote.
    if (desktop) {
        auto* absent = new EmptyInspectionRow(
            QStringLiteral("minus.circle.fill"),
            SystemWords::notOnThisSystem(
                QT_TRANSLATE_NOOP("Localizable", "no local snapshots of the startup disk are kept here.")),
            QString(), card);
        absent->setObjectName(QStringLiteral("performance.snapshots.absent"));
        lines->addWidget(absent);
        return card;
    }
    if (snapshots.isEmpty()) {
        lines->addWidget(new EmptyInspectionRow(QStringLiteral("clock.badge.checkmark.fill"),
                                                Localizable::tr("No local snapshots reported"),
                                                Localizable::tr("Time Machine did not report any snapshots for the "
                                                                "startup disk."),
                                                card));
        return card;
    }
    // Empty unless a deletion is running, in which case the comparison below holds for no row and
    // all buttons stay enabled. With "B" being deleted among A, B and C, B gets the spinner and
    // all three buttons are disabled.
    const std::optional<QString>& deleting = model_->deletingSnapshotID();
    for (qsizetype i = 0; i < snapshots.size(); ++i) {
        // A copy, because the row's callback keeps the snapshot after this loop and possibly after
        // the model has replaced its list.
        const PerformanceSnapshot snapshot = snapshots.at(i);
        // The callback deletes nothing: it marks the snapshot as pending, and modelChanged then
        // asks for confirmation.
        lines->addWidget(new SnapshotRow(
            snapshot, deleting == snapshot.identifier, deleting.has_value(),
            [this, snapshot] { model_->setSnapshotPendingDeletion(snapshot); }, card));
        if (i + 1 < snapshots.size())
            lines->addWidget(new Divider(58, card));
    }
    // Added just when rows are listed, as it explains the "Size unavailable" text they carry.
    auto* footnote = new QWidget(card);
    footnote->setObjectName(QStringLiteral("performance.snapshotFootnote"));
    footnote->setAutoFillBackground(false);
    auto* footLine = row(6, footnote);
    footLine->setContentsMargins(16, 10, 16, 10);
    footLine->addWidget(new SymbolView(QStringLiteral("info.circle"), 11, footnote));
    auto* footText = new ToneLabel(Localizable::tr("macOS does not report reliable per-snapshot sizes in this listing."),
                                   11, QFont::Normal, TextTone::secondary(), footnote);
    footText->setWordWrap(true);
    footLine->addWidget(footText, 1);
    lines->addWidget(footnote);
    return card;
}

void PerformanceView::reveal(const QString& path)
{
    // The property list may have been removed since the inspection. If
    // "/Library/LaunchAgents/a.plist" is gone, the folder "/Library/LaunchAgents" is opened
    // instead.
    if (QFileInfo::exists(path))
        workspace_.revealInFileManager(path);
    else
        workspace_.openFolder(Paths::deletingLastComponent(path));
}

void PerformanceView::openLoginItemsSettings()
{
    workspace_.openAddress(QUrl(QLatin1String(PerformancePresenter::loginItemsSettings)));
}

void PerformanceView::openTimeMachineSettings()
{
    workspace_.openAddress(QUrl(QLatin1String(PerformancePresenter::timeMachineSettings)));
}

void PerformanceView::openActivityMonitor()
{
    // The constant is a file path, not an address like the two settings constants, so it needs
    // fromLocalFile to get the file scheme and to have the space in the name handled.
    workspace_.openAddress(QUrl::fromLocalFile(QLatin1String(PerformancePresenter::activityMonitor)));
}
