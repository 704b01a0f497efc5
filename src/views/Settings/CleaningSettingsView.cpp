/*
 * Builds the settings page for the large-file scan, the cleanup exclusions and the ignored
 * orphans, and keeps its rows in step with the stored data. The constructor lays out the widgets
 * once and ends with load(), which fills them from the preferences. Excluded folders are edited in
 * a working copy that is stored whole and then redrawn. Exclusions and orphans have no copy here:
 * their buttons call the app state, and a state watch brings the redraw that reads the preferences
 * again.
 */
#include "views/Settings/CleaningSettingsView.h"

#include "logic/scanning/LargeFileSettings.h"
#include "logic/utilities/CleanupExclusions.h"
#include "models/Localizable.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "viewmodels/AppState.h"
#include "views/Components/PlainToolTip.h"
#include "views/Settings/SettingsForm.h"
#include "views/Components/StateWatch.h"
#include "views/Settings/SettingsModel.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/SymbolView.h"
#include "views/design/Toggles.h"
#include "views/design/Tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using namespace SettingsForm;

namespace {

// One line of a path list: the path with "~" for the home, cut in the middle,
// the whole path as its tooltip.
ElidedLabel* pathLine(const QString& path, const QString& home)
{
    auto* line = new ElidedLabel(Paths::abbreviatingHome(path, home));
    // Qt guesses whether a tooltip is rich text, and a file name may hold characters such as <
    // that look like markup, so the path does not go in directly.
    line->setToolTip(plainToolTip(path));
    return line;
}

}  // namespace

// Keeps a reference to the state, which must outlive the view, and a copy of the services.
CleaningSettingsView::CleaningSettingsView(AppState& state, const SettingsServices& services, QWidget* parent)
    : QWidget(parent), state_(state), services_(services)
{
    auto* form = Form::filling(this);

    QVBoxLayout* discovery = form->addSection(Localizable::tr("File Discovery"));
    Preferences& preferences = state_.preferences();
    // The macro only marks the text for translation, so the switch receives the source text. The
    // default true has to match the one load() passes to boolValue; otherwise the switch would
    // change position on loading when nothing is stored.
    skipHidden_ = preferenceSwitch(QT_TRANSLATE_NOOP("Localizable", "Skip hidden files during scan"),
                                   LargeFileSettings::skipHiddenFilesKey, true, preferences);
    discovery->addWidget(skipHidden_);

    QVBoxLayout* large = form->addSection(Localizable::tr("Large Files"));
    threshold_ = preferenceStepper(QT_TRANSLATE_NOOP("Localizable", "Minimum size: %lld MB"),
                                   CleaningSettings::thresholdBounds, LargeFileSettings::thresholdKey, preferences);
    large->addWidget(threshold_);
    months_ = preferenceStepper(QT_TRANSLATE_NOOP("Localizable", "Files older than: %lld months"),
                                CleaningSettings::monthsBounds, LargeFileSettings::oldFileMonthsKey, preferences);
    large->addWidget(months_);

    QVBoxLayout* folders = form->addSection(Localizable::tr("Excluded Folders"));
    foldersExplanation_ = caption(Localizable::tr("Files inside these folders are skipped from the Large & Old Files "
                                                  "scan (Downloads, Documents, Desktop)."));
    foldersExplanation_->setObjectName(QStringLiteral("excludedFolders.explanation"));
    folders->addWidget(foldersExplanation_);
    // Stays empty until redrawFolders() fills it. Having its own layout lets the rows be rebuilt
    // without touching the Add button below.
    folderRows_ = Design::column(6);
    folders->addLayout(folderRows_);
    auto* addRow = new QHBoxLayout;
    auto* add = new Design::Button(Localizable::tr("Add Folder…"), {.symbol = QStringLiteral("folder.badge.plus")});
    add->setObjectName(QStringLiteral("excludedFolders.add"));
    connect(add, &QPushButton::clicked, this, &CleaningSettingsView::addExcludedFolder);
    addRow->addWidget(add);
    addRow->addStretch(1);
    folders->addLayout(addRow);

    QVBoxLayout* exclusions = form->addSection(Localizable::tr("Cleanup Exclusions"));
    exclusions->addWidget(caption(Localizable::tr("Excluded paths and folders containing them stay out of manual "
                                                  "and scheduled cleanup. Right-click a cleanup result to exclude it.")));
    exclusionRows_ = Design::column(6);
    exclusions->addLayout(exclusionRows_);

    QVBoxLayout* orphans = form->addSection(Localizable::tr("Orphan Finder"));
    auto* orphanRow = new QHBoxLayout;
    orphanCount_ = new SecondaryLabel;
    orphanCount_->setObjectName(QStringLiteral("orphans.count"));
    orphanRow->addWidget(orphanCount_);
    orphanRow->addStretch(1);
    forgetIgnored_ = new Design::Button(Localizable::tr("Forget Ignored"));
    forgetIgnored_->setObjectName(QStringLiteral("orphans.forget"));
    // No redraw is asked for here: the change of ignoredOrphans reaches redrawOrphans() through
    // the watch below.
    connect(forgetIgnored_, &QPushButton::clicked, this, [this] { state_.forgetIgnoredOrphans(); });
    orphanRow->addWidget(forgetIgnored_);
    orphans->addLayout(orphanRow);
    orphans->addWidget(caption(Localizable::tr("Ignored files won't appear in future orphan scans.")));
    form->finish();

    // The scan state is watched as well because the Remove buttons of the exclusions are disabled
    // during a scan or a cleanup. The excluded folders are not among the fields; this view redraws
    // them itself after an edit, and load() picks up other changes.
    new StateWatch(state_,
                   {AppState::Field::scanState, AppState::Field::cleanupExclusions, AppState::Field::ignoredOrphans},
                   [this] {
                       redrawExclusions();
                       redrawOrphans();
                   },
                   this);
    // Has to come after the layout code, since the redraws use the row layouts, the count label
    // and the button made above.
    load();
}

// Reloads when the page is shown again, so preferences changed elsewhere in the meantime appear.
// The exchange returns the old flag: false at the first showing, which skips the load, and true
// from the second on.
void CleaningSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first showing follows the load of the constructor.
    if (std::exchange(shown_, true))
        load();
}

void CleaningSettingsView::load()
{
    // Loading shows the values in force; only the user's own changes are
    // written back (a stored value outside a stepper's range is shown as the
    // scan uses it and left as it is).
    const Preferences& preferences = state_.preferences();
    {
        // setChecked() emits toggled when the state changes, and that would store a value the user
        // never chose, such as the default for a missing key.
        const QSignalBlocker blocker(skipHidden_);
        skipHidden_->setChecked(preferences.boolValue(LargeFileSettings::skipHiddenFilesKey, true));
    }
    threshold_->setValue(LargeFileSettings::thresholdMiB(preferences));
    months_->setValue(LargeFileSettings::oldFileMonths(preferences));
    // Replaces the working copy, with an empty list when nothing is stored. It must precede
    // redrawFolders(), which reads the copy and not the preferences.
    excludedFolders_ = preferences.stringListValue(LargeFileSettings::excludedFoldersKey).value_or(QStringList());
    redrawFolders();
    redrawExclusions();
    redrawOrphans();
}

void CleaningSettingsView::addExcludedFolder()
{
    // The picker answers through a callback, which may come after the view has been destroyed; the
    // guarded pointer is null by then and the answer is dropped.
    QPointer<CleaningSettingsView> self(this);
    services_.folderPicker(this, [self](const QStringList& chosen) {
        if (!self)
            return;
        // Merges into the list as it is when the answer comes, so a folder removed while the
        // picker was open is not brought back by an older copy.
        self->excludedFolders_ = CleaningSettings::addingFolders(self->excludedFolders_, chosen);
        self->persistExcludedFolders();
    });
}

void CleaningSettingsView::removeExcludedFolder(const QString& folder)
{
    // Compares whole strings: removing /data from /data, /music, /data leaves /music, while an
    // entry /data/old would stay.
    excludedFolders_.removeAll(folder);
    persistExcludedFolders();
}

// Both edits end here: the stored list is replaced by the working copy, then the rows are rebuilt
// from the same copy.
void CleaningSettingsView::persistExcludedFolders()
{
    state_.preferences().setStringList(LargeFileSettings::excludedFoldersKey, excludedFolders_);
    redrawFolders();
}

void CleaningSettingsView::redrawFolders()
{
    clear(folderRows_);
    // The explanation stands in for the rows and gives way as soon as there is one folder.
    foldersExplanation_->setVisible(excludedFolders_.isEmpty());
    for (const QString& folder : excludedFolders_) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("excludedFolders.row"));
        auto* line = Design::row(8, row);
        line->addWidget(new Design::SymbolView(QStringLiteral("folder"), 16));
        line->addWidget(pathLine(folder, state_.homeDirectory()), 1);
        auto* remove = new Design::Button(
            QString(), {.style = Design::Button::Style::plain, .symbol = QStringLiteral("minus.circle.fill")});
        // The button has a symbol and no text, so a screen reader needs this name to announce it.
        remove->setAccessibleName(Localizable::tr("Remove from exclusions"));
        remove->setToolTip(Localizable::tr("Remove from exclusions"));
        remove->setObjectName(QStringLiteral("excludedFolders.remove"));
        // The capture copies the path. The loop variable refers into excludedFolders_, which the
        // removal itself changes.
        connect(remove, &QPushButton::clicked, this, [this, folder] { removeExcludedFolder(folder); });
        line->addWidget(remove);
        folderRows_->addWidget(row);
    }
}

// Reads the stored paths anew at each call, so it can run from load() and from the state watch
// alike.
void CleaningSettingsView::redrawExclusions()
{
    clear(exclusionRows_);
    const QStringList paths = CleanupExclusions::storedPaths(state_.preferences());
    if (paths.isEmpty()) {
        auto* none = new SecondaryLabel(Localizable::tr("No excluded paths"));
        none->setObjectName(QStringLiteral("exclusions.none"));
        exclusionRows_->addWidget(none);
        return;
    }
    const bool busy = state_.isScanningOrCleaning();
    for (const QString& path : paths) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("exclusions.row"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(pathLine(path, state_.homeDirectory()), 1);
        auto* remove = new Design::Button(Localizable::tr("Remove"), {.size = Design::Button::Size::small});
        remove->setObjectName(QStringLiteral("exclusions.remove"));
        // When the scan or cleanup ends, the watch on the scan state rebuilds the rows and the
        // buttons become usable again.
        remove->setEnabled(!busy);
        connect(remove, &QPushButton::clicked, this, [this, path] { state_.removeCleanupExclusion(path); });
        line->addWidget(remove);
        exclusionRows_->addWidget(row);
    }
}

void CleaningSettingsView::redrawOrphans()
{
    // A missing list counts as empty, which gives 0 and disables the button; with two stored
    // entries the label ends in 2 and the button is enabled.
    const qsizetype count =
        state_.preferences().stringListValue(AppState::ignoredOrphansKey).value_or(QStringList()).size();
    // The translated text carries a printf-style placeholder, which QString::arg() does not
    // recognise, so it is replaced as plain text.
    orphanCount_->setText(Localizable::tr("Ignored orphans: %lld").replace(QStringLiteral("%lld"),
                                                                            QString::number(count)));
    forgetIgnored_->setEnabled(count > 0);
}
