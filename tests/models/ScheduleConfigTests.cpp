/*
 * Checks how a cleaning schedule is saved to JSON, loaded back and described. Most decoding tests
 * start from the encoded defaults and change one key, so a refusal can be traced to that key.
 * Decoding is strict: one bad value rejects the whole config and fills in an error text, while
 * unknown keys pass. Dates are stored as seconds since the start of 2001 and limited to years 1 to
 * 9999.
 */
#include "models/ReferenceDate.h"
#include "models/ScheduleConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace {

QJsonObject validObject()
{
    // Built from the encoder's own output, so a newly added field reaches the decoding tests
    // without a second list of keys here.
    return QJsonDocument::fromJson(ScheduleConfig().toJson()).object();
}

QByteArray withValue(const char* key, const QJsonValue& value)
{
    // insert() replaces an existing key or adds a new one, so this serves for wrong values, for
    // dates the defaults leave out, and for unknown keys.
    QJsonObject object = validObject();
    object.insert(QLatin1String(key), value);
    return QJsonDocument(object).toJson();
}

QByteArray without(const char* key)
{
    QJsonObject object = validObject();
    // Removing a key the defaults don't write would change nothing, so this is useful only for
    // fields that are always encoded.
    object.remove(QLatin1String(key));
    return QJsonDocument(object).toJson();
}

}  // namespace

TEST(ScheduleInterval, DisplayNamesAndSeconds)
{
    // Lengths are fixed numbers of seconds, not calendar steps: monthly is 30 × 86400 = 2592000,
    // and every 2 weeks is 14 × 86400 = 1209600.
    const struct {
        ScheduleInterval interval;
        const char* name;
        double seconds;
    } cases[] = {
        {ScheduleInterval::hours1, "Every Hour", 3600},       {ScheduleInterval::hours3, "Every 3 Hours", 10800},
        {ScheduleInterval::hours6, "Every 6 Hours", 21600},   {ScheduleInterval::hours12, "Every 12 Hours", 43200},
        {ScheduleInterval::daily, "Daily", 86400},            {ScheduleInterval::weekly, "Weekly", 604800},
        {ScheduleInterval::biweekly, "Every 2 Weeks", 1209600}, {ScheduleInterval::monthly, "Monthly", 2592000},
    };
    ASSERT_EQ(ScheduleIntervals::allCases().size(), 8);
    for (const auto& c : cases) {
        EXPECT_EQ(ScheduleIntervals::rawValue(c.interval), QLatin1String(c.name));
        EXPECT_EQ(ScheduleIntervals::fromRawValue(QLatin1String(c.name)), c.interval);
        EXPECT_EQ(ScheduleIntervals::seconds(c.interval), c.seconds);
    }
    EXPECT_EQ(ScheduleIntervals::fromRawValue(QStringLiteral("daily")), std::nullopt);
}

TEST(ScheduleConfig, DefaultsEncodeWithoutDatesAndRoundTrip)
{
    const ScheduleConfig config;
    EXPECT_FALSE(config.isEnabled);
    EXPECT_EQ(config.interval, ScheduleInterval::daily);
    EXPECT_TRUE(config.notifyOnCompletion);
    // 100 × 1024 × 1024 bytes, a binary size, unlike the decimal limits of the cleanup review
    // filter.
    EXPECT_EQ(config.minimumCleanSize, 104857600);
    EXPECT_EQ(config.categoriesToScan, CleaningCategories::scannable());

    const QByteArray json = config.toJson();
    // withLastRunText() depends on the compact form, because it cuts off the last byte as the
    // closing brace.
    EXPECT_FALSE(json.contains('\n')) << "compact form";
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // An unset date is left out entirely, not written as null, though null is accepted when
    // reading.
    EXPECT_FALSE(object.contains(QStringLiteral("lastRunDate")));
    EXPECT_FALSE(object.contains(QStringLiteral("nextRunDate")));
    EXPECT_EQ(object.value(QStringLiteral("interval")).toString(), QStringLiteral("Daily"));
    EXPECT_EQ(object.value(QStringLiteral("categoriesToScan")).toArray().first().toString(),
              QStringLiteral("System Junk"));

    EXPECT_EQ(ScheduleConfig::fromJson(json), config);
}

TEST(ScheduleConfig, EveryFieldRoundTrips)
{
    // Every value is picked to expose a loss: a negative date lies before 2001, and the largest
    // 64-bit size would change if it went through a double.
    ScheduleConfig config(true, ScheduleInterval::monthly, true, true,
                          {CleaningCategory::trashBins, CleaningCategory::languageFiles},
                          ReferenceDate::fromSeconds(789012345.125), ReferenceDate::fromSeconds(-10.5),
                          false, std::numeric_limits<qint64>::max());
    const auto decoded = ScheduleConfig::fromJson(config.toJson());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, config);
    // Exact comparison works because .125 has an exact binary form and is a whole 125
    // milliseconds.
    EXPECT_EQ(ReferenceDate::secondsSinceEpoch(*decoded->lastRunDate), 789012345.125);
}

TEST(ScheduleConfig, DatesAreSecondsSince2001)
{
    // Half a second after the start of 2001 has to come back as 500 milliseconds, so fractions are
    // kept.
    const auto decoded = ScheduleConfig::fromJson(withValue("lastRunDate", 0.5));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->lastRunDate->toUTC(),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));
    const auto nullDate = ScheduleConfig::fromJson(withValue("nextRunDate", QJsonValue::Null));
    // Null counts as a date that isn't set, so the config as a whole still decodes.
    ASSERT_TRUE(nullDate.has_value());
    EXPECT_FALSE(nullDate->nextRunDate.has_value());
}

namespace {

// A valid config with `text` written as the value of "lastRunDate", so that
// numbers a QJsonValue cannot hold (1e400, NaN) reach the parser as written.
QByteArray withLastRunText(const QByteArray& text)
{
    // The defaults have no lastRunDate, so the text appended below doesn't create a duplicate key.
    QByteArray json = ScheduleConfig().toJson();
    json.chop(1);  // the closing brace of the compact form
    return json + ",\"lastRunDate\":" + text + "}";
}

}  // namespace

TEST(ScheduleConfig, StoredDatesOutsideYears1To9999AreUndecodable)
{
    const QDateTime firstMoment(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime lastMoment(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    // Values are rounded to whole milliseconds before the range is checked. So -63113904000.0004
    // rounds to the first moment and is accepted, while .0006 rounds to a millisecond before it
    // and is refused. At the other end 252423993599.9996 becomes 252423993600, the start of year
    // 10000. 9.3e15 seconds are 9.3e18 milliseconds, above the 64-bit limit of about 9.22e18, so
    // the conversion itself must be guarded.
    const struct {
        const char* text;
        std::optional<QDateTime> date;  // nothing: the whole config is undecodable
    } cases[] = {
        {"-63113904000", firstMoment},
        {"-63113904000.0004", firstMoment},  // rounds up onto the first moment
        {"252423993599.999", lastMoment},
        {"-63113904000.001", std::nullopt},
        {"-63113904000.0006", std::nullopt},
        {"252423993600", std::nullopt},
        {"252423993599.9996", std::nullopt},  // rounds onto year 10000
        {"9.3e15", std::nullopt},             // milliseconds beyond 64 bits
        {"-9.3e15", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"NaN", std::nullopt},
        {"Infinity", std::nullopt},
    };
    for (const auto& c : cases) {
        QString error;
        const auto decoded = ScheduleConfig::fromJson(withLastRunText(c.text), &error);
        // A date out of range isn't dropped quietly: the whole config is refused, and the caller
        // gets a reason.
        if (!c.date) {
            EXPECT_FALSE(decoded.has_value()) << c.text;
            EXPECT_FALSE(error.isEmpty()) << c.text;
            continue;
        }
        ASSERT_TRUE(decoded.has_value()) << c.text << ": " << error.toStdString();
        EXPECT_EQ(decoded->lastRunDate, c.date) << c.text;
    }

    // What QJsonValue holds of NaN and infinity is written as null, a date not set.
    for (double value : {qQNaN(), qInf(), -qInf()}) {
        // Here the encoder has already turned the value into null, so decoding succeeds; the bare
        // text NaN in the table above is refused.
        const auto decoded = ScheduleConfig::fromJson(withValue("nextRunDate", value));
        ASSERT_TRUE(decoded.has_value()) << value;
        EXPECT_FALSE(decoded->nextRunDate.has_value()) << value;
    }
}

TEST(ScheduleConfig, TheExtremeDatesSurviveASaveAndReload)
{
    ScheduleConfig config;
    // Both ends of the accepted range must be storable, or a config could be saved that no longer
    // loads.
    config.lastRunDate = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    config.nextRunDate = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    const QByteArray saved = config.toJson();
    const auto reloaded = ScheduleConfig::fromJson(saved);
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_EQ(*reloaded, config);
    // Saving again gives the same bytes, so repeated saves don't make the dates drift.
    EXPECT_EQ(reloaded->toJson(), saved);
}

TEST(ScheduleConfig, DecodingIsAllOrNothing)
{
    // Types are never converted: 1 is no bool, "100" is no size and 1.5 is not cut to 1. A missing
    // key is not filled from the defaults either, and 9.3e18 is refused because it exceeds the
    // 64-bit maximum.
    const struct {
        const char* what;
        QByteArray json;
    } rejected[] = {
        {"missing autoPurge", without("autoPurge")},
        {"missing isEnabled", without("isEnabled")},
        {"missing minimumCleanSize", without("minimumCleanSize")},
        {"missing categoriesToScan", without("categoriesToScan")},
        {"unknown interval", withValue("interval", QStringLiteral("Every 5 Hours"))},
        {"interval of wrong case", withValue("interval", QStringLiteral("daily"))},
        {"unknown category", withValue("categoriesToScan", QJsonArray{QStringLiteral("Temp Files")})},
        {"category not a string", withValue("categoriesToScan", QJsonArray{1})},
        {"bool as number", withValue("autoClean", 1)},
        {"bool as string", withValue("notifyOnCompletion", QStringLiteral("true"))},
        {"fractional size", withValue("minimumCleanSize", 1.5)},
        {"size beyond 64 bits", withValue("minimumCleanSize", 9.3e18)},
        {"size as string", withValue("minimumCleanSize", QStringLiteral("100"))},
        {"date as string", withValue("lastRunDate", QStringLiteral("2024-01-01"))},
        {"not JSON", QByteArray("{\"isEnabled\": tru")},
        {"an array", QByteArray("[]")},
        {"empty", QByteArray()},
    };
    for (const auto& c : rejected) {
        QString error;
        EXPECT_FALSE(ScheduleConfig::fromJson(c.json, &error).has_value()) << c.what;
        // Each refusal needs a message, even for empty input, where there is no key to name.
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(ScheduleConfig, UnknownKeysAreIgnoredAndEmptyCategoryListIsValid)
{
    auto decoded = ScheduleConfig::fromJson(withValue("somethingElse", 3));
    EXPECT_TRUE(decoded.has_value());
    // An empty list means no categories and must not be replaced by the default ones.
    decoded = ScheduleConfig::fromJson(withValue("categoriesToScan", QJsonArray{}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->categoriesToScan.isEmpty());
    // A negative size decodes unchanged; reading checks that the number is a whole 64-bit value,
    // not that it is positive.
    decoded = ScheduleConfig::fromJson(withValue("minimumCleanSize", -1));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->minimumCleanSize, -1);
}

TEST(ScheduleConfig, FormattedLastRun)
{
    ScheduleConfig config;
    // Without a last run there is nothing to measure from, so a fixed word is returned.
    EXPECT_EQ(config.formattedLastRun(), QStringLiteral("Never"));

    // A fixed "now" is handed to formattedLastRun(), so the expected texts don't depend on when
    // the test runs.
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    // The abbreviated style is used, with the remainder cut off: 400 days give 1 year and 60 days
    // give 2 months. A last run in the future, as after a clock change, reads "in 5 min.".
    const struct {
        qint64 secondsAgo;
        const char* expected;
    } cases[] = {
        {0, "0 sec. ago"},      {42, "42 sec. ago"},     {3 * 60, "3 min. ago"},
        {2 * 3600, "2 hr. ago"}, {86400, "1 day ago"},   {3 * 86400, "3 days ago"},
        {14 * 86400, "2 wk. ago"}, {60 * 86400, "2 mo. ago"}, {400 * 86400, "1 yr. ago"},
        {-5 * 60, "in 5 min."},
    };
    for (const auto& c : cases) {
        config.lastRunDate = now.addSecs(-c.secondsAgo);
        EXPECT_EQ(config.formattedLastRun(now), QLatin1String(c.expected)) << c.secondsAgo;
    }
}
