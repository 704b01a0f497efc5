/*
 * Keeps typed settings in memory, keyed by name, and mirrors them in a JSON file. Construction
 * loads the file once; from then on reads are answered from the map and do not touch the disk. The
 * typed setters go through `set`, which stores the value, rewrites the whole file and then
 * announces the key; the typed getters go through `get` and check the stored type. One mutex
 * guards the map and the result of the last save. Each entry is written with its type name,
 * because JSON alone cannot tell an integer from a double or a date from a string.
 */
#include "platform/Preferences.h"

#include "platform/Home.h"
#include "platform/Places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr int kFormatVersion = 1;

const char* typeName(Preferences::Type type)
{
    switch (type) {
    case Preferences::Type::boolean:
        return "bool";
    case Preferences::Type::integer:
        return "integer";
    case Preferences::Type::floating:
        return "double";
    case Preferences::Type::text:
        return "string";
    case Preferences::Type::textList:
        return "stringList";
    case Preferences::Type::data:
        return "data";
    case Preferences::Type::date:
        return "date";
    }
    return "";
}

// Searches through `typeName`, so both directions share one set of names. A new type needs a case
// there and a place in this list; without the latter its entries would be written but skipped on
// loading.
std::optional<Preferences::Type> typeFromName(const QString& name)
{
    for (auto type : {Preferences::Type::boolean, Preferences::Type::integer, Preferences::Type::floating,
                      Preferences::Type::text, Preferences::Type::textList, Preferences::Type::data,
                      Preferences::Type::date}) {
        if (name == QLatin1String(typeName(type)))
            return type;
    }
    return std::nullopt;
}

}  // namespace

Preferences& Preferences::standard()
{
    // Created on first use, when the path is settled for the rest of the process. It is not
    // deleted, so code that runs during static destruction can still use it.
    static Preferences* instance = new Preferences(defaultFilePath());
    return *instance;
}

QString Preferences::defaultFilePath()
{
    // The same in both layouts, since `configHome` does not ask for one. With no $XDG_CONFIG_HOME
    // and the home "/home/u" this gives "/home/u/.config/sorvane/preferences.json".
    return Places::configHome(Home::path()) + QStringLiteral("/sorvane/preferences.json");
}

Preferences::Preferences(QString filePath, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath))
{
    load();
}

// Takes no lock: it runs from the constructor, before another thread can know the object.
void Preferences::load()
{
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // A document that does not parse, or lacks "values", turns into an empty object here, so the
    // loop below has nothing to visit.
    const QJsonObject values = document.object().value(QStringLiteral("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const auto type = typeFromName(entry.value(QStringLiteral("type")).toString());
        if (!type)
            continue;
        const QJsonValue raw = entry.value(QStringLiteral("value"));
        QVariant value;
        switch (*type) {
        case Type::boolean:
            // Inside this switch `continue` moves on to the next entry, so a value that does not
            // fit its type is left out and the rest still load.
            if (!raw.isBool())
                continue;
            value = raw.toBool();
            break;
        case Type::integer: {
            // Stored as text so that every 64-bit value survives.
            bool ok = false;
            // A JSON number would pass through a double, where 9007199254740993 becomes
            // 9007199254740992. An unquoted number reads as empty text here and the entry is
            // skipped.
            const qint64 number = raw.toString().toLongLong(&ok);
            if (!ok)
                continue;
            value = number;
            break;
        }
        case Type::floating:
            if (!raw.isDouble())
                continue;
            value = raw.toDouble();
            break;
        case Type::text:
            if (!raw.isString())
                continue;
            value = raw.toString();
            break;
        case Type::textList: {
            if (!raw.isArray())
                continue;
            QStringList list;
            // An element that is not a string becomes an empty one, so the others keep their
            // positions.
            for (const QJsonValue& element : raw.toArray())
                list.append(element.toString());
            value = list;
            break;
        }
        case Type::data:
            if (!raw.isString())
                continue;
            value = QByteArray::fromBase64(raw.toString().toLatin1());
            break;
        case Type::date: {
            const QDateTime date = QDateTime::fromString(raw.toString(), Qt::ISODateWithMs);
            if (!date.isValid())
                continue;
            value = date;
            break;
        }
        }
        values_.insert(it.key(), Value{*type, value});
    }
}

// The caller holds `mutex_`; this reads `values_` without locking it. The whole map is written
// each time, not just the changed key.
bool Preferences::saveLocked() const
{
    QJsonObject values;
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
        QJsonValue raw;
        const QVariant& value = it.value().value;
        switch (it.value().type) {
        case Type::boolean:
            raw = value.toBool();
            break;
        case Type::integer:
            raw = QString::number(value.toLongLong());
            break;
        case Type::floating:
            raw = value.toDouble();
            break;
        case Type::text:
            raw = value.toString();
            break;
        case Type::textList:
            raw = QJsonArray::fromStringList(value.toStringList());
            break;
        case Type::data:
            raw = QString::fromLatin1(value.toByteArray().toBase64());
            break;
        case Type::date:
            // Written in UTC with milliseconds: 12:30 at +02:00 is stored as 10:30 with a "Z".
            raw = value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
            break;
        }
        values.insert(it.key(), QJsonObject{{QStringLiteral("type"), QLatin1String(typeName(it.value().type))},
                                            {QStringLiteral("value"), raw}});
    }
    const QJsonObject root{{QStringLiteral("version"), kFormatVersion}, {QStringLiteral("values"), values}};

    // QSaveFile does not create folders. If this fails, opening the file below fails too and is
    // reported there.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Preferences: cannot write %s", qPrintable(filePath_));
        return false;
    }
    // Restricts the temporary file to its owner before any value is written to it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // Only here does the new file take the place of the old one; an earlier write error makes this
    // fail and leaves the old file as it was.
    if (!file.commit()) {
        qWarning("Preferences: cannot save %s", qPrintable(filePath_));
        return false;
    }
    return true;
}

void Preferences::set(const QString& key, Type type, QVariant value)
{
    {
        QMutexLocker lock(&mutex_);
        values_.insert(key, Value{type, std::move(value)});
        // A failed save keeps the new value in memory, and the next save that succeeds writes it
        // as well.
        lastSaveOk_ = saveLocked();
    }
    // Emitted after the lock is released, so a directly connected slot can read or set preferences
    // without blocking on `mutex_`. It is sent even when the value is unchanged or the save
    // failed.
    Q_EMIT valueChanged(key);
}

std::optional<Preferences::Value> Preferences::get(const QString& key) const
{
    QMutexLocker lock(&mutex_);
    const auto it = values_.constFind(key);
    if (it == values_.cend())
        return std::nullopt;
    // Returns a copy, which the typed getters examine after the lock is gone.
    return *it;
}

bool Preferences::contains(const QString& key) const
{
    QMutexLocker lock(&mutex_);
    return values_.contains(key);
}

std::optional<Preferences::Type> Preferences::typeOf(const QString& key) const
{
    const auto value = get(key);
    if (!value)
        return std::nullopt;
    return value->type;
}

std::optional<bool> Preferences::boolValue(const QString& key) const
{
    const auto value = get(key);
    if (!value || value->type != Type::boolean)
        return std::nullopt;
    return value->value.toBool();
}

std::optional<qint64> Preferences::integerValue(const QString& key) const
{
    const auto value = get(key);
    if (!value || value->type != Type::integer)
        return std::nullopt;
    return value->value.toLongLong();
}

std::optional<double> Preferences::doubleValue(const QString& key) const
{
    const auto value = get(key);
    if (!value)
        return std::nullopt;
    if (value->type == Type::floating)
        return value->value.toDouble();
    // The one conversion between types: a stored integer 3 reads as 3.0, while `integerValue`
    // gives nothing for a stored 3.0.
    if (value->type == Type::integer)
        return double(value->value.toLongLong());
    return std::nullopt;
}

std::optional<QString> Preferences::stringValue(const QString& key) const
{
    const auto value = get(key);
    if (!value || value->type != Type::text)
        return std::nullopt;
    return value->value.toString();
}

std::optional<QStringList> Preferences::stringListValue(const QString& key) const
{
    const auto value = get(key);
    if (!value || value->type != Type::textList)
        return std::nullopt;
    return value->value.toStringList();
}

std::optional<QByteArray> Preferences::dataValue(const QString& key) const
{
    const auto value = get(key);
    if (!value || value->type != Type::data)
        return std::nullopt;
    return value->value.toByteArray();
}

std::optional<QDateTime> Preferences::dateValue(const QString& key) const
{
    const auto value = get(key);
    if (!value || value->type != Type::date)
        return std::nullopt;
    return value->value.toDateTime();
}

void Preferences::setBool(const QString& key, bool value) { set(key, Type::boolean, value); }
void Preferences::setInteger(const QString& key, qint64 value) { set(key, Type::integer, value); }
void Preferences::setDouble(const QString& key, double value) { set(key, Type::floating, value); }
void Preferences::setString(const QString& key, const QString& value) { set(key, Type::text, value); }
void Preferences::setStringList(const QString& key, const QStringList& value)
{
    set(key, Type::textList, value);
}
void Preferences::setData(const QString& key, const QByteArray& value) { set(key, Type::data, value); }
void Preferences::setDate(const QString& key, const QDateTime& value)
{
    set(key, Type::date, value.toUTC());
}

void Preferences::remove(const QString& key)
{
    {
        QMutexLocker lock(&mutex_);
        // Removing an absent key writes nothing, emits nothing and leaves the last save's result
        // alone.
        if (values_.remove(key) == 0)
            return;
        lastSaveOk_ = saveLocked();
    }
    Q_EMIT valueChanged(key);
}

bool Preferences::lastSaveSucceeded() const
{
    QMutexLocker lock(&mutex_);
    return lastSaveOk_;
}
