/*
 * Checks how LocatedTools turns a tool's name into the path of an executable: it asks a login
 * shell, falls back on a few fixed folders and remembers what it learned. The shell is a real
 * script in the scratch folder, steered by files placed there, so a test lays out its files, does
 * the lookup and then reads what the script recorded. The tests of the search itself call find on
 * a fresh object, and those of the memory call url repeatedly on one object. A shell that cannot
 * start leaves a lasting answer, while one that runs out of time is asked again.
 */
#include "services/AIAdvisor/AIAdvisorService.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using LocatedTools = AIAdvisorService::LocatedTools;

// A fake login shell: it counts its calls, records its arguments and prints
// the file "shell.out"; it hangs while "hang" exists and waits for "release"
// while "gate" exists.
class AIToolLookupTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        // The call is logged before the script can hang or wait, so a run that is stopped early
        // still counts. The exec puts sleep in the shell's own process, so a signal sent to that
        // process reaches the part that hangs. The printf ends each argument with a zero byte,
        // which keeps arguments with blanks apart.
        Fixture::writeExecutable(shell(), QStringLiteral(R"(d='%1'
echo call >> "$d/calls"
printf '%s\0' "$@" > "$d/args"
[ -f "$d/hang" ] && exec sleep 1000
if [ -f "$d/gate" ]; then : > "$d/started"; while [ ! -f "$d/release" ]; do sleep 0.02; done; fi
cat "$d/shell.out" 2>/dev/null
)")
                                              .arg(scratch())
                                              .toUtf8());
    }

    QString shell() const { return scratch() + QStringLiteral("/shell"); }
    void shellPrints(const QByteArray& text) const { Fixture::writeFile(scratch() + QStringLiteral("/shell.out"), text); }
    // The script appends one line per start, so the number of line feeds is the number of shells
    // started.
    int shellCalls() const { return int(Fixture::readFile(scratch() + QStringLiteral("/calls")).count('\n')); }
    LocatedTools::Options options() const { return {.shell = shell(), .timeout = 30s, .grace = {100ms, 300ms}}; }

    QString localBin() const { return home() + QStringLiteral("/.local/bin/claude"); }
    // Resolved paths lie under the fixture's system root, which lets a test create and clear these
    // folders without touching the real ones.
    QString homebrew() const { return SystemRoot::resolve(QStringLiteral("/opt/homebrew/bin/claude")); }
    QString usrLocal() const { return SystemRoot::resolve(QStringLiteral("/usr/local/bin/claude")); }
};

TEST_F(AIToolLookupTest, AsksTheLoginShellForTheName)
{
    const QString tool = scratch() + QStringLiteral("/bin/claude");
    Fixture::writeExecutable(tool, "exit 0\n");
    shellPrints(tool.toUtf8() + "\n");
    EXPECT_EQ(LocatedTools(options()).find(QStringLiteral("claude")).path, tool);
    // The length is given because a plain C string would end at the first zero byte: 3 for -lc, 17
    // for the command and 2 zero bytes make 22.
    EXPECT_EQ(Fixture::readFile(scratch() + QStringLiteral("/args")), QByteArray("-lc\0command -v claude\0", 22));
}

TEST_F(AIToolLookupTest, TakesTheLastNonEmptyLineWhenItIsAnExecutableFileElseTheFallbackFolders)
{
    const QString tool = scratch() + QStringLiteral("/bin/claude");
    Fixture::writeExecutable(tool, "exit 0\n");
    const QString plain = scratch() + QStringLiteral("/bin/plain");
    Fixture::writeFile(plain, QByteArray("not a program"));
    // With a tool in a fallback folder, a refused shell answer shows up as homebrew() and not as
    // an empty result.
    Fixture::writeExecutable(homebrew(), "exit 0\n");
    const QByteArray path = tool.toUtf8();

    // Only the last non-empty line counts, and it is taken as it stands: a blank after the path
    // names a different file, so the line is refused. An earlier good line does not help when text
    // follows it. Bytes that are not UTF-8 spoil the whole output, even though the last line alone
    // would be a valid path.
    const struct {
        const char* name;
        QByteArray output;
        QString expected;
    } cases[] = {
        {"the path alone", path + "\n", tool},
        {"without a final line feed", path, tool},
        {"profile text before the path", "Welcome back!\n\n" + path + "\n\n", tool},
        {"profile text after the path", path + "\nHave a nice day\n", homebrew()},
        {"a trailing blank on the line", path + " \n", homebrew()},
        {"a relative name", "claude\n", homebrew()},
        {"a file that is not executable", plain.toUtf8() + "\n", homebrew()},
        {"a folder", scratch().toUtf8() + "\n", homebrew()},
        {"bytes that are not UTF-8", "\xff\xfe\n" + path + "\n", homebrew()},
        {"nothing", "", homebrew()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shellPrints(c.output);
        // Each row uses a new object, so no answer can carry over from the row before.
        EXPECT_EQ(LocatedTools(options()).find(QStringLiteral("claude")).path, c.expected);
    }
}

TEST_F(AIToolLookupTest, TheFallbackFoldersAreTriedInOrder)
{
    shellPrints("");
    const struct {
        // Each row takes away the folder that won in the row before, which shows the order home,
        // Homebrew, /usr/local.
        bool local, brew, usr;
        QString expected;
    } cases[] = {
        {true, true, true, localBin()},
        {false, true, true, homebrew()},
        {false, false, true, usrLocal()},
    };
    for (const auto& c : cases) {
        // Both roots are emptied first, or a tool left by an earlier row would still win.
        Fixture::resetDir(home());
        Fixture::resetDir(systemRoot());
        if (c.local)
            Fixture::writeExecutable(localBin(), "exit 0\n");
        if (c.brew)
            Fixture::writeExecutable(homebrew(), "exit 0\n");
        if (c.usr)
            Fixture::writeExecutable(usrLocal(), "exit 0\n");
        EXPECT_EQ(LocatedTools(options()).find(QStringLiteral("claude")).path, c.expected);
    }
    Fixture::resetDir(home());
    Fixture::resetDir(systemRoot());
    // The file exists in the last folder but has no execute permission, so the search ends with
    // nothing.
    Fixture::writeFile(usrLocal(), QByteArray("not executable"));
    EXPECT_EQ(LocatedTools(options()).find(QStringLiteral("claude")).path, std::nullopt);
}

TEST_F(AIToolLookupTest, AShellThatCannotStartFindsNothingAndThatIsKept)
{
    // A usable tool lies in a fallback folder, yet the result below is empty: when the shell
    // cannot be started, the folders are not searched.
    Fixture::writeExecutable(usrLocal(), "exit 0\n");
    LocatedTools tools({.shell = scratch() + QStringLiteral("/no-shell"), .timeout = 30s, .grace = {}});
    EXPECT_EQ(tools.url(AIProvider::claude), std::nullopt);
    // The shell can be started from here on. A second search would therefore get past the failure,
    // so the empty answer below must come from memory.
    Fixture::writeExecutable(scratch() + QStringLiteral("/no-shell"), "echo /x\n");
    EXPECT_EQ(tools.url(AIProvider::claude), std::nullopt);
}

TEST_F(AIToolLookupTest, AnswersAreCachedPerProviderFoundOrNot)
{
    Fixture::writeExecutable(homebrew(), "exit 0\n");
    shellPrints("");
    LocatedTools tools(options());
    EXPECT_EQ(tools.url(AIProvider::claude), homebrew());
    EXPECT_EQ(tools.url(AIProvider::codex), std::nullopt);
    // This tool appears after codex was looked up in vain, and the remembered miss hides it from
    // the same object.
    Fixture::writeExecutable(SystemRoot::resolve(QStringLiteral("/opt/homebrew/bin/codex")), "exit 0\n");
    EXPECT_EQ(tools.url(AIProvider::claude), homebrew());
    EXPECT_EQ(tools.url(AIProvider::codex), std::nullopt);
    // Four questions, but one shell per provider.
    EXPECT_EQ(shellCalls(), 2);
}

TEST_F(AIToolLookupTest, TwoCallersAtOnceStartOneShell)
{
    Fixture::writeExecutable(homebrew(), "exit 0\n");
    shellPrints("");
    Fixture::writeFile(scratch() + QStringLiteral("/gate"), QByteArray());
    LocatedTools tools(options());
    std::optional<QString> first, second;
    std::thread a([&] { first = tools.url(AIProvider::claude); });
    // Waits until the first caller's shell is running, so that the second caller starts while the
    // lookup is still open.
    while (!Fixture::exists(scratch() + QStringLiteral("/started")))
        std::this_thread::sleep_for(10ms);
    std::thread b([&] { second = tools.url(AIProvider::claude); });
    // The second thread may ask before or after the shell is let go. It shares the running lookup
    // or gets the stored answer, and one shell is enough either way.
    Fixture::writeFile(scratch() + QStringLiteral("/release"), QByteArray());
    a.join();
    b.join();
    // The results are read after both joins, so they need no lock.
    EXPECT_EQ(first, homebrew());
    EXPECT_EQ(second, homebrew());
    EXPECT_EQ(shellCalls(), 1);
}

TEST_F(AIToolLookupTest, AHangingLoginProfileIsStoppedAndNotRemembered)
{
    const QString tool = scratch() + QStringLiteral("/bin/claude");
    Fixture::writeExecutable(tool, "exit 0\n");
    shellPrints(tool.toUtf8() + "\n");
    Fixture::writeFile(scratch() + QStringLiteral("/hang"), QByteArray());
    // Long enough for the second, answering call on a loaded machine; the
    // first call hangs and takes it whole.
    LocatedTools tools({.shell = shell(), .timeout = 2s, .grace = {100ms, 300ms}});

    EXPECT_EQ(tools.url(AIProvider::claude), std::nullopt);

    // The same object is asked again once the shell can answer. Had the timeout been stored like
    // other misses, the result would stay empty.
    QFile::remove(scratch() + QStringLiteral("/hang"));
    EXPECT_EQ(tools.url(AIProvider::claude), tool);
    EXPECT_EQ(shellCalls(), 2);
}

TEST(AIToolLoginShell, IsTheAccountsShell)
{
    // The expected shell comes from the account record of the real user id, not from the SHELL
    // variable. An empty field there stands for /bin/sh.
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const QString expected = entry->pw_shell && *entry->pw_shell ? QString::fromLocal8Bit(entry->pw_shell)
                                                                  : QStringLiteral("/bin/sh");
    EXPECT_EQ(LocatedTools::loginShell(), expected);
}
