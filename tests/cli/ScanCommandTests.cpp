/*
 * Tests the scan command against a small fixture home and system root whose file sizes are known.
 * SetUp writes the files, and the expected table and JSON near the top are the sums of those
 * files, so a change to one means working out the others again. The same texts are checked in
 * process through runCli and from the built program through runProgram. The last test needs no
 * files: it hands rows straight to the formatting functions.
 */
#include "cli/CLI.h"
#include "CliRunner.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/TestEnvironment.h"


#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Printed to standard output after an unknown category, while the error itself goes to standard
// error.
const QByteArray kAvailable =
    "Available: System Junk, User Cache, AI Apps, Mail Files, Trash Bins, Large & Old Files, Xcode Junk, "
    "Brew Cache, Node Cache, Docker Cache\n";

// What the fixture below scans to, category by category.
const QByteArray kTable =
    "Category                Items     Size\n"
    "----------------------  -----     --------\n"
    "System Junk             2         6 KB\n"
    "User Cache              1         250 KB\n"
    "AI Apps                 1         12 bytes\n"
    "Mail Files              1         48 KB\n"
    "Trash Bins              2         1.5 MB\n"
    "Large & Old Files       1         157.3 MB\n"
    "Xcode Junk              0         Zero KB\n"
    "Brew Cache              0         Zero KB\n"
    "Node Cache              0         Zero KB\n"
    "Docker Cache            0         Zero KB\n"
    "----------------------  -----     --------\n"
    "Total                   8         159.1 MB\n";

// The same scan as the table, with exact byte counts. System Junk is 3000 + 2500 = 5500, which the
// table rounds to 6 KB, and Trash Bins is 1500000 + 2048 = 1502048. The table's total comes from
// the bytes, not from the rounded rows: 159091960 gives 159.1 MB.
const QByteArray kJson =
    "[\n"
    "    {\"category\": \"System Junk\", \"items\": 2, \"bytes\": 5500},\n"
    "    {\"category\": \"User Cache\", \"items\": 1, \"bytes\": 250000},\n"
    "    {\"category\": \"AI Apps\", \"items\": 1, \"bytes\": 12},\n"
    "    {\"category\": \"Mail Files\", \"items\": 1, \"bytes\": 48000},\n"
    "    {\"category\": \"Trash Bins\", \"items\": 2, \"bytes\": 1502048},\n"
    "    {\"category\": \"Large & Old Files\", \"items\": 1, \"bytes\": 157286400},\n"
    "    {\"category\": \"Xcode Junk\", \"items\": 0, \"bytes\": 0},\n"
    "    {\"category\": \"Brew Cache\", \"items\": 0, \"bytes\": 0},\n"
    "    {\"category\": \"Node Cache\", \"items\": 0, \"bytes\": 0},\n"
    "    {\"category\": \"Docker Cache\", \"items\": 0, \"bytes\": 0}\n"
    "]\n";

class ScanCommandTest : public FixtureTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the configuration folder is then reset so that no
        // settings from an earlier test can influence the scan.
        FixtureTest::SetUp();
        Fixture::resetDir(TestEnvironment::configFolder());
        // Files only, so that every size is an exact length.
        Fixture::writeFile(SystemRoot::resolve("/Library/Caches/com.vendor.updater"), 3000);
        Fixture::writeFile(SystemRoot::resolve("/private/var/log/install.log"), 2500);
        Fixture::writeFile(home() + "/Library/Caches/com.example.browser", 250000);
        Fixture::writeFile(home() + "/.ollama/history", 12);
        Fixture::writeFile(home() + "/Library/Mail Downloads/invoice.pdf", 48000);
        Fixture::writeFile(home() + "/.Trash/old.dmg", 1500000);
        Fixture::writeFile(home() + "/.Trash/notes.txt", 2048);
        // Created empty and then extended, which gives a file of 150 * 1024 * 1024 = 157286400
        // bytes without writing them. The expected size is this full length, although such a
        // sparse file takes up hardly any space on disk.
        Fixture::writeFile(home() + "/Downloads/installer.iso", QByteArray());
        ASSERT_EQ(::truncate((home() + "/Downloads/installer.iso").toUtf8().constData(), 157286400), 0);
    }
};

}  // namespace

TEST_F(ScanCommandTest, ScanPrintsOneRowPerCategoryInScanOrder)
{
    const CliRun result = runCli({"scan"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kTable);
    EXPECT_EQ(result.err, QByteArray());
}

TEST_F(ScanCommandTest, JsonOutputGivesPlainByteCounts)
{
    const CliRun result = runCli({"scan", "--json"});
    EXPECT_EQ(result.status, 0);
    // The scan prints the JSON alone, with no heading or progress text that would stop a parser.
    EXPECT_EQ(result.out, kJson);
}

TEST_F(ScanCommandTest, TheBuiltProgramScansTheFixtureHome)
{
    const CliRun table = runProgram({"scan"});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.out, kTable);
    EXPECT_EQ(table.err, QByteArray());

    // An unknown option is skipped, and the --json after it still counts.
    const CliRun json = runProgram({"scan", "--foo", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, kJson);

    // --category takes one argument, so a name with a blank has to be quoted in a shell. Here
    // "purgeable" is the name and "space" is ignored.
    const CliRun unknown = runProgram({"scan", "--category", "purgeable", "space"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, QByteArray("Error: Unknown category: purgeable\n"));
    EXPECT_EQ(unknown.out, kAvailable);
}

TEST_F(ScanCommandTest, CategoryNamesIgnoreCaseAndBlanksOnly)
{
    // Case and blanks are dropped before names are compared, so "  trash   BINS " and "Trash Bins"
    // both become "trashbins". The output shows the proper name, not the typed one. The options
    // may come in either order, and of two --category options the first one wins. A single
    // category still gets a Total line in the table.
    const struct {
        QStringList arguments;
        QByteArray out;
    } cases[] = {
        {{"scan", "--category", "Brew Cache", "--json"},
         "[\n    {\"category\": \"Brew Cache\", \"items\": 0, \"bytes\": 0}\n]\n"},
        {{"scan", "--json", "--category", "system junk"},
         "[\n    {\"category\": \"System Junk\", \"items\": 2, \"bytes\": 5500}\n]\n"},
        {{"scan", "--category", "SystemJunk", "--json"},
         "[\n    {\"category\": \"System Junk\", \"items\": 2, \"bytes\": 5500}\n]\n"},
        {{"scan", "--category", "SYSTEM JUNK", "--json"},
         "[\n    {\"category\": \"System Junk\", \"items\": 2, \"bytes\": 5500}\n]\n"},
        {{"scan", "--category", "large&oldfiles", "--json"},
         "[\n    {\"category\": \"Large & Old Files\", \"items\": 1, \"bytes\": 157286400}\n]\n"},
        {{"scan", "--category", "  trash   BINS ", "--json", "--category", "user cache"},
         "[\n    {\"category\": \"Trash Bins\", \"items\": 2, \"bytes\": 1502048}\n]\n"},
        {{"scan", "--category", "mail files"},
         "Category                Items     Size\n"
         "----------------------  -----     --------\n"
         "Mail Files              1         48 KB\n"
         "----------------------  -----     --------\n"
         "Total                   1         48 KB\n"},
    };
    for (const auto& c : cases) {
        const CliRun result = runProgram(c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.out, c.out) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.err, QByteArray());
    }
}

TEST_F(ScanCommandTest, UnknownCategoriesEndWithStatusOneAndTheAvailableNames)
{
    // The name is echoed with its control characters shown as "?", so that
    // it can neither break the line nor retitle or clear the terminal.
    const struct {
        // Hyphens and tabs are not dropped like blanks, so "system-junk" and "Trash\tBins" match
        // nothing. The argument after --category is taken as the name even if it looks like an
        // option, as "--json" does. The error repeats the name with its own case and blanks. One
        // literal is split after \x1b because the "c" behind it would otherwise be read as a hex
        // digit.
        QStringList arguments;
        QByteArray shown;
    } cases[] = {
        {{"scan", "--category", "purgeable", "space"}, "purgeable"},
        {{"scan", "--category", "Purgeable Space"}, "Purgeable Space"},
        {{"scan", "--category", "Smart Scan"}, "Smart Scan"},
        {{"scan", "--category", "system-junk"}, "system-junk"},
        {{"scan", "--category", "Trash\tBins"}, "Trash?Bins"},
        {{"scan", "--category", "\x1b]0;owned\x07"}, "?]0;owned?"},
        {{"scan", "--category", "\x1b" "c\x1b[2J"}, "?c?[2J"},
        {{"scan", "--category", "two\nlines\r"}, "two?lines?"},
        {{"scan", "--category", QStringLiteral("\u009b2J\u007f")}, "?2J?"},
        {{"scan", "--category", QStringLiteral("\u00c4pfel")}, "\xc3\x84pfel"},
        {{"scan", "--category", "--json"}, "--json"},
        {{"scan", "--category", ""}, ""},
    };
    for (const auto& c : cases) {
        const CliRun result = runProgram(c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.err, "Error: Unknown category: " + c.shown + "\n");
        // The names follow on standard output in every case, so standard error holds the error
        // line and nothing else.
        EXPECT_EQ(result.out, kAvailable);
    }
    // The error line is one write.
    EXPECT_EQ(runCli({"scan", "--category", "nothing"}).errWrites, 1);
}

TEST_F(ScanCommandTest, UnrecognisedOrIncompleteOptionsScanEverything)
{
    // None of these is an error. --category without a value has no effect, the form with "=" is
    // not recognised, and "json" without its dashes does not switch the format. Each run therefore
    // prints the full table with status 0.
    for (const QStringList& arguments : {QStringList{"scan", "--category"}, QStringList{"scan", "--category=trashbins"},
                                         QStringList{"scan", "--foo"}, QStringList{"scan", "json"}}) {
        const CliRun result = runCli(arguments);
        EXPECT_EQ(result.status, 0) << arguments.join(' ').toStdString();
        EXPECT_EQ(result.out, kTable) << arguments.join(' ').toStdString();
    }
}

TEST(ScanReport, LongCountsArePrintedInFullAndShiftTheirLine)
{
    // The count is padded to five characters and followed by five blanks. "3" fills ten columns in
    // this way, but "123456" needs eleven and pushes its size one column to the right instead of
    // being cut. The totals are 123456 + 3 = 123459 items and 345 + 64 = 409 bytes.
    const QList<CLI::ScanRow> rows{{"System Junk", 123456, 345}, {"Trash Bins", 3, 64}};
    EXPECT_EQ(CLI::scanTableLines(rows), (QStringList{
                                             "Category                Items     Size",
                                             "----------------------  -----     --------",
                                             "System Junk             123456     345 bytes",
                                             "Trash Bins              3         64 bytes",
                                             "----------------------  -----     --------",
                                             "Total                   123459     409 bytes",
                                         }));
    // The text from scanJson ends at the bracket, whereas the output of the command has a line
    // feed after it.
    EXPECT_EQ(CLI::scanJson(rows), QStringLiteral("[\n"
                                                  "    {\"category\": \"System Junk\", \"items\": 123456, \"bytes\": 345},\n"
                                                  "    {\"category\": \"Trash Bins\", \"items\": 3, \"bytes\": 64}\n"
                                                  "]"));
}
