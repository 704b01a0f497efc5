/*
 * Finds local iPhone and iPad backups, lets the user pick some, and moves the picked ones to the
 * Trash after a confirmation. Control runs from scanBackups through setBackupSelected and
 * reviewSelectedBackups to removeBackups, and applyRemoval brings the list back in line with the
 * result. Each step changes the page's fields first and then calls refreshBackups, which redraws
 * the section from them; a selection change is patched in place instead. Scan and removal are
 * exclusive: canScanBackups refuses a scan during a removal, and removeBackups returns while a
 * scan runs. The section must be built before the first refresh, which uses its widgets unchecked.
 */
#include "views/AppleFeatures/AppleFeaturesView.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Continuations.h"
#include "platform/SystemWords.h"
#include "services/DeviceBackupService/DeviceBackupService.h"
#include "viewmodels/AppState.h"
#include "views/AppleFeatures/DeviceBackupSheets.h"
#include "views/Components/PathLabel.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/DisabledButton.h"
#include "views/design/Divider.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>

// The device-backup section of the Storage tab and its pieces in the page
// shell: the removal line, the report and the confirmation.

using namespace Design;

namespace {

namespace P = DeviceBackupPresenter;

ToneLabel* secondaryLine(const QString& text, double points, QWidget* parent)
{
    auto* label = new ToneLabel(text, points, QFont::Normal, TextTone::secondary(), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Builds the fixed frame of the section once. Texts that vary and the visibility of the progress
// row, notice and wait line are left to refreshBackups, so the caller has to run that before the
// page is shown.
QWidget* AppleFeaturesView::makeBackupSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("appleFeatures.backups"));
    auto* layout = Design::column(14, section);

    auto* header = row(16);
    auto* texts = Design::column(5);
    auto* title = new ToneLabel(Localizable::tr("iPhone and iPad backups"), 16, QFont::DemiBold, TextTone::primary(),
                                section);
    title->setAccessibleName(title->text());
    texts->addWidget(title);
    // The tab's line says why there is nothing to review here.
    if (!absentHere_)
        texts->addWidget(secondaryLine(Localizable::tr("Review complete local backups individually. Selected backups "
                                                       "move to the Trash after confirmation."),
                                       12, section));
    header->addLayout(texts, 1);
    // Created without text because the title depends on backupsScanned_, which refreshBackups
    // reads.
    findBackupsButton_ = new Design::Button(QString(), section);
    findBackupsButton_->setObjectName(QStringLiteral("appleFeatures.findBackups"));
    connect(findBackupsButton_, &QPushButton::clicked, this, [this] { scanBackups(); });
    if (absentHere_)
        Design::disableBecause(*findBackupsButton_, Localizable::tr(AppleFeaturesPresenter::noBackupFolder));
    header->addWidget(findBackupsButton_, 0, Qt::AlignTop);
    layout->addLayout(header);

    backupProgressRow_ = new QWidget(section);
    auto* progress = row(10);
    backupProgressRow_->setLayout(progress);
    progress->addWidget(new ActivitySpinner(backupProgressRow_));
    backupProgressLabel_ = new ToneLabel(QString(), 12, QFont::Normal, TextTone::primary(), backupProgressRow_);
    backupProgressLabel_->setObjectName(QStringLiteral("appleFeatures.backupProgress"));
    progress->addWidget(backupProgressLabel_);
    progress->addStretch(1);
    backupStopButton_ = new Design::Button(Localizable::tr("Stop"), {.style = Design::Button::Style::plain},
                                           backupProgressRow_);
    backupStopButton_->setObjectName(QStringLiteral("appleFeatures.stopBackups"));
    connect(backupStopButton_, &QPushButton::clicked, this, [this] { stopBackupScan(); });
    progress->addWidget(backupStopButton_);
    layout->addWidget(backupProgressRow_);

    // The text given here is a starting value; refreshBackups puts removalNotice_ in its place
    // before it shows the label.
    removalNoticeLabel_ = secondaryLine(Localizable::tr(P::scanStoppedNotice), 12, section);
    removalNoticeLabel_->setObjectName(QStringLiteral("appleFeatures.removalNotice"));
    layout->addWidget(removalNoticeLabel_);
    busyLine_ = secondaryLine(Localizable::tr(P::waitNotice), 12, section);
    busyLine_->setObjectName(QStringLiteral("appleFeatures.backupsWait"));
    layout->addWidget(busyLine_);

    // Issues, the empty text or the list: rebuilt when they change.
    backupContent_ = Design::column(14);
    layout->addLayout(backupContent_);
    return section;
}

// Updates what both tabs share during and after a removal. Switching tabs is blocked while one
// runs.
void AppleFeaturesView::refreshShell()
{
    const bool removing = state_.deviceBackupRemovalInProgress();
    tabSwitch_->setEnabled(!removing);
    removalLine_->setVisible(removing);
    // The report is made again only for another result, so an unfolded
    // list of moved paths stays open while other fields change.
    const std::optional<DeviceBackupRemovalResult>& result = state_.deviceBackupRemovalResult();
    // The second test compares the layout itself with the result. With no result and an empty
    // holder both tests hold and nothing is rebuilt; a new result fails the first one.
    if (result == shownReport_ && (reportHolder_->count() > 0) == result.has_value())
        return;
    shownReport_ = result;
    clearRows(reportHolder_);
    if (result) {
        // Dismissing clears the result in the state object, not in the page. The constructor's
        // watch on that field then leads back here, where the empty result removes the report.
        reportHolder_->addWidget(new DeviceBackupRemovalReport(
            *result, [state = &state_] { state->setDeviceBackupRemovalResult(std::nullopt); }, this));
    }
}

// Redraws the section from the current fields. The header widgets are updated in place, while
// everything in backupContent_ is thrown away and built again, so no pointer into it may be kept
// across this call.
void AppleFeaturesView::refreshBackups()
{
    const bool removing = state_.deviceBackupRemovalInProgress();
    findBackupsButton_->setText(backupsScanned_ ? Localizable::tr("Scan again") : Localizable::tr("Find backups"));
    findBackupsButton_->setEnabled(canScanBackups());
    backupProgressRow_->setVisible(backupsRunning_ || removing);
    backupProgressLabel_->setText(P::progressText(removing));
    // The row serves both jobs, but Stop belongs to the scan: during a removal the spinner shows
    // without it.
    backupStopButton_->setVisible(backupsRunning_);
    if (removalNotice_)
        removalNoticeLabel_->setText(*removalNotice_);
    removalNoticeLabel_->setVisible(removalNotice_.has_value());
    busyLine_->setVisible(state_.isScanningOrCleaning());

    clearRows(backupContent_);
    // clearRows has just scheduled the old button for deletion. Resetting the pointer keeps
    // setBackupSelected from using it when no new bar is built below.
    reviewButton_ = nullptr;
    if (!backupIssues_.isEmpty()) {
        auto* lines = new QWidget;
        auto* list = Design::column(4, lines);
        for (const QString& issue : backupIssues_)
            list->addWidget(makePlainLine(issue, 11, lines));
        QWidget* group = makeDisclosure(P::issuesTitle(backupIssues_.size()), lines, this);
        group->setObjectName(QStringLiteral("appleFeatures.backupIssues"));
        backupContent_->addWidget(group);
    }
    // Shown after a completed scan, not before the first one or after a stopped one, since both
    // leave backupsScanned_ false. The wording depends on whether the scan also reported issues.
    if (backupsScanned_ && backups_.isEmpty() && !backupsRunning_) {
        auto* empty = secondaryLine(P::emptyText(!backupIssues_.isEmpty()), 12, this);
        empty->setObjectName(QStringLiteral("appleFeatures.noBackups"));
        backupContent_->addWidget(empty);
    }
    if (backups_.isEmpty())
        return;

    // A removal works on a copy of the chosen backups, so the rows are frozen until it answers and
    // the ticks on screen cannot drift from what is being moved.
    const bool listEnabled = !backupsRunning_ && !removing;
    auto* card = new CardSurface({.padding = 0, .elevation = CardElevation::flat, .cornerRadius = 10}, this);
    card->setObjectName(QStringLiteral("appleFeatures.backupList"));
    card->contentLayout()->setSpacing(0);
    card->setEnabled(listEnabled);
    for (qsizetype i = 0; i < backups_.size(); ++i) {
        const DeviceBackup& backup = backups_[i];
        auto* rowWidget = new QWidget(card);
        rowWidget->setObjectName(QStringLiteral("appleFeatures.backup.") + backup.name());
        auto* line = row(12, rowWidget);
        line->setContentsMargins(16, 12, 16, 12);
        auto* check = new AnimatedCheckbox(QString(), Tint::accent, rowWidget);
        // setBackupSelected finds the checkbox by this name, so the prefix and the backup name
        // must match in both places.
        check->setObjectName(QStringLiteral("appleFeatures.select.") + backup.name());
        check->setAccessibleName(Localizable::tr("Select backup %@").replace(QStringLiteral("%@"), backup.name()));
        // Ticks are restored from the stored selection after a rebuild. This happens before the
        // connection below, so it does not call setBackupSelected.
        check->setChecked(backupSelection_.contains(backup.path));
        // The path is captured by value because the row can outlive the list entry it was made
        // from.
        connect(check, &QCheckBox::toggled, this,
                [this, path = backup.path](bool on) { setBackupSelected(path, on); });
        line->addWidget(check, 0, Qt::AlignTop);
        auto* texts = Design::column(3);
        auto* name = new ToneLabel(backup.name(), 13, QFont::Medium, TextTone::primary(), rowWidget);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(name);
        texts->addWidget(makePathLine(backup.path, 10.5, rowWidget));
        texts->addWidget(new ToneLabel(P::modifiedText(backup.modifiedAt), 11, QFont::Normal, TextTone::secondary(),
                                       rowWidget));
        line->addLayout(texts, 1);
        auto* trailing = Design::column(4);
        auto* size = new ToneLabel(ByteCountFormatter::string(backup.allocatedSize), 12, QFont::Medium,
                                   TextTone::primary(), rowWidget);
        trailing->addWidget(size, 0, Qt::AlignRight);
        auto* show = new Design::Button(SystemWords::tr("Show in Finder"),
                                        {.style = Design::Button::Style::plain, .tint = Tint::accent,
                                         .size = Design::Button::Size::small},
                                        rowWidget);
        connect(show, &QPushButton::clicked, this, [this, path = backup.path] { reveal(path); });
        trailing->addWidget(show, 0, Qt::AlignRight);
        trailing->addStretch(1);
        line->addLayout(trailing);
        card->contentLayout()->addWidget(rowWidget);
        // Dividers go between rows: three backups get two, and a single backup gets none.
        if (i + 1 < backups_.size())
            card->contentLayout()->addWidget(new Divider(0, card));
    }
    backupContent_->addWidget(card);

    auto* bar = new QWidget(this);
    auto* barLayout = row(12);
    bar->setLayout(barLayout);
    auto* selected = new ToneLabel(P::selectedText(backupSelection_.size()), 12, QFont::Normal, TextTone::secondary(), bar);
    selected->setObjectName(QStringLiteral("appleFeatures.selectedCount"));
    barLayout->addWidget(selected);
    barLayout->addStretch(1);
    reviewButton_ = new Design::Button(Localizable::tr("Review selected backups"), bar);
    reviewButton_->setObjectName(QStringLiteral("appleFeatures.reviewBackups"));
    // setBackupSelected repeats this condition for changes that do not rebuild the bar; the two
    // must stay the same.
    reviewButton_->setEnabled(!backupSelection_.isEmpty() && !backupsRunning_ && state_.canRemoveDeviceBackups());
    connect(reviewButton_, &QPushButton::clicked, this, [this] { reviewSelectedBackups(); });
    barLayout->addWidget(reviewButton_);
    backupContent_->addWidget(bar);
}

bool AppleFeaturesView::canScanBackups() const
{
    return !absentHere_ && !backupsRunning_ && !state_.deviceBackupRemovalInProgress();
}

// Starts a scan from a blank state. The old list, issues, selection and notice are dropped before
// the service is called, so results of two scans are not mixed.
void AppleFeaturesView::scanBackups()
{
    if (!canScanBackups())
        return;
    backupsRunning_ = true;
    backupsScanned_ = false;
    backups_.clear();
    backupIssues_.clear();
    backupSelection_.clear();
    removalNotice_.reset();
    // A stop source cannot be reset once stop was requested, so each scan gets a fresh one.
    backupStop_.emplace();
    // The continuation keeps this number and compares it with the counter, which tells its own
    // scan from a later one.
    const quint64 generation = ++backupGeneration_;
    refreshBackups();
    Continuations::whenFinished(
        backupService_->scan(backupStop_->get_token()), this,
        [this, generation](std::optional<DeviceBackupScanOutcome> outcome) {
            if (generation != backupGeneration_)
                return;
            // A requested stop wins even if a full result arrived: pressing Stop just before the
            // scan ends still gives the stopped notice and no list. A missing outcome and a
            // failure marked as cancelled count as stopped too.
            const bool stopped = !outcome || (backupStop_ && backupStop_->stop_requested())
                                 || (std::holds_alternative<DeviceBackupScanFailure>(*outcome)
                                     && std::get<DeviceBackupScanFailure>(*outcome).cancelled);
            if (stopped) {
                removalNotice_ = Localizable::tr(P::scanStoppedNotice);
                backups_.clear();
                backupsScanned_ = false;
            } else if (const auto* result = std::get_if<DeviceBackupScanResult>(&*outcome)) {
                backups_ = result->backups;
                backupIssues_ = result->issues;
                backupsScanned_ = true;
            } else {
                // backupsScanned_ stays false after a failure, so the button keeps offering a
                // first search and the page does not claim that there are no backups.
                setError(std::get<DeviceBackupScanFailure>(*outcome).description);
            }
            // Cleared on every path before the refresh, because the refresh derives the buttons
            // and the progress row from it.
            backupsRunning_ = false;
            refreshBackups();
        });
}

// Asks the scan to end and changes nothing else. The row stays visible until the continuation in
// scanBackups answers and clears backupsRunning_.
void AppleFeaturesView::stopBackupScan()
{
    if (backupsRunning_ && backupStop_)
        backupStop_->request_stop();
}

// Selection is keyed by path. The checkbox, count and review button are adjusted directly, so the
// list is not rebuilt while one of its checkboxes is still delivering its signal.
void AppleFeaturesView::setBackupSelected(const QString& path, bool selected)
{
    // A call that changes nothing ends here.
    if (selected == backupSelection_.contains(path))
        return;
    if (selected)
        backupSelection_.insert(path);
    else
        backupSelection_.remove(path);
    for (const DeviceBackup& backup : backups_) {
        if (backup.path != path)
            continue;
        if (auto* check = findChild<QCheckBox*>(QStringLiteral("appleFeatures.select.") + backup.name())) {
            // Without the blocker, setChecked would emit toggled and come back into this method.
            const QSignalBlocker quiet(check);
            check->setChecked(selected);
        }
    }
    if (auto* label = findChild<ToneLabel*>(QStringLiteral("appleFeatures.selectedCount")))
        label->setLabelText(P::selectedText(backupSelection_.size()));
    if (reviewButton_)
        reviewButton_->setEnabled(!backupSelection_.isEmpty() && !backupsRunning_ && state_.canRemoveDeviceBackups());
}

// Collects the chosen backups in list order and opens the confirmation. The dialog and its
// callback hold copies, so what is confirmed is what gets removed even if the list changes
// meanwhile.
void AppleFeaturesView::reviewSelectedBackups()
{
    QList<DeviceBackup> chosen;
    for (const DeviceBackup& backup : backups_) {
        if (backupSelection_.contains(backup.path))
            chosen.append(backup);
    }
    if (chosen.isEmpty())
        return;
    // A confirmation still open would carry an older selection, so it is closed first.
    if (confirmation_)
        confirmation_->close();
    confirmation_ = new DeviceBackupConfirmation(
        chosen, state_.canRemoveDeviceBackups(), [this, chosen] { removeBackups(chosen); }, this);
    confirmation_->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once; removal starts later, from the callback, if the user confirms.
    confirmation_->open();
}

// Runs after the confirmation, when conditions may have changed since the dialog opened, so both
// the scan and the state object are checked again.
void AppleFeaturesView::removeBackups(const QList<DeviceBackup>& backups)
{
    if (backupsRunning_)
        return;
    if (!state_.canRemoveDeviceBackups()) {
        removalNotice_ = Localizable::tr(P::waitNotice);
        refreshBackups();
        return;
    }
    removalNotice_.reset();
    // Moving backups changes the disk under a running measurement, so that measurement is asked to
    // stop.
    stopInventory();
    removalStop_.emplace();
    const std::stop_token stop = removalStop_->get_token();
    // The job holds its own reference to the service and does not touch the page, which may be
    // closed before the job ends.
    std::shared_ptr<DeviceBackupService> service = backupService_;
    // The first function does the work and the second takes its result. The guarded page pointer
    // is null once the page is gone, and the result is then not applied here.
    state_.removeDeviceBackups([service, backups, stop] { return service->trash(backups, stop); },
                               [page = QPointer<AppleFeaturesView>(this)](const DeviceBackupRemovalResult& result) {
                                   if (page)
                                       page->applyRemoval(result);
                               });
    refreshBackups();
}

// Brings the lists in line with what was really moved. With A, B and C listed, A and B chosen and
// only A reported as removed, B and C remain and nothing is selected.
void AppleFeaturesView::applyRemoval(const DeviceBackupRemovalResult& result)
{
    const QSet<QString> removed(result.removedPaths.begin(), result.removedPaths.end());
    backups_.removeIf([&](const DeviceBackup& backup) { return removed.contains(backup.path); });
    // Backups that could not be moved are deselected as well, so another attempt needs a new
    // choice.
    backupSelection_.clear();
    // Earlier measurements no longer match the disk once something was moved, so they are dropped
    // and a notice explains why. A removal that moved nothing leaves them in place.
    if (!result.removedPaths.isEmpty()) {
        inventory_.reset();
        notice_ = Localizable::tr(P::storageChangedNotice);
        refreshStorage();
    }
    refreshBackups();
}
