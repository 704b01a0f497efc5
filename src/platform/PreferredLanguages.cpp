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
    if (test)
        return test();
    QStringList languages = QLocale::system().uiLanguages();
    // The C and POSIX locales name no language.
    languages.removeIf([](const QString& language) {
        return language == QLatin1String("C") || language == QLatin1String("POSIX");
    });
    return languages;
}

Test setTest(Test test)
{
    QMutexLocker lock(&testMutex());
    Test previous = std::move(currentTest());
    currentTest() = std::move(test);
    return previous;
}

}  // namespace PreferredLanguages
