/*
 * Tests the command line at two levels: by calling the CLI class inside the test process, and by
 * running the built executable as a child process. In-process runs go through runCli, which
 * captures the output and counts error writes; child runs go through runProgram or runExecutable,
 * which supply a fixture home and take the display away. Files, folders and environment variables
 * have to be in place before the child starts, because it reads them for itself. Fixed text is
 * compared in full, while figures that depend on the machine are mostly matched by their prefix.
 */
#include "cli/CLI.h"
#include "CliRunner.h"

#include "cli/CommandLineText.h"
#include "logic/scanning/Locations.h"
#include "models/CleaningCategory.h"
#include "platform/ByteCountFormatter.h"
#include "platform/SystemRoot.h"
#include "platform/VolumeSpace.h"
#include "support/BundleFixture.h"
#include "support/DesktopAppsFixture.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/Fixture.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <string_view>

#include <gtest/gtest.h>

namespace {


// Space on disk rather than file length: st_blocks counts units of 512 bytes whatever the block
// size of the file system, so a file of 1200 bytes that fills one 4096-byte block gives 8 * 512 =
// 4096. lstat measures a symbolic link itself, not its target.
qint64 allocated(const QString& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.toUtf8().constData(), &st), 0) << path.toStdString();
    return qint64(st.st_blocks) * 512;
}

// Adds a launcher copy to the shared fixture, for tests of how the executable behaves when its
// libraries are not beside it.
class CLIProgramTest : public FixtureTest {
protected:
    // A copy of the built launcher alone in `folder` (under the scratch
    // folder), without the libraries it loads.
    QString launcherWithoutLibraries(const QString& folder) const
    {
        // QFile::copy neither creates missing folders nor overwrites a file. The parent folder is
        // therefore made first, and a test has to pass a different folder name for each copy it
        // wants.
        const QString path = scratch() + QLatin1Char('/') + folder + QStringLiteral("/sorvane");
        Fixture::makeDir(QFileInfo(path).absolutePath());
        EXPECT_TRUE(QFile::copy(QStringLiteral(SORVANE_EXECUTABLE), path)) << path.toStdString();
        // The owner's execute bit is added to whatever permissions the copy has, since the tests
        // start this file directly.
        EXPECT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
        return path;
    }
};


// The complete help text, compared byte for byte with what the in-process command line and the
// built program print. A change to a command, an option or a category name in the help has to be
// repeated here.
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
    // The first argument alone decides: "-v extra" is a command line, but "--json scan" is not,
    // although a command word follows. Matching is exact, so "Scan" fails on its capital letter.
    // An empty list and a list holding one empty string are separate cases, and neither selects
    // the command line.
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
    // Pins the size of the word list, so that a tenth command word fails here until the table
    // above is looked at again.
    EXPECT_EQ(CLI::knownCommands().size(), 9);
}

TEST(CLI, HelpAndItsAliasesPrintTheUsage)
{
    // The extra argument shows that help pays no attention to what follows it.
    for (const char* word : {"help", "--help", "-h"}) {
        const auto result = runCli({QString::fromLatin1(word), QStringLiteral("ignored")});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, QByteArray(kUsage)) << word;
        EXPECT_TRUE(result.err.isEmpty());
    }
    // Run without arguments, the command line prints the usage too, although the entry rule does
    // not select it for an empty list.
    EXPECT_EQ(runCli({}).out, QByteArray(kUsage));
}

TEST(CLI, VersionAndItsAliases)
{
    for (const char* word : {"version", "--version", "-v"}) {
        const auto result = runCli({QString::fromLatin1(word)});
        EXPECT_EQ(result.status, 0);
        // The version macro must expand to a string literal, because it is joined to its
        // neighbours at compile time.
        EXPECT_EQ(result.out, QByteArray("Sorvane " SORVANE_TEST_VERSION "\n")) << word;
    }
}

TEST(CLI, UnknownCommandIsOneErrorWriteThenUsage)
{
    // The word is echoed with its control characters shown as "?", so that
    // it can neither break the line nor retitle or clear the terminal.
    const struct {
        // Replacement goes by character, not by byte. U+009B takes two bytes in UTF-8 but becomes
        // a single "?", and the letter U+00C4 passes through as c3 84, although 0x84 read as a
        // character of its own would be a control. The printable rest of an escape sequence stays:
        // ESC ]0;owned BEL becomes "?]0;owned?".
        QString word;
        QByteArray shown;
    } cases[] = {
        {QStringLiteral("frobnicate"), "frobnicate"},
        {QStringLiteral("\x1b]0;owned\x07"), "?]0;owned?"},
        {QStringLiteral("\x1b[2J\x1b[H"), "?[2J?[H"},
        {QStringLiteral("two\nlines\r"), "two?lines?"},
        {QStringLiteral("\u009b2J\u007f"), "?2J?"},
        {QStringLiteral("\u00c4pfel"), "\xc3\x84pfel"},
    };
    for (const auto& c : cases) {
        const auto result = runCli({c.word});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Error: Unknown command: " + c.shown + "\n");
        // Prefix, word and line feed must reach the error sink in one call; building the line from
        // several writes would fail here even with the same text.
        EXPECT_EQ(result.errWrites, 1);
        EXPECT_EQ(result.out, QByteArray(kUsage));
    }
}

TEST(CLI, TheHelpNamesEveryScannableCategory)
{
    // The help takes its names from a list of its own, separate from the category model. Comparing
    // the two as lists catches a missing name, an extra one and a different order.
    QStringList scannable;
    for (CleaningCategory category : CleaningCategories::scannable())
        scannable.append(CleaningCategories::rawValue(category));
    QStringList listed;
    // A string_view need not end in a null byte, so its length is passed along with the pointer.
    for (std::string_view name : CommandLineText::scannableCategoryNames())
        listed.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
    EXPECT_EQ(listed, scannable);
}

TEST(CLI, TheBuiltProgramAnswersWithoutADisplay)
{
    const CliRun run = runProgram({QStringLiteral("version")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, QByteArray("Sorvane " SORVANE_TEST_VERSION "\n"));
}

// The command line needs no display, and loads none of the desktop's
// libraries: no Qt Gui or Widgets, no X11, Wayland or GL, no fonts.
TEST(CLI, TheCommandLineLibraryLoadsNoDesktopLibrary)
{
    // ldd also lists indirect dependencies, so a desktop library pulled in by some other library
    // is found as well.
    const CliRun run = runExecutable(QStringLiteral("/usr/bin/ldd"), {QStringLiteral(SORVANE_COMMAND_LINE_LIBRARY)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList loaded;
    for (const QByteArray& line : run.out.split('\n')) {
        // A line such as "libQt6Core.so.6 => /path (0x...)" is indented; trimming it and cutting
        // at the first blank leaves the name. Splitting an empty line still gives one empty
        // element, so constFirst is valid there and the check below drops it.
        const QByteArray name = line.trimmed().split(' ').constFirst();
        if (!name.isEmpty())
            loaded.append(QString::fromUtf8(name));
    }
    // Guards against an empty pass: if the output were not parsed as expected, no forbidden name
    // would be found and the loop below would succeed without having tested anything.
    ASSERT_TRUE(loaded.contains(QStringLiteral("libQt6Core.so.6"))) << loaded.join(' ').toStdString();
    for (const QString& library : std::as_const(loaded)) {
        // These are prefixes, so that they match whatever version suffix follows. "libGL" covers
        // "libGLX" in the same way.
        for (const char* desktop : {"libQt6Gui", "libQt6Widgets", "libQt6OpenGL", "libX11", "libxcb", "libwayland",
                                    "libGL", "libEGL", "libOpenGL", "libfontconfig", "libfreetype", "libheif"})
            EXPECT_FALSE(library.startsWith(QLatin1String(desktop))) << library.toStdString();
    }
}

TEST(CLI, DiskInfoPrintsTheHeadingAndThreeLinesWithoutPurgeableSpace)
{
    const auto result = runCli({QStringLiteral("disk-info"), QStringLiteral("ignored")});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.err.isEmpty());
    const QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << result.out.toStdString();  // four lines and the final line feed
    EXPECT_EQ(lines[0], QStringLiteral("Disk Usage:"));
    // The total can be compared exactly because the size of a volume stays put. Used and free
    // space may change between the command's measurement and one made here, so for those lines the
    // label is checked and not the figure.
    const auto volume = VolumeSpace::fileSystemSize(SystemRoot::resolve(QStringLiteral("/")));
    ASSERT_TRUE(volume.value.has_value());
    EXPECT_EQ(lines[1], QStringLiteral("  Total:     ") + ByteCountFormatter::string(*volume.value->size));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("  Used:      ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("  Free:      ")));
    // The label with its padding is 13 characters long: two blanks, "Used:" and six blanks. A
    // longer line therefore has a value after it.
    EXPECT_GT(lines[2].size(), 13);
    EXPECT_GT(lines[3].size(), 13);
    EXPECT_EQ(lines[4], QString());
}

TEST(CLI, DiskInfoAddsPurgeableSpaceOnlyWhenThereIsSome)
{
    // Fixed figures make the rounding testable. Units are decimal: 500,000,000,000 -
    // 123,456,789,000 = 376,543,211,000 bytes, printed with two decimals as 376.54 GB. Purgeable
    // space is not set for the first call, which must give four lines.
    DiskInfo info;
    info.totalSpace = 500'000'000'000;
    info.freeSpace = 123'456'789'000;
    info.usedSpace = info.totalSpace - info.freeSpace;
    EXPECT_EQ(CLI::diskInfoLines(info),
              (QStringList{"Disk Usage:", "  Total:     500 GB", "  Used:      376.54 GB", "  Free:      123.46 GB"}));
    // Megabytes get one decimal: 10,485,761 bytes are 10.485761 MB and print as 10.5 MB. The value
    // adds a fifth line and leaves the others in place.
    info.purgeableSpace = 10'485'761;
    const QStringList lines = CLI::diskInfoLines(info);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[4], QStringLiteral("  Purgeable: 10.5 MB"));
}

TEST(CLI, TheBuiltProgramReportsDiskUsageWithoutADisplay)
{
    // The figures belong to the machine running the test, so the number of lines and the labels
    // are what can be checked here.
    const CliRun run = runProgram({QStringLiteral("disk-info")});
    EXPECT_EQ(run.status, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QByteArray("Disk Usage:"));
    EXPECT_TRUE(lines[1].startsWith("  Total:     "));
}

TEST_F(CLIProgramTest, HelpAndVersionOfTheBuiltProgram)
{
    // The launcher answers both by itself: a copy without its libraries too.
    for (const QString& program : {QStringLiteral(SORVANE_EXECUTABLE), launcherWithoutLibraries("alone")}) {
        for (const char* word : {"help", "--help", "-h"}) {
            // The option after the word must not change the answer, from either copy of the
            // launcher.
            const CliRun run = runExecutable(program, {QString::fromLatin1(word), QStringLiteral("--json")});
            EXPECT_EQ(run.status, 0) << word;
            EXPECT_EQ(run.out, QByteArray(kUsage)) << word;
            EXPECT_TRUE(run.err.isEmpty()) << word;
        }
        for (const char* word : {"version", "--version", "-v"}) {
            const CliRun run = runExecutable(program, {QString::fromLatin1(word)});
            EXPECT_EQ(run.status, 0) << word;
            EXPECT_EQ(run.out, QByteArray("Sorvane " SORVANE_TEST_VERSION "\n")) << word;
            EXPECT_TRUE(run.err.isEmpty()) << word;
        }
    }
}

TEST_F(CLIProgramTest, ALibraryThatCannotBeLoadedIsOneErrorLine)
{
    // The libraries are looked for beside the launcher only: the search path
    // leads to the real ones, and is not taken. The folder's name is shown
    // without its control characters.
    const QMap<QString, QString> searchPath{
        {QStringLiteral("LD_LIBRARY_PATH"), QFileInfo(QStringLiteral(SORVANE_EXECUTABLE)).absolutePath()}};
    // The second folder name holds a line feed, an escape and a bell. The error line names a path
    // inside this folder, so an unfiltered name would break the line or send an escape sequence to
    // the terminal.
    for (const QString& folder : {QStringLiteral("alone"), QStringLiteral("new\nline \x1b]0;title\x07")}) {
        const QString launcher = launcherWithoutLibraries(folder);
        // The first three argument lists select the command line and the last two the desktop.
        // Both ways need a library, so both must fail in the same manner.
        for (const QStringList& arguments : {QStringList{"scan"}, QStringList{"disk-info"}, QStringList{"list", "-v"},
                                             QStringList{}, QStringList{"frobnicate"}}) {
            const QString what = folder + QLatin1Char(':') + arguments.join(u' ');
            const CliRun run = runExecutable(launcher, arguments, searchPath);
            EXPECT_FALSE(run.crashed) << what.toStdString();
            EXPECT_EQ(run.status, 1) << what.toStdString();
            EXPECT_TRUE(run.out.isEmpty()) << what.toStdString();
            EXPECT_TRUE(run.err.startsWith("Error: Cannot load ")) << run.err.toStdString();
            // Exactly one line feed, together with the check that it comes last, proves that the
            // one in the folder's name was not printed.
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
            EXPECT_TRUE(run.err.endsWith('\n')) << run.err.toStdString();
            EXPECT_FALSE(run.err.contains('\x1b')) << run.err.toStdString();
        }
    }
}

TEST_F(CLIProgramTest, WithoutADisplayTheDesktopSaysSoInOneLine)
{
    // The flag is a compile-time value. Without the desktop these runs could not give the message
    // expected below.
    if (!SORVANE_TEST_DESKTOP_BUILT)
        GTEST_SKIP() << "built without the desktop interface";
    // Anything but a command word starts the desktop, which needs a display:
    // none at all, one that does not answer, or a platform Qt does not have.
    const QByteArray expected = "Error: Sorvane needs a graphical session (X11 or Wayland), and none could be "
                                "opened. The command-line mode works without one: sorvane help\n";
    // Each case reaches the desktop by the entry rule, since its first argument is absent or no
    // command word; "SCAN" fails on its case. The message must be the same whatever the reason
    // that no display could be opened.
    const struct {
        const char* what;
        QStringList arguments;
        QMap<QString, QString> environment;
    } cases[] = {
        {"no display", {}, {}},
        {"an unknown first argument", {QStringLiteral("frobnicate")}, {}},
        {"an upper-case command word", {QStringLiteral("SCAN")}, {}},
        {"a display nobody serves", {}, {{QStringLiteral("DISPLAY"), QStringLiteral(":987")}}},
        {"a platform that does not exist", {QStringLiteral("-platform"), QStringLiteral("sorvane-none")}, {}},
    };
    for (const auto& c : cases) {
        // runExecutable removes the inherited DISPLAY first and adds the environment of the case
        // afterwards, so ":987" does reach the child.
        const CliRun run = runExecutable(QStringLiteral(SORVANE_EXECUTABLE), c.arguments, c.environment);
        EXPECT_FALSE(run.crashed) << c.what;
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.err, expected) << c.what;
        EXPECT_TRUE(run.out.isEmpty()) << c.what;
    }
}

TEST_F(CLIProgramTest, ListWithoutApplicationsPrintsOnlyTheHeading)
{
    // The fixture starts without applications. An empty list is a success, with a count of 0 and
    // no row or message after it.
    const CliRun run = runProgram({QStringLiteral("list"), QStringLiteral("ignored")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, QByteArray("Installed Apps (0):\n"));
    EXPECT_TRUE(run.err.isEmpty());
}

TEST_F(CLIProgramTest, ListOnTheDesktopShowsEachApplicationsKind)
{
    // Both objects are named so that they last until the end of the test. The layout variable is
    // set in this process, and the child gets it because runExecutable copies the current
    // environment when it is called.
    const DesktopAppsFixture fixture(Locations::home());
    const ScopedEnvironmentVariable layout("SORVANE_LAYOUT", "desktop");
    const CliRun run = runProgram({QStringLiteral("list")});
    EXPECT_EQ(run.status, 0);
    // Dropping empty parts removes the piece after the final line feed, which leaves the heading
    // and six rows.
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << run.out.toStdString();
    EXPECT_EQ(lines[0], "Installed Apps (6):");
    // Rows come sorted by name, whatever their kind. The start and the end of each row are
    // checked; the size between them is left open.
    const char* const expected[][2] = {
        {"Notes Script", "notes-script  (Your desktop entry)"},
        {"Photo Tool", "appimagekit-phototool  (AppImage)"},
        {"Sky Map", "org.example.SkyMap  (Flatpak (user))"},
        {"Star Chart", "starchart_starchart  (Snap)"},
        {"Text Editor", "org.example.Editor  (System package)"},
        {"Type Writer", "org.example.TypeWriter  (Flatpak (system))"},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(lines[i + 1].startsWith(QStringLiteral("  ") + expected[i][0])) << lines[i + 1].toStdString();
        EXPECT_TRUE(lines[i + 1].endsWith(expected[i][1])) << lines[i + 1].toStdString();
    }
}

TEST_F(CLIProgramTest, ListPrintsNameSizeAndIdentifierColumns)
{
    using Format = BundleFixture::PlistFormat;
    const QString applications = SystemRoot::resolve("/Applications");
    const QString homeApplications = Locations::home() + "/Applications";
    // 34 letters, an "e" with a combining accent (one character), then more:
    // the name is cut after the accent.
    const QString longName = QString(34, QLatin1Char('x')) + QStringLiteral("e\u0301") + QStringLiteral("tail");
    // The display name has to win over "Bundle Name", which appears nowhere in the expected
    // output.
    QVariantMap longInfo = BundleFixture::appInfo("com.example.long", "Bundle Name");
    longInfo.insert("CFBundleDisplayName", longName);
    BundleFixture::makeApp(applications + "/Long.app", longInfo, Format::binary, 2'500'000);
    BundleFixture::makeApp(homeApplications + "/Apfel.app",
                              BundleFixture::appInfo("org.example.apfel", QStringLiteral("\u00c4pfel")), Format::xml,
                              1200);
    BundleFixture::makeApp(applications + "/Esc.app",
                              BundleFixture::appInfo("net.example.esc\nx", QStringLiteral("Esc\x1b[31mRed")));
    // A bundle folder without an Info.plist is still listed: its name without ".app" serves as
    // both name and identifier, and its size is "Zero KB".
    Fixture::makeDir(SystemRoot::resolve("/Users/Shared") + "/Bare Tool.app");
    // This bundle must be left out, which is why the heading counts 4 although five bundles exist.
    BundleFixture::makeApp(applications + "/Safari.app", BundleFixture::appInfo("com.apple.Safari", "Safari"));

    // The size of a bundle is the space its two files take on disk, without its folders. Adding 12
    // blanks and then cutting to 12 characters gives a column of fixed width: "2.5 MB" gets six
    // blanks.
    auto size = [](const QString& bundle) {
        const QString text = ByteCountFormatter::string(allocated(bundle + "/Contents/Info.plist") +
                                                        allocated(bundle + "/Contents/MacOS/main"));
        return (text + QString(12, QLatin1Char(' '))).left(12);
    };
    const QString expected =
        QStringLiteral("Installed Apps (4):\n") +
        QStringLiteral("  \u00c4pfel") + QString(31, QLatin1Char(' ')) + size(homeApplications + "/Apfel.app") +
        QStringLiteral(" org.example.apfel\n") +
        QStringLiteral("  Bare Tool                           Zero KB      Bare Tool\n") +
        QStringLiteral("  Esc?[31mRed                         ") + size(applications + "/Esc.app") +
        QStringLiteral(" net.example.esc?x\n") +
        QStringLiteral("  ") + QString(34, QLatin1Char('x')) + QStringLiteral("e\u0301 ") +
        size(applications + "/Long.app") + QStringLiteral(" com.example.long\n");

    const CliRun run = runProgram({QStringLiteral("list")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(QString::fromUtf8(run.out), expected);
    EXPECT_TRUE(run.err.isEmpty());
}
