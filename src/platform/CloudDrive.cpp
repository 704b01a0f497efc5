#include "platform/CloudDrive.h"

#include <QMutex>

namespace CloudDrive {

namespace {

QMutex& testMutex()
{
    static QMutex mutex;
    return mutex;
}

UbiquityTest& currentTest()
{
    static UbiquityTest test;
    return test;
}

}  // namespace

bool isUbiquitousItem(const QString& path)
{
    UbiquityTest test;
    {
        QMutexLocker lock(&testMutex());
        test = currentTest();
    }
    // No cloud drive here: nothing is ubiquitous unless a test says so.
    return test ? test(path) : false;
}

UbiquityTest setUbiquityTest(UbiquityTest test)
{
    QMutexLocker lock(&testMutex());
    UbiquityTest previous = std::move(currentTest());
    currentTest() = std::move(test);
    return previous;
}

}  // namespace CloudDrive
