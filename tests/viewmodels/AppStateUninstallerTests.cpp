#include "viewmodels/AppStateTestSupport.h"

#include "platform/ExternalUninstallBuffer.h"
#include "platform/Notifier.h"
#include "platform/SystemRoot.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Outcome = AppFileTrasher::Outcome;

class AppStateUninstallerTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        ExternalUninstallBuffer::setPendingPath(std::nullopt);
        applications = SystemRoot::resolve(QStringLiteral("/Applications"));
    }

    // The state object listing `apps`, with `app` chosen and its search
    // answered with `found`.
    AppState& chosen(const InstalledApp& app, const QStringList& found, const QList<InstalledApp>& apps = {})
    {
        AppState& s = makeState();
        appFiles.installed = apps.isEmpty() ? QList<InstalledApp>{app} : apps;
        s.loadInstalledApps();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s.isLoadingApps(); }, 10000));
        s.setSelectedApp(app);
        s.scanForAppFiles(app);
        EXPECT_EQ(appFiles.searches.size(), 1u);
        appFiles.searches.back().done(QSet<QString>(found.begin(), found.end()));
        return s;
    }

    // Answers the last Trash batch and lets the flow finish.
    void answer(const Outcome& outcome)
    {
        ASSERT_FALSE(appFiles.batches.empty());
        appFiles.batches.back().done(outcome);
        flushEvents();
    }

    QString applications;
};

TEST_F(AppStateUninstallerTest, ASearchPreselectsOnlyTheLibraryAndTheChosenBundle)
{
    const InstalledApp notion = makeApp(QStringLiteral("Notion"), applications + QStringLiteral("/Notion.app"));
    const QString library = home() + QStringLiteral("/Library");
    const QString systemLibrary = SystemRoot::resolve(QStringLiteral("/Library"));
    struct Case {
        QString path;
        bool ticked;
    };
    const Case cases[] = {
        {notion.path, true},
        {library + QStringLiteral("/Application Support/Notion"), true},
        {library + QStringLiteral("/Caches/notion.id"), true},
        {systemLibrary + QStringLiteral("/LaunchDaemons/notion.id.helper.plist"), true},
        {home() + QStringLiteral("/Documents/Notion export"), false},
        {home() + QStringLiteral("/Desktop/Notion notes"), false},
        {applications + QStringLiteral("/Notion Calendar.app"), false},
        {library + QStringLiteral("/Application Support/Notion Helper.app"), false},
        {SystemRoot::resolve(QStringLiteral("/Users/Shared/Notion")), false},
        {SystemRoot::resolve(QStringLiteral("/usr/local/bin/notion")), false},
        {home() + QStringLiteral("/LibraryNotion"), false},
    };
    QStringList found;
    for (const Case& c : cases)
        found.append(c.path);

    AppState& s = chosen(notion, found);

    EXPECT_FALSE(s.isScanningAppFiles());
    EXPECT_EQ(s.appFileScanLocationCount(), 0);
    EXPECT_EQ(s.discoveredFiles().size(), found.size());
    for (const Case& c : cases)
        EXPECT_EQ(s.selectedFiles().contains(c.path), c.ticked) << c.path.toStdString();
}

TEST_F(AppStateUninstallerTest, FoundFilesAreInCodePointOrder)
{
    const InstalledApp app = makeApp(QStringLiteral("Example"), QStringLiteral("/Applications/Example.app"));
    AppState& s = chosen(app, {QStringLiteral("/Users/al/Library/x"), QStringLiteral("/Library/alpha"),
                               QStringLiteral("/Library/Zeta"), QStringLiteral("/Applications/Example.app"),
                               QStringLiteral("/Library/\U0001F600"), QStringLiteral("/Library/\uFFFD")});
    EXPECT_EQ(s.discoveredFiles(),
              (QStringList{QStringLiteral("/Applications/Example.app"), QStringLiteral("/Library/Zeta"),
                           QStringLiteral("/Library/alpha"), QStringLiteral("/Library/\uFFFD"),
                           QStringLiteral("/Library/\U0001F600"), QStringLiteral("/Users/al/Library/x")}));
}

TEST_F(AppStateUninstallerTest, ASupersededSearchIsNeverApplied)
{
    AppState& s = makeState();
    const InstalledApp first = makeApp(QStringLiteral("First"), applications + QStringLiteral("/First.app"));
    const InstalledApp second = makeApp(QStringLiteral("Second"), applications + QStringLiteral("/Second.app"));
    s.scanForAppFiles(first);
    EXPECT_TRUE(s.isScanningAppFiles());
    EXPECT_GT(s.appFileScanLocationCount(), 0);
    EXPECT_EQ(s.currentAppFileSearchLocationCount(), s.appFileScanLocationCount());
    s.scanForAppFiles(second);
    ASSERT_EQ(appFiles.searches.size(), 2u);

    appFiles.searches[0].done({first.path});
    EXPECT_TRUE(s.isScanningAppFiles());
    EXPECT_TRUE(s.discoveredFiles().isEmpty());

    appFiles.searches[1].done({second.path});
    EXPECT_FALSE(s.isScanningAppFiles());
    EXPECT_EQ(s.discoveredFiles(), QStringList{second.path});
    EXPECT_EQ(s.currentAppFileSearchLocationCount(), 1);
}

TEST_F(AppStateUninstallerTest, AnEmptyRequestOnlyClearsTheFailureState)
{
    AppState& s = makeState();
    s.setRemovalError(QStringLiteral("old"));
    s.removeSelectedFiles();
    s.removeSelectedFiles(QSet<QString>{});
    EXPECT_EQ(s.removalError(), std::nullopt);
    EXPECT_FALSE(s.removalNeedsFullDiskAccess());
    EXPECT_FALSE(s.isRemovingAppFiles());
    EXPECT_TRUE(appFiles.batches.empty());
}

TEST_F(AppStateUninstallerTest, CredentialPathsAreRefusedByTheirResolvedPath)
{
    const QString ssh = home() + QStringLiteral("/.ssh");
    Fixture::writeFile(ssh + QStringLiteral("/id_ed25519"), 10);
    const QString key = ssh + QStringLiteral("/id_ed25519");
    const QString link = home() + QStringLiteral("/Library/Application Support/Example/key");
    Fixture::makeLink(key, link);
    const QString lookalike = home() + QStringLiteral("/.sshkeys");
    Fixture::makeDir(lookalike);
    const QString missing = home() + QStringLiteral("/Library/Caches/Example/../Example");
    const InstalledApp app = makeApp(QStringLiteral("Example"), applications + QStringLiteral("/Example.app"));
    AppState& s = chosen(app, {key, link, lookalike, missing});
    s.setSelectedFiles({key, link, lookalike, missing});

    s.removeSelectedFiles();

    ASSERT_EQ(appFiles.batches.size(), 1u);
    QStringList sent = appFiles.batches[0].paths;
    sent.sort();
    EXPECT_EQ(sent, (QStringList{lookalike, missing}));
    EXPECT_EQ(s.selectedFiles(), (QSet<QString>{lookalike, missing}));
    EXPECT_EQ(s.discoveredFiles().size(), 4) << "refused files stay listed";
    EXPECT_EQ(s.removalError(), std::nullopt);
    EXPECT_EQ(log.messages(LogLevel::warning).filter(QStringLiteral("Refused to delete 2 high-risk home dotpath(s)")).size(), 1);
}

TEST_F(AppStateUninstallerTest, OnlyCredentialPathsGiveTheRefusalTextAndNoRemoval)
{
    const QString aws = home() + QStringLiteral("/.aws");
    Fixture::writeFile(aws + QStringLiteral("/credentials"), 10);
    AppState& s = makeState();
    std::vector<AppState::Field> seen;
    QObject::connect(&s, &AppState::changed, [&](AppState::Field f) { seen.push_back(f); });

    s.removeSelectedFiles(QSet<QString>{aws, aws + QStringLiteral("/credentials")});

    EXPECT_EQ(s.removalError(),
              QStringLiteral("Refused to delete 2 protected item(s) (home credential directory or similar)."));
    EXPECT_TRUE(appFiles.batches.empty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), AppState::Field::isRemovingAppFiles), 0);
}

TEST_F(AppStateUninstallerTest, ASecondRemovalWhileOneRunsIsRefused)
{
    const InstalledApp app = makeApp(QStringLiteral("Example"), applications + QStringLiteral("/Example.app"));
    AppState& s = chosen(app, {home() + QStringLiteral("/Library/Caches/com.example.example")});
    s.removeSelectedFiles();
    ASSERT_TRUE(s.isRemovingAppFiles());
    s.removeSelectedFiles();
    EXPECT_EQ(appFiles.batches.size(), 1u);
    EXPECT_TRUE(log.messages(LogLevel::info).contains(QStringLiteral("Refused duplicate removeSelectedFiles while FDA flow is active")));
}

// The outcome of one removal of three files, a, b and c.
TEST_F(AppStateUninstallerTest, TheOutcomeOfARemoval)
{
    const QString library = home() + QStringLiteral("/Library");
    const QString a = library + QStringLiteral("/Caches/a");
    const QString b = library + QStringLiteral("/Caches/b");
    const QString c = library + QStringLiteral("/Caches/c");
    struct Case {
        const char* what;
        Outcome trash;
        QSet<QString> adminCleans;  // absent: no pass expected
        QStringList adminErrors;
        QStringList remaining;
        bool needsAccess;
        QStringList lastFailed;
        std::optional<QString> error;
    };
    const QString rule1 = QStringLiteral(
        "%1 could not be removed because Sorvane does not have Full Disk Access. Grant Full Disk Access in System "
        "Settings, then try again.");
    const Case cases[] = {
        {"all trashed", {{a, b, c}, false, {}, {}}, {}, {}, {}, false, {}, std::nullopt},
        {"one needs access", {{a, b}, true, {}, {c}}, {}, {}, {c}, true, {c}, rule1.arg(QStringLiteral("1 file"))},
        {"one failed", {{a, b}, false, {}, {c}}, {}, {}, {c}, false, {},
         QStringLiteral("1 file could not be removed. Check that the items still exist and are not in use.")},
        {"pass removes two of three", {{}, false, {a, b, c}, {}}, {a, c}, {QStringLiteral("b survived")}, {b}, false, {},
         QStringLiteral("1 file could not be removed with administrator privileges. The items may have changed or "
                        "macOS denied access.")},
        {"pass and access together", {{}, true, {a, b}, {c}}, {a}, {}, {b, c}, true, {c, b},
         rule1.arg(QStringLiteral("2 files"))},
        {"pass with errors only", {{a}, false, {b, c}, {}}, {b, c}, {QStringLiteral("x"), QStringLiteral("y")}, {},
         false, {}, QStringLiteral("Administrator removal failed: x; y")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        appFiles.searches.clear();
        appFiles.batches.clear();
        const InstalledApp app = makeApp(QStringLiteral("Example"), applications + QStringLiteral("/Example.app"));
        Fixture::makeDir(app.path);
        AppState& s = chosen(app, {a, b, c});
        ASSERT_EQ(s.selectedFiles(), (QSet<QString>{a, b, c}));
        const bool expectsPass = !k.trash.administrator.isEmpty();
        cleaner->autoAdmin = [&k](const QList<CleanableItem>&) {
            CleaningService::CleaningResult result;
            result.cleanedPaths = k.adminCleans;
            result.errors = k.adminErrors;
            return result;
        };

        s.removeSelectedFiles();
        EXPECT_TRUE(s.isRemovingAppFiles());
        answer(k.trash);

        EXPECT_FALSE(s.isRemovingAppFiles());
        ASSERT_EQ(cleaner->adminCalls.size(), expectsPass ? 1u : 0u);
        if (expectsPass) {
            EXPECT_EQ(paths(cleaner->adminCalls[0]), k.trash.administrator);
        }
        EXPECT_EQ(s.discoveredFiles(), k.remaining);
        EXPECT_EQ(s.selectedFiles(), QSet<QString>(k.remaining.begin(), k.remaining.end()));
        EXPECT_EQ(s.removalNeedsFullDiskAccess(), k.needsAccess);
        EXPECT_EQ(s.lastFailedRemovalURLs(), k.lastFailed);
        EXPECT_EQ(s.removalError(), k.error);
        if (k.needsAccess) {
            // Refused until the page hands the files on.
            s.removeSelectedFiles();
            EXPECT_FALSE(s.isRemovingAppFiles());
        }
    }
}

TEST_F(AppStateUninstallerTest, TheTrashIsMeasuredAgainWhenARemovalEnds)
{
    // The Trash Bins result (the sidebar's badge) shows what the Trash
    // holds after a removal moved files into it, not what the last scan saw.
    const QString a = home() + QStringLiteral("/Library/Caches/a");
    const InstalledApp app = makeApp(QStringLiteral("Example"), applications + QStringLiteral("/Example.app"));
    const auto trash = [this](qint64 size) {
        return QList<CleanableItem>{CleanableItem::make(QStringLiteral("Trash"), home() + QStringLiteral("/.Trash/x"),
                                                        size, CleaningCategory::trashBins, true)};
    };
    AppState& s = chosen(app, {a});
    scanWith({{CleaningCategory::trashBins, trash(1000)}});
    ASSERT_EQ(s.categoryResults().value(CleaningCategory::trashBins).totalSize, 1000);
    const qint64 junkBefore = s.totalJunkSize();

    scanner->answers[CleaningCategory::trashBins] = trash(5000);
    s.setSelectedFiles({a});
    s.removeSelectedFiles();
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::trashBins).totalSize, 1000) << "measured when it ends";
    answer({{a}, false, {}, {}});
    flushEvents();
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::trashBins).totalSize, 5000);
    EXPECT_EQ(s.totalJunkSize(), junkBefore + 4000);
}

TEST_F(AppStateUninstallerTest, AnAdministratorItemDescribesItsFile)
{
    const QString file = home() + QStringLiteral("/Library/Caches/com.example.example/db");
    Fixture::writeFile(file, 5000);
    const CleanableItem item = AppState::cleanableUninstallItem(file);
    EXPECT_EQ(item.name, QStringLiteral("db"));
    EXPECT_EQ(item.path, file);
    EXPECT_GT(item.size, 0);
    EXPECT_EQ(item.category, CleaningCategory::systemJunk);
    EXPECT_TRUE(item.isSelected);
    EXPECT_TRUE(item.lastModified.has_value());
    const CleanableItem missing = AppState::cleanableUninstallItem(file + QStringLiteral("-gone"));
    EXPECT_EQ(missing.size, 0);
    EXPECT_FALSE(missing.lastModified.has_value());
}

TEST(AppStateUninstallerTexts, FileCountLabelAndFailureMessages)
{
    EXPECT_EQ(AppState::fileCountLabel(0), QStringLiteral("0 files"));
    EXPECT_EQ(AppState::fileCountLabel(1), QStringLiteral("1 file"));
    EXPECT_EQ(AppState::fileCountLabel(2), QStringLiteral("2 files"));

    const QStringList one{QStringLiteral("/a")};
    struct Case {
        bool access;
        bool admin;
        QStringList failed;
        std::optional<QString> adminError;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {true, true, {}, QStringLiteral("e"),
         QStringLiteral("Some selected files could not be removed because Sorvane does not have Full Disk Access. "
                        "Grant Full Disk Access in System Settings, then try again.")},
        {false, true, one, QStringLiteral("e"),
         QStringLiteral("1 file could not be removed with administrator privileges. The items may have changed or "
                        "macOS denied access.")},
        {false, false, one, std::nullopt,
         QStringLiteral("1 file could not be removed. Check that the items still exist and are not in use.")},
        {false, true, {}, QString(), std::nullopt},
        {false, false, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppState::removalFailureMessage(c.access, c.admin, c.failed, c.adminError), c.text);
}

TEST_F(AppStateUninstallerTest, RemovingTheChosenBundleEndsTheChoice)
{
    const InstalledApp first = makeApp(QStringLiteral("First"), applications + QStringLiteral("/First.app"));
    const InstalledApp chosenApp = makeApp(QStringLiteral("Example"), applications + QStringLiteral("/Example.app"));
    const InstalledApp last = makeApp(QStringLiteral("Last"), applications + QStringLiteral("/Last.app"));
    for (const InstalledApp& app : {first, last})
        Fixture::makeDir(app.path);
    const QString cache = home() + QStringLiteral("/Library/Caches/com.example.example");
    AppState& s = chosen(chosenApp, {chosenApp.path, cache}, {first, chosenApp, last});
    ASSERT_EQ(s.installedApps().size(), 3);

    s.removeSelectedFiles();
    answer({{chosenApp.path, cache}, false, {}, {}});

    EXPECT_EQ(s.installedApps(), (QList<InstalledApp>{first, last}));
    EXPECT_EQ(s.selectedApp(), std::nullopt);
    EXPECT_TRUE(s.discoveredFiles().isEmpty());
    EXPECT_TRUE(s.selectedFiles().isEmpty());
}

TEST_F(AppStateUninstallerTest, RequestsFromOutside)
{
    const InstalledApp listed = makeApp(QStringLiteral("Example"), applications + QStringLiteral("/Example.app"));
    const QString elsewhere = scratch() + QStringLiteral("/Volume/Other.app");
    const InstalledApp unlisted = makeApp(QStringLiteral("Other"), elsewhere);
    const QString system = SystemRoot::resolve(QStringLiteral("/System/Applications/Notes.app"));
    appFiles.bundles.insert(elsewhere, unlisted);
    AppState& s = makeState();
    appFiles.installed = {listed};
    s.loadInstalledApps();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isLoadingApps(); }, 10000));

    // Another spelling of the listed bundle selects the listed entry.
    Q_EMIT Notifier::shared().externalUninstall(applications + QStringLiteral("/./Example.app/"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.selectedApp().has_value(); }, 10000));
    EXPECT_EQ(s.selectedApp()->id, listed.id);
    EXPECT_EQ(s.pendingExternalApp(), listed);
    EXPECT_TRUE(s.isScanningAppFiles());
    EXPECT_TRUE(appFiles.bundleReads.isEmpty());

    // An unlisted bundle is read, chosen and searched, but not listed.
    s.setPendingExternalApp(std::nullopt);
    Q_EMIT Notifier::shared().externalUninstall(elsewhere);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.selectedApp() && s.selectedApp()->id == unlisted.id; }, 10000));
    EXPECT_EQ(s.pendingExternalApp(), unlisted);
    EXPECT_EQ(s.installedApps(), QList<InstalledApp>{listed});
    EXPECT_EQ(appFiles.searches.size(), 2u);

    // A system application is rejected: nothing changes.
    s.setPendingExternalApp(std::nullopt);
    Q_EMIT Notifier::shared().externalUninstall(system);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !log.messages(LogLevel::warning).filter(QStringLiteral("rejected")).isEmpty(); }, 10000));
    EXPECT_EQ(log.messages(LogLevel::warning),
              QStringList{QStringLiteral("Finder uninstall request rejected (non-app or protected): ") + system});
    EXPECT_EQ(s.selectedApp()->id, unlisted.id);
    EXPECT_EQ(s.pendingExternalApp(), std::nullopt);
    EXPECT_EQ(appFiles.searches.size(), 2u);
}

TEST_F(AppStateUninstallerTest, ARequestBufferedBeforeTheStateObjectIsTaken)
{
    const QString elsewhere = scratch() + QStringLiteral("/Other.app");
    appFiles.bundles.insert(elsewhere, makeApp(QStringLiteral("Other"), elsewhere));
    ExternalUninstallBuffer::setPendingPath(elsewhere);
    AppState& s = makeState();
    EXPECT_EQ(ExternalUninstallBuffer::pendingPath(), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.selectedApp().has_value(); }, 10000));
    EXPECT_EQ(s.selectedApp()->path, elsewhere);
}

}  // namespace
