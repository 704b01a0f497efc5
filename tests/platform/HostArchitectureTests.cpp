#include "platform/HostArchitecture.h"

#include <gtest/gtest.h>

TEST(HostArchitecture, MachineNames)
{
    for (const char* name : {"aarch64", "aarch64_be", "arm64", "arm64e"})
        EXPECT_TRUE(HostArchitecture::isARM64Machine(QString::fromLatin1(name))) << name;
    for (const char* name : {"x86_64", "i686", "armv7l", "riscv64", ""})
        EXPECT_FALSE(HostArchitecture::isARM64Machine(QString::fromLatin1(name))) << name;
}
