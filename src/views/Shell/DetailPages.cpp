/*
 * Turns a sidebar destination into its name, its symbol and a newly built page. Names and symbols
 * are read from the sidebar's own rows, so a page and its row share one source. The page is chosen
 * in steps: no selection, the overview, a cleaning category, a table of pages that need only the
 * state, then a switch for pages that need more. What none of these steps claims gets a
 * placeholder. Nothing is cached here, so each request builds another widget and hands it to the
 * given parent.
 */
#include "views/Shell/DetailPages.h"

#include "services/DuplicateFinder/DuplicateFinder.h"
#include "services/SimilarPhotoFinder/SimilarPhotoFinder.h"
#include "views/Apps/AppListView.h"
#include "views/Cleanup/CategoryDetailView.h"
#include "views/Dashboard/DashboardView.h"
#include "views/DevCleanup/DevCleanupView.h"
#include "views/Hardware/HardwareInfoView.h"
#include "views/Leftovers/LeftoversWatcherView.h"
#include "views/LoginItems/LoginItemsView.h"
#include "views/Maintenance/MaintenanceView.h"
#include "views/AppUpdates/AppUpdatesView.h"
#include "views/Malware/MalwareScanView.h"
#include "views/Orphans/OrphanListView.h"
#include "views/Privacy/PrivacyCleanView.h"
#include "views/SystemPrivacy/SystemPrivacyView.h"
#include "views/Settings/SettingsView.h"
#include "views/AppleFeatures/AppleFeaturesView.h"
#include "views/Performance/PerformanceView.h"
#include "views/Protection/ProtectionView.h"
#include "views/Shell/SidebarNavigation.h"
#include "views/DuplicateFinder/DuplicateFinderView.h"
#include "viewmodels/DuplicateFinder/DuplicateFinderModel.h"
#include "views/SpaceExplorer/SpaceExplorerView.h"
#include "views/SimilarPhotos/SimilarPhotosView.h"
#include "views/design/EmptyStateView.h"

#include <utility>

namespace DetailPages {

namespace {

// A cleaning category gets its row directly. The overview is kept out of that step even if it
// reports a category, and goes on to the search below.
std::optional<SidebarNavigation::Row> rowOf(const AppSection& section)
{
    using namespace SidebarNavigation;
    if (const std::optional<CleaningCategory> category = section.category(); category && !section.isOverview())
        return categoryRow(*category);
    // Settings is compared by itself, before the search, so its row is found whether or not
    // sections() lists it.
    if (section == settingsRow().section)
        return settingsRow();
    for (const Section& s : sections())
        for (const Row& row : s.rows)
            if (row.section == section)
                return row;
    // No row is an ordinary result: title() and icon() turn it into an empty string.
    return std::nullopt;
}

// A destination whose page is not part of the program yet: its name and
// symbol on the empty state.
QWidget* placeholder(const AppSection& section, QWidget* parent)
{
    // The third text stays empty, so the page shows no explanation, only what the sidebar row
    // provides.
    auto* page = new Design::EmptyStateView({title(section), icon(section), QString()}, parent);
    page->setObjectName(QStringLiteral("page.placeholder"));
    return page;
}

// The pages made from the state alone, by destination.
template <class Page>
QWidget* statePage(AppState& state, QWidget* parent)
{
    // Every instantiation has the same signature whatever Page is, so its address fits the
    // function pointer in the table below.
    return new Page(state, parent);
}

// make() searches this table before its switch, so a kind listed here never reaches a case there.
// A page belongs here only if its constructor takes just the state and the parent.
const struct {
    AppSection::Kind kind;
    QWidget* (*make)(AppState& state, QWidget* parent);
} statePages[] = {
    {AppSection::Kind::loginItems, statePage<LoginItemsView>},
    {AppSection::Kind::devCleanup, statePage<DevCleanupView>},
    {AppSection::Kind::maintenance, statePage<MaintenanceView>},
    {AppSection::Kind::appUpdates, statePage<AppUpdatesView>},
    {AppSection::Kind::appleFeatures, statePage<AppleFeaturesView>},
    {AppSection::Kind::hardware, statePage<HardwareInfoView>},
    {AppSection::Kind::apps, statePage<AppListView>},
    {AppSection::Kind::orphans, statePage<OrphanListView>},
    {AppSection::Kind::leftoversWatcher, statePage<LeftoversWatcherView>},
};

}  // namespace

QString title(const AppSection& section)
{
    const std::optional<SidebarNavigation::Row> row = rowOf(section);
    return row ? row->label : QString();
}

QString icon(const AppSection& section)
{
    const std::optional<SidebarNavigation::Row> row = rowOf(section);
    return row ? row->icon : QString();
}

// The order of the tests matters: `section` is dereferenced only after the empty case has
// returned, and the overview is taken before categories are looked at.
QWidget* make(const std::optional<AppSection>& section, AppState& state, PermissionCoordinator& permission,
              const Navigate& navigate, QWidget* parent, AIAdvisor* advisor)
{
    if (!section) {
        auto* page = new Design::EmptyStateView(
            {QStringLiteral("Sorvane"), QStringLiteral("internaldrive"),
             QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Select a tool from the sidebar."))},
            parent);
        // This object name differs from "page.placeholder", so an empty selection can be told from
        // a destination without a page.
        page->setObjectName(QStringLiteral("page.none"));
        return page;
    }
    if (section->isOverview())
        return new DashboardView(state, navigate, parent);
    if (const std::optional<CleaningCategory> category = section->category()) {
        CategoryDetailView::Options options;
        options.advisor = advisor;
        return new CategoryDetailView(state, *category, std::move(options), parent);
    }
    // Kinds are unique in the table, so the first match is the only one.
    for (const auto& page : statePages)
        if (page.kind == section->kind())
            return page.make(state, parent);
    switch (section->kind()) {
    case AppSection::Kind::settings:
        return new SettingsView(state, permission, false, parent);
    case AppSection::Kind::duplicates: {
        // A new finder for every page: its state ends with the page. Copies
        // it moved to the Trash make the Trash larger.
        auto* page = new DuplicateFinderView(std::make_unique<DuplicateFinder>(), parent);
        const DuplicateFinderModel& model = page->model();
        // `moving` carries over from one signal to the next, hence the mutable lambda. Signals
        // reading true, true, false, false remeasure once, at the first false. The page is the
        // connection's context, so the handler goes when the page does, while `state` is held by
        // reference and must outlive it.
        QObject::connect(&model, &DuplicateFinderModel::changed, page, [&state, &model, moving = false]() mutable {
            if (model.isMovingToTrash())
                moving = true;
            else if (std::exchange(moving, false))
                state.remeasureTrashBins();
        });
        return page;
    }
    case AppSection::Kind::protection:
        // A new audit with the standard tools each time the page is made.
        return new ProtectionView(ProtectionAudit(), parent);
    case AppSection::Kind::performance:
        // A new page each time: its inspection and process list end with it.
        return new PerformanceView(parent);
    case AppSection::Kind::spaceExplorer:
        return new SpaceExplorerView(parent);
    case AppSection::Kind::similarPhotos: {
        // A new finder for every page, at most 500 photos and 10,000 entries a scan.
        SimilarPhotoFinder::Options finder;
        finder.limits = {500, 10000};
        return new SimilarPhotosView(std::make_unique<SimilarPhotoFinder>(finder), parent);
    }
    case AppSection::Kind::malwareScan: {
        MalwareScanView::Options options;
        options.advisor = advisor;
        return new MalwareScanView(state, std::move(options), parent);
    }
    case AppSection::Kind::privacy:
        return new PrivacyCleanView(state, PrivacyCleanView::Options{.advisor = advisor, .confirmer = nullptr}, parent);
    case AppSection::Kind::systemPrivacy:
        return new SystemPrivacyView(state, SystemPrivacyView::Options{.advisor = advisor, .confirmer = nullptr},
                                     parent);
    // With this default, compilers do not warn about a kind that has no case: a newly added kind
    // shows the placeholder until it is entered in the table or the switch.
    default:
        return placeholder(*section, parent);
    }
}

}  // namespace DetailPages
