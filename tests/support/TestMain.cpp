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
    // Tests never need a display, also when run by hand or by test discovery.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    TestEnvironment::tearDown();
    return result;
}
