#pragma once

#include "models/LogEntry.h"

#include <QString>

// Where log records go outside the process: the system log, one record per
// message with a severity and the program's identifier as its tag.
class SystemLog {
public:
    virtual ~SystemLog() = default;

    // The system's log (syslog here).
    static SystemLog& standard();

    // Writes `message` alone, never as a format. Levels map to severities:
    // debug to debug, info to info, warning to notice (the default type), error to error.
    virtual void write(LogLevel level, const QString& subsystem, const QString& message);

    // The syslog priority of a level.
    static int priority(LogLevel level);
};
