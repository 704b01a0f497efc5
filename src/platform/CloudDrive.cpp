#include "platform/CloudDrive.h"

#include "platform/Replaceable.h"

namespace CloudDrive {

namespace {

Replaceable<bool(const QString&)>& replacement()
{
    static Replaceable<bool(const QString&)> value;
    return value;
}

}  // namespace

bool isUbiquitousItem(const QString& path)
{
    const UbiquityTest test = replacement().current();
    // No cloud drive here: nothing is ubiquitous unless a test says so.
    return test ? test(path) : false;
}

UbiquityTest currentTest()
{
    return replacement().current();
}

UbiquityTest setUbiquityTest(UbiquityTest test)
{
    return replacement().replace(std::move(test));
}

}  // namespace CloudDrive
