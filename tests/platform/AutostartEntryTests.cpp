/*
 * Checks the desktop entry that starts the program at login, from the text of its Exec line to the
 * file's life on disk, and then the starting of detached programs. Quoting is tested both ways:
 * the value is compared literally, and the entry is parsed again to get the argument back. The
 * file tests work in a configuration folder inside the scratch folder, where they enable, disable
 * or plant entries and read the status. Failures come back as optional values, so an empty one
 * means success.
 */
#include "platform/AutostartEntry.h"

#include "platform/ChildProcess.h"
#include "platform/DesktopEntryFile.h"
#include "support/Fixture.h"

#include <QFileInfo>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <functional>

#include <sys/stat.h>

namespace {

// One argument and the Exec text expected for it. The name becomes part of the test's name, so it
// may hold letters and digits but no spaces.
struct ExecCase {
    const char* name;
    QString argument;
    QString exec;
};

class AutostartExecTest : public ::testing::TestWithParam<ExecCase> {};

TEST_P(AutostartExecTest, QuotesByTheDesktopEntryRules)
{
    // For an argument /opt/a"b the quoting step gives a\"b and the string step doubles the
    // backslash, so the file holds a\\"b within quotes. A percent sign is doubled too, but does
    // not by itself call for quotes.
    EXPECT_EQ(AutostartEntry::execValue({GetParam().argument}), GetParam().exec);
    // The session reads back the very argument.
    const std::optional<DesktopEntryFile> entry =
        DesktopEntryFile::parse(AutostartEntry::desktopEntry(GetParam().argument, QStringLiteral("Sorvane")));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->execArguments(QString(), {}), QStringList{GetParam().argument});
}

// Inside quotes '"', '`', '$' and '\' take a backslash; the string level then
// doubles every backslash, so a literal backslash ends up as four.
INSTANTIATE_TEST_SUITE_P(
    Arguments, AutostartExecTest,
    ::testing::Values(
        ExecCase{"Plain", QStringLiteral("/opt/sorvane/bin/sorvane"), QStringLiteral("/opt/sorvane/bin/sorvane")},
        ExecCase{"Space", QStringLiteral("/opt/My Apps/sorvane"), QStringLiteral("\"/opt/My Apps/sorvane\"")},
        ExecCase{"DoubleQuote", QStringLiteral("/opt/a\"b"), QStringLiteral("\"/opt/a\\\\\"b\"")},
        ExecCase{"Dollar", QStringLiteral("/opt/$HOME/x"), QStringLiteral("\"/opt/\\\\$HOME/x\"")},
        ExecCase{"Backtick", QStringLiteral("/opt/`id`"), QStringLiteral("\"/opt/\\\\`id\\\\`\"")},
        ExecCase{"Backslash", QStringLiteral("/opt/a\\b"), QStringLiteral("\"/opt/a\\\\\\\\b\"")},
        ExecCase{"SingleQuote", QStringLiteral("/opt/it's"), QStringLiteral("\"/opt/it's\"")},
        ExecCase{"Percent", QStringLiteral("/opt/100%/sorvane"), QStringLiteral("/opt/100%%/sorvane")},
        ExecCase{"PercentQuoted", QStringLiteral("/opt/100 %u"), QStringLiteral("\"/opt/100 %%u\"")},
        ExecCase{"Newline", QStringLiteral("/opt/a\nb"), QStringLiteral("\"/opt/a\\nb\"")},
        ExecCase{"Tilde", QStringLiteral("~/bin/sorvane"), QStringLiteral("\"~/bin/sorvane\"")}),
    [](const auto& info) { return std::string(info.param.name); });

class AutostartEntryTest : public FixtureTest {
protected:
    // The default path contains a space, so the entry written from it needs a quoted Exec value.
    AutostartEntry entry(const QString& executable = QStringLiteral("/opt/My Apps/sorvane"))
    {
        return AutostartEntry({.configFolder = config(), .executable = executable, .name = QStringLiteral("Sorvane")});
    }
    QString config() const { return scratch() + QStringLiteral("/config"); }
    QString entryPath() const { return config() + QStringLiteral("/autostart/com.sorvane.app.desktop"); }
};

TEST_F(AutostartEntryTest, EnableWritesTheEntryAndDisableRemovesIt)
{
    AutostartEntry login = entry();
    ASSERT_EQ(login.filePath(), entryPath());

    // The test has not made the autostart folder itself, so enabling must cope with its absence.
    EXPECT_EQ(login.enable(), std::nullopt);
    const QString text = QString::fromUtf8(Fixture::readFile(entryPath()));
    // The header has to be the very first line. The checks after it include the line breaks on
    // both sides, so they match whole lines and not part of a longer one.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Sorvane\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/My Apps/sorvane\"\n")));

    // Enabling again replaces the entry; disabling twice is no failure.
    EXPECT_EQ(login.enable(), std::nullopt);
    EXPECT_EQ(login.disable(), std::nullopt);
    EXPECT_FALSE(Fixture::exists(entryPath()));
    EXPECT_EQ(login.disable(), std::nullopt);
}

// Turning the login item off once removed whatever stood at the entry's
// name, a folder with everything in it.
TEST_F(AutostartEntryTest, DisableUnlinksOnlyAFileOrALink)
{
    const QString elsewhere = scratch() + QStringLiteral("/elsewhere");
    Fixture::writeFile(elsewhere + QStringLiteral("/keep.txt"), QByteArray("mine"));
    struct Case {
        const char* what;
        // A function, because the thing has to be created inside the loop, after the folder has
        // been made afresh. An ASSERT inside it leaves just the function and not the test.
        std::function<void()> place;
        bool removed;
    };
    const Case cases[] = {
        {"a folder with a file in it",
         [&] { Fixture::writeFile(entryPath() + QStringLiteral("/notes.txt"), QByteArray("notes")); }, false},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(entryPath()).constData(), 0600), 0); }, false},
        {"a link to a folder", [&] { Fixture::makeLink(elsewhere, entryPath()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // mkfifo does not create missing parent folders, so this one must be there before place()
        // runs.
        Fixture::makeDir(config() + QStringLiteral("/autostart"));
        c.place();
        const std::optional<QString> failure = entry().disable();
        EXPECT_EQ(Fixture::exists(entryPath()), !c.removed);
        if (c.removed) {
            EXPECT_EQ(failure, std::nullopt);
        } else {
            ASSERT_NE(failure, std::nullopt);
            // The message has to name the path, so that the user can find what is in the way.
            EXPECT_TRUE(failure->contains(entryPath())) << failure->toStdString();
            // Only the folder case has a file to look at. The other refused case is a named pipe,
            // which has nothing beneath it.
            if (QFileInfo(entryPath()).isDir()) {
                EXPECT_EQ(Fixture::readFile(entryPath() + QStringLiteral("/notes.txt")), QByteArray("notes"));
            }
        }
        // Removing the link must leave the folder it points to, and the file in there, untouched.
        EXPECT_EQ(Fixture::readFile(elsewhere + QStringLiteral("/keep.txt")), QByteArray("mine"));
        Fixture::resetDir(config());
    }
}

TEST_F(AutostartEntryTest, IsOnWhileTheSessionWouldStartIt)
{
    // The cases below append lines to this text or swap a value in it, so they differ from a
    // working entry in one respect each. Appended keys land in the same group, as the text has no
    // other after it.
    const QByteArray written = AutostartEntry::desktopEntry(QStringLiteral("/opt/sorvane"), QStringLiteral("Sorvane"));
    struct Case {
        const char* what;
        // No value means that no file is written at all, which differs from an empty file.
        std::optional<QByteArray> text;
        AutostartEntry::Status status;
    };
    // Hidden=1 counts as true, and when a key is repeated the last one wins, so Hidden=true
    // followed by Hidden=false is on. A line without an equals sign makes the entry unreadable as
    // a whole, which reads as not registered.
    const Case cases[] = {
        {"as written", written, AutostartEntry::Status::enabled},
        {"hidden", written + "Hidden=1\n", AutostartEntry::Status::notRegistered},
        {"switched off by the desktop's tool",
         QByteArray(written).replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false"),
         AutostartEntry::Status::notRegistered},
        {"switched on again by the last key", written + "Hidden=true\nHidden=false\n", AutostartEntry::Status::enabled},
        {"a file the session refuses", written + "no key\n", AutostartEntry::Status::notRegistered},
        {"no file", std::nullopt, AutostartEntry::Status::notRegistered},
    };
    for (const Case& c : cases) {
        Fixture::resetDir(config());
        if (c.text)
            Fixture::writeFile(entryPath(), *c.text);
        EXPECT_EQ(entry().status(), c.status) << c.what;
    }
    // The last case left no file, so this goes from not registered to enabled through the class's
    // own writing.
    EXPECT_EQ(entry().enable(), std::nullopt);
    EXPECT_EQ(entry().status(), AutostartEntry::Status::enabled);
}

TEST_F(AutostartEntryTest, EnableFailsWhereTheAutostartFolderCannotBe)
{
    // A regular file takes the folder's name, so the folder can't be created and enabling has to
    // report it.
    Fixture::writeFile(config() + QStringLiteral("/autostart"), QByteArray("not a folder"));
    EXPECT_NE(entry().enable(), std::nullopt);
}

TEST_F(AutostartEntryTest, ConfigFolderFollowsAnAbsoluteXdgConfigHomeOnly)
{
    // The environment belongs to the whole test process, so the old value is kept and put back at
    // the end. The checks use EXPECT, which carries on after a failure, so the last line is still
    // reached.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
    EXPECT_EQ(AutostartEntry::configFolder(), config());
    // With no configFolder given, the path comes from the environment.
    EXPECT_EQ(AutostartEntry({.executable = QStringLiteral("/x")}).filePath(), entryPath());
    // A relative value is ignored as if the variable were not set, and the path falls back to
    // .config in the home folder.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(AutostartEntry::configFolder(), home() + QStringLiteral("/.config"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutostartEntry::configFolder(), home() + QStringLiteral("/.config"));
    qputenv("XDG_CONFIG_HOME", previous);
}

class DetachedStartTest : public FixtureTest {};

TEST_F(DetachedStartTest, StartsTheProgramWithItsArgumentsWithoutWaiting)
{
    const QString program = scratch() + QStringLiteral("/program");
    const QString done = scratch() + QStringLiteral("/done");
    // The output goes to a .part file and is renamed when complete. The test waits for the final
    // name, so it can't read a half-written file.
    Fixture::writeExecutable(program, "printf '%s|' \"$@\" > \"$1.part\" && mv \"$1.part\" \"$1\"\n");

    EXPECT_EQ(ChildProcess::startDetached(program, {done, QStringLiteral("two words")}), std::nullopt);
    // The limit only keeps a broken start from hanging the test.
    QDeadlineTimer limit(std::chrono::seconds(60));
    while (!Fixture::exists(done) && !limit.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(Fixture::exists(done));
    // /work is a placeholder for the real path of the done file, which was also the first
    // argument.
    EXPECT_EQ(Fixture::readFile(done), QByteArray("/work|two words|").replace("/work", done.toUtf8()));
}

TEST_F(DetachedStartTest, ReportsWhyAProgramCouldNotStart)
{
    // A missing program gives the system's ENOENT, while a relative path is turned down with
    // EINVAL.
    EXPECT_EQ(ChildProcess::startDetached(scratch() + QStringLiteral("/missing"), {}), ProcessLaunchError{ENOENT});
    EXPECT_EQ(ChildProcess::startDetached(QStringLiteral("relative"), {}), ProcessLaunchError{EINVAL});
    // The length 3 keeps the NUL in the string. The program is not created either, so EINVAL
    // instead of ENOENT shows that the arguments are checked before the file is looked for.
    EXPECT_EQ(ChildProcess::startDetached(scratch() + QStringLiteral("/x"), {QString::fromUtf8("a\0b", 3)}),
              ProcessLaunchError{EINVAL});
}

}  // namespace
