/*
 * Builds the general settings page and connects its controls to the places where their values take
 * effect: the preferences, the theme, the login item and the permission coordinator. The
 * constructor lays out the sections, then sets up a state watch and draws the access status and
 * the language notice for the first time. Access probes are started by refreshAccess(), and a
 * changed result comes back through the watch to redrawAccess(). A new language is stored at once
 * but needs a restart, so a flag in the app state controls the notice that offers one.
 */
#include "views/Settings/GeneralSettingsView.h"

#include "logic/utilities/AppLanguage.h"
#include "logic/utilities/Logger.h"
#include "models/Localizable.h"
#include "platform/AppBundle.h"
#include "platform/AutostartEntry.h"
#include "platform/ChildProcess.h"
#include "platform/Notifier.h"
#include "platform/Preferences.h"
#include "platform/SystemWords.h"
#include "viewmodels/AppState.h"
#include "views/Settings/SettingsForm.h"
#include "views/Components/StateWatch.h"
#include "views/MenuBar/MenuBarMonitor.h"
#include "views/Settings/SettingsModel.h"
#include "views/design/Components.h"
#include "views/design/Button.h"
#include "views/design/Icons.h"
#include "views/design/ThemeManager.h"
#include "views/design/Toggles.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SettingsForm;

// The state and the coordinator are held by reference and must outlive the view, while the
// services are copied. Their theme, login item, logger and functions are used without null checks.
GeneralSettingsView::GeneralSettingsView(AppState& state, PermissionCoordinator& permission,
                                         PermissionCoordinator::Presentation presentation,
                                         const SettingsServices& services, QWidget* parent)
    : QWidget(parent), state_(state), permission_(permission), presentation_(presentation), services_(services)
{
    auto* form = Form::filling(this);

    appearanceSection_ = form->addSection(Localizable::tr("Appearance"));
    buildAppearance();
    QVBoxLayout* access = form->addSection(SystemWords::tr("Full Disk Access"));
    auto* accessRow = new QWidget;
    access->addWidget(accessRow);
    accessRow->setObjectName(QStringLiteral("access"));
    auto* row = Design::row(12, accessRow);
    // The holder keeps a fixed place in the row, so redrawAccess() can delete the tile and make
    // another without disturbing the layout.
    accessTileHolder_ = new QWidget;
    accessTileHolder_->setFixedSize(32, 32);
    row->addWidget(accessTileHolder_);
    auto* texts = Design::column(3);
    accessTitle_ = new QLabel;
    accessTitle_->setObjectName(QStringLiteral("access.title"));
    accessTitle_->setFont(Design::font(13, QFont::DemiBold));
    // Starts empty, like the title; redrawAccess() supplies both texts.
    accessDetail_ = caption({});
    accessDetail_->setObjectName(QStringLiteral("access.detail"));
    texts->addWidget(accessTitle_);
    texts->addWidget(accessDetail_);
    row->addLayout(texts, 1);
    auto* check = new Design::Button(Localizable::tr("Check access"));
    check->setObjectName(QStringLiteral("access.check"));
    connect(check, &QPushButton::clicked, this, &GeneralSettingsView::refreshAccess);
    row->addWidget(check);
    setUp_ = new Design::Button(Localizable::tr("Set up"), {.style = Design::Button::Style::prominent});
    setUp_->setObjectName(QStringLiteral("access.setup"));
    connect(setUp_, &QPushButton::clicked, this, &GeneralSettingsView::requestAccess);
    row->addWidget(setUp_);

    QVBoxLayout* language = form->addSection(Localizable::tr("Language"));
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(new QLabel(Localizable::tr("Language")));
    languageRow->addStretch(1);
    language_ = new QComboBox;
    language_->setObjectName(QStringLiteral("language"));
    // Items are added in the order of allCases(), and chooseLanguage() turns a combo box index
    // back into a language by that same order.
    for (AppLanguage choice : AppLanguages::allCases())
        language_->addItem(Localizable::tr(qPrintable(AppLanguages::displayName(choice))),
                           AppLanguages::rawValue(choice));
    // The stored code when it names a language, else the language in effect.
    Preferences& preferences = state_.preferences();
    const std::optional<QString> storedCode = preferences.stringValue(SettingsKeys::appLanguage);
    // A stored code that names no language is shown as the system choice. AppLanguages::current()
    // is asked only when nothing is stored.
    const AppLanguage shown =
        storedCode ? AppLanguages::fromRawValue(*storedCode).value_or(AppLanguage::system)
                   : AppLanguages::current(preferences, AppBundle::main().bundleIdentifier());
    language_->setCurrentIndex(int(AppLanguages::allCases().indexOf(shown)));
    // Connected after the items and the selection are in place. Adding the first item already
    // moves the index from -1 to 0, which would otherwise store the first language just by opening
    // the page.
    connect(language_, &QComboBox::currentIndexChanged, this, &GeneralSettingsView::chooseLanguage);
    languageRow->addWidget(language_);
    language->addLayout(languageRow);
    // Built in any case and shown or hidden by redrawLanguageNotice(), so the notice can appear
    // right after a choice.
    languageNotice_ = new QWidget;
    languageNotice_->setObjectName(QStringLiteral("language.notice"));
    auto* notice = new QVBoxLayout(languageNotice_);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->addWidget(caption(Localizable::tr("Restart Sorvane to apply the selected language.")));
    auto* relaunchRow = new QHBoxLayout;
    auto* relaunch = new Design::Button(Localizable::tr("Relaunch Now"));
    relaunch->setObjectName(QStringLiteral("language.relaunch"));
    connect(relaunch, &QPushButton::clicked, this, &GeneralSettingsView::relaunchApp);
    relaunchRow->addWidget(relaunch);
    relaunchRow->addStretch(1);
    notice->addLayout(relaunchRow);
    language->addWidget(languageNotice_);

    QVBoxLayout* startup = form->addSection(Localizable::tr("Startup"));
    launchAtLogin_ = preferenceSwitch(QT_TRANSLATE_NOOP("Localizable", "Launch Sorvane at login"),
                                      SettingsKeys::launchAtLogin, false, preferences);
    // This adds the effect on the system to the switch, which by itself is tied to the preference.
    connect(launchAtLogin_, &QAbstractButton::toggled, this, &GeneralSettingsView::toggleLaunchAtLogin);
    startup->addWidget(launchAtLogin_);

    QVBoxLayout* scanning = form->addSection(Localizable::tr("App Scanning"));
    scanning->addWidget(new QLabel(Localizable::tr("Search sensitivity")));
    // The group makes the options exclude one another whatever widget they end up in.
    auto* sensitivities = new QButtonGroup(this);
    const SearchSensitivity stored = SearchSensitivities::stored(preferences);
    for (SearchSensitivity choice : SearchSensitivities::allCases()) {
        const QString raw = SearchSensitivities::rawValue(choice);
        auto* option = new Design::RadioButton(Localizable::tr(qPrintable(raw)));
        option->setObjectName(SettingsKeys::searchSensitivity + QLatin1Char('.') + raw);
        // Set before the signal is connected, so showing the stored choice does not write it back.
        option->setChecked(choice == stored);
        sensitivities->addButton(option);
        connect(option, &QRadioButton::toggled, this, [this, raw](bool on) {
            // A change of option emits toggled twice, with false for the old option and true for
            // the new one; only the latter may store its value.
            if (on)
                state_.preferences().setString(SettingsKeys::searchSensitivity, raw);
        });
        scanning->addWidget(option);
        auto* description = caption(Localizable::tr(SearchSensitivities::description(choice)));
        description->setContentsMargins(26, 0, 0, 4);
        scanning->addWidget(description);
    }

    QVBoxLayout* monitor = form->addSection(Localizable::tr("System Monitor"));
    auto* menuBar =
        preferenceSwitch(SystemWords::source(QT_TRANSLATE_NOOP("Localizable", "Show system monitor in menu bar")),
                         SettingsKeys::menuBarMonitor, false, preferences);
    // The signal carries no value, so a listener has to look up the setting itself.
    connect(menuBar, &QAbstractButton::toggled, this, [] { Q_EMIT Notifier::shared().menuBarMonitorChanged(); });
    monitor->addWidget(menuBar);
    // The note is chosen once, when the page is built; a tray that appears later does not change
    // the text of an existing page.
    auto* monitorNote = caption(
        MenuBarMonitors::lacksPlace(services_.trayAvailable)
            ? Localizable::tr("This desktop shows no tray icons, so the monitor has no place to appear, and Sorvane "
                              "quits when its last window is closed.")
            : SystemWords::tr("Live CPU, memory, and disk meters in the menu bar. Sorvane keeps "
                              "running in the background while this is on."));
    monitorNote->setObjectName(QStringLiteral("menuBarMonitor.note"));
    monitor->addWidget(monitorNote);

    QVBoxLayout* sound = form->addSection(Localizable::tr("Sound"));
    sound->addWidget(preferenceSwitch(QT_TRANSLATE_NOOP("Localizable", "Play sound effects"),
                                      SettingsKeys::soundEffects, true, preferences));

    QVBoxLayout* safety = form->addSection(Localizable::tr("Safety"));
    safety->addWidget(preferenceSwitch(QT_TRANSLATE_NOOP("Localizable", "Confirm before deleting files"),
                                       SettingsKeys::confirmBeforeDelete, true, preferences));
    form->finish();

    // A change of either field redraws both parts, which is harmless because each redraw just
    // copies the current state into its widgets.
    new StateWatch(state_, {AppState::Field::hasFullDiskAccess, AppState::Field::settingsNeedLanguageRestart},
                   [this] {
                       redrawAccess();
                       redrawLanguageNotice();
                   },
                   this);
    // Access may be granted in another program, so coming back to this one is the moment to probe
    // again. A hidden page skips this, as showEvent() probes when it is next shown.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        if (appState == Qt::ApplicationActive && isVisible())
            refreshAccess();
    });
    // Draws what the state knows already; the probe follows with the first showing.
    redrawAccess();
    redrawLanguageNotice();
}

// Needs appearanceSection_, which the constructor sets just before the call.
void GeneralSettingsView::buildAppearance()
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Localizable::tr("Appearance")));
    row->addStretch(1);
    appearance_ = new Design::SegmentedControl;
    appearance_->setObjectName(QStringLiteral("appearance"));
    appearance_->setAccessibleName(Localizable::tr("Appearance"));
    for (Design::AppearanceMode mode : Design::allAppearanceModes) {
        // The mode's number serves as the segment's id. The same number comes back in
        // segmentChosen and is cast to the mode again.
        QAbstractButton* option = appearance_->addSegment(Design::label(mode), Design::symbolName(mode), int(mode));
        option->setObjectName(QStringLiteral("appearance.") + Design::rawValue(mode));
    }
    // Comes before the connection below, so selecting the current mode does not set the theme
    // anew.
    appearance_->setCurrent(int(services_.theme->appearance()));
    connect(appearance_, &Design::SegmentedControl::segmentChosen, this,
            [this](int mode) { services_.theme->setAppearance(Design::AppearanceMode(mode)); });
    row->addWidget(appearance_);
    appearanceSection_->addLayout(row);
}

// Brings the tile, the texts and the Set up button in line with the state's access flag. It starts
// no probe itself, so the watch can call it freely.
void GeneralSettingsView::redrawAccess()
{
    const bool granted = state_.hasFullDiskAccess();
    // The pointer is null on the first call, where delete does nothing. Later, deleting the old
    // tile also takes it out of the holder.
    delete accessTile_;
    accessTile_ = new Design::IconTile(granted ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("lock.shield"),
                                       {.tint = granted ? Design::Tint::green : Design::Tint::orange,
                                        .size = 32,
                                        .corner = 9},
                                       accessTileHolder_);
    accessTile_->setObjectName(granted ? QStringLiteral("access.tile.granted") : QStringLiteral("access.tile.limited"));
    // The holder has no layout, so the tile is placed by hand, filling the 32 by 32 square.
    accessTile_->setGeometry(0, 0, 32, 32);
    // A child created after its parent became visible stays hidden until it is shown explicitly,
    // as happens when access changes while the page is open.
    accessTile_->show();
    accessTitle_->setText(granted ? Localizable::tr("Full access") : Localizable::tr("Limited access"));
    accessDetail_->setText(granted ? Localizable::tr("Ready for protected locations")
                                   : Localizable::tr("Some locations are unavailable"));
    setUp_->setVisible(!granted);
}

void GeneralSettingsView::redrawLanguageNotice()
{
    languageNotice_->setVisible(state_.settingsNeedLanguageRestart());
}

void GeneralSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshAccess();
}

// The two probes serve different readers: this page draws from the state object, while the
// coordinator keeps a status of its own. Right after the call the state may still hold the old
// answer, so do not read it here; the watch reports a change.
void GeneralSettingsView::refreshAccess()
{
    state_.checkFullDiskAccess();
    permission_.refreshStatus();
}

void GeneralSettingsView::requestAccess()
{
    // The callback may run after the page has been closed and destroyed; the guarded pointer is
    // null then and no refresh is attempted.
    QPointer<GeneralSettingsView> self(this);
    permission_.requestAccess(PermissionCoordinator::PromptContext::general(), presentation_, {}, [self] {
        if (self)
            self->refreshAccess();
    });
}

void GeneralSettingsView::chooseLanguage(int index)
{
    // A combo box reports -1 when nothing is selected, which must not reach at().
    if (index < 0 || index >= AppLanguages::allCases().size())
        return;
    const AppLanguage language = AppLanguages::allCases().at(index);
    Preferences& preferences = state_.preferences();
    preferences.setString(SettingsKeys::appLanguage, AppLanguages::rawValue(language));
    AppLanguagePreferences::apply(language, preferences);
    // Compares with the language the program started in, not with the previous choice. Started in
    // English, a switch to German sets the flag; going back to English clears it and the notice
    // disappears.
    state_.setSettingsNeedLanguageRestart(language != state_.languageAtLaunch());
}

void GeneralSettingsView::toggleLaunchAtLogin(bool enabled)
{
    // An empty result means success, and then the switch and the preference already agree with the
    // login item.
    const std::optional<QString> error = enabled ? services_.autostart->enable() : services_.autostart->disable();
    if (!error)
        return;
    services_.logger->log((enabled ? QStringLiteral("Failed to enable launch at login: ")
                                   : QStringLiteral("Failed to disable launch at login: "))
                              + *error,
                          LogLevel::error, QStringLiteral("toggleLaunchAtLogin(_:)"));
    // Stored explicitly because the blocked switch below cannot report its change. If enabling
    // fails, enabled is true, so false is stored and the switch goes back to off.
    state_.preferences().setBool(SettingsKeys::launchAtLogin, !enabled);
    // Without the blocker, setting the switch back would emit toggled and call this method again
    // with the opposite value, starting a second attempt on the login item.
    const QSignalBlocker blocker(launchAtLogin_);
    launchAtLogin_->setChecked(!enabled);
}

// The new process is started first and the running one quits only after that succeeded, so a
// failed start does not leave the user without the program.
void GeneralSettingsView::relaunchApp()
{
    if (const std::optional<ProcessLaunchError> error = services_.relaunch()) {
        services_.logger->log(QStringLiteral("Failed to relaunch Sorvane: ") + error->description(), LogLevel::error,
                              QStringLiteral("relaunchApp()"));
        return;
    }
    services_.quit();
}
