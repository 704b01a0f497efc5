/*
 * Sends records to syslog through one process-wide connection, which is reopened under a new tag
 * only when a record's subsystem differs from the last one's.
 */
#include "platform/SystemLog.h"

#include <QByteArray>
#include <QMutex>

#include <syslog.h>

SystemLog& SystemLog::standard()
{
    static SystemLog instance;
    return instance;
}

int SystemLog::priority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::warning:
        return LOG_NOTICE;
    case LogLevel::error:
        return LOG_ERR;
    }
    return LOG_NOTICE;
}

void SystemLog::write(LogLevel level, const QString& subsystem, const QString& message)
{
    // openlog keeps the pointer it is given: the ident must outlive every record.
    static QMutex mutex;
    static QByteArray ident;
    {
        // Held until syslog returns, so that no other thread can change the tag between openlog
        // and the record it belongs to.
        QMutexLocker lock(&mutex);
        const QByteArray wanted = subsystem.toUtf8();
        if (ident != wanted) {
            // This may free the bytes syslog still points at, so openlog must follow before
            // anything is logged.
            ident = wanted;
            ::openlog(ident.constData(), LOG_PID, LOG_USER);
        }
        ::syslog(priority(level), "%s", message.toUtf8().constData());
    }
}
