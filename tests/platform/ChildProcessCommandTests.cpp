/*
 * Checks the chained way of describing a child process, along with the helpers that decode its
 * output and convert its time-out. Each command starts from a tool under the system root or from a
 * plain path, collects options, and does its work when run() is called at the end. Small shell
 * scripts written by the fixture report what they received, so the tests read the options' effects
 * from the result. The helper tests are plain tables without a child.
 */
#include "platform/ChildProcess.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

class ChildProcessCommandTest : public FixtureTest {};

TEST_F(ChildProcessCommandTest, ASystemToolRunsFromUnderTheSystemRootWithTheProgramsEnvironment)
{
    // The script prints each argument followed by a bar and then the variable, so one string shows
    // both what was passed and which environment was in force.
    Fixture::writeExecutable(SystemRoot::resolve(QStringLiteral("/usr/bin/echo-tool")),
                             "printf '%s|' \"$@\"\nprintf '%s' \"$SORVANE_COMMAND_MARK\"\n");
    qputenv("SORVANE_COMMAND_MARK", "inherited");
    const ChildProcess::Result inherited = ChildProcess::Command::systemTool(QStringLiteral("/usr/bin/echo-tool"))
                                               .arguments({QStringLiteral("a b"), QStringLiteral("$HOME")})
                                               .run();
    const ChildProcess::Result replaced = ChildProcess::Command::systemTool(QStringLiteral("/usr/bin/echo-tool"))
                                              .environment({"SORVANE_COMMAND_MARK=given"})
                                              .run();
    // Unset before the assertions, since a failing ASSERT would leave the test with the variable
    // still set for later ones.
    qunsetenv("SORVANE_COMMAND_MARK");

    ASSERT_TRUE(inherited.exited);
    // $HOME comes through unexpanded, as the arguments go to the program without a shell in
    // between.
    EXPECT_EQ(inherited.standardOutput, "a b|$HOME|inherited");
    ASSERT_TRUE(replaced.exited);
    // Without arguments printf still uses its format once, with an empty string, which accounts
    // for the leading bar.
    EXPECT_EQ(replaced.standardOutput, "|given");
}

TEST_F(ChildProcessCommandTest, AProgramPathIsRunAsGiven)
{
    const QString path = scratch() + QStringLiteral("/cat");
    Fixture::writeExecutable(path, "exec cat\n");
    const ChildProcess::Result result =
        ChildProcess::Command::program(path).input("fed").timeout(30s).run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.standardOutput, "fed");

    // The same path under the system root is not there.
    EXPECT_EQ(ChildProcess::Command::systemTool(path).run().launchError, ENOENT);
}

TEST_F(ChildProcessCommandTest, TheWorkingDirectoryIsTheChildsCurrentFolder)
{
    const QString path = scratch() + QStringLiteral("/where");
    // pwd -P prints the path with links resolved, which is why it is compared with the canonical
    // path: the scratch folder may itself be reached through a link.
    Fixture::writeExecutable(path, "pwd -P\n");
    const QString folder = scratch() + QStringLiteral("/work");
    Fixture::makeDir(folder);
    const ChildProcess::Result result = ChildProcess::Command::program(path).workingDirectory(folder).timeout(30s).run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.standardOutputText().trimmed(), QFileInfo(folder).canonicalFilePath());

    const ChildProcess::Result missing = ChildProcess::Command::program(path)
                                             .workingDirectory(scratch() + QStringLiteral("/missing"))
                                             .timeout(30s)
                                             .run();
    // The program exists here, so the error is that of the missing folder, reported as a failed
    // launch.
    EXPECT_EQ(missing.launchError, ENOENT);
}

TEST_F(ChildProcessCommandTest, TheOverflowChoiceDecidesWhetherTheChildIsStoppedAndWhatIsKept)
{
    // 200,000 bytes: "head" first, then zeros, then "tail".
    const QString chatty = scratch() + QStringLiteral("/chatty");
    // 4 + 199,992 + 4 bytes make the 200,000. The word on standard error comes last, so seeing it
    // proves that the script ran to its end.
    Fixture::writeExecutable(chatty, "printf head\nhead -c 199992 /dev/zero\nprintf tail\nprintf done >&2\n");
    using O = ChildProcess::Overflow;
    const struct {
        O overflow;
        const char* kept;  // how the 100 bytes kept begin or end
    } cases[] = {{O::terminates, "head"}, {O::isDropped, "head"}, {O::keepsLast, "tail"}};
    for (const auto& c : cases) {
        const bool terminates = c.overflow == O::terminates;
        SCOPED_TRACE(int(c.overflow));
        const ChildProcess::Result result = ChildProcess::Command::program(chatty)
                                                .outputLimit(100, c.overflow)
                                                .timeout(30s)
                                                .grace({100ms, 500ms})
                                                .run();
        EXPECT_EQ(result.standardOutput.size(), 100);
        EXPECT_TRUE(result.standardOutputOverflowed);
        // The two flags differ: standardOutputOverflowed says that bytes were lost, in all three
        // modes, while outputLimitExceeded is set just when the limit stopped the child.
        EXPECT_EQ(result.outputLimitExceeded, terminates);
        // keepsLast holds the final 100 bytes, 96 zeros and "tail"; the other two hold the first
        // 100, "head" and 96 zeros.
        const bool keptLast = c.overflow == O::keepsLast;
        EXPECT_TRUE(keptLast ? result.standardOutput.endsWith(c.kept) : result.standardOutput.startsWith(c.kept));
        // A child stopped at the limit has no dependable status or error text, so those are
        // checked for the modes that let it finish.
        if (!terminates) {
            EXPECT_TRUE(result.exited);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.standardErrorText(), QStringLiteral("done"));
        }
    }
}

TEST(ChildProcessText, IsStrictUtf8)
{
    // Bytes that are not valid UTF-8 give no value at all, whereas empty input gives an empty
    // string. The byte order mark, EF BB BF, is removed or kept as U+FEFF depending on the choice.
    const struct {
        QByteArray bytes;
        ChildProcess::ByteOrderMark mark;
        std::optional<QString> expected;
    } cases[] = {
        {"", ChildProcess::ByteOrderMark::dropped, QString()},
        {"caf\xc3\xa9\n", ChildProcess::ByteOrderMark::dropped, QStringLiteral("caf\u00e9\n")},
        {"caf\xe9", ChildProcess::ByteOrderMark::dropped, std::nullopt},              // Latin-1, not UTF-8
        {"ok\xc3", ChildProcess::ByteOrderMark::dropped, std::nullopt},               // cut inside a character
        {"\xed\xa0\x80", ChildProcess::ByteOrderMark::dropped, std::nullopt},         // an encoded surrogate
        {"\xef\xbb\xbfpath", ChildProcess::ByteOrderMark::dropped, QStringLiteral("path")},
        {"\xef\xbb\xbfpath", ChildProcess::ByteOrderMark::kept, QStringLiteral("\ufeffpath")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(ChildProcess::utf8Text(c.bytes, c.mark), c.expected);
    }

    ChildProcess::Result result;
    result.standardOutput = "fine";
    // 0xFF can't occur in UTF-8. The result's own text methods return a plain string, so here
    // undecodable output shows as empty text instead of a missing value.
    result.standardError = "\xff";
    EXPECT_EQ(result.standardOutputText(), QStringLiteral("fine"));
    EXPECT_TRUE(result.standardErrorText().isEmpty());
}

TEST(ChildProcessTimeout, FromSeconds)
{
    // Fractions below a nanosecond vanish, so 0.4 ns becomes 0, and negative numbers and NaN
    // become 0 as well. 1e9 seconds is the largest accepted value: it is 1e18 nanoseconds, which
    // fits a 64-bit count. One second more, or infinity, gives no value, which callers must keep
    // apart from 0.
    const struct {
        double seconds;
        std::optional<std::chrono::nanoseconds> expected;
    } cases[] = {
        {1.5, 1500ms},
        {0.0000000004, 0ns},
        {0, 0ns},
        {-3, 0ns},
        {std::nan(""), 0ns},
        {1e9, std::chrono::nanoseconds(std::chrono::seconds(1'000'000'000))},
        {1e9 + 1, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(ChildProcess::timeoutFromSeconds(c.seconds), c.expected);
    }
}
