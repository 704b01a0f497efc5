#include "logic/utilities/Logger.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <syslog.h>

#include <gtest/gtest.h>

namespace {

class RecordingSystemLog : public SystemLog {
public:
    struct Record {
        LogLevel level;
        QString subsystem;
        QString message;
    };
    void write(LogLevel level, const QString& subsystem, const QString& message) override
    {
        QMutexLocker lock(&mutex);
        records.append({level, subsystem, message});
    }
    QMutex mutex;
    QList<Record> records;
};

void drainEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

}  // namespace

TEST(Logger, KeepsTheNewestThousandEntries)
{
    RecordingSystemLog sink;
    Logger logger(sink, QStringLiteral("com.sorvane.app"));
    for (int i = 0; i < 1001; ++i)
        logger.log(QString::number(i), LogLevel::info, QStringLiteral("test()"));
    EXPECT_TRUE(logger.entries().isEmpty()) << "the list is appended on the GUI thread's next turn";
    drainEvents();
    ASSERT_EQ(logger.entries().size(), 1000);
    EXPECT_EQ(logger.entries().first().message, QStringLiteral("1"));
    EXPECT_EQ(logger.entries().last().message, QStringLiteral("1000"));
    EXPECT_EQ(logger.entries().last().source, QStringLiteral("test()"));
    EXPECT_EQ(sink.records.size(), 1001);
}

TEST(Logger, WritesTheMessageVerbatimUnderTheBundleIdentifier)
{
    RecordingSystemLog sink;
    Logger logger(sink, QStringLiteral("com.sorvane.app"));
    logger.log(QStringLiteral("100% done {0} %s %n"), LogLevel::warning, QStringLiteral("f()"));
    ASSERT_EQ(sink.records.size(), 1);
    EXPECT_EQ(sink.records[0].message, QStringLiteral("100% done {0} %s %n"));
    EXPECT_EQ(sink.records[0].subsystem, QStringLiteral("com.sorvane.app"));
    EXPECT_EQ(sink.records[0].level, LogLevel::warning);

    Logger unnamed(sink, QString());
    EXPECT_EQ(unnamed.subsystem(), QStringLiteral("com.sorvane.app"));
    // The real system log takes the message as an argument, never as a format.
    SystemLog::standard().write(LogLevel::debug, QStringLiteral("com.sorvane.app.tests"), QStringLiteral("%s%n%p"));
}

TEST(Logger, LevelsMapToSeverities)
{
    EXPECT_EQ(SystemLog::priority(LogLevel::debug), LOG_DEBUG);
    EXPECT_EQ(SystemLog::priority(LogLevel::info), LOG_INFO);
    EXPECT_EQ(SystemLog::priority(LogLevel::warning), LOG_NOTICE);
    EXPECT_EQ(SystemLog::priority(LogLevel::error), LOG_ERR);
}

TEST(Logger, TimestampIsTakenWhenLogIsCalled)
{
    RecordingSystemLog sink;
    Logger logger(sink, QStringLiteral("x"));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    logger.log(QStringLiteral("m"), LogLevel::error, QStringLiteral("s"));
    QThread::msleep(50);
    const QDateTime beforeAppend = QDateTime::currentDateTimeUtc();
    drainEvents();
    ASSERT_EQ(logger.entries().size(), 1);
    EXPECT_GE(logger.entries()[0].timestamp, before);
    EXPECT_LT(logger.entries()[0].timestamp, beforeAppend);
}

TEST(Logger, NeverWaitsForABlockedGuiThread)
{
    RecordingSystemLog sink;
    Logger logger(sink, QStringLiteral("x"));
    // The GUI thread (this one) is blocked in join() while a worker logs, as the
    // command-line mode blocks while its scans run.
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            logger.log(QStringLiteral("w"), LogLevel::info, QStringLiteral("worker()"));
    });
    worker.join();
    EXPECT_EQ(sink.records.size(), 100);
    EXPECT_TRUE(logger.entries().isEmpty());
    drainEvents();
    EXPECT_EQ(logger.entries().size(), 100);
}

TEST(Logger, DeletedLoggerDropsQueuedAppends)
{
    RecordingSystemLog sink;
    auto* logger = new Logger(sink, QStringLiteral("x"));
    logger->log(QStringLiteral("m"), LogLevel::info, QStringLiteral("s"));
    delete logger;
    drainEvents();  // must not touch the deleted logger
    SUCCEED();
}
