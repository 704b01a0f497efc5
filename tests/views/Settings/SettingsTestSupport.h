/*
 * Gives settings tests a fixture that builds settings views on replaceable services and records
 * what the views ask of them. A test calls makeView, which makes the state if there is none, wires
 * services() into a new view and shows it; the test then finds widgets by object name and works
 * them with click. The service callbacks read their answers from the fixture when called, so an
 * answer can be set after the view exists.
 */
#pragma once

#include "platform/AutostartEntry.h"
#include "platform/ChildProcess.h"
#include "services/UpdateService/UpdateService.h"
#include "viewmodels/AppStateTestSupport.h"
#include "views/Settings/SettingsServices.h"
#include "views/Settings/SettingsView.h"
#include "views/design/ThemeManager.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QToolButton>
#include <QLabel>
#include <QPromise>

#include <memory>

// A state object on fakes (see AppStateTest) with the settings view's other
// services made by the test: the appearance on the test's store, a release
// check whose transport never answers, the login item in the scratch
// folder, a folder picker that answers what the test says, and a relaunch
// and quit that only count.
class SettingsTest : public AppStateTest {
protected:
    static inline const QString manifestAddress = QStringLiteral("https://releases.example/cleaner/latest.json");

    void SetUp() override
    {
        // The base fixture goes first, since the theme is built on its preferences.
        AppStateTest::SetUp();
        theme = std::make_unique<Design::ThemeManager>(*preferences);
        updates = makeUpdateService(manifestAddress);
        autostart = std::make_unique<AutostartEntry>(AutostartEntry::Options{
            .configFolder = configFolder(), .executable = QStringLiteral("/opt/sorvane/bin/sorvane"),
            .name = QStringLiteral("Sorvane")});
    }

    void TearDown() override
    {
        // The views go first because they use the services reset below and the base fixture's
        // state.
        views.clear();
        updates.reset();
        theme.reset();
        AppStateTest::TearDown();
    }

    std::unique_ptr<UpdateService> makeUpdateService(const QString& address)
    {
        return std::make_unique<UpdateService>(
            QStringLiteral("1.0.0"), address, UpdateService::Options{.fetch = [this](const QNetworkRequest&) {
                auto promise = std::make_shared<QPromise<HttpFetchResult>>();
                // Kept so that the promise outlives this call: a QPromise destroyed unfinished
                // cancels its future, while a started one that is held leaves the request pending.
                // A test can also finish it from here.
                pendingFetches.push_back(promise);
                promise->start();
                return promise->future();
            }});
    }

    SettingsServices services()
    {
        SettingsServices s;
        s.theme = theme.get();
        s.updates = updates.get();
        s.autostart = autostart.get();
        s.folderPicker = [this](QWidget*, std::function<void(const QStringList&)> chosen) {
            // Counts the opening even when no answer is set, which stands for a cancelled picker.
            // An empty list is still an answer and is passed on.
            ++pickerOpened;
            if (pickerAnswer)
                chosen(*pickerAnswer);
        };
        s.relaunch = [this]() -> std::optional<ProcessLaunchError> {
            ++relaunches;
            // Unset, this reports no error; a test sets it to play a failed relaunch.
            return relaunchError;
        };
        s.quit = [this] { ++quits; };
        s.openURL = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        s.logger = logger.get();
        return s;
    }

    // A settings view on the state object, shown offscreen.
    SettingsView& makeView(bool standalone)
    {
        // A test that must prepare the state calls makeState itself beforehand. Later views share
        // the same state.
        if (!state)
            makeState();
        views.push_back(std::make_unique<SettingsView>(*state, *coordinator, standalone, services()));
        // The list holds pointers, so this reference stays good when more views are added.
        SettingsView& view = *views.back();
        // Must be set before show(). Qt then treats the view as visible without putting a window
        // on the screen, so isVisible() checks still work.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(900, 1400);
        view.show();
        flushEvents();
        return view;
    }

    template <typename T = QWidget>
    static T* find(const QWidget& root, const QString& name)
    {
        // Searches the whole tree by object name and type; a widget with the right name but
        // another type is not found. The caller then gets null along with the recorded failure.
        T* widget = root.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << "no widget named " << name.toStdString();
        return widget;
    }

    static QString textOf(const QWidget& root, const QString& name)
    {
        const QLabel* label = find<QLabel>(root, name);
        return label ? label->text() : QString();
    }

    static void click(QAbstractButton* button)
    {
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_NE(button, nullptr);
        button->click();
        flushEvents();
    }

    // Runs the event loop until `condition` holds. The limit only keeps a
    // broken test from hanging; nothing is timed against it.
    static bool eventually(const std::function<bool()>& condition)
    {
        QDeadlineTimer limit(std::chrono::seconds(60));
        // The condition is checked before any events run, so one that already holds returns true
        // at once.
        while (!condition()) {
            if (limit.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    QString configFolder() const { return scratch() + QStringLiteral("/config"); }

    std::unique_ptr<Design::ThemeManager> theme;
    std::unique_ptr<UpdateService> updates;
    std::unique_ptr<AutostartEntry> autostart;
    std::vector<std::shared_ptr<QPromise<HttpFetchResult>>> pendingFetches;
    std::optional<QStringList> pickerAnswer;
    int pickerOpened = 0;
    std::optional<ProcessLaunchError> relaunchError;
    int relaunches = 0;
    int quits = 0;
    QList<QUrl> opened;
    std::vector<std::unique_ptr<SettingsView>> views;
};
