/*
 * Checks that the test deciding which paths are ubiquitous can be swapped: with none installed the
 * paths asked about are not ubiquitous, and installing one returns the one it replaced.
 */
#include "platform/CloudDrive.h"

#include <gtest/gtest.h>

TEST(CloudDrive, NothingIsUbiquitousUnlessATestIsInstalled)
{
    EXPECT_FALSE(CloudDrive::isUbiquitousItem(QStringLiteral("/home/u/Documents/a")));
    EXPECT_FALSE(CloudDrive::isUbiquitousItem(QString()));

    const auto previous = CloudDrive::setUbiquityTest(
        [](const QString& path) { return path.startsWith(QLatin1String("/cloud/")); });
    EXPECT_FALSE(previous);
    EXPECT_TRUE(CloudDrive::isUbiquitousItem(QStringLiteral("/cloud/a")));
    EXPECT_FALSE(CloudDrive::isUbiquitousItem(QStringLiteral("/local/a")));

    // Hands back the "/cloud/" test and leaves none installed for later tests.
    EXPECT_TRUE(CloudDrive::setUbiquityTest(previous));
    EXPECT_FALSE(CloudDrive::isUbiquitousItem(QStringLiteral("/cloud/a")));
}
