/*
 * Checks how large-file settings are read from stored preferences and then applied to paths and
 * files. A test stores a value under one of the setting keys, calls read() and looks at the struct
 * that comes back. The fixture supplies a preferences file in its scratch folder and a fixed
 * clock, and it caches no settings, so a value stored later shows in the next read(). The date and
 * size rules, cutoffDate() and qualifies(), are also driven directly from tables of rows, without
 * going through preferences.
 */
#include "logic/scanning/LargeFileSettings.h"

#include "platform/Home.h"
#include "platform/Preferences.h"
#include "support/Fixture.h"

#include <climits>
#include <ctime>
#include <functional>

#include <gtest/gtest.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;

class LargeFileSettingsTest : public FixtureTest {
protected:
    // The base class is set up first, because the preferences path is built from its scratch
    // folder.
    void SetUp() override
    {
        FixtureTest::SetUp();
        preferences_ = std::make_unique<Preferences>(scratch() + "/preferences.json");
    }

    Preferences& preferences() { return *preferences_; }
    LargeFileSettings read() { return LargeFileSettings::read(preferences(), now_); }

    // A fixed time instead of the real clock, so that cut-offs can be compared with exact dates.
    const QDateTime now_{QDate(2024, 5, 15), QTime(10, 30)};

private:
    std::unique_ptr<Preferences> preferences_;
};

// Runs `body` with the local time zone set to `zone`.
void inTimeZone(const char* zone, const std::function<void()>& body)
{
    const QByteArray saved = qgetenv("TZ");
    // Changing TZ alone is not enough: tzset() makes the C library read it again, so it follows
    // both the switch and the restoring below.
    qputenv("TZ", zone);
    ::tzset();
    body();
    qputenv("TZ", saved);
    ::tzset();
}

}  // namespace

TEST_F(LargeFileSettingsTest, DefaultsWhenNothingIsStored)
{
    const LargeFileSettings settings = read();
    EXPECT_EQ(settings.sizeLimit, 104'857'600);
    // With no stored age the cut-off lies 12 months before now_, at the same time of day.
    EXPECT_EQ(settings.cutoff, QDateTime(QDate(2023, 5, 15), QTime(10, 30)));
    EXPECT_TRUE(settings.excludedFolders.isEmpty());
    EXPECT_TRUE(settings.skipHiddenFiles);
}

TEST_F(LargeFileSettingsTest, ThresholdIsAtLeastOneMebibyteAndNeverOverflows)
{
    // This is 2^43 - 1, the largest whole number of MiB whose byte count fits a qint64. One more
    // would be 2^43 * 2^20 = 2^63, just past the maximum, so larger stored values are held at this
    // limit before multiplying.
    const qint64 largest = 8'796'093'022'207;
    // Integers below 1 are raised to 1 MiB. A value of another type is ignored, not converted: the
    // text "50", the double 50.0 and true all give the default of 100 MiB.
    const struct {
        std::function<void(Preferences&)> store;
        qint64 sizeLimit;
    } cases[] = {
        {[](Preferences& p) { p.setInteger(LargeFileSettings::thresholdKey, 0); }, MiB},
        {[](Preferences& p) { p.setInteger(LargeFileSettings::thresholdKey, -5); }, MiB},
        {[](Preferences& p) { p.setInteger(LargeFileSettings::thresholdKey, 1); }, MiB},
        {[](Preferences& p) { p.setInteger(LargeFileSettings::thresholdKey, 250); }, 250 * MiB},
        {[&](Preferences& p) { p.setInteger(LargeFileSettings::thresholdKey, largest); }, largest * MiB},
        {[&](Preferences& p) { p.setInteger(LargeFileSettings::thresholdKey, largest + 1); }, largest * MiB},
        {[](Preferences& p) { p.setInteger(LargeFileSettings::thresholdKey, LLONG_MAX); }, largest * MiB},
        {[](Preferences& p) { p.setString(LargeFileSettings::thresholdKey, "50"); }, 100 * MiB},
        {[](Preferences& p) { p.setDouble(LargeFileSettings::thresholdKey, 50.0); }, 100 * MiB},
        {[](Preferences& p) { p.setBool(LargeFileSettings::thresholdKey, true); }, 100 * MiB},
    };
    EXPECT_EQ(LargeFileSettings::maximumThresholdMiB, largest);
    // The rows share one preferences object and one key, so each store replaces the value, and its
    // type, left by the row before.
    for (size_t i = 0; i < std::size(cases); ++i) {
        cases[i].store(preferences());
        EXPECT_EQ(read().sizeLimit, cases[i].sizeLimit) << "case " << i;
    }
}

TEST_F(LargeFileSettingsTest, AgeIsCountedInCalendarMonthsOfAtLeastOne)
{
    // A day missing in the target month becomes that month's last day: 31 March less one month is
    // 29 February in 2024. Months below 1 count as 1, which is why 0 and -7 give the same date. A
    // count beyond the int range, or an invalid current time, yields no cut-off instead of a
    // wrapped one.
    const struct {
        QDateTime now;
        qint64 months;
        std::optional<QDateTime> cutoff;
    } cases[] = {
        {QDateTime(QDate(2024, 5, 15), QTime(10, 30)), 12, QDateTime(QDate(2023, 5, 15), QTime(10, 30))},
        {QDateTime(QDate(2024, 3, 31), QTime(23, 59)), 1, QDateTime(QDate(2024, 2, 29), QTime(23, 59))},
        {QDateTime(QDate(2024, 3, 31), QTime(8, 0)), 0, QDateTime(QDate(2024, 2, 29), QTime(8, 0))},
        {QDateTime(QDate(2024, 3, 31), QTime(8, 0)), -7, QDateTime(QDate(2024, 2, 29), QTime(8, 0))},
        {QDateTime(QDate(2024, 1, 10), QTime(8, 0)), 13, QDateTime(QDate(2022, 12, 10), QTime(8, 0))},
        {QDateTime(QDate(2024, 1, 10), QTime(8, 0)), qint64(INT_MAX) + 1, std::nullopt},
        {QDateTime(), 12, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargeFileSettings::cutoffDate(c.now, c.months), c.cutoff) << c.now.toString().toStdString();

    preferences().setInteger(LargeFileSettings::oldFileMonthsKey, 3);
    EXPECT_EQ(read().cutoff, QDateTime(QDate(2024, 2, 15), QTime(10, 30)));
    // The text "3" is no integer, so the age returns to 12 months and the cut-off moves from
    // February 2024 back to May 2023.
    preferences().setString(LargeFileSettings::oldFileMonthsKey, "3");
    EXPECT_EQ(read().cutoff, QDateTime(QDate(2023, 5, 15), QTime(10, 30)));
}

TEST_F(LargeFileSettingsTest, AMonthBackIntoADaylightSavingGapStillGivesADate)
{
    inTimeZone("Europe/Berlin", [] {
        // 2:30 does not exist on 26 March 2023 there: clocks went from 2:00 to 3:00.
        const QDateTime now(QDate(2023, 4, 26), QTime(2, 30));
        const auto cutoff = LargeFileSettings::cutoffDate(now, 1);
        ASSERT_TRUE(cutoff.has_value());
        EXPECT_TRUE(cutoff->isValid());
        // Just the date is compared; which valid time replaces the missing 2:30 is left open.
        EXPECT_EQ(cutoff->date(), QDate(2023, 3, 26));
    });
}

TEST_F(LargeFileSettingsTest, ExcludedFoldersAreStandardizedAndMatchWholeComponents)
{
    // Covers a leading tilde, an empty entry that is dropped, a trailing slash, and dot
    // components: "/data/./projects/../archive" becomes "/data/archive".
    preferences().setStringList(LargeFileSettings::excludedFoldersKey,
                                {"~/Downloads/Keep", "", "/Volumes/Work/", "/data/./projects/../archive"});
    const LargeFileSettings settings = read();
    EXPECT_EQ(settings.excludedFolders,
              (QStringList{Home::path() + "/Downloads/Keep", "/Volumes/Work", "/data/archive"}));
    // A folder excludes itself and what lies below it. The path asked about is standardized as
    // well, so "/Downloads/./Keep/b.iso" matches, while "Keeper" and "Workshop" merely share
    // leading letters with an excluded folder and do not.
    const struct {
        QString path;
        bool excluded;
    } cases[] = {
        {Home::path() + "/Downloads/Keep", true},
        {Home::path() + "/Downloads/Keep/a/b.iso", true},
        {Home::path() + "/Downloads/./Keep/b.iso", true},
        {Home::path() + "/Downloads/Keeper/b.iso", false},
        {Home::path() + "/Downloads/Kee", false},
        {"/Volumes/Workshop/x", false},
        {"/Volumes/Work/x", true},
        {"/data/archive2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings.isExcluded(c.path), c.excluded) << c.path.toStdString();

    preferences().setString(LargeFileSettings::excludedFoldersKey, "/Volumes/Work");
    EXPECT_TRUE(read().excludedFolders.isEmpty()) << "a text is not a list";
}

TEST_F(LargeFileSettingsTest, HiddenSwitchFallsBackToOnForOtherTypes)
{
    preferences().setBool(LargeFileSettings::skipHiddenFilesKey, false);
    EXPECT_FALSE(read().skipHiddenFiles);
    // An integer 0 is not read as false; the wrong type brings back the default, which is on.
    preferences().setInteger(LargeFileSettings::skipHiddenFilesKey, 0);
    EXPECT_TRUE(read().skipHiddenFiles);
}

TEST(LargeFileSettings, FilesQualifyBySizeOrByAgeAboveTenMebibytes)
{
    LargeFileSettings settings;
    const QDateTime cutoff(QDate(2023, 5, 15), QTime(10, 30));
    settings.cutoff = cutoff;
    const QDateTime old = cutoff.addSecs(-1);
    // Both limits are exclusive. Exactly 100 MiB is not large, exactly 10 MiB is too small for the
    // age rule, and a file modified at the very moment of the cut-off is not old. A missing date
    // rules out the age rule but not the size rule.
    const struct {
        qint64 size;
        std::optional<QDateTime> modified;
        bool qualifies;
    } cases[] = {
        {100 * MiB + 1, std::nullopt, true},
        {100 * MiB, std::nullopt, false},
        {100 * MiB, cutoff.addYears(1), false},
        {10 * MiB + 1, old, true},
        {10 * MiB, old, false},
        {20 * MiB, cutoff, false},
        {20 * MiB, std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings.qualifies(c.size, c.modified), c.qualifies) << c.size;
    // This is the state after cutoffDate() has returned nothing: age then qualifies no file, and
    // size alone decides.
    settings.cutoff.reset();
    EXPECT_FALSE(settings.qualifies(20 * MiB, QDateTime(QDate(1970, 1, 2), QTime(0, 0))))
        << "without a cut-off no file is old";
}
