/*
 * Checks which program paths PrivilegedProgram::refusal turns down because an account other than
 * root could change them, and which folders isBuildTree recognises. The fixture puts an executable
 * in a folder of its own under the scratch directory; the tests then alter modes, owners, links or
 * the path's spelling and look at the answer. What can be set up and checked depends on the
 * effective user id: without root the wording of a refusal goes unchecked, and the accepting test
 * is skipped.
 */
#include "platform/PrivilegedProgram.h"

#include "platform/Paths.h"
#include "support/Fixture.h"

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

class PrivilegedProgramTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        makeProgram();
    }

    // A program in a folder of its own, both writable by their owner alone.
    void makeProgram()
    {
        Fixture::resetDir(folder());
        ::chmod(folder().toUtf8().constData(), 0755);
        // The explicit chmod calls give exact modes whatever the umask, and undo the 0757, 0775 or
        // 0777 that an earlier table row set.
        Fixture::writeExecutable(program(), "exit 0\n");
        ::chmod(program().toUtf8().constData(), 0755);
    }

    QString folder() const { return scratch() + QStringLiteral("/libexec"); }
    QString program() const { return folder() + QStringLiteral("/helper"); }
    static bool isRoot() { return ::geteuid() == 0; }
};

TEST_F(PrivilegedProgramTest, ABuildTreeIsAFolderHoldingTheMarker)
{
    const QString marker = Paths::appendingComponent(folder(), QString::fromLatin1(PrivilegedProgram::buildTreeMarker));
    EXPECT_FALSE(PrivilegedProgram::isBuildTree(folder()));
    EXPECT_FALSE(PrivilegedProgram::isBuildTree(QString()));
    // The link is made first and its target written next, so the marker path then leads to a
    // regular file and only its being a link can make the answer false.
    Fixture::makeLink(scratch() + QStringLiteral("/elsewhere"), marker);
    Fixture::writeFile(scratch() + QStringLiteral("/elsewhere"), 1);
    EXPECT_FALSE(PrivilegedProgram::isBuildTree(folder())) << "not through a link";
    ::unlink(marker.toUtf8().constData());
    Fixture::makeDir(marker);
    EXPECT_FALSE(PrivilegedProgram::isBuildTree(folder())) << "not a folder of that name";
    ::rmdir(marker.toUtf8().constData());
    Fixture::writeFile(marker, 1);
    EXPECT_TRUE(PrivilegedProgram::isBuildTree(folder()));
}

// Anything the user (or anyone but root) could change or replace is refused,
// and the refusal names the first such entry from the program up.
TEST_F(PrivilegedProgramTest, RefusesWhatAnyoneButRootCouldChange)
{
    const QString link = scratch() + QStringLiteral("/link");
    // 0757 adds the write bit for others alone and 0775 for the group alone, so each bit has to be
    // refused by itself. In the chown row, gid_t(-1) leaves the group as it is.
    const struct {
        const char* name;
        std::function<bool()> make;  // false: cannot be set up here
        QString path;
        QString entry;   // named by the refusal (as root; otherwise the program, owned by the user)
        const char* why;
    } cases[] = {
        {"writable by others", [&] { return ::chmod(program().toUtf8().constData(), 0757) == 0; }, program(),
         program(), " is writable by others than root"},
        {"writable by its group", [&] { return ::chmod(program().toUtf8().constData(), 0775) == 0; }, program(),
         program(), " is writable by others than root"},
        {"in a folder others can write", [&] { return ::chmod(folder().toUtf8().constData(), 0777) == 0; },
         program(), folder(), " is writable by others than root"},
        {"owned by another account",
         [&] { return isRoot() && ::chown(program().toUtf8().constData(), 4321, gid_t(-1)) == 0; }, program(),
         program(), " is not owned by root"},
        {"reached through a link", [&] { Fixture::makeLink(program(), link); return true; }, link, link,
         " is a symbolic link"},
        {"a folder", [] { return true; }, folder(), folder(), " is not a regular file"},
        {"missing", [] { return true; }, folder() + QStringLiteral("/none"), folder() + QStringLiteral("/none"),
         " cannot be examined: "},
        {"not in standard form", [] { return true; }, folder() + QStringLiteral("/../libexec/helper"),
         folder() + QStringLiteral("/../libexec/helper"), " is not an absolute path in standard form"},
        {"relative", [] { return true; }, QStringLiteral("libexec/helper"), QStringLiteral("libexec/helper"),
         " is not an absolute path in standard form"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeProgram();
        // The chown row returns false without root, so an ordinary user passes over it.
        if (!c.make())
            continue;
        const QString refusal = PrivilegedProgram::refusal(c.path);
        EXPECT_FALSE(refusal.isEmpty());
        // As root, the 0777 folder row has a sound program inside, so the refusal must begin with
        // the folder's path, not the program's. Comparing only the beginning leaves room for a
        // reason after "cannot be examined: ".
        if (isRoot()) {
            EXPECT_TRUE(refusal.startsWith(c.entry + QString::fromUtf8(c.why))) << refusal.toStdString();
        }
        ::unlink(link.toUtf8().constData());
    }
}

TEST_F(PrivilegedProgramTest, AcceptsAProgramOnlyRootCanChange)
{
    if (!isRoot())
        GTEST_SKIP() << "only root can own the files this needs";
    ASSERT_EQ(::chown(program().toUtf8().constData(), 0, 0), 0);
    ASSERT_EQ(::chown(folder().toUtf8().constData(), 0, 0), 0);
    const QString refusal = PrivilegedProgram::refusal(program());
    // A refusal naming the folder or the program below it begins with folder() and goes on to fail
    // the test. One naming an entry further up has a shorter path, which says something about the
    // machine and not about the fixture, so the test is skipped.
    if (!refusal.isEmpty() && !refusal.startsWith(folder()))
        GTEST_SKIP() << "the folders above the fixture are not only root's: " << refusal.toStdString();
    EXPECT_EQ(refusal, QString());
}
