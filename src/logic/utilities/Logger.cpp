/*
 * Sends each record two ways: straight to the system log, and as a LogEntry posted to the
 * application's thread, where `append` stores it and signals the change. Because only `append`
 * touches the list, and it runs from that event loop, the list needs no lock.
 */
#include "logic/utilities/Logger.h"

#include "platform/AppBundle.h"
#include "platform/SystemLog.h"
#include "platform/ThreadHandoff.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

Logger& Logger::shared()
{
    static Logger* instance = new Logger(SystemLog::standard(), AppBundle::main().bundleIdentifier());
    return *instance;
}

Logger::Logger(SystemLog& systemLog, const QString& bundleIdentifier, QObject* parent)
    : QObject(parent),
      systemLog_(systemLog),
      subsystem_(bundleIdentifier.isEmpty() ? QString::fromLatin1(fallbackSubsystem) : bundleIdentifier)
{
    // The list belongs to the GUI thread, whichever thread made the logger.
    if (!parent) {
        if (QCoreApplication* app = QCoreApplication::instance())
            moveToThread(app->thread());
    }
}

void Logger::log(const QString& message, LogLevel level, const QString& source)
{
    systemLog_.write(level, subsystem_, message);

    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The time is taken here, so the entry shows when it was logged, not when the event loop
    // delivered it.
    LogEntry entry{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), message, level, source};
    // The logger may be destroyed before the queued call runs; the pointer is then null and the
    // entry is dropped.
    QPointer<Logger> self(this);
    QMetaObject::invokeMethod(
        app, ThreadHandoff::posted([self, entry = std::move(entry)]() mutable {
            if (self)
                self->append(std::move(entry));
        }),
        Qt::QueuedConnection);
}

void Logger::append(LogEntry entry)
{
    entries_.append(std::move(entry));
    // Entry 1001 pushes out the oldest one at the front.
    if (entries_.size() > maxEntries)
        entries_.remove(0, entries_.size() - maxEntries);
    Q_EMIT entriesChanged();
}
