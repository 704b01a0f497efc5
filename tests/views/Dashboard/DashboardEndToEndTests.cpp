/*
 * Runs one whole cleanup through the page: scan, review, confirm, delete, and back to the idle
 * phase. The fixture writes real files under a fixture home and system root and then replaces the
 * bundle's state object with one built on the real engines. The test clicks the page's buttons,
 * waits until state and page agree on each phase, and finally looks at the disk to see what was
 * removed and what stayed.
 */
#include "DashboardTestSupport.h"

#include "platform/ByteCountFormatter.h"
#include "platform/SystemRoot.h"
#include "services/CleaningEngine/CleaningEngine.h"
#include "services/ScanEngine/ScanEngine.h"
#include "support/CurrentUserScriptRunner.h"

#include <QLabel>

#include <unistd.h>

using Fixture::exists;

namespace {

// The Overview over the real scanner and cleaning engine, on a fixture home
// and system root.
class DashboardEndToEndTest : public DashboardTest {
protected:
    // The base class has to run first, because it provides the bundle that is rebuilt here. The
    // files are written before any scan starts, so that the engines find them.
    void SetUp() override
    {
        DashboardTest::SetUp();
        const QString h = home();
        systemCache = SystemRoot::resolve("/Library/Caches/com.vendor.updater");
        browserCache = h + "/Library/Caches/com.example.browser";
        trashed = h + "/.Trash/old.dmg";
        largeFile = h + "/Downloads/installer.iso";
        Fixture::writeFile(systemCache, 3000);
        Fixture::writeFile(browserCache + "/data/blob", 250000);
        Fixture::writeFile(browserCache + "/index", 4000);
        Fixture::writeFile(trashed, 1500000);
        Fixture::writeFile(largeFile, QByteArray());
        // Extends the empty file to 157286400 bytes, which is 150 times 1024 times 1024, without
        // writing that much data. The scanner sees a large file while the test stays quick.
        ASSERT_EQ(::truncate(largeFile.toUtf8().constData(), 157286400), 0);

        // The bundle's fakes make way for the real engines.
        StateBundle& b = *bundle;
        // The old state goes before its successor is built, so two state objects never work on the
        // same preferences and logger.
        b.state.reset();
        AppState::Options options;
        options.performStartupTasks = false;
        options.homeDirectory = h;
        options.preferences = &b.preferences;
        options.logger = &b.logger;
        // A fixed moment keeps the state's idea of now the same on every run.
        options.clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC); };
        options.successFeedback = [] {};
        options.permissionCoordinator = &b.coordinator;
        options.notifications = &b.notices;
        options.isApplicationActive = [] { return false; };
        options.fullDiskAccess = std::make_unique<FakeFullDiskAccess>();
        options.scheduler = std::make_unique<SchedulerService>(SchedulerService::Options{.preferences = &b.preferences});
        options.scanService = std::make_unique<ScanEngineService>(
            std::make_unique<ScanEngine>(h, ScanEngine::Options{.preferences = &b.preferences}));
        CleaningEngine::Options engineOptions;
        engineOptions.preferences = &b.preferences;
        engineOptions.logger = &b.logger;
        engineOptions.administratorRunner = &runner;
        options.cleaningService =
            std::make_unique<CleaningEngineService>(std::make_unique<CleaningEngine>(h, engineOptions));
        // These pointers led to the fakes, which the new state does not use. Null makes it plain
        // that a test on this fixture cannot steer the engines through them.
        b.scanner = nullptr;
        b.cleaner = nullptr;
        b.access = nullptr;
        b.state = std::make_unique<AppState>(std::move(options));
    }

    // Waits for both sides, since the page may show a new phase later than the state enters it; a
    // click in between would hit the old content. Events are processed while waiting, and after 60
    // seconds without agreement the result is false.
    bool waitForPhase(ScanState::Kind kind)
    {
        return QTest::qWaitFor([&] { return state().scanState().kind() == kind && page->shownPhase() == kind; },
                               60000);
    }

    CurrentUserScriptRunner runner;
    QString systemCache, browserCache, trashed, largeFile;
};

}  // namespace

TEST_F(DashboardEndToEndTest, ScanReviewCleanAndTheFilesAreGone)
{
    DashboardView& p = openPage();
    click(find<QPushButton>(QStringLiteral("dashboard.scan")));
    ASSERT_TRUE(waitForPhase(ScanState::Kind::completed));

    const QStringList names = rowNames();
    for (const char* name : {"System Junk", "User Cache", "Trash Bins", "Large & Old Files"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name << " in " << names.join(", ").toStdString();
    auto* results = shown<Dashboard::ResultsContent>();
    ASSERT_NE(results, nullptr);
    // Read before cleaning and used three times below, for the button, the question and the
    // removed line, so all three have to name the same amount.
    const qint64 selected = state().totalSelectedSize();
    ASSERT_GT(selected, 0);
    EXPECT_EQ(results->cleanButton()->text(), QStringLiteral("Clean ") + ByteCountFormatter::string(selected));

    click(results->cleanButton());
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].title,
              QStringLiteral("Permanently delete ") + ByteCountFormatter::string(selected) + QStringLiteral("?"));
    // Nothing is deleted until this answer; the click above only raised the question.
    confirmations[0].answer(true);
    ASSERT_TRUE(waitForPhase(ScanState::Kind::cleaned));

    EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("dashboard.cleaned.title"))->text(),
              QStringLiteral("Cleanup complete"));
    EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("dashboard.cleaned.removed"))->text(),
              ByteCountFormatter::string(selected) + QStringLiteral(" removed"));
    // The runner counts its prompts, so a file that was deleted by asking for administrator rights
    // would show up here.
    EXPECT_EQ(runner.prompts, 0) << "nothing needed administrator rights";

    EXPECT_FALSE(exists(systemCache));
    EXPECT_FALSE(exists(browserCache));
    EXPECT_FALSE(exists(trashed));
    EXPECT_TRUE(exists(largeFile)) << "large files are not preselected";
    // Cleaning removes the entries inside these folders but leaves the folders themselves: the
    // browser's cache folder is gone while its parent stays.
    EXPECT_TRUE(exists(home() + "/Library/Caches"));
    EXPECT_TRUE(exists(home() + "/.Trash"));

    // Done leads from the cleaned phase back to the idle one, which closes the circle.
    click(find<QPushButton>(QStringLiteral("dashboard.done")));
    EXPECT_EQ(p.shownPhase(), ScanState::Kind::idle);
}
