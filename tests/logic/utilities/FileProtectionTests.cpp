#include "logic/utilities/FileProtection.h"
#include "support/Fixture.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {


bool setAttribute(const QString& path, const char* name)
{
    return ::setxattr(path.toUtf8().constData(), name, "1", 1, 0) == 0;
}

}  // namespace

TEST(FileProtection, AttributeNameListTable)
{
    const struct {
        QByteArray names;
        bool protectedItem;
    } cases[] = {
        {QByteArray("user.com.apple.rootless\0", 24), true},
        {QByteArray("com.apple.rootless\0", 19), true},
        {QByteArray("user.other\0user.com.apple.rootless\0", 35), true},
        {QByteArray("user.com.apple.rootless.extra\0", 30), false},
        {QByteArray("Com.apple.rootless\0", 19), false},
        {QByteArray("user.Com.apple.rootless\0", 24), false},
        {QByteArray("\xff\xfe\0\0", 4), false},
        {QByteArray(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileProtection::namesIncludeProtection(c.names), c.protectedItem) << c.names.toStdString();
}

class FileProtectionTest : public FixtureTest {};

TEST_F(FileProtectionTest, MissingAndPlainItemsAreNotProtected)
{
    EXPECT_FALSE(FileProtection::isProtectedFromDeletion(scratch() + QStringLiteral("/missing")));
    EXPECT_FALSE(FileProtection::isProtectedFromDeletion(QString()));
    Fixture::writeFile(scratch() + QStringLiteral("/plain"), 1);
    EXPECT_FALSE(FileProtection::isProtectedFromDeletion(scratch() + QStringLiteral("/plain")));
}

TEST_F(FileProtectionTest, ProtectionAttributeMarksTheItemNotLinksToIt)
{
    const QString item = scratch() + QStringLiteral("/sip");
    const QString other = scratch() + QStringLiteral("/other");
    Fixture::writeFile(item, 1);
    Fixture::writeFile(other, 1);
    if (!setAttribute(item, "user.com.apple.rootless"))
        GTEST_SKIP() << "this file system refuses user extended attributes";
    ASSERT_TRUE(setAttribute(other, "user.com.apple.rootless.extra"));
    Fixture::makeLink(item, scratch() + QStringLiteral("/link"));

    EXPECT_TRUE(FileProtection::isProtectedFromDeletion(item));
    EXPECT_FALSE(FileProtection::isProtectedFromDeletion(other));
    EXPECT_FALSE(FileProtection::isProtectedFromDeletion(scratch() + QStringLiteral("/link")));
}

TEST_F(FileProtectionTest, ImmutableItemIsProtected)
{
    const QString item = scratch() + QStringLiteral("/immutable");
    Fixture::writeFile(item, 1);
    if (!Fixture::setImmutable(item, true))
        GTEST_SKIP() << "cannot set the immutable attribute here (needs root and a supporting file system)";
    Fixture::makeLink(item, scratch() + QStringLiteral("/link"));
    const bool protectedItem = FileProtection::isProtectedFromDeletion(item);
    const bool protectedLink = FileProtection::isProtectedFromDeletion(scratch() + QStringLiteral("/link"));
    Fixture::setImmutable(item, false);
    EXPECT_TRUE(protectedItem);
    EXPECT_FALSE(protectedLink);
}
