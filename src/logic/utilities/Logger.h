#pragma once

#include "models/LogEntry.h"

#include <QList>
#include <QObject>
#include <QString>

class SystemLog;

// The process-wide diagnostic log. `log` writes the record to the system log
// on the caller's thread and queues the in-memory copy to the GUI thread; it
// never waits for anything. Without an application object (the command-line
// mode) the copy is skipped.
class Logger : public QObject {
    Q_OBJECT

public:
    static constexpr int maxEntries = 1000;
    static constexpr const char* fallbackSubsystem = "com.sorvane.app";
    static constexpr const char* category = "general";

    static Logger& shared();

    // A logger writing to `systemLog` under `bundleIdentifier` (the fallback
    // subsystem when empty).
    Logger(SystemLog& systemLog, const QString& bundleIdentifier, QObject* parent = nullptr);

    void log(const QString& message, LogLevel level, const QString& source);

    // The newest entries, oldest first. GUI thread only.
    const QList<LogEntry>& entries() const { return entries_; }
    QString subsystem() const { return subsystem_; }

Q_SIGNALS:
    void entriesChanged();

private:
    void append(LogEntry entry);

    SystemLog& systemLog_;
    const QString subsystem_;
    QList<LogEntry> entries_;
};
