/*
 * Posts a notice while no session bus can be reached and expects one warning in the log instead of
 * a failure.
 */
#include "logic/utilities/UserNotificationCenter.h"

#include "logic/utilities/Logger.h"
#include "platform/UserNotifications.h"

#include <QTest>

#include <gtest/gtest.h>

// Test programs point the session bus at a socket where nothing listens.
TEST(UserNotificationCenter, ANoticeWithoutANotificationServiceIsLoggedAndDropped)
{
    // The log is shared by the process, so growth is measured against the size before posting, and
    // the entry may arrive late.
    const qsizetype before = Logger::shared().entries().size();
    UserNotificationCenter::current().post(
        {QStringLiteral("Sorvane"), QStringLiteral("Found 3.2 GB of junk files.")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logger::shared().entries().size() > before; }, 5000));
    const LogEntry& entry = Logger::shared().entries().last();
    EXPECT_EQ(entry.level, LogLevel::warning);
    EXPECT_TRUE(entry.message.startsWith(QLatin1String("Notification \"Sorvane\" not shown: no session bus")))
        << entry.message.toStdString();
}
