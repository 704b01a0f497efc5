/*
 * Registers four gallery pages, each showing the settings view opened on one tab. A sheet builds
 * its preferences, fake services and application state in the order they depend on each other,
 * then hands them to the view and places it in a layout without margins. Two pages show the
 * embedded form under the settings section, and two show the standalone form at 760 by 700.
 */
#include "views/Settings/SettingsTestSupport.h"

#include "logic/scanning/LargeFileSettings.h"
#include "logic/utilities/CleanupExclusions.h"
#include "platform/ChildProcess.h"
#include "platform/PlatformLayout.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "support/TestEnvironment.h"
#include "views/gallery/Gallery.h"

#include <QDir>
#include <QVBoxLayout>

namespace {

// A settings view on a state object of its own, owning everything it needs,
// on the gallery's appearance. The preferences are those of a user who has
// set a few things.
class SettingsSheet : public QWidget {
public:
    explicit SettingsSheet(SettingsTab tab, bool standalone)
    {
        const QString folder = TestEnvironment::processFolder() + QStringLiteral("/settings-gallery");
        // The sheets share this path, so what an earlier one wrote is removed first. That takes
        // the folder itself away too, hence the mkpath after it.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        preferences_ = std::make_unique<Preferences>(folder + QStringLiteral("/preferences.json"));
        const QString home = TestEnvironment::home();
        preferences_->setStringList(LargeFileSettings::excludedFoldersKey,
                                    {home + QStringLiteral("/Downloads"), home + QStringLiteral("/Movies/Archive")});
        preferences_->setStringList(QString::fromLatin1(CleanupExclusions::preferenceKey),
                                    {home + QStringLiteral("/Library/Caches/com.example.editor"),
                                     QStringLiteral("/Library/Logs/DiagnosticReports")});
        preferences_->setStringList(AppState::ignoredOrphansKey, {home + QStringLiteral("/Library/Old")});
        ScheduleConfig schedule;
        schedule.isEnabled = true;
        schedule.interval = ScheduleInterval::weekly;
        // The last of the seeded values. They are all written before the state is made, so
        // anything it reads while being built is already there.
        preferences_->setData(SchedulerService::configKey, schedule.toJson());

        accessManager_ = std::make_unique<FakeAccessManager>(workspace_);
        // The coordinator gets plain pointers to the manager, the workspace and the feedback; the
        // sheet keeps owning them and must outlive its use of them.
        coordinator_ = std::make_unique<PermissionCoordinator>(
            PermissionCoordinator::Options{.manager = accessManager_.get(), .workspace = &workspace_,
                                           .feedback = &feedback_, .timing = {}});
        AppState::Options options;
        options.performStartupTasks = false;
        options.homeDirectory = home;
        options.preferences = preferences_.get();
        options.permissionCoordinator = coordinator_.get();
        auto access = std::make_unique<FakeFullDiskAccess>();
        // Without access in the macOS layout; the desktop has no such gate.
        access->granted = PlatformLayout::isDesktop() && FullDiskAccessManager().hasFullDiskAccess();
        options.fullDiskAccess = std::move(access);
        options.scanService = std::make_unique<FakeScanService>();
        options.cleaningService = std::make_unique<FakeCleaningService>();
        state_ = std::make_unique<AppState>(std::move(options));

        // The fetch answers at once with a failure, so a page can be drawn without any network
        // traffic.
        updates_ = std::make_unique<UpdateService>(
            QStringLiteral("1.0.0"), QStringLiteral("https://releases.example/cleaner/latest.json"),
            UpdateService::Options{.fetch = [](const QNetworkRequest&) {
                return QtFuture::makeReadyFuture(HttpFetchResult::failure(QStringLiteral("offline")));
            }});
        autostart_ = std::make_unique<AutostartEntry>(AutostartEntry::Options{
            .configFolder = folder, .executable = QStringLiteral("/opt/sorvane/bin/sorvane"), .name = {}});

        SettingsServices services;
        services.theme = &Design::ThemeManager::shared();
        services.updates = updates_.get();
        services.autostart = autostart_.get();
        // The actions do nothing here: the picker never calls back, relaunch reports no error,
        // quit leaves the gallery running and openURL says that it opened nothing.
        services.folderPicker = [](QWidget*, std::function<void(const QStringList&)>) {};
        services.relaunch = [] { return std::optional<ProcessLaunchError>(); };
        services.quit = [] {};
        services.openURL = [](const QUrl&) { return false; };
        // Only the General page is drawn with a language restart pending. The flag is set before
        // the view is built, so the view starts out with it.
        if (tab == SettingsTab::general)
            state_->setSettingsNeedLanguageRestart(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new SettingsView(*state_, *coordinator_, standalone, services);
        view->selectTab(tab);
        layout->addWidget(view);
    }

    ~SettingsSheet() override
    {
        // The view refers to the state, the coordinator and the services. QWidget would delete it
        // only after the members below are gone, so it is deleted here while they still exist.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }

private:
    // Members are destroyed in reverse order: the state goes before the coordinator, the
    // coordinator before its manager, and the preferences, feedback and workspace last. Keep users
    // below what they use.
    FakeWorkspace workspace_;
    SilentFeedback feedback_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<FakeAccessManager> accessManager_;
    std::unique_ptr<PermissionCoordinator> coordinator_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<UpdateService> updates_;
    std::unique_ptr<AutostartEntry> autostart_;
};

}  // namespace

// The false asks for the embedded form, which is why this page names an application section and
// not a size.
SORVANE_GALLERY_PAGE(QStringLiteral("settings-general"),
                     [] { return std::make_unique<SettingsSheet>(SettingsTab::general, false); }, AppSection::Kind::settings);
SORVANE_GALLERY_PAGE(QStringLiteral("settings-cleaning"),
                     [] { return std::make_unique<SettingsSheet>(SettingsTab::cleaning, true); }, QSize(760, 700));
SORVANE_GALLERY_PAGE(QStringLiteral("settings-schedule"),
                     [] { return std::make_unique<SettingsSheet>(SettingsTab::schedule, true); }, QSize(760, 700));
SORVANE_GALLERY_PAGE(QStringLiteral("settings-updates"),
                     [] { return std::make_unique<SettingsSheet>(SettingsTab::about, false); }, AppSection::Kind::settings);
