/*
 * Drives the schedule tab of a standalone settings view and compares what its controls show with
 * the configuration kept in the preferences and in the scheduler. The fixture opens the tab and
 * reads the stored JSON back, so a test can work a control and then look at the record under
 * SchedulerService::configKey. A test that needs a particular configuration puts it in place
 * before it opens the tab.
 */
#include "views/Settings/SettingsTestSupport.h"

#include "views/Settings/ScheduleSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class ScheduleSettingsTest : public SettingsTest {
protected:
    ScheduleSettingsView& schedule()
    {
        // Each call builds a further view. The fixture's views list owns it, so the returned
        // reference holds until that list is cleared.
        SettingsView& view = makeView(true);
        view.selectTab(SettingsTab::schedule);
        flushEvents();
        return *qobject_cast<ScheduleSettingsView*>(view.tabContent(SettingsTab::schedule));
    }

    QJsonObject storedSchedule() const
    {
        const std::optional<QByteArray> json = preferences->dataValue(SchedulerService::configKey);
        // With nothing stored this is an empty object, so a lookup gives an empty string and the
        // comparison fails cleanly.
        return json ? QJsonDocument::fromJson(*json).object() : QJsonObject();
    }
};

TEST_F(ScheduleSettingsTest, OnlyTheSwitchShowsWhileSchedulingIsOff)
{
    ScheduleSettingsView& tab = schedule();
    auto* enabled = find<QAbstractButton>(tab, QStringLiteral("schedule.enabled"));
    QWidget* details = find<QWidget>(tab, QStringLiteral("schedule.details"));
    EXPECT_FALSE(enabled->isChecked());
    EXPECT_FALSE(details->isVisible());

    click(enabled);
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(find<QAbstractButton>(tab, QStringLiteral("schedule.notify"))->isChecked());
    EXPECT_FALSE(find<QAbstractButton>(tab, QStringLiteral("schedule.autoClean"))->isChecked());
    EXPECT_EQ(textOf(tab, QStringLiteral("schedule.lastRun")), QStringLiteral("Never"));
    EXPECT_EQ(find<QComboBox>(tab, QStringLiteral("schedule.interval"))->currentText(), QStringLiteral("Daily"));
}

TEST_F(ScheduleSettingsTest, TheIntervalsAreListedAndStoredByTheirRawLabels)
{
    ScheduleSettingsView& tab = schedule();
    auto* interval = find<QComboBox>(tab, QStringLiteral("schedule.interval"));
    const QStringList labels{"Every Hour", "Every 3 Hours", "Every 6 Hours", "Every 12 Hours",
                             "Daily",      "Weekly",        "Every 2 Weeks", "Monthly"};
    ASSERT_EQ(interval->count(), labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(interval->itemText(i), labels[i]);
        // The combo box signals only a change of index. Daily, index 4, is the starting choice,
        // but the loop goes from 4 to 0 first and later reaches 4 from 3, so each step is a
        // change.
        interval->setCurrentIndex(i);
        EXPECT_EQ(storedSchedule().value(QStringLiteral("interval")).toString(), labels[i]);
    }
}

TEST_F(ScheduleSettingsTest, EveryChangeStoresTheWholeScheduleAndLeavesTheSchedulerAlone)
{
    // These three fields have no control used here; they must come through the three clicks
    // unchanged.
    ScheduleConfig custom;
    custom.autoPurge = true;
    custom.categoriesToScan = {CleaningCategory::trashBins, CleaningCategory::userCache};
    custom.minimumCleanSize = 42;
    preferences->setData(SchedulerService::configKey, custom.toJson());
    makeState();
    ScheduleSettingsView& tab = schedule();
    click(find<QAbstractButton>(tab, QStringLiteral("schedule.enabled")));
    click(find<QAbstractButton>(tab, QStringLiteral("schedule.autoClean")));
    click(find<QAbstractButton>(tab, QStringLiteral("schedule.notify")));

    const std::optional<ScheduleConfig> stored =
        ScheduleConfig::fromJson(*preferences->dataValue(SchedulerService::configKey));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isEnabled);
    EXPECT_TRUE(stored->autoClean);
    EXPECT_FALSE(stored->notifyOnCompletion);
    EXPECT_TRUE(stored->autoPurge);
    EXPECT_EQ(stored->categoriesToScan, custom.categoriesToScan);
    EXPECT_EQ(stored->minimumCleanSize, 42);
    EXPECT_EQ(state->scheduler().config(), *stored);
    // Switching the schedule on updates the scheduler's configuration but does not start it.
    EXPECT_FALSE(state->scheduler().isRunning());
}

TEST_F(ScheduleSettingsTest, ARecordedRunRedrawsTheLastRunRow)
{
    makeState();
    ScheduleConfig config = state->scheduler().config();
    config.isEnabled = true;
    state->scheduler().setConfig(config);
    ScheduleSettingsView& tab = schedule();
    EXPECT_EQ(textOf(tab, QStringLiteral("schedule.lastRun")), QStringLiteral("Never"));
    // The tab is already open, so the label must follow setConfig by itself. The expected text
    // comes from the same configuration, which keeps the test free of the exact wording.
    config.lastRunDate = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    state->scheduler().setConfig(config);
    EXPECT_EQ(textOf(tab, QStringLiteral("schedule.lastRun")), config.formattedLastRun());
    EXPECT_NE(textOf(tab, QStringLiteral("schedule.lastRun")), QStringLiteral("Never"));
}

}  // namespace
