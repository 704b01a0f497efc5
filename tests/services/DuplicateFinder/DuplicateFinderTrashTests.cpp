/*
 * Moves copies from a scanned duplicate group to the trash and checks what happens when the disk
 * changes before or during the move. SetUp makes three equal files and scans them, a test then
 * alters files, options or the group itself, and move() runs a finder to its end. The outcome is
 * compared together with the names left in the folder and in the trash, so a copy that is reported
 * wrongly or lost shows up. The group must be scanned before the disk is changed, since the finder
 * compares against what the scan recorded.
 */
#include "services/DuplicateFinder/DuplicateFinder.h"

#include "DuplicateFinderTestSupport.h"
#include "logic/utilities/CleanupExclusions.h"
#include "platform/Preferences.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QByteArray content("the same twelve bytes");

// A group of three copies made by a real scan: "keep" (oldest), "b", "c".
class DuplicateTrashTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        folder = scratch() + "/photos";
        Fixture::writeFile(path("keep"), content);
        Fixture::writeFile(path("b"), content);
        Fixture::writeFile(path("c"), content);
        // Distinct dates fix the group order as keep, b, c. They are set before the scan because
        // the group records them.
        setModified(path("keep"), utc(2019));
        setModified(path("b"), utc(2020));
        setModified(path("c"), utc(2021));
        const ScanRun run = runScan(folder);
        ASSERT_TRUE(run.succeeded());
        ASSERT_EQ(run.result().groups.size(), 1);
        group = run.result().groups[0];
        ASSERT_EQ(group.files[0].url, path("keep"));
    }

    void TearDown() override
    {
        // One case writes this shared preference, so it is cleared after each test and cannot
        // affect later ones.
        Preferences::standard().setStringList(QLatin1String(CleanupExclusions::preferenceKey), {});
        FixtureTest::TearDown();
    }

public:
    QString path(const QString& name) const { return folder + "/" + name; }
    QString trash() const { return home() + "/.Trash"; }

protected:
    // Sorted by name, hidden files included. A folder that does not exist gives an empty list, so
    // a trash that was never created equals {}.
    static QStringList namesIn(const QString& dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    DuplicateFinder::TrashOutcome move(const QSet<QString>& selection, DuplicateFinder::Options options = {},
                                       std::stop_token stop = {})
    {
        DuplicateFinder finder(std::move(options));
        QFuture<DuplicateFinder::TrashOutcome> future = finder.moveToTrash(group, selection, std::move(stop));
        future.waitForFinished();
        return future.result();
    }

    QString folder;
    DuplicateGroup group;
};

// Rewrites the file in place with other bytes of the same length and puts
// its modification time back: only its content tells.
void changeBytesKeepingIdentity(const QString& file)
{
    const auto before = DuplicateFinder::identity(file);
    ASSERT_TRUE(before.has_value());
    QFile handle(file);
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    // ReadWrite does not truncate, and the same number of bytes goes over the old ones, so file
    // and length stay the same. Closing flushes the data, which must happen before the time is put
    // back.
    handle.write(QByteArray(content.size(), 'X'));
    handle.close();
    const struct timespec times[2] = {{0, UTIME_OMIT}, {before->modifiedSeconds, before->modifiedNanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, qPrintable(file), times, 0), 0);
    // Proves the disguise: if the identity differed, the cases would test the identity check and
    // not the content check.
    ASSERT_EQ(DuplicateFinder::identity(file), before);
}

struct TamperCase {
    const char* name;
    QStringList selected;  // names in the folder
    // Changes the disk before the call; may return hooks for the finder.
    std::function<void(DuplicateTrashTest& test, DuplicateFinder::Options& options, std::stop_source& stop)> tamper;
    std::optional<DuplicateFinder::Failure> error;  // paths as names, made absolute below
    QStringList moved;
    QList<QPair<QString, QString>> failures;  // name, message (with "%1" for the folder)
    QStringList leftInFolder;
    QStringList inTrash;
};

void PrintTo(const TamperCase& c, std::ostream* out)
{
    *out << c.name;
}

class DuplicateTamperTest : public DuplicateTrashTest, public ::testing::WithParamInterface<TamperCase> {};

// Works on a copy, so the table keeps its short names: `keep` becomes the folder path plus
// `/keep`. A CancellationError has no path and passes through.
DuplicateFinder::Failure absolute(DuplicateFinder::Failure failure, const QString& folder)
{
    if (auto* error = std::get_if<DuplicateFinderError>(&failure))
        error->path = folder + "/" + error->path;
    return failure;
}

TEST_P(DuplicateTamperTest, MovesOnlyWhatIsProvenUnchanged)
{
    const TamperCase& c = GetParam();
    DuplicateFinder::Options options;
    std::stop_source stop;
    if (c.tamper)
        c.tamper(*this, options, stop);
    // A set has no order, so the moves in the order b, c must take it from the group; the first
    // case lists c before b to show this.
    QSet<QString> selection;
    for (const QString& name : c.selected)
        selection.insert(path(name));

    const DuplicateFinder::TrashOutcome outcome = move(selection, options, stop.get_token());

    if (c.error)
        EXPECT_EQ(outcome.error, absolute(*c.error, folder));
    else
        EXPECT_EQ(outcome.error, std::nullopt);
    QStringList moved;
    for (const DuplicateFile& file : outcome.report.movedFiles)
        moved.append(file.url.mid(folder.size() + 1));
    EXPECT_EQ(moved, c.moved);
    QList<DuplicateTrashFailure> failures;
    // The table does not know the scratch folder, so the test puts it in for `%1` here.
    for (const auto& [name, message] : c.failures)
        failures.append({path(name), QString(message).replace("%1", folder)});
    EXPECT_EQ(outcome.report.failures, failures);
    EXPECT_EQ(namesIn(folder), c.leftInFolder);
    EXPECT_EQ(namesIn(trash()), c.inTrash);
}

const QString keeperText = QStringLiteral("The copy marked Keep is missing or changed: %1/keep");

// A mismatch found before the first move ends the call with an error and nothing moved, even when
// another selected copy is intact. Once handlers run, trouble with one copy becomes a failure
// entry and the next copy is still tried. In the last two cases, selecting the kept copy is
// refused, and an empty selection gives no error although the kept copy is gone.
std::vector<TamperCase> tamperCases()
{
    using E = DuplicateFinderError;
    return {
        {"unchangedCopiesMoveInGroupOrder", {"c", "b"}, {}, {}, {"b", "c"}, {}, {"keep"}, {"b", "c"}},
        {"keptCopyTouched", {"b"},
         [](DuplicateTrashTest& t, auto&, auto&) { setModified(t.path("keep"), utc(2022)); },
         E::keeperChanged("keep"), {}, {}, {"b", "c", "keep"}, {}},
        {"copyRewrittenWithTheSameBytes", {"b", "c"},
         [](DuplicateTrashTest& t, auto&, auto&) {
             // The same bytes with another date are refused, and the intact b stays as well.
             Fixture::writeFile(t.path("c"), content);
             setModified(t.path("c"), utc(2024));
         },
         E::fileChanged("c"), {}, {}, {"b", "c", "keep"}, {}},
        {"bytesChangedWithIdentityRestored", {"b"},
         [](DuplicateTrashTest& t, auto&, auto&) { changeBytesKeepingIdentity(t.path("b")); },
         E::contentChanged("b"), {}, {}, {"b", "c", "keep"}, {}},
        {"keptCopyContentChanged", {"b"},
         [](DuplicateTrashTest& t, auto&, auto&) { changeBytesKeepingIdentity(t.path("keep")); },
         E::keeperChanged("keep"), {}, {}, {"b", "c", "keep"}, {}},
        {"selectedCopyGone", {"b", "c"},
         [](DuplicateTrashTest& t, auto&, auto&) { QFile::remove(t.path("b")); },
         E::fileChanged("b"), {}, {}, {"c", "keep"}, {}},
        {"hookDeletesTheKeptCopy", {"b", "c"},
         [](DuplicateTrashTest& t, DuplicateFinder::Options& options, auto&) {
             const QString keep = t.path("keep");
             // Runs before a copy is moved. The kept copy is looked at again after it, so b is not
             // moved, and c fails with the same text.
             options.preTrashHandler = [keep](const QString&) -> std::optional<QString> {
                 QFile::remove(keep);
                 return std::nullopt;
             };
         },
         E::keeperChanged("keep"), {}, {{"b", keeperText}, {"c", keeperText}}, {"b", "c"}, {}},
        {"hookFailsOneCopy", {"b", "c"},
         [](DuplicateTrashTest& t, DuplicateFinder::Options& options, auto&) {
             const QString b = t.path("b");
             options.preTrashHandler = [b](const QString& file) -> std::optional<QString> {
                 if (file == b)
                     return QStringLiteral("hook said no");
                 return std::nullopt;
             };
         },
         {}, {"c"}, {{"b", "hook said no"}}, {"b", "keep"}, {"c"}},
        {"hookRewritesTheCopyBeingHandled", {"b", "c"},
         [](DuplicateTrashTest& t, DuplicateFinder::Options& options, auto&) {
             const QString c = t.path("c");
             // When c has its turn, b is already in the trash. The identity still matches, so it
             // takes a content comparison after the hook to notice the new bytes.
             options.preTrashHandler = [c](const QString& file) -> std::optional<QString> {
                 if (file == c)
                     changeBytesKeepingIdentity(c);
                 return std::nullopt;
             };
         },
         {}, {"b"}, {{"c", "A selected file no longer matches its kept copy: %1/c"}}, {"c", "keep"}, {"b"}},
        {"failingTrashHandlerForTheFirstCopy", {"b", "c"},
         [](DuplicateTrashTest& t, DuplicateFinder::Options& options, auto&) {
             const QString b = t.path("b");
             const QString bin = t.trash();
             // Replaces the finder's own move, so it has to put the file into the trash folder
             // itself.
             options.trashHandler = [b, bin](const QString& file) -> std::optional<QString> {
                 if (file == b)
                     return QStringLiteral("The disk refused.");
                 Fixture::makeDir(bin);
                 if (::rename(qPrintable(file), qPrintable(bin + "/" + QFileInfo(file).fileName())) != 0)
                     return QStringLiteral("rename failed");
                 return std::nullopt;
             };
         },
         {}, {"c"}, {{"b", "The disk refused."}}, {"b", "keep"}, {"c"}},
        {"preMoveCheckRefusesAnExcludedCopy", {"b", "c"},
         [](DuplicateTrashTest& t, auto&, auto&) {
             // Set after the scan, so the exclusion is looked up at move time and per copy: c
             // still moves.
             Preferences::standard().setStringList(QLatin1String(CleanupExclusions::preferenceKey), {t.path("b")});
         },
         {}, {"c"}, {{"b", "Excluded from cleanup: %1/b"}},
         {"b", "keep"}, {"c"}},
        {"cancelledAfterTheFirstMoveHandsBackWhatMoved", {"b", "c"},
         [](DuplicateTrashTest& t, DuplicateFinder::Options& options, std::stop_source& stop) {
             const QString c = t.path("c");
             // The stop comes after b has moved. c stays although its handler raised no objection,
             // and the report keeps b next to the CancellationError.
             options.preTrashHandler = [c, &stop](const QString& file) -> std::optional<QString> {
                 if (file == c)
                     stop.request_stop();
                 return std::nullopt;
             };
         },
         CancellationError{}, {"b"}, {}, {"c", "keep"}, {"b"}},
        {"keptCopyChangedAfterTheLastMoveHandsBackWhatMoved", {"b", "c"},
         [](DuplicateTrashTest& t, DuplicateFinder::Options& options, auto&) {
             const QString keep = t.path("keep");
             const QString c = t.path("c");
             options.trashHandler = [keep, c, bin = t.trash()](const QString& file) -> std::optional<QString> {
                 Fixture::makeDir(bin);
                 if (::rename(qPrintable(file), qPrintable(bin + "/" + QFileInfo(file).fileName())) != 0)
                     return QStringLiteral("rename failed");
                 // c is the last copy, so no later move would notice the new date; a final check
                 // of the kept copy does, and both moves stay in the report.
                 if (file == c)
                     setModified(keep, utc(2023));
                 return std::nullopt;
             };
         },
         E::keeperChanged("keep"), {"b", "c"}, {}, {"keep"}, {"b", "c"}},
        {"keptCopySelected", {"keep", "b"}, {}, E::invalidSelection("keep"), {}, {}, {"b", "c", "keep"}, {}},
        {"emptySelectionReadsNothing", {},
         [](DuplicateTrashTest& t, auto&, auto&) { QFile::remove(t.path("keep")); },
         {}, {}, {}, {"b", "c"}, {}},
    };
}

INSTANTIATE_TEST_SUITE_P(Tampering, DuplicateTamperTest, ::testing::ValuesIn(tamperCases()),
                         [](const ::testing::TestParamInfo<TamperCase>& info) { return std::string(info.param.name); });

TEST_F(DuplicateTrashTest, SelectionOfAnotherGroupIsRefusedBeforeReading)
{
    // Never created and not in the group. With the kept copy gone too, the selection error shows
    // which check comes first.
    const QString stranger = scratch() + "/elsewhere/x";
    QFile::remove(path("keep"));  // a read would fail the kept copy
    const auto outcome = move({path("b"), stranger});
    EXPECT_EQ(outcome.error, DuplicateFinder::Failure(DuplicateFinderError::invalidSelection(stranger)));
    EXPECT_TRUE(outcome.report.movedFiles.isEmpty());
    EXPECT_EQ(namesIn(folder), (QStringList{"b", "c"}));
}

TEST_F(DuplicateTrashTest, HardLinkToTheKeptCopyIsRefused)
{
    ASSERT_EQ(::link(qPrintable(path("keep")), qPrintable(path("second name"))), 0);
    // A scan would skip the second name as a hard link, so the entry is built by hand. Copying the
    // kept file's data gives it the right size and date; the shared storage is what gets it
    // refused, and b stays too.
    DuplicateFile second = group.files[0];
    second.url = path("second name");
    group.files.append(second);
    const auto outcome = move({path("b"), path("second name")});
    EXPECT_EQ(outcome.error, DuplicateFinder::Failure(DuplicateFinderError::fileChanged(path("second name"))));
    EXPECT_EQ(namesIn(folder), (QStringList{"b", "c", "keep", "second name"}));
    EXPECT_FALSE(QFileInfo::exists(trash()));
}

TEST_F(DuplicateTrashTest, GroupWithoutFilesMovesNothing)
{
    group.files.clear();
    // Nothing selected gives a default outcome even without a kept copy. With a selection, the
    // error carries the fixed text `Unknown file` where a path would stand.
    EXPECT_EQ(move({}), DuplicateFinder::TrashOutcome{});
    const auto outcome = move({path("b")});
    EXPECT_EQ(outcome.error, DuplicateFinder::Failure(DuplicateFinderError::invalidSelection("Unknown file")));
    EXPECT_TRUE(outcome.report.movedFiles.isEmpty());
    EXPECT_EQ(namesIn(folder), (QStringList{"b", "c", "keep"}));
}

}  // namespace
