#include "platform/HostArchitecture.h"

#include <QMutex>

#include <sys/utsname.h>

namespace HostArchitecture {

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

bool machineIsARM64()
{
    static const bool value = [] {
        struct utsname name;
        if (::uname(&name) != 0)
            return false;
        return isARM64Machine(QString::fromLatin1(name.machine));
    }();
    return value;
}

}  // namespace

bool isARM64Machine(const QString& machine)
{
    return machine.startsWith(QLatin1String("aarch64")) || machine.startsWith(QLatin1String("arm64"));
}

bool isARM64()
{
    Test test;
    {
        QMutexLocker lock(&testMutex());
        test = currentTest();
    }
    return test ? test() : machineIsARM64();
}

Test setTest(Test test)
{
    QMutexLocker lock(&testMutex());
    Test previous = std::move(currentTest());
    currentTest() = std::move(test);
    return previous;
}

}  // namespace HostArchitecture
