/*
 * Defines a log record and its level, with conversions between levels and their names.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

enum class LogLevel { debug, info, warning, error };

namespace LogLevels {
const QList<LogLevel>& allCases();
QString rawValue(LogLevel level);
// Matches exactly and case-sensitively: "Error" or an empty string gives nullopt.
std::optional<LogLevel> fromRawValue(const QString& rawValue);
}  // namespace LogLevels

// One kept log record.
struct LogEntry {
    QUuid id;
    QDateTime timestamp;
    QString message;
    LogLevel level = LogLevel::info;
    QString source;
};
