/*
 * Runs SchedulerService against a clock the test sets by hand and a preferences file in a scratch
 * directory, so due times are reached by assigning `now` rather than by waiting. A test usually
 * seeds the file with store(), builds a service, which loads the schedule on construction, then
 * calls start() or checkAndRun() and compares config() with what stored() reads back. The trigger
 * signal arrives through the event loop, so events are processed before signals are counted. The
 * last test uses the real periodic check with a very short interval.
 */
#include "services/SchedulerService/SchedulerService.h"

#include "models/ReferenceDate.h"
#include "platform/Preferences.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Tests seed and read the preferences under this key directly, so it has to be the one the service
// uses; otherwise a seeded schedule would go unnoticed.
const QString key = QStringLiteral("Sorvane.ScheduleConfig");

ScheduleConfig enabled(ScheduleInterval interval, std::optional<QDateTime> lastRun = {},
                       std::optional<QDateTime> nextRun = {})
{
    ScheduleConfig config;
    config.isEnabled = true;
    config.interval = interval;
    config.lastRunDate = std::move(lastRun);
    config.nextRunDate = std::move(nextRun);
    return config;
}

}  // namespace

class SchedulerServiceTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        prefs = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
    }

    // Each call builds a fresh service over the same preferences, which stands for a restart of
    // the program. The clock lambda reads `now` whenever it is called, so a later assignment moves
    // time for a service already built. With the default 60 s interval the periodic check does not
    // come round during a short test, leaving checkAndRun() to the test.
    std::unique_ptr<SchedulerService> makeScheduler(std::chrono::milliseconds checkInterval = 60s)
    {
        return std::make_unique<SchedulerService>(
            SchedulerService::Options{.preferences = prefs.get(), .clock = [this] { return now; }, .checkInterval = checkInterval});
    }

    void store(const ScheduleConfig& config) { prefs->setData(key, config.toJson()); }

    // Empty both when no data is under the key and when the data does not parse, so comparing it
    // with a config also checks that something readable was saved.
    std::optional<ScheduleConfig> stored() const
    {
        const auto data = prefs->dataValue(key);
        return data ? ScheduleConfig::fromJson(*data) : std::nullopt;
    }

    // Fixed and in UTC, where a day is 86400 seconds, so addDays(1) and addSecs(86400) name the
    // same moment.
    QDateTime now = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
    std::unique_ptr<Preferences> prefs;
};

TEST_F(SchedulerServiceTest, AbsentOrUnreadableStoredScheduleGivesTheDefaultsAndIsLeftAsItIs)
{
    // The rest of this JSON is valid, enabled and weekly. Getting a disabled daily schedule from
    // it shows that one bad field discards the whole record, not just that field.
    QJsonObject withBadSize = QJsonDocument::fromJson(enabled(ScheduleInterval::weekly).toJson()).object();
    withBadSize.insert(QStringLiteral("minimumCleanSize"), QStringLiteral("100 MB"));

    struct Case {
        const char* name;
        std::function<void(Preferences&)> prepare;
    };
    const Case cases[] = {
        {"nothing stored", [](Preferences&) {}},
        {"not JSON", [](Preferences& p) { p.setData(key, QByteArray("{\"isEnabled\": tru")); }},
        {"one field of the wrong type",
         [&](Preferences& p) { p.setData(key, QJsonDocument(withBadSize).toJson()); }},
        {"an unknown interval",
         [](Preferences& p) {
             // Swapping the raw value keeps the JSON well formed, so the interval is the one thing
             // wrong with it. The config is enabled, so a replacement that matched nothing would
             // show up as a loaded schedule.
             p.setData(key, enabled(ScheduleInterval::daily).toJson().replace("Daily", "Fortnightly"));
         }},
        {"text instead of data",
         [](Preferences& p) { p.setString(key, QString::fromUtf8(enabled(ScheduleInterval::daily).toJson())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->remove(key);
        c.prepare(*prefs);
        const auto typeBefore = prefs->typeOf(key);
        const auto dataBefore = prefs->dataValue(key);
        const auto textBefore = prefs->stringValue(key);

        auto scheduler = makeScheduler();
        EXPECT_EQ(scheduler->config(), ScheduleConfig());
        // The defaults are also spelled out, because the comparison above would still pass if a
        // default in ScheduleConfig changed. The size is 100 * 1024 * 1024 bytes.
        EXPECT_FALSE(scheduler->config().isEnabled);
        EXPECT_EQ(scheduler->config().interval, ScheduleInterval::daily);
        EXPECT_TRUE(scheduler->config().notifyOnCompletion);
        EXPECT_EQ(scheduler->config().minimumCleanSize, 104857600);

        scheduler->start();
        EXPECT_FALSE(scheduler->isRunning()) << "the default schedule is disabled";
        EXPECT_EQ(prefs->typeOf(key), typeBefore) << "nothing is written back on load";
        EXPECT_EQ(prefs->dataValue(key), dataBefore);
        EXPECT_EQ(prefs->stringValue(key), textBefore);
    }
}

TEST_F(SchedulerServiceTest, AStoredNextRunLessThanAMinuteAheadIsDroppedWithTheLastRun)
{
    const QDateTime lastRun = now.addDays(-2);
    struct Case {
        qint64 nextRunOffsetMs;
        bool kept;
    };
    const Case cases[] = {
        {-86'400'000, false},  // overdue since yesterday: not made up
        {0, false},            // due exactly now
        {30'000, false},
        {59'999, false},
        {60'000, true},  // exactly a minute ahead is not "less than"
        {90'000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nextRunOffsetMs);
        const QDateTime nextRun = now.addMSecs(c.nextRunOffsetMs);
        ScheduleConfig config = enabled(ScheduleInterval::daily, lastRun, nextRun);
        // Values set in other fields show that just the two dates are cleared and the rest of the
        // schedule survives.
        config.autoClean = true;
        config.categoriesToScan = {CleaningCategory::trashBins};
        store(config);

        auto scheduler = makeScheduler();
        ScheduleConfig expected = config;
        if (!c.kept) {
            expected.lastRunDate.reset();
            expected.nextRunDate.reset();
        }
        EXPECT_EQ(scheduler->config(), expected);
        EXPECT_EQ(stored(), config) << "loading writes nothing back";
    }
}

TEST_F(SchedulerServiceTest, StartWorksOutTheNextRunFromTheLastRunOrFromNow)
{
    struct Case {
        const char* name;
        std::optional<QDateTime> lastRun;
        std::optional<QDateTime> nextRun;
        ScheduleInterval interval;
        QDateTime expectedNext;
        std::optional<QDateTime> expectedLast;
    };
    const Case cases[] = {
        // Both dates are dropped at load, so the next run is one interval after the start.
        {"overdue", now.addDays(-2), now.addDays(-1), ScheduleInterval::daily, now.addSecs(86400), {}},
        {"30 s ahead", now.addSecs(-3600), now.addSecs(30), ScheduleInterval::hours1, now.addSecs(3600), {}},
        // A next run far enough ahead is recomputed from the last run and the current interval.
        {"90 s ahead with a last run", now.addSecs(-100), now.addSecs(90), ScheduleInterval::hours3,
         now.addSecs(-100 + 10800), now.addSecs(-100)},
        {"90 s ahead without a last run", {}, now.addSecs(90), ScheduleInterval::hours6,
         now.addSecs(21600), {}},
        {"nothing recorded", {}, {}, ScheduleInterval::monthly, now.addSecs(2592000), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(enabled(c.interval, c.lastRun, c.nextRun));
        auto scheduler = makeScheduler();
        scheduler->start();
        EXPECT_TRUE(scheduler->isRunning());
        // Traced for "90 s ahead with a last run": the stored date is far enough ahead to survive
        // loading, yet start() replaces it with the last run plus 3 h, which is -100 + 10800 =
        // 10700 s from now.
        EXPECT_EQ(scheduler->config().nextRunDate, c.expectedNext);
        EXPECT_EQ(scheduler->config().lastRunDate, c.expectedLast);
        EXPECT_EQ(stored(), scheduler->config()) << "start stores the new next run";
    }
}

TEST_F(SchedulerServiceTest, EachIntervalAddsItsLengthToTheLastRun)
{
    // Ten seconds before now, so that counting from the clock would give a different answer: for
    // one hour the result must be 3590 s from now, not 3600.
    const QDateTime lastRun = now.addSecs(-10);
    // Lengths are fixed numbers of seconds, so a month is 30 days (30 * 86400 = 2592000) whatever
    // the calendar says.
    const std::pair<ScheduleInterval, qint64> lengths[] = {
        {ScheduleInterval::hours1, 3600},      {ScheduleInterval::hours3, 10800},
        {ScheduleInterval::hours6, 21600},     {ScheduleInterval::hours12, 43200},
        {ScheduleInterval::daily, 86400},      {ScheduleInterval::weekly, 604800},
        {ScheduleInterval::biweekly, 1209600}, {ScheduleInterval::monthly, 2592000},
    };
    auto scheduler = makeScheduler();
    for (const auto& [interval, seconds] : lengths) {
        SCOPED_TRACE(ScheduleIntervals::rawValue(interval).toStdString());
        scheduler->setConfig(enabled(interval, lastRun));
        scheduler->updateNextRunDate();
        EXPECT_EQ(scheduler->config().nextRunDate, lastRun.addSecs(seconds));
        EXPECT_EQ(stored(), scheduler->config());
    }
}

TEST_F(SchedulerServiceTest, ARunIsDueAtItsMomentAndNotASecondBefore)
{
    store(enabled(ScheduleInterval::weekly));
    auto scheduler = makeScheduler();
    scheduler->start();
    const QDateTime due = *scheduler->config().nextRunDate;
    QSignalSpy triggered(scheduler.get(), &SchedulerService::triggered);

    now = due.addSecs(-1);
    const ScheduleConfig before = scheduler->config();
    scheduler->checkAndRun();
    // The trigger is delivered through the event loop; without this call a wrongly queued one
    // would go unseen and the zero below would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_EQ(scheduler->config(), before);

    now = due;
    scheduler->checkAndRun();
    EXPECT_EQ(triggered.count(), 0) << "the trigger runs after the check has returned";
    // Both dates are already updated and saved while the trigger is still pending, so a listener
    // that reads the schedule sees the new run recorded.
    EXPECT_EQ(scheduler->config().lastRunDate, due);
    EXPECT_EQ(scheduler->config().nextRunDate, due.addSecs(604800));
    const auto saved = stored();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->lastRunDate, due);
    EXPECT_EQ(saved->nextRunDate, due.addSecs(604800));
    const QJsonObject json = QJsonDocument::fromJson(*prefs->dataValue(key)).object();
    // Reads the raw JSON as well, to pin the stored format: the dates are numbers, in seconds as
    // ReferenceDate counts them. A round trip through toJson() and fromJson() would miss a change
    // made to both.
    EXPECT_EQ(json.value(QStringLiteral("lastRunDate")).toDouble(), ReferenceDate::secondsSinceEpoch(due));
    EXPECT_EQ(json.value(QStringLiteral("nextRunDate")).toDouble(),
              ReferenceDate::secondsSinceEpoch(due) + 604800);

    QCoreApplication::processEvents();
    EXPECT_EQ(triggered.count(), 1);

    // The same due moment triggers once.
    now = due.addSecs(120);
    scheduler->checkAndRun();
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered.count(), 1);
}

TEST_F(SchedulerServiceTest, ALateCheckRecordsTheCheckTimeAsTheLastRun)
{
    store(enabled(ScheduleInterval::hours1));
    auto scheduler = makeScheduler();
    scheduler->start();
    // The start is at 12:00, so the run is due at 13:00 and the check comes at 16:00:17. The last
    // run becomes 16:00:17 and the next 17:00:17, counted from the check and not from the missed
    // 13:00.
    now = scheduler->config().nextRunDate->addSecs(3 * 3600 + 17);  // asleep for three hours
    scheduler->checkAndRun();
    EXPECT_EQ(scheduler->config().lastRunDate, now);
    EXPECT_EQ(scheduler->config().nextRunDate, now.addSecs(3600));
}

TEST_F(SchedulerServiceTest, ADisabledOrUnstartedScheduleNeverTriggers)
{
    struct Case {
        const char* name;
        ScheduleConfig config;
    };
    ScheduleConfig disabled = enabled(ScheduleInterval::daily, now.addDays(-30), now.addDays(-29));
    disabled.isEnabled = false;
    const Case cases[] = {
        {"disabled, next run long past", disabled},
        {"enabled, no next run", enabled(ScheduleInterval::daily, now.addDays(-30))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scheduler = makeScheduler();
        // Set through setConfig() and not store(), because loading would drop a next run in the
        // past. It also overwrites the schedule the previous case left in the preferences.
        scheduler->setConfig(c.config);
        QSignalSpy triggered(scheduler.get(), &SchedulerService::triggered);
        // Connected after setConfig(), whose own change signal would otherwise be counted.
        QSignalSpy changed(scheduler.get(), &SchedulerService::configChanged);
        scheduler->checkAndRun();
        QCoreApplication::processEvents();
        EXPECT_EQ(triggered.count(), 0);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(scheduler->config(), c.config);
        EXPECT_EQ(stored(), c.config);
    }
}

TEST_F(SchedulerServiceTest, SavedSettingsSurviveARestartAndEveryAssignmentIsStored)
{
    auto scheduler = makeScheduler();
    QSignalSpy changed(scheduler.get(), &SchedulerService::configChanged);
    ScheduleConfig config = enabled(ScheduleInterval::biweekly, now.addSecs(-60), now.addDays(3));
    config.autoClean = true;
    config.autoPurge = true;
    // The repeated category and a size beyond 32 bits (5000000000 is more than 4294967295) check
    // that both fields come back just as the config holds them.
    config.categoriesToScan = {CleaningCategory::nodeCache, CleaningCategory::userCache,
                               CleaningCategory::nodeCache};
    config.notifyOnCompletion = false;
    config.minimumCleanSize = 5'000'000'000;
    scheduler->setConfig(config);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(), config);

    // A second Preferences object on the same file, opened while the first still exists, so the
    // settings must not wait for shutdown to be written.
    Preferences reopened(prefs->filePath());
    SchedulerService restarted({.preferences = &reopened, .clock = [this] { return now; }});
    EXPECT_EQ(restarted.config(), config);
}

TEST_F(SchedulerServiceTest, ChangesAfterStartTakeEffectAtTheNextRunOrStart)
{
    store(enabled(ScheduleInterval::daily));
    auto scheduler = makeScheduler();
    scheduler->start();
    const QDateTime due = *scheduler->config().nextRunDate;
    QSignalSpy triggered(scheduler.get(), &SchedulerService::triggered);

    // A new interval keeps the next run already set ...
    ScheduleConfig hourly = scheduler->config();
    hourly.interval = ScheduleInterval::hours1;
    scheduler->setConfig(hourly);
    EXPECT_EQ(scheduler->config().nextRunDate, due);
    EXPECT_EQ(stored()->interval, ScheduleInterval::hours1);
    now = due.addSecs(-1);
    scheduler->checkAndRun();
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered.count(), 0);

    // ... and is used from the run on.
    now = due;
    scheduler->checkAndRun();
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(scheduler->config().nextRunDate, due.addSecs(3600));

    // Disabling stops triggering at once; enabling again does not restart a stopped scheduler.
    ScheduleConfig off = scheduler->config();
    off.isEnabled = false;
    scheduler->setConfig(off);
    now = due.addDays(1);
    scheduler->checkAndRun();
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered.count(), 1);

    // A new service loads the disabled schedule. Its next run, due + 3600 s, is behind the clock
    // at due + 1 day and is dropped at load, which is why the last check below finds none.
    auto stopped = makeScheduler();
    stopped->start();
    EXPECT_FALSE(stopped->isRunning());
    ScheduleConfig on = stopped->config();
    on.isEnabled = true;
    stopped->setConfig(on);
    EXPECT_FALSE(stopped->isRunning()) << "checks begin at the next start";
    EXPECT_EQ(stopped->config().nextRunDate, std::nullopt);
}

TEST_F(SchedulerServiceTest, ThePeriodicCheckTriggersEachDueRun)
{
    store(enabled(ScheduleInterval::hours1));
    auto scheduler = makeScheduler(5ms);
    QSignalSpy triggered(scheduler.get(), &SchedulerService::triggered);
    scheduler->start();
    ASSERT_TRUE(scheduler->isRunning());
    const QDateTime firstDue = now.addSecs(3600);
    ASSERT_EQ(scheduler->config().nextRunDate, firstDue);

    // wait() runs the event loop until a signal or the timeout, so periodic checks take place here
    // while the test's clock stands still.
    EXPECT_FALSE(triggered.wait(50)) << "nothing is due yet";

    now = firstDue;
    ASSERT_TRUE(triggered.wait(5000));
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(stored()->lastRunDate, firstDue);

    now = firstDue.addSecs(3600 + 5);
    ASSERT_TRUE(triggered.wait(5000)) << "the check repeats";
    EXPECT_EQ(triggered.count(), 2);
    EXPECT_EQ(scheduler->config().nextRunDate, now.addSecs(3600));

    // Disabled while the check runs: it keeps running but triggers nothing.
    ScheduleConfig off = scheduler->config();
    off.isEnabled = false;
    scheduler->setConfig(off);
    now = now.addDays(2);
    EXPECT_FALSE(triggered.wait(50));
    EXPECT_TRUE(scheduler->isRunning());
    EXPECT_EQ(triggered.count(), 2);
}
