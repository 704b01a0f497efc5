/*
 * Answers whether the machine is 64-bit ARM, from a test function if one is set, otherwise from a
 * uname result kept for the whole process.
 */
#include "platform/HostArchitecture.h"

#include "platform/Replaceable.h"

#include <sys/utsname.h>

namespace HostArchitecture {

namespace {

Replaceable<bool()>& replacement()
{
    static Replaceable<bool()> value;
    return value;
}

bool machineIsARM64()
{
    // Initialised once, even with concurrent first callers; a failed uname is kept as false too.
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
    const Test test = replacement().current();
    return test ? test() : machineIsARM64();
}

Test setTest(Test test)
{
    return replacement().replace(std::move(test));
}

}  // namespace HostArchitecture
