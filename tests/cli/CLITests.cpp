#include "cli/CLI.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct Captured {
    QByteArray out;
    QByteArray err;
    int errWrites = 0;
    int status = -1;
};

Captured runCli(const QStringList& arguments)
{
    Captured captured;
    CLI::Output output{[&](const QByteArray& b) { captured.out += b; },
                       [&](const QByteArray& b) {
                           captured.err += b;
                           ++captured.errWrites;
                       }};
    captured.status = CLI::run(arguments, output);
    return captured;
}

const char* kUsage =
    "Sorvane CLI\n"
    "\n"
    "Usage: \"Sorvane\" <command> [options]\n"
    "\n"
    "Commands:\n"
    "  scan                    Scan all categories\n"
    "  scan --category <name>  Scan a specific category\n"
    "  scan --json             Output as JSON\n"
    "  disk-info               Show disk usage\n"
    "  list                    List installed apps\n"
    "  version                 Show version\n"
    "  help                    Show this help\n"
    "\n"
    "Categories:\n"
    "  System Junk, User Cache, AI Apps, Mail Files, Trash Bins, Large & Old Files, Xcode Junk, Brew Cache, "
    "Node Cache, Docker Cache\n";

}  // namespace

TEST(CLI, EntryRuleSelectsOnlyTheNineCommandWords)
{
    const struct {
        QStringList arguments;
        bool commandLine;
    } cases[] = {
        {{QStringLiteral("scan")}, true},
        {{QStringLiteral("disk-info")}, true},
        {{QStringLiteral("list")}, true},
        {{QStringLiteral("help")}, true},
        {{QStringLiteral("--help")}, true},
        {{QStringLiteral("-h")}, true},
        {{QStringLiteral("version")}, true},
        {{QStringLiteral("--version")}, true},
        {{QStringLiteral("-v"), QStringLiteral("extra")}, true},
        {{}, false},
        {{QString()}, false},
        {{QStringLiteral("Scan")}, false},
        {{QStringLiteral("--json"), QStringLiteral("scan")}, false},
        {{QStringLiteral("-NSDocumentRevisionsDebugMode"), QStringLiteral("YES")}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLI::selectsCommandLine(c.arguments), c.commandLine) << c.arguments.join(u' ').toStdString();
    EXPECT_EQ(CLI::knownCommands().size(), 9);
}

TEST(CLI, HelpAndItsAliasesPrintTheUsage)
{
    for (const char* word : {"help", "--help", "-h"}) {
        const auto result = runCli({QString::fromLatin1(word), QStringLiteral("ignored")});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, QByteArray(kUsage)) << word;
        EXPECT_TRUE(result.err.isEmpty());
    }
    EXPECT_EQ(runCli({}).out, QByteArray(kUsage));
}

TEST(CLI, VersionAndItsAliases)
{
    for (const char* word : {"version", "--version", "-v"}) {
        const auto result = runCli({QString::fromLatin1(word)});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, QByteArray("Sorvane " SORVANE_TEST_VERSION "\n")) << word;
    }
}

TEST(CLI, UnknownCommandIsOneErrorWriteThenUsage)
{
    const auto result = runCli({QStringLiteral("frobnicate")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, QByteArray("Error: Unknown command: frobnicate\n"));
    EXPECT_EQ(result.errWrites, 1);
    EXPECT_EQ(result.out, QByteArray(kUsage));
}

TEST(CLI, TheBuiltProgramAnswersWithoutADisplay)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(SORVANE_EXECUTABLE), {QStringLiteral("version")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("Sorvane " SORVANE_TEST_VERSION "\n"));
}
