#include "platform/PreferredLanguages.h"

#include <QLocale>
#include <QMutex>

namespace PreferredLanguages {

namespace {

QMutex& testMutex()
{
    static QMutex mutex;
    return mutex;
}

Test& currentTest()
{
    static Test test;
    return test;
}

}  // namespace

QStringList list()
{
    Test test;
    {
        QMutexLocker lock(&testMutex());
        test = currentTest();
    }
    return test ? test() : QLocale::system().uiLanguages();
}

Test setTest(Test test)
{
    QMutexLocker lock(&testMutex());
    Test previous = std::move(currentTest());
    currentTest() = std::move(test);
    return previous;
}

}  // namespace PreferredLanguages
