/*
 * Maps log levels to lower-case names and back. The reverse lookup walks allCases, so a level
 * absent from that list could not be read back.
 */
#include "models/LogEntry.h"

namespace LogLevels {

const QList<LogLevel>& allCases()
{
    static const QList<LogLevel> cases{LogLevel::debug, LogLevel::info, LogLevel::warning,
                                       LogLevel::error};
    return cases;
}

QString rawValue(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QStringLiteral("debug");
    case LogLevel::info:
        return QStringLiteral("info");
    case LogLevel::warning:
        return QStringLiteral("warning");
    case LogLevel::error:
        return QStringLiteral("error");
    }
    return {};
}

std::optional<LogLevel> fromRawValue(const QString& rawValue)
{
    for (LogLevel level : allCases()) {
        // The qualifier is needed because the parameter rawValue hides the function of the same
        // name.
        if (LogLevels::rawValue(level) == rawValue)
            return level;
    }
    return std::nullopt;
}

}  // namespace LogLevels
