/*
 * Checks which folder locate() hands out for temporary files: the one named by XDG_RUNTIME_DIR
 * when it passes the checks, otherwise .cache/sorvane/tmp under the test's home. The fixture
 * unsets the variable before a test runs, so a test meets the fallback unless it sets the variable
 * itself. Folders, links and modes are made on the real file system, and the returned path and
 * error are compared with them.
 */
#include "platform/UserTemporaryFolder.h"

#include "support/Fixture.h"
#include "support/TestEnvironment.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Uses lstat, so a link is not followed to its target. The mask drops the file type but keeps the
// sticky and set-id bits. A failed call gives 0, which can't pass for the 0700 the tests expect.
mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(path.toUtf8().constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes on.
void setMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(path.toUtf8().constData(), mode), 0);
}

}  // namespace

class UserTemporaryFolderTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        qunsetenv("XDG_RUNTIME_DIR");
    }
    // The environment belongs to the whole process, so a value set by a test would otherwise reach
    // the tests that run later.
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", TestEnvironment::runtimeFolder().toUtf8()); }

    QString own() const { return home() + QStringLiteral("/.cache/sorvane/tmp"); }
};

TEST_F(UserTemporaryFolderTest, TheRuntimeFolderOnlyWhenItIsPrivate)
{
    const QString runtime = scratch() + QStringLiteral("/runtime");
    Fixture::makeDir(runtime);
    Fixture::makeLink(runtime, scratch() + QStringLiteral("/runtime-link"));
    // All rows share one real folder. The link row points at it with mode 0700, so the link alone
    // explains the refusal. The trailing slash row expects the path back without its slash.
    const struct {
        const char* name;
        QByteArray value;
        mode_t mode;
        QString expected;
    } cases[] = {
        {"private", runtime.toUtf8(), 0700, runtime},
        {"trailing slash", runtime.toUtf8() + "/", 0700, runtime},
        {"others may enter", runtime.toUtf8(), 0755, own()},
        {"sticky and open", runtime.toUtf8(), 01777, own()},
        {"through a link", (scratch() + QStringLiteral("/runtime-link")).toUtf8(), 0700, own()},
        {"relative", "runtime", 0700, own()},
        {"missing", (scratch() + QStringLiteral("/none")).toUtf8(), 0700, own()},
        {"empty", "", 0700, own()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each row, because the folder keeps the mode of the previous one: the link
        // row needs 0700 after 01777.
        setMode(runtime, c.mode);
        qputenv("XDG_RUNTIME_DIR", c.value);
        const auto location = UserTemporaryFolder::locate();
        // An unusable runtime folder is not an error, since the fallback takes its place.
        EXPECT_FALSE(location.error.has_value());
        EXPECT_EQ(location.path, c.expected);
    }
}

TEST_F(UserTemporaryFolderTest, OurOwnFolderIsCreatedPrivateAndKeptSo)
{
    auto location = UserTemporaryFolder::locate();
    ASSERT_FALSE(location.error.has_value());
    EXPECT_EQ(location.path, own());
    for (const QString& folder : {home() + QStringLiteral("/.cache"), home() + QStringLiteral("/.cache/sorvane"), own()})
        EXPECT_EQ(modeOf(folder), mode_t(0700)) << folder.toStdString();

    // Widens the existing folder by hand; the next call has to return the same path with the mode
    // back at 0700.
    setMode(own(), 0777);
    location = UserTemporaryFolder::locate();
    EXPECT_EQ(location.path, own());
    EXPECT_EQ(modeOf(own()), mode_t(0700));
}

TEST_F(UserTemporaryFolderTest, NoLinkOnTheWayAndNoOneElsesFolder)
{
    const QString elsewhere = scratch() + QStringLiteral("/elsewhere");
    // The link's target holds a real tmp folder, so a lookup that followed the link would succeed
    // and the test would notice.
    Fixture::makeDir(elsewhere + QStringLiteral("/tmp"));
    Fixture::makeLink(elsewhere, home() + QStringLiteral("/.cache/sorvane"));
    auto location = UserTemporaryFolder::locate();
    ASSERT_TRUE(location.error.has_value());
    // A link where a folder is expected: ENOTDIR here (ELOOP elsewhere).
    EXPECT_TRUE(location.error->posixErrno == ENOTDIR || location.error->posixErrno == ELOOP);
    EXPECT_TRUE(location.path.isEmpty());

    // Clears the first link, so that the second half can put one at the last component instead of
    // in the middle of the path.
    Fixture::resetDir(home());
    Fixture::makeDir(home() + QStringLiteral("/.cache/sorvane"));
    Fixture::makeLink(elsewhere + QStringLiteral("/tmp"), own());
    location = UserTemporaryFolder::locate();
    ASSERT_TRUE(location.error.has_value());
    EXPECT_TRUE(location.error->posixErrno == ENOTDIR || location.error->posixErrno == ELOOP);

    if (::geteuid() != 0)
        return;  // only the superuser can give a folder away
    Fixture::resetDir(home());
    Fixture::makeDir(own());
    // Any id other than the effective one would do; here that is 0, as the check above has made
    // sure.
    ASSERT_EQ(::chown(own().toUtf8().constData(), 12345, 12345), 0);
    location = UserTemporaryFolder::locate();
    ASSERT_TRUE(location.error.has_value());
    EXPECT_TRUE(location.error->isPermissionFailure());
}
