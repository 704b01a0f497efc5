/*
 * Builds a page with two tabs, one listing optional Apple features and one measuring the storage
 * Apple downloads use, and opens the matching settings, apps and guides. The constructor creates
 * all widgets, then runs the refresh methods, which draw from the page's fields; later changes set
 * a field and refresh again. Measurement runs on a worker pool and returns through a continuation
 * that stores either a new inventory or a notice. A watch on the shared state object keeps buttons
 * and the backup section current while scans and removals go on elsewhere. Failed actions end in
 * setError, which shows an alert.
 */
#include "views/AppleFeatures/AppleFeaturesView.h"

#include "logic/utilities/AppleFeatureCatalog.h"
#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Continuations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemRoot.h"
#include "platform/SystemVersion.h"
#include "platform/SystemWords.h"
#include "platform/Workspace.h"
#include "services/AppleStorageService/AppleStorageService.h"
#include "services/DeviceBackupService/DeviceBackupService.h"
#include "viewmodels/AppState.h"
#include "views/Components/PathLabel.h"
#include "views/Components/PathSizes.h"
#include "views/Components/StateWatch.h"
#include "views/AppleFeatures/DeviceBackupSheets.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Alert.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/DisabledButton.h"
#include "views/design/Divider.h"
#include "views/design/Icons.h"
#include "views/design/ScrollingPage.h"
#include "views/design/SymbolView.h"
#include "views/design/Toggles.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

using namespace Design;

namespace AppleFeaturesPresenter {

// Gives the text to show when the system is too old, or nothing when the feature is available. A
// minimum of 15.1 checked against 14.6 gives "Requires macOS 15.1".
std::optional<QString> requirement(const AppleFeature& feature, const OperatingSystemVersion& version)
{
    if (feature.isAvailable(version))
        return std::nullopt;
    return Localizable::tr("Requires macOS ") + QString::number(feature.minimumVersion.majorVersion)
           + QLatin1Char('.') + QString::number(feature.minimumVersion.minorVersion);
}

// The prefix tested here is the one openDestination handles as an app; every other destination is
// treated as a settings pane.
QString destinationButtonTitle(const AppleFeature& feature)
{
    return feature.destination.startsWith(QLatin1String("application:")) ? Localizable::tr("Open Mail")
                                                                          : Localizable::tr("Open Settings");
}

// Turns a measurement into text without overstating it. A complete 2 GB reads as the plain size, a
// partial one as "At least" that size.
QString sizeDescription(const AppleStorageItem& item)
{
    using Status = AppleStorageItem::Status;
    switch (item.status) {
    case Status::unavailable:
        return Localizable::tr("Unavailable");
    case Status::notPresent:
        return Localizable::tr("Not found");
    // Both states can carry a byte count and are told apart below.
    case Status::complete:
    case Status::partial:
        break;
    }
    // A missing count is different from a count of zero, which is handled next.
    if (!item.allocatedBytes)
        return Localizable::tr("Unknown");
    // A partial measurement that counted nothing proves nothing about the size, so it is not shown
    // as zero or as "At least" zero.
    if (*item.allocatedBytes == 0)
        return item.status == Status::complete ? Localizable::tr("0 bytes") : Localizable::tr("Not fully measured");
    const QString size = ByteCountFormatter::string(*item.allocatedBytes);
    return item.status == Status::complete ? size : Localizable::tr("At least %@").replace(QStringLiteral("%@"), size);
}

// Explains results that are less than complete. Complete and absent locations need no note.
std::optional<QString> statusNote(const AppleStorageItem& item)
{
    using Status = AppleStorageItem::Status;
    if (item.status == Status::unavailable)
        return Localizable::tr("This location could not be measured. Permissions or protected system storage may "
                               "prevent access.");
    if (item.status != Status::partial)
        return std::nullopt;
    QString note = Localizable::tr("Partial measurement: %lld skipped, %lld inaccessible.%@");
    // The placeholders are filled from left to right: once the first is gone, the same search
    // finds the second, so a translation has to keep skipped before inaccessible. With 3 skipped,
    // 1 inaccessible and the limit reached, the note reads "Partial measurement: 3 skipped, 1
    // inaccessible. Entry limit reached."
    note.replace(note.indexOf(QStringLiteral("%lld")), 4, QString::number(item.skippedCount));
    note.replace(note.indexOf(QStringLiteral("%lld")), 4, QString::number(item.inaccessibleCount));
    return note.replace(QStringLiteral("%@"), item.reachedLimit ? Localizable::tr(" Entry limit reached.") : QString());
}

// hadResults is whether an inventory from an earlier run is still held, since stopping does not
// discard it.
QString stopNotice(bool hadResults)
{
    return hadResults ? Localizable::tr("Storage measurement stopped. Previous results are still shown.")
                      : Localizable::tr("Storage measurement stopped.");
}

}  // namespace AppleFeaturesPresenter

namespace {

namespace P = AppleFeaturesPresenter;

// A label in the secondary tone (or `tone`) that wraps at the width the
// column gives it, unless it is one short line.
ToneLabel* secondary(const QString& text, double points, QWidget* parent, bool wraps = true,
                     TextTone tone = TextTone::secondary())
{
    auto* label = new ToneLabel(text, points, QFont::Normal, tone, parent);
    label->setWordWrap(wraps);
    return label;
}

// The one line of a tab that has nothing on this system.
QWidget* absentLine(const char* why, const QString& name, QWidget* parent)
{
    auto* card = new CardSurface({.padding = 16, .elevation = CardElevation::flat, .cornerRadius = 10}, parent);
    card->setObjectName(name);
    auto* line = row(10);
    auto* symbol = new SymbolView(QStringLiteral("minus.circle.fill"), 14, card);
    symbol->setTone(TextTone::secondary());
    line->addWidget(symbol, 0, Qt::AlignTop);
    line->addWidget(secondary(SystemWords::notOnThisSystem(why), 13, card), 1);
    card->contentLayout()->addLayout(line);
    return card;
}

QPushButton* borderless(const QString& text, QWidget* parent)
{
    return new Design::Button(text, {.style = Design::Button::Style::plain, .tint = Tint::accent,
                                     .size = Design::Button::Size::small}, parent);
}

// One feature: title, availability and summary; unfolded, the steps and the
// two buttons.
QWidget* featureRow(const AppleFeature& feature, const OperatingSystemVersion& version, AppleFeaturesView* page,
                    QWidget* parent)
{
    auto* rowWidget = new QWidget(parent);
    rowWidget->setObjectName(QStringLiteral("appleFeatures.feature.") + feature.id);
    auto* outer = column(0, rowWidget);
    outer->setContentsMargins(16, 16, 16, 16);

    auto* header = row(8);
    auto* toggle = new DisclosureButton(QString(), rowWidget);
    toggle->setObjectName(QStringLiteral("appleFeatures.toggle.") + feature.id);
    toggle->setAccessibleName(feature.title);
    header->addWidget(toggle, 0, Qt::AlignTop);
    auto* label = column(5);
    auto* titleLine = row(8);
    titleLine->addWidget(new ToneLabel(feature.title, 13, QFont::Medium, TextTone::primary(), rowWidget));
    titleLine->addStretch(1);
    // The note appears just on systems below the feature's minimum version; the same test disables
    // the open button further down.
    if (const std::optional<QString> requirement = P::requirement(feature, version)) {
        auto* note = secondary(*requirement, 10.5, rowWidget, false);
        note->setObjectName(QStringLiteral("appleFeatures.requirement.") + feature.id);
        titleLine->addWidget(note);
    }
    label->addLayout(titleLine);
    label->addWidget(secondary(feature.summary, 12, rowWidget));
    header->addLayout(label, 1);
    outer->addLayout(header);

    auto* content = new QWidget(rowWidget);
    content->setObjectName(QStringLiteral("appleFeatures.content.") + feature.id);
    auto* unfolded = column(12, content);
    unfolded->setContentsMargins(2 + 30, 10, 0, 0);
    auto* steps = secondary(feature.steps, 12, content);
    steps->setTextInteractionFlags(Qt::TextSelectableByMouse);
    unfolded->addWidget(steps);
    auto* buttons = row(16);
    auto* open = new Design::Button(P::destinationButtonTitle(feature), {.size = Design::Button::Size::small}, content);
    open->setObjectName(QStringLiteral("appleFeatures.open.") + feature.id);
    // The guide button below stays enabled, so the instructions can be read on a system that lacks
    // the feature.
    open->setEnabled(feature.isAvailable(version));
    // The destination is copied because the feature comes from a list local to refreshFeatures,
    // which is gone by the time of a click. Using the page as context ends the connection with the
    // page.
    QObject::connect(open, &QPushButton::clicked, page,
                     [page, destination = feature.destination] { page->openDestination(destination); });
    auto* guide = borderless(Localizable::tr("Apple guide"), content);
    guide->setObjectName(QStringLiteral("appleFeatures.guide.") + feature.id);
    QObject::connect(guide, &QPushButton::clicked, page, [page, url = feature.guide] { page->openURL(url); });
    buttons->addWidget(open);
    buttons->addWidget(guide);
    buttons->addStretch(1);
    unfolded->addLayout(buttons);
    // Rows start folded, in step with a toggle that has not been switched on. Every rebuild of the
    // list therefore folds them again.
    content->setVisible(false);
    outer->addWidget(content);
    QObject::connect(toggle, &QAbstractButton::toggled, rowWidget, [content, page](bool on) {
        content->setVisible(on);
        page->setPage(page->page());
    });
    return rowWidget;
}

// Builds one measured location: title and size, description, path, an optional note and two
// buttons. The values are copied into the widgets and callbacks, so the row does not depend on the
// inventory it was made from.
QWidget* storageRow(const AppleStorageItem& item, AppleFeaturesView* page, QWidget* parent)
{
    using Status = AppleStorageItem::Status;
    const QString name = AppleStorageKinds::rawValue(item.kind);
    auto* rowWidget = new QWidget(parent);
    rowWidget->setObjectName(QStringLiteral("appleFeatures.storage.") + name);
    auto* layout = column(8, rowWidget);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* top = row(8);
    top->addWidget(new ToneLabel(AppleStorageKinds::title(item.kind), 13, QFont::Medium, TextTone::primary(), rowWidget));
    top->addStretch(1);
    auto* size = new ToneLabel(P::sizeDescription(item), 12, QFont::Medium, TextTone::primary(), rowWidget);
    size->setObjectName(QStringLiteral("appleFeatures.size.") + name);
    top->addWidget(size);
    layout->addLayout(top);
    layout->addWidget(secondary(AppleStorageKinds::detail(item.kind), 12, rowWidget));
    auto* path = new PathLabel(10.5, QFont::Normal, TextTone::secondary(), rowWidget);
    path->setObjectName(QStringLiteral("appleFeatures.path.") + name);
    path->setPath(item.path);
    layout->addWidget(path);
    if (const std::optional<QString> note = P::statusNote(item)) {
        // Orange marks a partial figure, which could be mistaken for a full one; an unavailable
        // location keeps the quiet tone.
        auto* label = secondary(*note, 11, rowWidget, true,
                                item.status == Status::partial ? TextTone::of(Tint::orange) : TextTone::secondary());
        label->setObjectName(QStringLiteral("appleFeatures.note.") + name);
        layout->addWidget(label);
    }
    auto* buttons = row(16);
    auto* show = borderless(SystemWords::tr("Show in Finder"), rowWidget);
    show->setObjectName(QStringLiteral("appleFeatures.reveal.") + name);
    // Complete and partial results have something to show. The other two states have no location
    // that was found and read.
    show->setEnabled(item.status != Status::unavailable && item.status != Status::notPresent);
    QObject::connect(show, &QPushButton::clicked, page, [page, path = item.path] { page->reveal(path); });
    // Screen savers are managed in the wallpaper pane, so this kind gets that shortcut and the
    // rest go to storage settings.
    const bool wallpaper = item.kind == AppleStorageKind::screenSavers;
    auto* settings = borderless(wallpaper ? Localizable::tr("Wallpaper settings") : Localizable::tr("Storage settings"),
                                rowWidget);
    settings->setObjectName(QStringLiteral("appleFeatures.settings.") + name);
    QObject::connect(settings, &QPushButton::clicked, page, [page, wallpaper] {
        page->openDestination(QLatin1String(wallpaper ? P::wallpaperPane : P::storagePane));
    });
    buttons->addWidget(show);
    buttons->addWidget(settings);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return rowWidget;
}

}  // namespace

AppleFeaturesView::AppleFeaturesView(AppState& state, QWidget* parent) : AppleFeaturesView(state, Options{}, parent)
{
}

// Options replace what the page would otherwise take from the running system: workspace, version,
// measuring function and backup service. Each one left out falls back to the real one.
AppleFeaturesView::AppleFeaturesView(AppState& state, Options options, QWidget* parent)
    : Design::AmbientBackdrop(parent), state_(state), workspace_(options.workspace ? *options.workspace : Workspace::standard()),
      absentHere_(PlatformLayout::isDesktop()),
      version_(options.version.value_or(SystemVersion::runningOrZero())), measure_(std::move(options.measure)),
      backupService_(options.backupService ? std::move(options.backupService)
                                           : std::make_shared<DeviceBackupService>(Home::path()))
{
    // The default measures the standard locations under the home folder, up to the service's entry
    // limit. It has to be in place before scanInventory, which copies measure_ to the worker.
    if (!measure_) {
        measure_ = [](const CancelToken& cancel) {
            return AppleStorageService::scan(AppleStorageService::standardLocations(Home::path()),
                                             AppleStorageService::maximumEntries, cancel);
        };
    }
    setObjectName(QStringLiteral("page.appleFeatures"));
    setWindowTitle(Localizable::tr("Apple Features"));
    auto* scroll = pageScrollArea(this);
    column(0, this)->addWidget(scroll);
    // The limit includes the margins set below: 960 + 2 * 24 = 1008 in total, which leaves 960 for
    // the content.
    auto* body = scrollingColumn(
        scroll, {.maximumWidth = 960 + 2 * 24, .columnStretch = 1, .roomStretch = 0, .centred = false});

    auto* sections = column(20, body);
    sections->setContentsMargins(24, 24, 24, 24);
    auto* header = column(6);
    auto* title = new ToneLabel(Localizable::tr("Apple Features"), 24, QFont::DemiBold, TextTone::primary(), body);
    title->setAccessibleName(title->text());
    header->addWidget(title);
    header->addWidget(secondary(Localizable::tr("Review optional features and the storage used by Apple downloads."),
                                13, body));
    sections->addLayout(header);

    // The tab switch: one checkable segment per page.
    auto* switcher = new SegmentedControl(body);
    switcher->setAccessibleName(Localizable::tr("Apple Features section"));
    switcher->setFixedWidth(280);
    featuresTabButton_ = switcher->addSegment(Localizable::tr("Features"), QString(), int(Page::features));
    storageTabButton_ = switcher->addSegment(Localizable::tr("Storage"), QString(), int(Page::storage));
    featuresTabButton_->setObjectName(QStringLiteral("appleFeatures.tab.features"));
    storageTabButton_->setObjectName(QStringLiteral("appleFeatures.tab.storage"));
    // Chosen before the signal is connected, because setPage works on the tabs and those do not
    // exist yet.
    switcher->setCurrent(int(Page::features));
    connect(switcher, &SegmentedControl::segmentChosen, this, [this](int page) { setPage(Page(page)); });
    sections->addWidget(switcher);
    tabSwitch_ = switcher;

    // While a backup removal finishes: the line, on both tabs.
    removalLine_ = new QWidget(body);
    removalLine_->setObjectName(QStringLiteral("appleFeatures.removalLine"));
    auto* finishing = row(10, removalLine_);
    finishing->addWidget(new ActivitySpinner(removalLine_));
    finishing->addWidget(secondary(Localizable::tr(DeviceBackupPresenter::finishingLine), 12, removalLine_), 1);
    sections->addWidget(removalLine_);
    // The last removal's report, until it is dismissed.
    reportHolder_ = column(0);
    sections->addLayout(reportHolder_);

    // Only the tab on show takes room: the column is as tall as it.
    featuresTab_ = makeFeaturesTab();
    storageTab_ = makeStorageTab();
    sections->addWidget(featuresTab_);
    sections->addWidget(storageTab_);
    storageTab_->setVisible(false);
    sections->addStretch(1);
    refreshFeatures();
    refreshStorage();
    refreshBackups();
    refreshShell();
    // Removal progress, removal result and scan state change outside this page. A change to one
    // updates the shell, the measure button and the backup section.
    new StateWatch(state_,
                   {AppState::Field::deviceBackupRemovalInProgress, AppState::Field::deviceBackupRemovalResult,
                    AppState::Field::scanState},
                   [this] {
                       refreshShell();
                       // Just the button depends on these fields, so the storage rows are not
                       // rebuilt for it.
                       measureButton_->setEnabled(canMeasure());
                       refreshBackups();
                   },
                   this);
}

AppleFeaturesView::~AppleFeaturesView()
{
    // Everything the page started stops with it. A removal still answers
    // the state object, which publishes its result and clears the flag.
    if (measureStop_)
        measureStop_->request_stop();
    if (backupStop_)
        backupStop_->request_stop();
    // The job has its own token and service reference, so it can notice the request and finish
    // after the page is gone. Requesting a stop on a job that has already ended has no effect.
    if (removalStop_)
        removalStop_->request_stop();
}

// Shows one tab and hides the other without rebuilding either, so search text and measurements
// survive a switch. Both buttons are set explicitly, which keeps them right when the call does not
// come from the switch.
void AppleFeaturesView::setPage(Page page)
{
    page_ = page;
    featuresTabButton_->setChecked(page == Page::features);
    storageTabButton_->setChecked(page == Page::storage);
    featuresTab_->setVisible(page == Page::features);
    storageTab_->setVisible(page == Page::storage);
}

// Builds the search field, an empty list holder and the surrounding notes; refreshFeatures fills
// the holder later.
QWidget* AppleFeaturesView::makeFeaturesTab()
{
    auto* tab = new QWidget;
    auto* layout = column(14, tab);
    // The early return leaves the search field, its clear button and the list uncreated.
    // refreshFeatures tests search_ for this case.
    if (absentHere_) {
        layout->addWidget(absentLine(P::featuresAbsent, QStringLiteral("appleFeatures.featuresAbsent"), tab));
        return tab;
    }
    layout->addWidget(secondary(Localizable::tr("Changes are made in Apple's settings. Sorvane does not detect or "
                                                "verify whether a feature is enabled."),
                                12, tab));
    auto* searchBox = new CardSurface({.padding = 9, .elevation = CardElevation::flat, .cornerRadius = 7}, tab);
    auto* searchRow = row(8);
    auto* glass = new SymbolView(QStringLiteral("magnifyingglass"), 13, searchBox);
    glass->setTone(TextTone::secondary());
    searchRow->addWidget(glass);
    search_ = new QLineEdit(searchBox);
    search_->setObjectName(QStringLiteral("appleFeatures.search"));
    search_->setPlaceholderText(Localizable::tr("Find a feature"));
    search_->setFrame(false);
    searchRow->addWidget(search_, 1);
    auto* clear = new Design::Button(QString(),
                                     {.style = Design::Button::Style::plain, .symbol = QStringLiteral("xmark.circle.fill"),
                                      .size = Design::Button::Size::small},
                                     searchBox);
    clear->setObjectName(QStringLiteral("appleFeatures.clearSearch"));
    clear->setAccessibleName(Localizable::tr("Clear search"));
    clear_ = clear;
    // Clearing the field emits textChanged, so the list refresh follows from the connection below
    // and is not called here.
    connect(clear, &QPushButton::clicked, this, [this] { search_->clear(); });
    searchRow->addWidget(clear);
    searchBox->contentLayout()->addLayout(searchRow);
    layout->addWidget(searchBox);
    // The list is filtered anew on each change of the text, whether typed, pasted or cleared.
    connect(search_, &QLineEdit::textChanged, this, [this] { refreshFeatures(); });

    featureList_ = new QWidget(tab);
    featureRows_ = column(0, featureList_);
    layout->addWidget(featureList_);
    layout->addWidget(secondary(Localizable::tr("Availability also depends on your Mac model, language, region, "
                                                "account, and device management. Apple Intelligence requires a "
                                                "supported Mac with Apple silicon. Setting names can vary between "
                                                "macOS versions."),
                                11, tab));
    return tab;
}

// Empties a layout that is about to be refilled. It removes the widgets of direct items; a nested
// layout would be deleted without its widgets, so callers add their content as widgets.
void AppleFeaturesView::clearRows(QLayout* rows)
{
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater waits for the event loop, so hiding takes the old row off the page at
            // once. Deferred deletion also matters because a refresh can start from a signal of a
            // widget inside the row.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting it does not delete its widget.
        delete item;
    }
}

// Rebuilds the feature list for the current search text. It runs once at construction, when the
// empty field leads to the unfiltered list, and again on each edit.
void AppleFeaturesView::refreshFeatures()
{
    if (!search_)
        return;
    clear_->setVisible(!search_->text().isEmpty());
    clearRows(featureRows_);
    // Features come from the catalogue for this version and are then narrowed by the search text.
    const QList<AppleFeature> features =
        AppleFeatureCatalog::matching(AppleFeatureCatalog::features(version_), search_->text());
    if (features.isEmpty()) {
        auto* none = secondary(Localizable::tr("No features match your search."), 13, featureList_);
        none->setObjectName(QStringLiteral("appleFeatures.noMatch"));
        none->setContentsMargins(0, 20, 0, 20);
        featureRows_->addWidget(none);
        return;
    }
    auto* card = new CardSurface({.padding = 0, .elevation = CardElevation::flat, .cornerRadius = 10}, featureList_);
    card->setObjectName(QStringLiteral("appleFeatures.list"));
    card->contentLayout()->setSpacing(0);
    for (qsizetype i = 0; i < features.size(); ++i) {
        card->contentLayout()->addWidget(featureRow(features[i], version_, this, card));
        if (i + 1 < features.size())
            card->contentLayout()->addWidget(new Divider(0, card));
    }
    featureRows_->addWidget(card);
}

// Unlike the features tab, this one is built in full even where the platform has nothing to
// measure. The refresh methods use its widgets without checks, so they must exist, disabled if
// need be.
QWidget* AppleFeaturesView::makeStorageTab()
{
    auto* tab = new QWidget;
    auto* layout = column(20, tab);
    auto* header = row(16);
    auto* texts = column(5);
    auto* heading = new ToneLabel(Localizable::tr("Apple downloads"), 16, QFont::DemiBold, TextTone::primary(), tab);
    texts->addWidget(heading);
    if (!absentHere_)
        texts->addWidget(secondary(Localizable::tr("Measure known locations without deleting files. These sizes are "
                                                   "not a recoverable-space estimate."),
                                   12, tab));
    header->addLayout(texts, 1);
    header->addSpacing(8);
    // Has no text yet: refreshStorage chooses between a first and a repeated measurement.
    measureButton_ = new Design::Button(QString(), tab);
    measureButton_->setObjectName(QStringLiteral("appleFeatures.measureStorage"));
    connect(measureButton_, &QPushButton::clicked, this, [this] { scanInventory(); });
    if (absentHere_)
        Design::disableBecause(*measureButton_, Localizable::tr(P::noDownloads));
    header->addWidget(measureButton_, 0, Qt::AlignTop);
    layout->addLayout(header);
    if (absentHere_)
        layout->addWidget(absentLine(P::storageAbsent, QStringLiteral("appleFeatures.storageAbsent"), tab));

    // Its visibility follows measuring_ and is set in refreshStorage.
    measuringRow_ = new QWidget(tab);
    auto* measuring = row(10, measuringRow_);
    measuring->addWidget(new ActivitySpinner(measuringRow_));
    measuring->addWidget(new ToneLabel(Localizable::tr("Measuring Apple storage…"), 12, QFont::Normal,
                                       TextTone::primary(), measuringRow_));
    measuring->addStretch(1);
    auto* stop = borderless(Localizable::tr("Stop"), measuringRow_);
    stop->setObjectName(QStringLiteral("appleFeatures.stop"));
    connect(stop, &QPushButton::clicked, this, [this] { stopInventory(); });
    measuring->addWidget(stop);
    layout->addWidget(measuringRow_);

    noticeLabel_ = secondary(QString(), 12, tab);
    noticeLabel_->setObjectName(QStringLiteral("appleFeatures.notice"));
    layout->addWidget(noticeLabel_);

    storageList_ = new QWidget(tab);
    storageRows_ = column(0, storageList_);
    layout->addWidget(storageList_);

    auto* shortcuts = row(14);
    auto* storage = borderless(Localizable::tr("Storage settings"), tab);
    storage->setObjectName(QStringLiteral("appleFeatures.storageSettings"));
    connect(storage, &QPushButton::clicked, this, [this] { openDestination(QLatin1String(P::storagePane)); });
    auto* wallpaper = borderless(Localizable::tr("Wallpaper settings"), tab);
    wallpaper->setObjectName(QStringLiteral("appleFeatures.wallpaperSettings"));
    connect(wallpaper, &QPushButton::clicked, this, [this] { openDestination(QLatin1String(P::wallpaperPane)); });
    // Both shortcuts open settings panes, so both are disabled with the same reason where there
    // are none.
    for (QPushButton* button : {storage, wallpaper}) {
        if (absentHere_)
            Design::disableBecause(*button, Localizable::tr(P::noSettings));
        shortcuts->addWidget(button);
    }
    shortcuts->addStretch(1);
    layout->addLayout(shortcuts);
    layout->addWidget(new Divider(0, tab));
    // The backup part sits below the downloads and keeps its own widgets and refresh method.
    layout->addWidget(makeBackupSection(tab));
    return tab;
}

// Redraws the download half of the tab from inventory_, notice_ and measuring_. Callers change
// these first and then call this.
void AppleFeaturesView::refreshStorage()
{
    measureButton_->setText(inventory_ ? Localizable::tr("Measure again") : Localizable::tr("Measure storage"));
    measureButton_->setEnabled(canMeasure());
    measuringRow_->setVisible(measuring_);
    noticeLabel_->setText(notice_.value_or(QString()));
    noticeLabel_->setVisible(notice_.has_value());
    // The old rows go before the check below, so dropping the inventory after a removal also
    // empties the list.
    clearRows(storageRows_);
    storageList_->setVisible(inventory_.has_value());
    // No inventory means nothing was measured yet or the figures were discarded; the list stays
    // hidden.
    if (!inventory_)
        return;
    auto* card = new CardSurface({.padding = 0, .elevation = CardElevation::flat, .cornerRadius = 10}, storageList_);
    card->setObjectName(QStringLiteral("appleFeatures.inventory"));
    card->contentLayout()->setSpacing(0);
    for (qsizetype i = 0; i < inventory_->size(); ++i) {
        card->contentLayout()->addWidget(storageRow(inventory_->at(i), this, card));
        if (i + 1 < inventory_->size())
            card->contentLayout()->addWidget(new Divider(0, card));
    }
    storageRows_->addWidget(card);
}

// Measuring is refused while another measurement runs and during a backup removal, which would
// change sizes midway. scanInventory checks this itself and does not rely on the button being
// disabled.
bool AppleFeaturesView::canMeasure() const
{
    return !absentHere_ && !measuring_ && !state_.deviceBackupRemovalInProgress();
}

// Starts a measurement in the background. The previous inventory stays on screen meanwhile and is
// replaced only by a complete answer that was not stopped.
void AppleFeaturesView::scanInventory()
{
    if (!canMeasure())
        return;
    measuring_ = true;
    notice_.reset();
    // Each run needs its own source, as one that was asked to stop stays that way.
    measureStop_.emplace();
    // The continuation compares this number with the counter, so an answer from another run cannot
    // overwrite the current fields.
    const quint64 generation = ++generation_;
    refreshStorage();
    const CancelToken cancel(measureStop_->get_token());
    // The worker gets copies of the measuring function and the cancel token, so it does not read
    // page fields from another thread.
    const auto measuring =
        QtConcurrent::run(&PathSizes::pool(), [measure = measure_, cancel] { return measure(cancel); });
    Continuations::whenFinished(measuring, this,
                                [this, generation](std::optional<std::optional<QList<AppleStorageItem>>> outcome) {
                                    if (generation != generation_)
                                        return;
                                    // The outer optional is empty if the job gave no answer, the
                                    // inner one if measuring returned no list. A stop requested
                                    // just before a finished list arrives also counts, and the
                                    // older inventory is kept. Passing all three tests is what
                                    // makes the double dereference below valid.
                                    const bool stopped = !outcome || !*outcome
                                                         || (measureStop_ && measureStop_->stop_requested());
                                    if (stopped)
                                        notice_ = P::stopNotice(inventory_.has_value());
                                    else
                                        inventory_ = std::move(**outcome);
                                    // Reset for stopped and finished runs alike; otherwise
                                    // canMeasure would refuse every later run.
                                    measuring_ = false;
                                    refreshStorage();
                                });
}

// Used by the Stop button and by removeBackups. It only sends the request: measuring_ stays set
// until the continuation in scanInventory answers.
void AppleFeaturesView::stopInventory()
{
    if (measuring_ && measureStop_)
        measureStop_->request_stop();
}

// Serves the storage rows and the backup rows. Both lists can be older than the disk, so the entry
// is looked up again at the click and a vanished one gives an error.
void AppleFeaturesView::reveal(const QString& path)
{
    if (Paths::entryExists(path)) {
        workspace_.revealInFileManager(path);
        return;
    }
    setError(Localizable::tr("This location is no longer available or cannot be accessed. Scan again to refresh the "
                             "results."));
}

// Takes two kinds of destination. "application:" followed by an identifier opens that app, and
// anything else is taken as the name of a settings pane.
void AppleFeaturesView::openDestination(const QString& destination)
{
    static const QString application = QStringLiteral("application:");
    if (destination.startsWith(application)) {
        // What follows the prefix is looked up: "application:some.id" searches for "some.id".
        const std::optional<QString> found = workspace_.applicationPath(destination.mid(application.size()));
        if (found)
            openURL(QUrl::fromLocalFile(*found));
        else
            setError(Localizable::tr("The app could not be found. Open it manually and follow the steps shown."));
        return;
    }
    // Strict parsing makes a malformed pane name an invalid address, which is reported below and
    // not handed to the system.
    const QUrl pane(QStringLiteral("x-apple.systempreferences:") + destination, QUrl::StrictMode);
    if (!pane.isValid()) {
        setError(Localizable::tr("The settings shortcut is unavailable. Open System Settings from the Apple menu."));
        return;
    }
    // The exact pane is tried first. If that fails, the System Settings app is opened instead, and
    // if that fails too the user is told to open it by hand.
    if (workspace_.openAddress(pane))
        return;
    const QString settingsApp = SystemRoot::resolve(QStringLiteral("/System/Applications/System Settings.app"));
    // A message is shown even when the app opens, because the user then lands outside the wanted
    // pane and has to find the control from the steps.
    if (QFileInfo::exists(settingsApp) && workspace_.openAddress(QUrl::fromLocalFile(settingsApp)))
        setError(Localizable::tr("The settings shortcut could not be opened. System Settings is open; follow the "
                                 "steps shown to find the control."));
    else
        setError(Localizable::tr("System Settings could not be opened. Open it from the Apple menu and follow the "
                                 "steps shown."));
}

// Opens guides, and apps found by openDestination, and reports a failure itself, so callers have
// no result to check.
void AppleFeaturesView::openURL(const QUrl& url)
{
    // The address is shown in its encoded form, so spaces and special characters in it appear as
    // they would be typed.
    if (!workspace_.openAddress(url))
        setError(Localizable::tr("Could not open ") + url.toString(QUrl::FullyEncoded)
                 + Localizable::tr(". Open the app or guide manually."));
}

// The one way errors reach the user on this page. error_ holds the message until the alert's
// callback clears it.
void AppleFeaturesView::setError(const QString& message)
{
    error_ = message;
    showErrorAlert(alert_, message, Localizable::tr("Couldn't complete the action"),
                   QStringLiteral("appleFeatures.alert"), this, [this] { error_.reset(); });
}
