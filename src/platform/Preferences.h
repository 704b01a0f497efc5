#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

// The user's preferences: one typed store whose values keep their type across
// restarts (bool, integer, double, text, list of text, data, date). Every
// change is saved at once, atomically, to one JSON file. Thread-safe.
class Preferences : public QObject {
    Q_OBJECT

public:
    enum class Type { boolean, integer, floating, text, textList, data, date };

    // The process-wide store, in defaultFilePath().
    static Preferences& standard();
    // "sorvane/preferences.json" in the XDG config folder (Places::configHome).
    static QString defaultFilePath();

    // A store backed by `filePath`, loaded now; a missing file is an empty store.
    explicit Preferences(QString filePath, QObject* parent = nullptr);

    QString filePath() const { return filePath_; }

    bool contains(const QString& key) const;
    std::optional<Type> typeOf(const QString& key) const;

    // Typed reads: absent when the key is missing or holds another type. An
    // integer also reads as a double.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QStringList> stringListValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;

    // Reads with a fallback for a missing or mistyped value.
    bool boolValue(const QString& key, bool fallback) const { return boolValue(key).value_or(fallback); }
    qint64 integerValue(const QString& key, qint64 fallback) const
    {
        return integerValue(key).value_or(fallback);
    }

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setData(const QString& key, const QByteArray& value);
    void setDate(const QString& key, const QDateTime& value);
    void remove(const QString& key);

    // Whether the last save reached the disk.
    bool lastSaveSucceeded() const;

Q_SIGNALS:
    // Emitted after every change, from the thread that made it.
    void valueChanged(const QString& key);

private:
    struct Value {
        Type type;
        QVariant value;
    };

    void set(const QString& key, Type type, QVariant value);
    std::optional<Value> get(const QString& key) const;
    void load();
    bool saveLocked() const;

    const QString filePath_;
    mutable QMutex mutex_;
    QHash<QString, Value> values_;
    mutable bool lastSaveOk_ = true;
};
