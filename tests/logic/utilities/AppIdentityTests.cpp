/*
 * Checks that the program's name, identifier and version can be read from its bundle, where the
 * version just has to be non-empty.
 */
#include "logic/utilities/AppIdentity.h"
#include "platform/AppBundle.h"

#include <gtest/gtest.h>

TEST(AppIdentity, NameComesFromTheBundle)
{
    EXPECT_EQ(AppIdentity::name(), QStringLiteral("Sorvane"));
    EXPECT_EQ(AppBundle::main().bundleIdentifier(), QStringLiteral("com.sorvane.app"));
    EXPECT_FALSE(AppBundle::main().infoValue(QStringLiteral("CFBundleShortVersionString")).toString().isEmpty());
}
