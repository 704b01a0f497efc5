#include "views/Settings/SettingsTestSupport.h"

#include "logic/utilities/AppLanguage.h"
#include "platform/ChildProcess.h"
#include "platform/Notifier.h"
#include "views/Settings/GeneralSettingsView.h"
#include "views/Settings/SettingsModel.h"
#include "support/LayoutOverride.h"

#include <QLabel>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>

namespace {

class GeneralSettingsTest : public SettingsTest {
protected:
    // Pass false for the tab as the main window shows it; the choice decides which window presents
    // the access prompt. Values the tab should start from have to be stored before this call.
    GeneralSettingsView& general(bool standalone = true)
    {
        SettingsView& view = makeView(standalone);
        return *qobject_cast<GeneralSettingsView*>(view.tabContent(SettingsTab::general));
    }

    // A control that is missing counts as unchecked, the same answer as one that is present but
    // off.
    bool checked(const QWidget& root, const QString& name)
    {
        const auto* button = find<QAbstractButton>(root, name);
        return button && button->isChecked();
    }
};

TEST_F(GeneralSettingsTest, FreshPreferencesShowTheDefaultsAndWriteNothing)
{
    GeneralSettingsView& tab = general();
    const struct {
        const char* control;
        bool checked;
    } cases[] = {
        {"appearance.system", true},
        {"appearance.light", false},
        {"appearance.dark", false},
        {"settings.general.launchAtLogin", false},
        {"settings.general.searchSensitivity.Strict", false},
        {"settings.general.searchSensitivity.Enhanced", true},
        {"settings.general.searchSensitivity.Deep", false},
        {"settings.general.menuBarMonitor", false},
        {"Sorvane.SoundEffects", true},
        {"settings.general.confirmBeforeDelete", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checked(tab, QString::fromLatin1(c.control)), c.checked) << c.control;
    auto* language = find<QComboBox>(tab, QStringLiteral("language"));
    ASSERT_NE(language, nullptr);
    // The item data holds the raw value that is stored, apart from the visible text checked next.
    EXPECT_EQ(language->currentData().toString(), AppLanguages::rawValue(AppLanguage::system));
    EXPECT_EQ(language->currentText(), QStringLiteral("System Default"));
    EXPECT_FALSE(find<QWidget>(tab, QStringLiteral("language.notice"))->isVisible());

    // Building the tab fills in all these controls, and none of that may be taken for a choice by
    // the user. AppleLanguages is in the list because choosing a language writes it too.
    for (const QString& key : {SettingsKeys::launchAtLogin, SettingsKeys::searchSensitivity,
                               SettingsKeys::confirmBeforeDelete, SettingsKeys::menuBarMonitor,
                               SettingsKeys::soundEffects, SettingsKeys::appLanguage,
                               QStringLiteral("Sorvane.Appearance"), QStringLiteral("AppleLanguages")})
        EXPECT_FALSE(preferences->contains(key)) << key.toStdString();
}

TEST_F(GeneralSettingsTest, StoredValuesAreShownAndUnknownOnesReadAsDefaults)
{
    // Raw values are matched by exact case, so "deep" is not "Deep" and falls back to Enhanced;
    // "xx" is no known language and falls back to the system default.
    preferences->setString(SettingsKeys::searchSensitivity, QStringLiteral("deep"));
    preferences->setString(SettingsKeys::appLanguage, QStringLiteral("xx"));
    preferences->setBool(SettingsKeys::confirmBeforeDelete, false);
    preferences->setString(QStringLiteral("Sorvane.Appearance"), QStringLiteral("dark"));
    GeneralSettingsView& tab = general();
    EXPECT_TRUE(checked(tab, QStringLiteral("settings.general.searchSensitivity.Enhanced")));
    EXPECT_EQ(find<QComboBox>(tab, QStringLiteral("language"))->currentText(), QStringLiteral("System Default"));
    EXPECT_FALSE(checked(tab, SettingsKeys::confirmBeforeDelete));
    EXPECT_TRUE(checked(tab, QStringLiteral("appearance.dark")));
    // Goes back to following the system, so that the dark theme set through the stored value is
    // not left in force.
    theme->setAppearance(Design::AppearanceMode::system);
}

TEST_F(GeneralSettingsTest, InertChoicesAreOnlyStored)
{
    GeneralSettingsView& tab = general();
    click(find<QRadioButton>(tab, QStringLiteral("settings.general.searchSensitivity.Deep")));
    // Confirmation is on by default, so a single click stores false.
    click(find<QAbstractButton>(tab, SettingsKeys::confirmBeforeDelete));
    EXPECT_EQ(preferences->stringValue(SettingsKeys::searchSensitivity), QStringLiteral("Deep"));
    EXPECT_EQ(preferences->boolValue(SettingsKeys::confirmBeforeDelete), false);
}

TEST_F(GeneralSettingsTest, SearchSensitivityReadsOnlyItsThreeRawValues)
{
    for (SearchSensitivity s : SearchSensitivities::allCases())
        EXPECT_EQ(SearchSensitivities::fromRawValue(SearchSensitivities::rawValue(s)), s);
    // Wrong case, a trailing blank and empty text all give no value. Choosing a default is left to
    // the caller, which can thus tell an unknown value from a stored Enhanced.
    for (const char* other : {"strict", "ENHANCED", "Deep ", ""})
        EXPECT_EQ(SearchSensitivities::fromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST_F(GeneralSettingsTest, AppearanceChoiceIsAppliedAndStored)
{
    GeneralSettingsView& tab = general();
    click(find<QAbstractButton>(tab, QStringLiteral("appearance.dark")));
    EXPECT_EQ(preferences->stringValue(QStringLiteral("Sorvane.Appearance")), QStringLiteral("dark"));
    // The theme changes with the click itself, without a restart.
    EXPECT_EQ(Design::currentAppearance(), Design::Appearance::dark);
    click(find<QAbstractButton>(tab, QStringLiteral("appearance.system")));
    EXPECT_EQ(preferences->stringValue(QStringLiteral("Sorvane.Appearance")), QStringLiteral("system"));
}

TEST_F(GeneralSettingsTest, TheAccessRowFollowsTheStateObject)
{
    const struct {
        bool granted;
        const char* title;
        const char* detail;
        const char* tile;
        bool setUpShown;
    } cases[] = {
        {true, "Full access", "Ready for protected locations", "access.tile.granted", false},
        {false, "Limited access", "Some locations are unavailable", "access.tile.limited", true},
    };
    for (const auto& c : cases) {
        // Each case gets a new state, and the access answer is set before the tab is built so the
        // row starts out with it.
        makeState();
        access->granted = c.granted;
        GeneralSettingsView& tab = general();
        flushEvents();
        EXPECT_EQ(textOf(tab, QStringLiteral("access.title")), QString::fromLatin1(c.title));
        EXPECT_EQ(textOf(tab, QStringLiteral("access.detail")), QString::fromLatin1(c.detail));
        // The tile's object name itself depends on the access, so finding it by name shows which
        // of the two is displayed.
        EXPECT_NE(tab.findChild<QWidget*>(QString::fromLatin1(c.tile)), nullptr);
        EXPECT_TRUE(find<QWidget>(tab, QStringLiteral("access.check"))->isVisible());
        EXPECT_EQ(find<QWidget>(tab, QStringLiteral("access.setup"))->isVisible(), c.setUpShown);
        // The view is built on the state and the coordinator, so it goes before the next pass
        // makes new ones.
        views.clear();
    }
}

TEST_F(GeneralSettingsTest, CheckAccessProbesForBothHolders)
{
    makeState();
    access->granted = false;
    GeneralSettingsView& tab = general();
    // Taken after the tab is built, so probes made while building it do not count as the effect of
    // the click.
    const int before = access->probes;
    // Only the coordinator's side is granted. Its hasFullDiskAccess() turning true shows that it
    // looked again, and the higher probe count shows that the state's side was asked as well.
    accessManager->granted = true;
    click(find<QPushButton>(tab, QStringLiteral("access.check")));
    ASSERT_TRUE(eventually([&] { return coordinator->hasFullDiskAccess(); }));
    EXPECT_GT(access->probes, before);
}

TEST_F(GeneralSettingsTest, SetUpWithAccessAlreadyHeldOpensNothing)
{
    makeState();
    access->granted = false;
    accessManager->granted = true;
    GeneralSettingsView& tab = general(true);
    const int before = access->probes;
    // Latches any moment at which a request was shown. Reading isRequesting() at the end would
    // miss a prompt that opened and closed again.
    bool opened = false;
    QObject::connect(coordinator.get(), &PermissionCoordinator::isRequestingChanged,
                     [&] { opened = opened || coordinator->isRequesting(); });
    click(find<QPushButton>(tab, QStringLiteral("access.setup")));
    // The probe is the sign that the click has been dealt with; checking for a prompt before it
    // would pass too early.
    ASSERT_TRUE(eventually([&] { return access->probes > before; }));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(coordinator->isRequestUnderWay());
}

TEST_F(GeneralSettingsTest, SetUpAsksInTheWindowThatShowsTheTab)
{
    makeState();
    access->granted = false;
    // With access refused on both sides the button has to lead to a prompt, unlike in the test
    // before.
    accessManager->granted = false;
    const struct {
        bool standalone;
        PermissionCoordinator::Presentation presentation;
    } cases[] = {{true, PermissionCoordinator::Presentation::settingsWindow},
                 {false, PermissionCoordinator::Presentation::mainWindow}};
    for (const auto& c : cases) {
        GeneralSettingsView& tab = general(c.standalone);
        click(find<QPushButton>(tab, QStringLiteral("access.setup")));
        ASSERT_TRUE(eventually([&] { return coordinator->isRequesting(); }));
        EXPECT_EQ(coordinator->presentation(), c.presentation);
        EXPECT_EQ(coordinator->context(), PermissionCoordinator::PromptContext::general());
        // Ends the request so that the next case starts without one; otherwise its wait for
        // isRequesting() would be met by the old prompt.
        coordinator->dismiss(false);
    }
}

TEST_F(GeneralSettingsTest, LanguageChangeStoresItAndOffersARelaunch)
{
    GeneralSettingsView& tab = general();
    auto* language = find<QComboBox>(tab, QStringLiteral("language"));
    QWidget* notice = find<QWidget>(tab, QStringLiteral("language.notice"));
    // The restart notice depends on the language at launch, so the rest of the test holds only if
    // that was the system default.
    ASSERT_EQ(state->languageAtLaunch(), AppLanguage::system);

    // The box lists the languages in the order of allCases(), so a position there serves as the
    // index here.
    language->setCurrentIndex(int(AppLanguages::allCases().indexOf(AppLanguage::french)));
    flushEvents();
    EXPECT_EQ(preferences->stringValue(SettingsKeys::appLanguage), QStringLiteral("fr"));
    // The choice is stored twice: as the raw value under the program's own key, and as a list with
    // one entry under AppleLanguages.
    EXPECT_EQ(preferences->stringListValue(QStringLiteral("AppleLanguages")), QStringList{QStringLiteral("fr")});
    EXPECT_TRUE(state->settingsNeedLanguageRestart());
    EXPECT_TRUE(notice->isVisible());

    language->setCurrentIndex(int(AppLanguages::allCases().indexOf(AppLanguage::system)));
    flushEvents();
    // Returning to the system default removes the override instead of storing a value for it. As
    // this is again the language at launch, the need for a restart is withdrawn too.
    EXPECT_FALSE(preferences->contains(QStringLiteral("AppleLanguages")));
    EXPECT_FALSE(state->settingsNeedLanguageRestart());
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(GeneralSettingsTest, RelaunchQuitsOnlyAfterTheNewStartStarted)
{
    state = nullptr;
    makeState();
    // Sets the flag directly, so the relaunch button is offered without a language being changed
    // first.
    state->setSettingsNeedLanguageRestart(true);
    GeneralSettingsView& tab = general();
    auto* relaunch = find<QPushButton>(tab, QStringLiteral("language.relaunch"));

    // The first attempt fails: it is counted and logged, but the running program must stay, or the
    // user would be left with none. The button stays visible for another try.
    relaunchError = ProcessLaunchError{ENOENT};
    click(relaunch);
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(log.messages(LogLevel::error)
                    .contains(QStringLiteral("Failed to relaunch Sorvane: ") + ProcessLaunchError{ENOENT}.description()));
    EXPECT_TRUE(relaunch->isVisible());

    // With the error gone the second click starts the new process, and only then is quitting asked
    // for: two relaunches, one quit.
    relaunchError.reset();
    click(relaunch);
    EXPECT_EQ(relaunches, 2);
    EXPECT_EQ(quits, 1);
}

TEST_F(GeneralSettingsTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    GeneralSettingsView& tab = general();
    auto* login = find<QAbstractButton>(tab, SettingsKeys::launchAtLogin);
    click(login);
    EXPECT_EQ(preferences->boolValue(SettingsKeys::launchAtLogin), true);
    // The line breaks on both sides make this match the whole Exec line, so extra arguments would
    // fail it.
    EXPECT_TRUE(Fixture::readFile(autostart->filePath()).contains("\nExec=/opt/sorvane/bin/sorvane\n"));
    click(login);
    EXPECT_EQ(preferences->boolValue(SettingsKeys::launchAtLogin), false);
    // Switching off deletes the entry; a file left behind and marked as disabled would fail here.
    EXPECT_FALSE(Fixture::exists(autostart->filePath()));
}

TEST_F(GeneralSettingsTest, AFailedLoginItemWriteRevertsTheSwitch)
{
    // A plain file takes the name of the folder that the entry must be written into, so the write
    // cannot succeed.
    Fixture::writeFile(configFolder() + QStringLiteral("/autostart"), QByteArray("in the way"));
    GeneralSettingsView& tab = general();
    auto* login = find<QAbstractButton>(tab, SettingsKeys::launchAtLogin);
    click(login);
    EXPECT_FALSE(login->isChecked());
    EXPECT_EQ(preferences->boolValue(SettingsKeys::launchAtLogin), false);
    const QStringList errors = log.messages(LogLevel::error);
    // Exactly one error: setting the switch back must not count as another click and start a
    // second attempt.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Failed to enable launch at login: ")));
}

TEST_F(GeneralSettingsTest, EachMenuBarMonitorChangeNotifiesOnce)
{
    int notices = 0;
    // The notifier is shared and outlives this test, while the lambda refers to a local counter,
    // so the connection is cut at the end.
    const QMetaObject::Connection connection =
        QObject::connect(&Notifier::shared(), &Notifier::menuBarMonitorChanged, [&] { ++notices; });
    GeneralSettingsView& tab = general();
    // Building the tab sets the switch from the stored value, which must not announce a change.
    EXPECT_EQ(notices, 0);
    auto* monitor = find<QAbstractButton>(tab, SettingsKeys::menuBarMonitor);
    click(monitor);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(preferences->boolValue(SettingsKeys::menuBarMonitor), true);
    click(monitor);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(preferences->boolValue(SettingsKeys::menuBarMonitor), false);
    QObject::disconnect(connection);
}

// Fault: where the desktop has no tray the setting still promised a monitor
// in the menu bar and a program running on in the background.
TEST_F(GeneralSettingsTest, WithoutATrayTheMonitorSettingSaysClosingQuits)
{
    // The tray matters only in the desktop layout: the macOS row has no tray either, yet its note
    // must still say that the program keeps running.
    const struct {
        PlatformLayout::Kind layout;
        bool tray;
        bool saysItQuits;
    } cases[] = {
        {PlatformLayout::Kind::desktop, false, true},
        {PlatformLayout::Kind::desktop, true, false},
        {PlatformLayout::Kind::macOS, false, false},
    };
    // The views below are built directly and not through makeView(), so the state and coordinator
    // they refer to must already exist.
    if (!state)
        makeState();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "desktop " << (c.layout == PlatformLayout::Kind::desktop) << ", tray "
                                        << c.tray);
        // Declared before the view, so it is destroyed after it and the layout stays in force for
        // the view's whole life.
        const LayoutOverride layout(c.layout);
        SettingsServices withTray = services();
        // Replaces just this one service in a copy. The lambda refers to the current case, which
        // outlives the view built below.
        withTray.trayAvailable = [&c] { return c.tray; };
        SettingsView view(*state, *coordinator, true, withTray);
        auto* tab = qobject_cast<GeneralSettingsView*>(view.tabContent(SettingsTab::general));
        ASSERT_NE(tab, nullptr);
        const auto* note = find<QLabel>(*tab, QStringLiteral("menuBarMonitor.note"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text().contains(QStringLiteral("quits when its last window is closed")), c.saysItQuits)
            << note->text().toStdString();
        // The two sentences exclude each other, so each case checks that one is there and the
        // other is not.
        EXPECT_EQ(note->text().contains(QStringLiteral("keeps running in the background")), !c.saysItQuits);
    }
}

}  // namespace
