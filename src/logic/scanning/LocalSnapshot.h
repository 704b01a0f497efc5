#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One local Time Machine snapshot, as the Purgeable Space scan lists it.
struct LocalSnapshot {
    QString name;  // the full name as the snapshot list prints it
    qint64 size = 0;
    std::optional<QDateTime> date;  // read from the name, in local time

    // The date in a snapshot name: the first "."-separated piece of the form
    // "yyyy-MM-dd-HHmmss" that is a real date and time, in local time.
    static std::optional<QDateTime> dateFromName(const QString& name);

    friend bool operator==(const LocalSnapshot&, const LocalSnapshot&) = default;
};
