/*
 * Writes a schedule's settings as compact JSON and reads them back, and words the last run for
 * display. Reading is strict: each field goes through a type check, and the first one that fails
 * ends `fromJson` with no config, so a caller never gets a half-filled one. Only the two dates may
 * be absent. Dates travel as seconds through `ReferenceDate`, the interval and the categories as
 * raw values.
 */
#include "models/ScheduleConfig.h"

#include "models/Localizable.h"
#include "models/ReferenceDate.h"
#include "models/RelativeDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Returns false in every case, so that a reader can report and leave in one statement. `error` may
// be null when the caller does not want the reason.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Accepts JSON true and false alone; 1 or "true" fail, and `out` then keeps its value.
bool readBool(const QJsonObject& object, const char* key, bool& out, QString* error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return fail(error, QStringLiteral("\"%1\" is missing or not a bool").arg(QLatin1String(key)));
    out = value.toBool();
    return true;
}

bool readDate(const QJsonObject& object, const char* key, std::optional<QDateTime>& out, QString* error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key is how `toJson` writes an empty date, so it counts as success; an explicit
    // null is read the same way.
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isDouble())
        return fail(error, QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
    // 0 gives 2001-01-01 00:00 UTC; a number beyond the allowed span leaves `out` empty and fails.
    out = ReferenceDate::fromStoredSeconds(value.toDouble());
    if (!out)
        return fail(error, QStringLiteral("\"%1\" is no date in the years 1 to 9999").arg(QLatin1String(key)));
    return true;
}

// An integral JSON number that fits in a signed 64-bit integer.
bool readInt64(const QJsonObject& object, const char* key, qint64& out, QString* error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return fail(error, QStringLiteral("\"%1\" is missing or not a number").arg(QLatin1String(key)));
    const QVariant variant = value.toVariant();
    // Qt keeps a number written as an integer in 64 bits. Taking it from there avoids the rounding
    // of a double, which would turn 9007199254740993 into 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong) {
        out = variant.toLongLong();
        return true;
    }
    // Numbers held as doubles pass if they are whole: 2.5 differs from its truncation 2 and fails.
    // The range test has to precede the cast, which is undefined for values that do not fit.
    const double d = value.toDouble();
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
        d >= 9223372036854775808.0)
        return fail(error, QStringLiteral("\"%1\" is not a 64-bit integer").arg(QLatin1String(key)));
    out = qint64(d);
    return true;
}

}  // namespace

QString ScheduleConfig::formattedLastRun(const QDateTime& now) const
{
    if (!lastRunDate)
        return Localizable::tr("Never");
    return RelativeDate::string(*lastRunDate, now, RelativeDate::Style::abbreviated);
}

QByteArray ScheduleConfig::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("isEnabled"), isEnabled);
    object.insert(QStringLiteral("interval"), ScheduleIntervals::rawValue(interval));
    object.insert(QStringLiteral("autoClean"), autoClean);
    object.insert(QStringLiteral("autoPurge"), autoPurge);
    QJsonArray categories;
    for (CleaningCategory category : categoriesToScan)
        categories.append(CleaningCategories::rawValue(category));
    object.insert(QStringLiteral("categoriesToScan"), categories);
    if (lastRunDate)
        object.insert(QStringLiteral("lastRunDate"), ReferenceDate::secondsSinceEpoch(*lastRunDate));
    if (nextRunDate)
        object.insert(QStringLiteral("nextRunDate"), ReferenceDate::secondsSinceEpoch(*nextRunDate));
    object.insert(QStringLiteral("notifyOnCompletion"), notifyOnCompletion);
    object.insert(QStringLiteral("minimumCleanSize"), minimumCleanSize);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ScheduleConfig> ScheduleConfig::fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        fail(error, QStringLiteral("not a JSON object: %1").arg(parseError.errorString()));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    ScheduleConfig config;

    if (!readBool(object, "isEnabled", config.isEnabled, error))
        return std::nullopt;

    const QJsonValue interval = object.value(QStringLiteral("interval"));
    // A value that is not a string ends up like an unknown name, with the same message.
    const auto parsedInterval = interval.isString()
                                    ? ScheduleIntervals::fromRawValue(interval.toString())
                                    : std::nullopt;
    if (!parsedInterval) {
        fail(error, QStringLiteral("\"interval\" names no interval"));
        return std::nullopt;
    }
    config.interval = *parsedInterval;

    if (!readBool(object, "autoClean", config.autoClean, error) ||
        !readBool(object, "autoPurge", config.autoPurge, error))
        return std::nullopt;

    const QJsonValue categories = object.value(QStringLiteral("categoriesToScan"));
    if (!categories.isArray()) {
        fail(error, QStringLiteral("\"categoriesToScan\" is missing or not an array"));
        return std::nullopt;
    }
    // Drops whatever a new config starts with, so that the result holds just the stored
    // categories, in stored order; an empty array gives an empty list.
    config.categoriesToScan.clear();
    for (const QJsonValue& element : categories.toArray()) {
        const auto category =
            element.isString() ? CleaningCategories::fromRawValue(element.toString()) : std::nullopt;
        // One unknown name rejects the whole config rather than being skipped.
        if (!category) {
            fail(error, QStringLiteral("\"categoriesToScan\" names an unknown category"));
            return std::nullopt;
        }
        config.categoriesToScan.append(*category);
    }

    // `||` stops at the first failure, so `error` names that field and the later ones are not
    // read.
    if (!readDate(object, "lastRunDate", config.lastRunDate, error) ||
        !readDate(object, "nextRunDate", config.nextRunDate, error) ||
        !readBool(object, "notifyOnCompletion", config.notifyOnCompletion, error) ||
        !readInt64(object, "minimumCleanSize", config.minimumCleanSize, error))
        return std::nullopt;

    return config;
}
