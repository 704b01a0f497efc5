/*
 * Tests the Xcode Junk scan, which joins fixed folders, managed build data and simulator runtimes,
 * in that order. The folders are real files below the fixture's home; the runtimes come from
 * scripts in place of xcode-select and xcrun. xcode-select has to answer before xcrun is asked,
 * and trouble with either tool costs only the runtimes, not the folders. The scripts leave marker
 * files, by which a test can tell whether or when a tool ran. The engine is a member that a test
 * replaces when it needs other time limits.
 */
#include "services/ScanEngine/ScanEngine.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Counts the space a file takes on disk, in blocks of 512 bytes, not its length: where space is
// given out in units of 4096 bytes, a file of 5000 bytes takes 8192. Expected sizes are measured
// this way because they differ between file systems. lstat measures a link itself rather than its
// target.
qint64 allocated(const QString& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.toUtf8().constData(), &st), 0) << path.toStdString();
    return qint64(st.st_blocks) * 512;
}

// B1 and B2 have the same size, so their order rests on the version compared by number: 17.2 comes
// before 17.10, where comparing text would turn them round. B2 is listed although it is not
// deletable, and without a build its name has no brackets. B3 has 0 bytes and is left out.
const char kRuntimeList[] = R"({
  "B1": {"identifier": "B1", "platformIdentifier": "com.apple.platform.iphonesimulator", "version": "17.2",
         "build": "21C62", "sizeBytes": 7000000000, "deletable": true, "lastUsedAt": "2024-05-01T10:20:30Z"},
  "B2": {"identifier": "B2", "platformIdentifier": "com.apple.platform.iphonesimulator", "version": "17.10",
         "sizeBytes": 7000000000, "deletable": false},
  "B3": {"identifier": "B3", "platformIdentifier": "com.apple.platform.watchsimulator", "version": "10.0",
         "sizeBytes": 0}
})";

class XcodeJunkScanner : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        engine = std::make_unique<ScanEngine>(home());
    }

    // Replaces the engine with one whose tools run under `limits`.
    void useToolLimits(const ScanEngine::ToolLimits& limits)
    {
        ScanEngine::Options options;
        options.toolLimits = limits;
        // The assignment destroys the previous engine. The new one has the same home, so paths
        // built earlier remain valid.
        engine = std::make_unique<ScanEngine>(home(), std::move(options));
    }

    QString xcodeSelect() const { return SystemRoot::resolve(QStringLiteral("/usr/bin/xcode-select")); }
    QString xcrun() const { return SystemRoot::resolve(QStringLiteral("/usr/bin/xcrun")); }
    // Taken from the engine rather than the fixture, so that expected paths have the same resolved
    // form as the paths in the items.
    QString library() const { return engine->home() + QStringLiteral("/Library"); }
    QString xcrunRan() const { return scratch() + QStringLiteral("/xcrun-ran"); }

    void fakeDeveloperTools() const
    {
        Fixture::writeExecutable(xcodeSelect(), "[ \"$*\" = \"-p\" ] || exit 64\necho /Applications/Xcode.app/Contents/Developer\n");
    }
    // An xcrun that answers `simctl runtime list -j` with `output` on
    // standard output, `error` on standard error and `status`.
    void fakeXcrun(const QByteArray& output, const QByteArray& error = {}, int status = 0) const
    {
        Fixture::writeFile(scratch() + QStringLiteral("/list.out"), output);
        Fixture::writeFile(scratch() + QStringLiteral("/list.err"), error);
        // The marker is written before the arguments are checked, so any call of xcrun leaves it,
        // even a wrong one. All calls write the same files, so a later call replaces the earlier
        // answer.
        Fixture::writeExecutable(xcrun(), "touch '" + xcrunRan().toUtf8() + "'\n"
                                          "[ \"$*\" = \"simctl runtime list -j\" ] || exit 64\n"
                                          "cat '" + scratch().toUtf8() + "/list.err' >&2\n"
                                          "cat '" + scratch().toUtf8() + "/list.out'\n"
                                          "exit " + QByteArray::number(status) + "\n");
    }

    // Fixed folders: two with content, one empty; managed build data: one
    // of 0 allocated bytes, one with content.
    void makeXcodeData() const
    {
        Fixture::writeFile(library() + QStringLiteral("/Developer/Xcode/DerivedData/App-abc/Build/out.o"), 5000);
        // Left empty on purpose: a fixed folder with nothing in it must not appear in the result.
        Fixture::makeDir(library() + QStringLiteral("/Developer/Xcode/Archives"));
        Fixture::writeFile(library() + QStringLiteral("/Caches/org.swift.swiftpm/repositories/pkg"), 100);
        Fixture::writeFile(library() + QStringLiteral("/org.swift.swiftpm/configuration/x.json"), 100);

        // Hidden files are not measured and a sparse file allocates nothing:
        // 0 bytes, not listed.
        const QString legacy = library() + QStringLiteral("/Developer/XcodeBuildMCP/DerivedData");
        // This write also creates the folder, which opening the sparse file below relies on, since
        // QFile does not create folders.
        Fixture::writeFile(legacy + QStringLiteral("/.hidden"), 100000);
        QFile sparse(legacy + QStringLiteral("/sparse"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(1 << 20));
        sparse.close();

        // One byte of content is enough, because what counts is the space allocated for it, which
        // a test expects to be more than 1024 bytes.
        Fixture::writeFile(library() + QStringLiteral("/Developer/MobileBuildMCP/workspaces/ws1/DerivedData/a"), 1);
    }

    std::unique_ptr<ScanEngine> engine;
};

}  // namespace

TEST_F(XcodeJunkScanner, FolderBuildDataAndRuntimesInThatOrder)
{
    makeXcodeData();
    fakeDeveloperTools();
    // Text on standard error must not spoil a list that comes with exit status 0.
    fakeXcrun(kRuntimeList, "a warning on the side\n");

    const CategoryResult result = engine->scanCategory(CleaningCategory::xcodeJunk).result();
    EXPECT_EQ(result.category, CleaningCategory::xcodeJunk);

    QStringList names, paths;
    qint64 total = 0;
    for (const CleanableItem& item : result.items) {
        names.append(item.name);
        paths.append(item.path);
        total += item.size;
        EXPECT_EQ(item.category, CleaningCategory::xcodeJunk);
    }
    const QString workspace = library() + QStringLiteral("/Developer/MobileBuildMCP/workspaces/ws1/DerivedData");
    EXPECT_EQ(paths, (QStringList{library() + QStringLiteral("/Developer/Xcode/DerivedData"),
                                  library() + QStringLiteral("/Caches/org.swift.swiftpm"),
                                  library() + QStringLiteral("/org.swift.swiftpm"), workspace,
                                  QStringLiteral("simctl-runtime:B1"), QStringLiteral("simctl-runtime:B2")}));
    // Stops the test on a wrong count, because the checks below index into the items and names.
    ASSERT_EQ(result.items.size(), 6);
    EXPECT_EQ(names[0], QStringLiteral("DerivedData"));
    EXPECT_EQ(names[1], QStringLiteral("org.swift.swiftpm"));
    EXPECT_EQ(names[2], QStringLiteral("org.swift.swiftpm"));
    EXPECT_EQ(names[4], QStringLiteral("iOS 17.2 (21C62)"));  // equal sizes: 17.2 before 17.10
    EXPECT_EQ(names[5], QStringLiteral("iOS 17.10"));
    // The total covers every item, including the managed build data and the runtimes that are not
    // preselected.
    EXPECT_EQ(result.totalSize, total);

    // Fixed folders: preselected, undated.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(result.items[i].isSelected) << i;
        EXPECT_FALSE(result.items[i].lastModified.has_value()) << i;
    }
    // The size of the folder equals that of the one file in it, so the blocks of the folders
    // themselves are not counted.
    EXPECT_EQ(result.items[0].size, allocated(library() + QStringLiteral("/Developer/Xcode/DerivedData/App-abc/Build/out.o")));

    // Managed build data: unselected, dated, more than 1024 bytes.
    const CleanableItem& managed = result.items[3];
    EXPECT_FALSE(managed.isSelected);
    EXPECT_GT(managed.size, 1024);
    EXPECT_EQ(managed.size, allocated(workspace + QStringLiteral("/a")));
    ASSERT_TRUE(managed.lastModified.has_value());
    // The date is that of the DerivedData folder itself, not of the file in it.
    EXPECT_EQ(*managed.lastModified, QFileInfo(workspace).lastModified().toUTC());
    EXPECT_TRUE(managed.name.startsWith(QLatin1String("MobileBuildMCP: "))) << managed.name.toStdString();

    // Runtimes: unselected, with their reported size and last use.
    EXPECT_FALSE(result.items[4].isSelected);
    EXPECT_EQ(result.items[4].size, Q_INT64_C(7000000000));
    EXPECT_EQ(result.items[4].lastModified, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC));
    // The identifier comes back without the "simctl-runtime:" prefix that the item's path carries.
    EXPECT_EQ(result.items[5].simctlRuntimeIdentifier(), QStringLiteral("B2"));
}

TEST_F(XcodeJunkScanner, WithoutDeveloperToolsTheFoldersAreStillListed)
{
    makeXcodeData();
    fakeXcrun(kRuntimeList);  // present, but must not be asked

    const LogCapture log;
    const CategoryResult result = engine->scanCategory(CleaningCategory::xcodeJunk).result();
    // Three fixed folders and one managed folder; the empty Archives folder and the one measuring
    // 0 bytes are not listed.
    EXPECT_EQ(result.items.size(), 4);
    for (const CleanableItem& item : result.items)
        EXPECT_FALSE(item.simctlRuntimeIdentifier().has_value());
    EXPECT_FALSE(Fixture::exists(xcrunRan()));

    const QList<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].message,
              QString::fromUtf8("Xcode command-line tools not found \u2014 install Xcode or run xcode-select --install"));
    EXPECT_EQ(entries[0].level, LogLevel::info);
    EXPECT_EQ(entries[0].source, QStringLiteral("scanSimulatorRuntimes()"));
}

TEST_F(XcodeJunkScanner, AFailedRuntimeListAddsNoRuntimes)
{
    fakeDeveloperTools();
    const QString source = QStringLiteral("listSimulatorRuntimes()");
    // No Xcode folders are made here, so a runtime would be the only possible item. A status other
    // than 0 discards even a good list. With status 0 but no output, the text on standard error
    // becomes the reason. {"A": 1} is valid JSON, but its entry is not an object, so it is logged
    // like text that is not JSON.
    const struct {
        QByteArray output;
        QByteArray error;
        int status;
        QStringList logged;
    } cases[] = {
        {kRuntimeList, {}, 1, {}},  // failed with nothing on standard error: nothing logged
        {kRuntimeList, "CoreSimulatorService connection interrupted", 2,
         {QStringLiteral("simctl runtime list failed: CoreSimulatorService connection interrupted")}},
        {{}, "nothing listed", 0, {QStringLiteral("simctl runtime list failed: nothing listed")}},
        {"{\"A\": 1}", {}, 0, {QStringLiteral("simctl runtime list: could not parse JSON")}},
        {"not json", "", 0, {QStringLiteral("simctl runtime list: could not parse JSON")}},
        {"{}", {}, 0, {}},  // an empty list is an answer, not a failure
    };
    for (const auto& c : cases) {
        fakeXcrun(c.output, c.error, c.status);
        const LogCapture log;
        EXPECT_TRUE(engine->scanCategory(CleaningCategory::xcodeJunk).result().items.isEmpty());
        EXPECT_EQ(log.messages(source), c.logged) << c.output.toStdString();
        // Silence from this source shows that xcode-select was found, so each case did get as far
        // as the runtime list.
        EXPECT_TRUE(log.messages(QStringLiteral("scanSimulatorRuntimes()")).isEmpty());
    }
}

TEST_F(XcodeJunkScanner, HangingDeveloperToolsEndInNoRuntimes)
{
    makeXcodeData();
    // Only the tool that hangs runs under a short time-out, so the one that
    // answers is never cut short on a slow machine.
    ScanEngine::ToolLimits limits;
    limits.xcrunTimeout = 200ms;
    limits.grace = {300ms, 2000ms};
    useToolLimits(limits);

    fakeDeveloperTools();
    Fixture::writeExecutable(xcrun(), "exec sleep 60\n");
    // One timer spans both scans, so together they must take less than half of a single 60 s
    // sleep.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(engine->scanCategory(CleaningCategory::xcodeJunk).result().items.size(), 4);

    // Now xcode-select hangs as well. The engine built before keeps its old limits, so the shorter
    // status time-out needs a new engine.
    Fixture::writeExecutable(xcodeSelect(), "exec sleep 60\n");
    limits.statusTimeout = 200ms;
    useToolLimits(limits);
    const LogCapture log;
    EXPECT_EQ(engine->scanCategory(CleaningCategory::xcodeJunk).result().items.size(), 4);
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(log.messages(QStringLiteral("scanSimulatorRuntimes()")),
              QStringList{QString::fromUtf8("Xcode command-line tools not found \u2014 install Xcode or run xcode-select --install")});
}

TEST_F(XcodeJunkScanner, AStoppedScanStopsTheToolItWaitsFor)
{
    fakeDeveloperTools();
    const QString ready = scratch() + QStringLiteral("/ready");
    // The marker is written before the sleep starts, so once it exists the scan is known to be
    // waiting for xcrun. A stop requested earlier might end the scan before the tool had started.
    Fixture::writeExecutable(xcrun(), "touch '" + ready.toUtf8() + "'\nexec sleep 60\n");
    ScanEngine::ToolLimits limits;
    // Only the grace periods are shortened. The time-outs keep their defaults, so that it is the
    // stop request, not a short time-out, that ends the sleep.
    limits.grace = {300ms, 2000ms};
    useToolLimits(limits);

    std::stop_source stop;
    QFuture<CategoryResult> future = engine->scanCategory(CleaningCategory::xcodeJunk, {}, stop.get_token());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Fixture::exists(ready); }, 20000));
    const LogCapture log;
    stop.request_stop();
    // A stopped scan still delivers a result, so this call returns rather than waiting for ever.
    const CategoryResult result = future.result();
    EXPECT_TRUE(result.items.isEmpty());
    // Being stopped is not a failure of the tool, so nothing is logged for it.
    EXPECT_TRUE(log.messages(QStringLiteral("listSimulatorRuntimes()")).isEmpty());
}
