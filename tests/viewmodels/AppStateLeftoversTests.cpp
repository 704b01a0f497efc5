/*
 * Checks what AppState does with alerts about files left behind by removed applications: keeping
 * them, cleaning them, dismissing them and switching the watcher. Alerts are handed straight to
 * the watcher's callback, so no test depends on a real removal being noticed. Cleaning works on
 * real files in the fixture home and finishes later, so the tests wait for a log line or for the
 * file to disappear.
 */
#include "viewmodels/AppStateTestSupport.h"

#include "logic/utilities/CleanupExclusions.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class AppStateLeftoversTest : public AppStateTest {
protected:
    // The alert and its items get new ids on each call, so two alerts made from the same name and
    // paths are still different ones.
    LeftoverAlert alertOf(const QString& name, const QStringList& paths)
    {
        LeftoverAlert alert{QUuid::createUuid(), name, QStringLiteral("com.example.") + name, now, {}};
        for (const QString& path : paths)
            alert.items.append({QUuid::createUuid(), path, 1000});
        return alert;
    }

    void deliver(AppState& s, const LeftoverAlert& alert) { s.leftoversWatcher().onAlert(alert); }

    void cleanAndWait(AppState& s, const LeftoverAlert& alert, const QSet<QString>& selected)
    {
        // Lines from earlier cleans stay in the log, so they are counted before the clean starts
        // and the wait is for one more. Starting first could miss a quick clean.
        const qsizetype lines = log.messages(LogLevel::info).filter(QStringLiteral("Leftovers watcher: trashed")).size();
        s.cleanLeftovers(alert, selected);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return log.messages(LogLevel::info).filter(QStringLiteral("Leftovers watcher: trashed")).size() > lines;
            },
            10000));
    }
};

TEST_F(AppStateLeftoversTest, TheNewestTwentyAlertsAreKept)
{
    AppState& s = makeState();
    // Names run from "0" to "20" and the newest goes to the front. The twenty-first alert pushes
    // out "0", which leaves "20" first and "1" last.
    for (int i = 0; i < 21; ++i)
        deliver(s, alertOf(QString::number(i), {QStringLiteral("/x")}));
    ASSERT_EQ(s.leftoverAlerts().size(), 20);
    EXPECT_EQ(s.leftoverAlerts().front().appName, QStringLiteral("20"));
    EXPECT_EQ(s.leftoverAlerts().back().appName, QStringLiteral("1"));
}

TEST_F(AppStateLeftoversTest, CleansTakeWhatWentOutOfTheAlert)
{
    const QString a = home() + QStringLiteral("/Library/Caches/com.example.gone");
    const QString b = home() + QStringLiteral("/Library/Preferences/com.example.gone.plist");
    const QString vanished = home() + QStringLiteral("/Library/Logs/Gone");
    const QString kept = home() + QStringLiteral("/Library/Application Support/Gone");
    Fixture::makeDir(a);
    Fixture::writeFile(b, 10);
    Fixture::makeDir(kept);
    // The exclusion is what makes the clean refuse this folder although it is selected. The
    // vanished path is never created at all.
    CleanupExclusions::add(kept, *preferences);
    AppState& s = makeState();
    const LeftoverAlert alert = alertOf(QStringLiteral("Gone"), {a, b, vanished, kept});
    deliver(s, alert);

    // A partial clean: the chosen file goes, the vanished one counts as gone,
    // the refused one stays.
    cleanAndWait(s, alert, {a, vanished, kept});
    ASSERT_EQ(s.leftoverAlerts().size(), 1);
    QStringList left;
    for (const LeftoverItem& item : s.leftoverAlerts().front().items)
        left.append(item.path);
    // The two remain for different reasons: b was not selected, and kept was selected but refused.
    EXPECT_EQ(left, (QStringList{b, kept}));
    EXPECT_FALSE(Fixture::exists(a));
    EXPECT_TRUE(Fixture::exists(kept));
    EXPECT_EQ(log.messages(LogLevel::warning).filter(QStringLiteral("Leftover trash refused for ")).size(), 1);

    // The rest: the alert goes with its last item.
    preferences->remove(QLatin1String(CleanupExclusions::preferenceKey));
    // Passes the alert as the state now holds it, with two items left, and not the first copy with
    // four.
    cleanAndWait(s, s.leftoverAlerts().front(), {b, kept});
    EXPECT_TRUE(s.leftoverAlerts().isEmpty());
}

TEST_F(AppStateLeftoversTest, ADismissDuringACleanStillMovesTheFiles)
{
    const QString a = home() + QStringLiteral("/Library/Caches/com.example.gone");
    Fixture::makeDir(a);
    AppState& s = makeState();
    const LeftoverAlert alert = alertOf(QStringLiteral("Gone"), {a});
    const LeftoverAlert other = alertOf(QStringLiteral("Other"), {QStringLiteral("/y")});
    deliver(s, other);
    deliver(s, alert);
    s.cleanLeftovers(alert, {a});
    // No events run between the clean and the dismissal, so the alert is already gone when the
    // outcome arrives. That must neither bring it back nor touch the other alert.
    s.dismissLeftoverAlert(alert);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Fixture::exists(a); }, 10000));
    // The file can vanish before the state has heard of it, so pending events are handled before
    // the alerts are checked.
    flushEvents();
    ASSERT_EQ(s.leftoverAlerts().size(), 1);
    EXPECT_EQ(s.leftoverAlerts().front().id, other.id);
}

TEST_F(AppStateLeftoversTest, TheSwitchIsStoredAndStartsTheWatcher)
{
    AppState& s = makeState();
    EXPECT_FALSE(s.leftoversWatcherEnabled());
    s.setLeftoversWatcher(true);
    EXPECT_TRUE(s.leftoversWatcher().isRunning());
    // The choice must reach the preferences as well as the running watcher, or it would be lost
    // with this state object.
    EXPECT_EQ(preferences->boolValue(AppState::leftoversWatcherKey), true);
    deliver(s, alertOf(QStringLiteral("Kept"), {QStringLiteral("/z")}));
    s.setLeftoversWatcher(false);
    EXPECT_FALSE(s.leftoversWatcher().isRunning());
    EXPECT_EQ(s.leftoverAlerts().size(), 1) << "alerts stay when the watcher is switched off";
}

}  // namespace
