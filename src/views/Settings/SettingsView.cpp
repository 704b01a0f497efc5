/*
 * Assembles the settings page: it fills in the services the caller left empty, then builds an
 * optional header, a segmented control and a stack with one page per tab. A click, a call from
 * outside and the state's request for the update settings all go through selectTab, which moves
 * the recorded tab, the segment and the page together. That request is looked for both when the
 * state changes and when the view is shown, and is cleared once answered.
 */
#include "views/Settings/SettingsView.h"

#include "logic/utilities/Logger.h"
#include "models/Localizable.h"
#include "platform/AutostartEntry.h"
#include "platform/Workspace.h"
#include "services/UpdateService/UpdateService.h"
#include "viewmodels/AppState.h"
#include "views/Settings/AboutSettingsView.h"
#include "views/Settings/CleaningSettingsView.h"
#include "views/Settings/GeneralSettingsView.h"
#include "views/Settings/ScheduleSettingsView.h"
#include "views/Settings/SettingsForm.h"
#include "views/Components/StateWatch.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/ThemeManager.h"
#include "views/design/Toggles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace SettingsForm;

namespace {

// The tab content, clipped to a rounded rectangle of radius 16.
class RoundedStack : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;

protected:
    // A mask is a fixed region in the widget's own pixels, so it has to be rebuilt for each new
    // size. It clips the child pages too, which a rounded background painted behind them would
    // not.
    void resizeEvent(QResizeEvent* event) override
    {
        QStackedWidget::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

}  // namespace

SettingsView::SettingsView(AppState& state, PermissionCoordinator& permission, bool standalone, QWidget* parent)
    : SettingsView(state, permission, standalone, SettingsServices{}, parent)
{
}

// The services are completed before any page is built, because the pages receive them in this
// constructor. `trayAvailable` gets no default here and is passed on as it came, possibly empty.
SettingsView::SettingsView(AppState& state, PermissionCoordinator& permission, bool standalone,
                           SettingsServices services, QWidget* parent)
    : QWidget(parent), state_(state), permission_(permission), standalone_(standalone), services_(std::move(services))
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(Localizable::tr("Settings"));
    if (!services_.theme)
        services_.theme = &Design::ThemeManager::shared();
    if (!services_.updates)
        services_.updates = &UpdateService::shared();
    // services_ only points at the entry, and ownAutostart_ owns it. Members are destroyed before
    // the QWidget base deletes the child pages, so a page must not use the entry in its
    // destructor.
    if (!services_.autostart) {
        ownAutostart_ = std::make_unique<AutostartEntry>();
        services_.autostart = ownAutostart_.get();
    }
    if (!services_.folderPicker)
        services_.folderPicker = SettingsServicesDefaults::pickFolders;
    if (!services_.relaunch)
        services_.relaunch = SettingsServicesDefaults::relaunchProgram;
    if (!services_.quit)
        services_.quit = [] { QCoreApplication::quit(); };
    if (!services_.openURL)
        services_.openURL = DesktopWorkspace::openWithDesktop;
    if (!services_.logger)
        services_.logger = &Logger::shared();

    auto* backdropLayout = new QVBoxLayout(this);
    backdropLayout->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new Design::AmbientBackdrop;
    backdropLayout->addWidget(backdrop);
    auto* centring = new QHBoxLayout(backdrop);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* block = new QWidget;
    // In a wider window the content stays at this width, in the middle of the backdrop.
    block->setMaximumWidth(960);
    centring->addWidget(block);
    auto* column = Design::column(18, block, {24, 24, 24, 24});

    if (!standalone_) {
        header_ = new QWidget;
        header_->setObjectName(QStringLiteral("settings.header"));
        auto* row = Design::row(14, header_, {4, 0, 4, 0});
        row->addWidget(new Design::IconTile(QStringLiteral("gearshape.fill"),
                                            {.tint = Design::Tint::accent, .size = 44, .corner = 12}));
        auto* titles = Design::column(3);
        auto* title = new QLabel(Localizable::tr("Settings"));
        title->setFont(Design::font(26, QFont::Bold));
        titles->addWidget(title);
        auto* subtitle = new SecondaryLabel(Localizable::tr("Make Sorvane work your way."));
        subtitle->setFont(Design::font(13));
        titles->addWidget(subtitle);
        row->addLayout(titles);
        row->addStretch(1);
        auto* versions = Design::column(3);
        auto* version = new SecondaryLabel(
            Localizable::tr("Version %@").replace(QStringLiteral("%@"), UpdateService::installedVersion()));
        version->setObjectName(QStringLiteral("settings.version"));
        auto* build = new SecondaryLabel(
            Localizable::tr("Build %@").replace(QStringLiteral("%@"), UpdateService::installedBuild()));
        build->setObjectName(QStringLiteral("settings.build"));
        for (QLabel* line : {static_cast<QLabel*>(version), static_cast<QLabel*>(build)}) {
            line->setFont(Design::font(11));
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            line->setAlignment(Qt::AlignRight);
            versions->addWidget(line);
        }
        row->addLayout(versions);
        column->addWidget(header_);
    }

    tabButtons_ = new Design::SegmentedControl;
    tabButtons_->setObjectName(QStringLiteral("settings.tabs"));
    tabButtons_->setAccessibleName(Localizable::tr("Settings"));
    tabButtons_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (SettingsTab tab : SettingsTabs::allCases()) {
        // The enum value serves as the segment's id, which segmentChosen hands back to be cast to
        // a tab again. The raw value is the text to translate and, untranslated, part of the
        // object name, so that name is the same in every language.
        QAbstractButton* button = tabButtons_->addSegment(Localizable::tr(qPrintable(SettingsTabs::rawValue(tab))),
                                                          SettingsTabs::symbolName(tab), int(tab));
        button->setObjectName(QStringLiteral("settings.tab.") + SettingsTabs::rawValue(tab));
    }
    column->addWidget(tabButtons_);
    connect(tabButtons_, &Design::SegmentedControl::segmentChosen, this, [this](int id) { selectTab(SettingsTab(id)); });

    pages_ = new RoundedStack;
    pages_->setObjectName(QStringLiteral("settings.pages"));
    const auto presentation = standalone_ ? PermissionCoordinator::Presentation::settingsWindow
                                          : PermissionCoordinator::Presentation::mainWindow;
    // The pages must be added in the order of SettingsTabs::allCases(), because selectTab and
    // tabContent use a tab's index there as its index in the stack. Schedule, for example, is
    // third in both.
    pages_->addWidget(new GeneralSettingsView(state_, permission_, presentation, services_));
    pages_->addWidget(new CleaningSettingsView(state_, services_));
    pages_->addWidget(new ScheduleSettingsView(state_));
    pages_->addWidget(new AboutSettingsView(*services_.updates, services_.openURL));
    column->addWidget(pages_, 1);
    // Comes after the control and the stack are filled, since selectTab works on both.
    selectTab(SettingsTab::general);

    // Catches a request raised while the view already exists; showEvent finds one raised earlier.
    if (!standalone_)
        new StateWatch(state_, {AppState::Field::showUpdateSettings}, [this] { openUpdateSettingsWhenAsked(); }, this);
}

// Defined here, where AutostartEntry is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
SettingsView::~SettingsView() = default;

// Segments are addressed by enum value but pages by position in allCases(), hence the two
// different conversions.
void SettingsView::selectTab(SettingsTab tab)
{
    selectedTab_ = tab;
    tabButtons_->setCurrent(int(tab));
    pages_->setCurrentIndex(int(SettingsTabs::allCases().indexOf(tab)));
}

QAbstractButton* SettingsView::tabButton(SettingsTab tab) const
{
    return tabButtons_->segment(int(tab));
}

QWidget* SettingsView::tabContent(SettingsTab tab) const
{
    return pages_->widget(int(SettingsTabs::allCases().indexOf(tab)));
}

// A flag set before the view was built may bring no further change for the watch to report, so it
// is checked at each showing.
void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    openUpdateSettingsWhenAsked();
}

// The standalone view returns without clearing the flag, which leaves the request for the main
// window's page to answer.
void SettingsView::openUpdateSettingsWhenAsked()
{
    if (standalone_ || !state_.showUpdateSettings())
        return;
    selectTab(SettingsTab::about);
    // Clearing makes the request count once; left set, it would pull the user back to Updates at
    // the next showing. If the change triggers the watch again, that call ends at the check above.
    state_.setShowUpdateSettings(false);
}
