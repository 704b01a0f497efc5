/*
 * Tests what the application delegate decides: when a menu bar monitor exists, whether closing the
 * last window ends the program, what launching does, and which application a handed-over
 * pasteboard names. The fixture passes in a monitor factory and an access manager that count their
 * calls, so results are read from counters and no real menu bar item is needed. Settings are
 * written straight to the preferences, after which a test calls the delegate. The uninstall test
 * instead watches the static pending path and the shared notifier.
 */
#include "platform/ExternalUninstallBuffer.h"
#include "platform/Notifier.h"
#include "views/Shell/AppDelegate.h"
#include "views/Shell/ShellTestSupport.h"
#include "support/LayoutOverride.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Counts the monitors made and torn down.
struct MonitorLedger {
    int made = 0;
    int removed = 0;
    // Both counts only grow, so this is the number not yet torn down: 2 made and 1 removed leave
    // 1.
    int live() const { return made - removed; }
};

class CountingMonitor final : public MenuBarMonitor {
public:
    explicit CountingMonitor(MonitorLedger& ledger) : ledger_(ledger) { ++ledger_.made; }
    // Counted here and not in a destructor, so a monitor that is dropped without teardown still
    // shows as live.
    void teardown() override { ++ledger_.removed; }

private:
    MonitorLedger& ledger_;
};

class RegistrationCounter : public FakeAccessManager {
public:
    using FakeAccessManager::FakeAccessManager;
    // Returns a finished future, so a caller waiting for the registration can go on at once.
    QFuture<void> triggerRegistration() override
    {
        ++registrations;
        return QtFuture::makeReadyFuture();
    }
    int registrations = 0;
};

class AppDelegateTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
        access = std::make_unique<RegistrationCounter>(workspace);
        // The delegate gets plain pointers and a factory that refers to this fixture, so the
        // fixture must outlive it.
        delegate = std::make_unique<AppDelegate>(AppDelegate::Options{
            .preferences = preferences.get(),
            .menuBarMonitor = [this] { return std::make_unique<CountingMonitor>(ledger); },
            .accessManager = access.get()});
        // The pending path is static and would otherwise carry over from an earlier test in the
        // same process.
        ExternalUninstallBuffer::setPendingPath(std::nullopt);
    }

    void setMonitor(std::optional<bool> on)
    {
        // No value removes the key, which keeps "never set" apart from a stored false.
        if (on)
            preferences->setBool(AppDelegate::menuBarMonitorKey, *on);
        else
            preferences->remove(AppDelegate::menuBarMonitorKey);
    }

    // The delegate is declared last and so destroyed first, while the ledger, preferences and
    // access manager it uses still exist.
    FakeWorkspace workspace;
    MonitorLedger ledger;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<RegistrationCounter> access;
    std::unique_ptr<AppDelegate> delegate;
};

std::unique_ptr<QMimeData> pasteboard(const QList<QUrl>& urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

}  // namespace

TEST_F(AppDelegateTest, TheMenuBarMonitorFollowsItsSettingAndIsNeverMadeTwice)
{
    // The steps run in order on one delegate, and made is a running total. In the last step 2 were
    // made and 1 removed, so 1 is live.
    const struct {
        std::optional<bool> setting;
        int live;
        int made;
    } steps[] = {
        {std::nullopt, 0, 0},  // missing reads as off
        {true, 1, 1},          // on: installed
        {true, 1, 1},          // on again, no change: nothing
        {false, 0, 1},         // off: removed
        {false, 0, 1},         // off again: nothing
        {true, 1, 2},          // on again: a new one
    };
    for (const auto& step : steps) {
        setMonitor(step.setting);
        // Writing the setting has no effect on the monitor by itself; this call compares the two
        // and acts on a difference.
        delegate->syncMenuBarMonitor();
        EXPECT_EQ(ledger.live(), step.live);
        EXPECT_EQ(ledger.made, step.made);
        EXPECT_EQ(delegate->hasMenuBarMonitor(), step.live == 1);
    }
    // The last step left a monitor live, so destroying the delegate has to tear it down for the
    // count to reach 0.
    delegate.reset();
    EXPECT_EQ(ledger.live(), 0) << "the monitor goes with the program";
}

TEST_F(AppDelegateTest, ClosingTheLastWindowQuitsOnlyWithoutTheMenuBarMonitor)
{
    EXPECT_TRUE(delegate->applicationShouldTerminateAfterLastWindowClosed());
    setMonitor(true);
    // No sync is made in this test, so no monitor exists; the answer comes from the setting alone.
    EXPECT_FALSE(delegate->applicationShouldTerminateAfterLastWindowClosed()) << "read when asked";
    setMonitor(false);
    EXPECT_TRUE(delegate->applicationShouldTerminateAfterLastWindowClosed());
}

// Fault: on a desktop without a tray (stock GNOME) the monitor kept the
// program running with no window and nothing to show.
TEST_F(AppDelegateTest, WithoutATrayClosingTheLastWindowQuitsWhateverTheMonitorSetting)
{
    // On the desktop the program stays only with both a tray and the monitor on. In the macOS row
    // the tray is false and the program still stays, because only the monitor setting counts
    // there.
    const struct {
        PlatformLayout::Kind layout;
        bool tray;
        bool monitor;
        bool quits;
    } cases[] = {
        {PlatformLayout::Kind::desktop, false, true, true},
        {PlatformLayout::Kind::desktop, false, false, true},
        {PlatformLayout::Kind::desktop, true, true, false},
        {PlatformLayout::Kind::desktop, true, false, true},
        // The macOS layout's menu bar is always there.
        {PlatformLayout::Kind::macOS, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "desktop " << (c.layout == PlatformLayout::Kind::desktop) << ", tray "
                                        << c.tray << ", monitor " << c.monitor);
        // Declared before the delegate, so the layout is in force both when the delegate is built
        // and when it is asked.
        const LayoutOverride layout(c.layout);
        // Each case needs a delegate of its own, because the tray check is handed over at
        // construction.
        const AppDelegate withTray(AppDelegate::Options{.preferences = preferences.get(),
                                                        .menuBarMonitor = [this] {
                                                            return std::make_unique<CountingMonitor>(ledger);
                                                        },
                                                        .accessManager = access.get(),
                                                        .trayAvailable = [&c] { return c.tray; }});
        setMonitor(c.monitor);
        EXPECT_EQ(withTray.applicationShouldTerminateAfterLastWindowClosed(), c.quits);
    }
}

TEST_F(AppDelegateTest, UnderATestHarnessLaunchingRegistersButInstallsNoMonitor)
{
    // With the setting on, the missing monitor below can only be due to the test harness.
    setMonitor(true);
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(access->registrations, 1);
    EXPECT_EQ(ledger.made, 0);
    // Nor does it listen for the setting.
    Q_EMIT Notifier::shared().menuBarMonitorChanged();
    // Lets queued calls run before the second look, so a delayed reaction would be noticed too.
    flushEvents();
    EXPECT_EQ(ledger.made, 0);
}

TEST_F(AppDelegateTest, AHandedOverApplicationIsTheFirstBundleInOrder)
{
    const QString error = QStringLiteral("Select an application (.app) to uninstall.");
    // A local file URL whose path ends in lower-case .app is taken, and the first such one in the
    // list wins: notes.txt is passed over and C.app chosen. A closing slash is dropped, but ".."
    // stays in the path as given. Anything else is refused.
    const struct {
        const char* what;
        QList<QUrl> urls;
        std::optional<QString> taken;
    } cases[] = {
        {"two bundles: the first", {QUrl::fromLocalFile("/Applications/A.app"), QUrl::fromLocalFile("/Applications/B.app")},
         QStringLiteral("/Applications/A.app")},
        {"documents before a bundle", {QUrl::fromLocalFile("/Users/al/notes.txt"), QUrl::fromLocalFile("/Apps/C.app")},
         QStringLiteral("/Apps/C.app")},
        {"a folder URL ends in /", {QUrl(QStringLiteral("file:///Applications/D.app/"))},
         QStringLiteral("/Applications/D.app")},
        {"not resolved or standardised", {QUrl::fromLocalFile("/Applications/../tmp/E.app")},
         QStringLiteral("/Applications/../tmp/E.app")},
        {"upper-case extension", {QUrl::fromLocalFile("/Applications/F.APP")}, std::nullopt},
        {"only documents and folders", {QUrl::fromLocalFile("/Users/al/a.pdf"), QUrl::fromLocalFile("/Users/al/Folder")},
         std::nullopt},
        {"a web address", {QUrl(QStringLiteral("https://example.com/G.app"))}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Without this a path accepted in the previous case could pass for the result of this one.
        ExternalUninstallBuffer::setPendingPath(std::nullopt);
        // A new spy for each case, so its count starts at 0.
        QSignalSpy announced(&Notifier::shared(), &Notifier::externalUninstall);
        int activations = 0;
        // A marker that shows whether the call wrote a message: success must leave it, and a
        // refusal must replace it.
        QString message = QStringLiteral("untouched");
        const auto data = pasteboard(c.urls);
        const bool handled = AppDelegate::uninstallApp(data.get(), &message, [&] { ++activations; });
        EXPECT_EQ(handled, c.taken.has_value()) << c.what;
        EXPECT_EQ(ExternalUninstallBuffer::pendingPath(), c.taken) << c.what;
        if (c.taken) {
            // An ASSERT, because first() below needs at least one recorded signal.
            ASSERT_EQ(announced.count(), 1) << c.what;
            EXPECT_EQ(announced.first().first().toString(), *c.taken) << c.what;
            EXPECT_EQ(activations, 1) << c.what;
            EXPECT_EQ(message, QStringLiteral("untouched")) << c.what;
        } else {
            EXPECT_EQ(announced.count(), 0) << c.what;
            EXPECT_EQ(activations, 0) << c.what;
            EXPECT_EQ(message, error) << c.what;
        }
    }
    // No pasteboard and no place for the error: still a plain refusal.
    EXPECT_FALSE(AppDelegate::uninstallApp(nullptr, nullptr, {}));
}
