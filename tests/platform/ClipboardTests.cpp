#include "platform/Clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <thread>

#include <gtest/gtest.h>

TEST(ClipboardTest, ClearingFromAServiceThreadIsPostedToTheGuiThread)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("copied secret"));
    ASSERT_EQ(clipboard->text(), QStringLiteral("copied secret"));

    std::thread service([] { Clipboard::standard().clear(); });
    service.join();
    // Nothing was touched from the other thread: the clearing waits for the
    // GUI thread's next turn.
    EXPECT_EQ(clipboard->text(), QStringLiteral("copied secret"));

    QCoreApplication::processEvents();
    EXPECT_TRUE(clipboard->text().isEmpty());
}
