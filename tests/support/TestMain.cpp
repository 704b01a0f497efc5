#include "platform/TestHarness.h"
#include "support/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

// Entry of every test program: a fixture environment under the build tree and
// an application object, so that GUI-thread delivery and widgets work.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnvironment::setUp(argv[0]);
    TestHarness::setActive(true);
    // Tests never need a display, also when run by hand or by test discovery;
    // the screen is a desktop's, so that windows open at their own size.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + TestEnvironment::desktopScreenConfig().toLocal8Bit());
    int result;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    TestEnvironment::tearDown();
    return result;
}
