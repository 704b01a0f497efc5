// The maintenance catalog in the desktop layout: this desktop's tools (fakes
// on the fixture system root), the administrator road faked, the thumbnail
// cache moved to the fixture home's Trash.

#include "MaintenanceTestSupport.h"

#include "logic/utilities/CleanupExclusions.h"
#include "platform/Preferences.h"
#include "support/DesktopHome.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/LogCapture.h"

#include <QDir>

#include <cerrno>
#include <memory>

namespace {

using Category = MaintenanceTask::Category;

// The base fixture supplies the system root, the fake runner and the record of tool calls; this
// class adds the user's side, the cache, data and trash folders of a DesktopHome.
class MaintenanceDesktopTest : public MaintenanceServiceTest {
protected:
    void SetUp() override
    {
        // DesktopHome is built from home(), which belongs to the base fixture, so the base has to
        // be set up first.
        MaintenanceServiceTest::SetUp();
        desktop = std::make_unique<DesktopHome>(home());
    }
    void TearDown() override
    {
        // Preferences::standard() outlives a single test. A list left over from the exclusion case
        // would make a later clearing of the same folder refuse.
        Preferences::standard().setStringList(QLatin1String(CleanupExclusions::preferenceKey), {});
        // Goes before the base's TearDown, in the reverse order of SetUp, because the desktop
        // stands on the base's home.
        desktop.reset();
        MaintenanceServiceTest::TearDown();
    }

    // Every tool the desktop catalog uses, in /usr/bin of the fixture root.
    void installEveryTool()
    {
        for (const char* name : {"resolvectl", "localsearch", "update-desktop-database", "fc-cache", "sync", "sysctl"})
            fakeTool(QStringLiteral("/usr/bin/") + QLatin1String(name));
    }
    QList<MaintenanceTask> tasks()
    {
        // A new service for each call, so the catalog reflects the tools that are in the root at
        // that moment. result() blocks until the list is there.
        MaintenanceService service(options());
        return service.tasks().result();
    }
    MaintenanceTask task(const QString& id)
    {
        // The list is a temporary that lives as long as the loop, so the match is returned as a
        // copy and not as a reference.
        for (const MaintenanceTask& t : tasks())
            if (t.id == id)
                return t;
        // The fatal ASSERT macros need a void function. The miss is recorded as a non-fatal
        // failure instead, and the caller goes on with a default-constructed task.
        ADD_FAILURE() << "no task " << id.toStdString();
        return {};
    }
    QString thumbnails() const { return desktop->cache() + QStringLiteral("/thumbnails"); }
    // The administrator command line the runner was given for its last run.
    QString lastAdministratorLine() const
    {
        // A run is the list "/bin/sh", "-c", line, which puts the line at index 2. value() gives
        // an empty string when the list is shorter.
        const QList<QStringList> runs = runner.runs();
        return runs.isEmpty() ? QString() : runs.last().value(2);
    }

    std::unique_ptr<DesktopHome> desktop;
};

TEST_F(MaintenanceDesktopTest, TheCatalogKeepsItsIdsAndCategoriesAndSaysWhyATaskCannotRun)
{
    struct Row {
        const char* id;
        const char* name;
        Category category;
        bool admin;
        bool disruptive;
        const char* withTools;     // the reason with every tool installed; empty: it can run
        const char* withoutTools;  // the reason with none
    };
    // The order of the rows is part of the check, since the catalog is compared with them position
    // by position.
    const Row expected[] = {
        {"flushDNS", "Flush DNS Cache", Category::network, true, false, "",
         "The resolvectl tool is not on this system."},
        {"rebuildSpotlight", "Rebuild Search Index", Category::indexing, false, false, "",
         "There is no desktop file indexer (LocalSearch or Tracker) on this system."},
        {"rebuildLaunchServices", "Rebuild Applications Database", Category::system, true, false, "",
         "The update-desktop-database tool is not on this system."},
        {"clearFontCaches", "Rebuild Font Caches", Category::caches, false, false, "",
         "The fc-cache tool is not on this system."},
        {"clearQuickLook", "Clear Thumbnail Cache", Category::caches, false, false, "", ""},
        {"restartFinder", "Restart Finder", Category::interface, false, true, "There is no Finder on this system.",
         "There is no Finder on this system."},
        {"restartDock", "Restart Dock", Category::interface, false, true, "There is no Dock on this system.",
         "There is no Dock on this system."},
        {"restartMenuBar", "Restart SystemUIServer", Category::interface, false, true,
         "There is no SystemUIServer on this system.", "There is no SystemUIServer on this system."},
        {"purgeMemory", "Purge Inactive Memory", Category::memory, true, true, "",
         "The sync tool is not on this system."},
    };
    // Without tools comes first: nothing removes the fakes between the passes, so the other order
    // would leave them in place for both.
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "every tool installed" : "no tool installed");
        if (installed)
            installEveryTool();
        const QList<MaintenanceTask> catalog = tasks();
        // Fatal, because the loop below runs to the catalog's size and a tenth task would read
        // past the end of the nine rows.
        ASSERT_EQ(catalog.size(), qsizetype(std::size(expected)));
        for (qsizetype i = 0; i < catalog.size(); ++i) {
            const Row& row = expected[i];
            SCOPED_TRACE(row.id);
            EXPECT_EQ(catalog[i].id, QLatin1String(row.id));
            EXPECT_EQ(catalog[i].name, QString::fromUtf8(row.name));
            EXPECT_EQ(catalog[i].category, row.category);
            EXPECT_EQ(catalog[i].needsAdmin, row.admin);
            EXPECT_EQ(catalog[i].isDisruptive, row.disruptive);
            EXPECT_EQ(catalog[i].unavailableReason, QString::fromUtf8(installed ? row.withTools : row.withoutTools));
            // A text about macOS is tolerated only on a task that cannot run here, such as
            // restartFinder; a task the user can start must not mention it.
            EXPECT_FALSE(catalog[i].detail.contains(QLatin1String("macOS")) && catalog[i].isAvailable())
                << catalog[i].detail.toStdString();
        }
    }
}

// The task needs both sync and sysctl, and each may lie in its own folder. The command line must
// name the place where the tool was found, not a fixed one.
TEST_F(MaintenanceDesktopTest, ToolsAreFoundWhereTheDesktopKeepsThem)
{
    // sync and sysctl where a system without merged folders has them.
    fakeTool(QStringLiteral("/bin/sync"));
    fakeTool(QStringLiteral("/sbin/sysctl"));
    ASSERT_TRUE(task(QStringLiteral("purgeMemory")).isAvailable());
    // With a root R the line reads 'R/bin/sync' && 'R/sbin/sysctl' -w vm.drop_caches=1: the paths
    // are quoted for the shell, the arguments are not.
    EXPECT_EQ(MaintenanceService::administratorCommandLine(QStringLiteral("purgeMemory"), systemRoot()),
              QStringLiteral("%1 && %2 -w vm.drop_caches=1")
                  .arg(AdministratorScriptRunner::quotedForShell(tool(QStringLiteral("/bin/sync"))),
                       AdministratorScriptRunner::quotedForShell(tool(QStringLiteral("/sbin/sysctl")))));
    // Anywhere else is not where the desktop keeps its tools.
    Fixture::resetDir(systemRoot());
    // Both tools are present again, but in a folder that is not searched. The reason names sync,
    // the first one missing, and not both.
    fakeTool(QStringLiteral("/usr/local/bin/sync"));
    fakeTool(QStringLiteral("/usr/local/bin/sysctl"));
    EXPECT_EQ(task(QStringLiteral("purgeMemory")).unavailableReason, QStringLiteral("The sync tool is not on this system."));
}

TEST_F(MaintenanceDesktopTest, AdministratorTasksAskOnceWithTheirFixedCommandLines)
{
    installEveryTool();
    // One answer serves all three runs. Its line feed is there to be trimmed: "done\n" from the
    // runner becomes "done" in the result.
    runner.answer = {std::nullopt, QStringLiteral("done\n")};
    const auto at = [&](const char* path) { return AdministratorScriptRunner::quotedForShell(tool(QLatin1String(path))); };
    // Without a folder of the user's own applications, only the system's is
    // rebuilt.
    const std::pair<const char*, QString> cases[] = {
        {"flushDNS", at("/usr/bin/resolvectl") + QStringLiteral(" flush-caches")},
        {"purgeMemory", at("/usr/bin/sync") + QStringLiteral(" && ") + at("/usr/bin/sysctl")
                            + QStringLiteral(" -w vm.drop_caches=1")},
        {"rebuildLaunchServices",
         at("/usr/bin/update-desktop-database") + QStringLiteral(" /usr/share/applications")},
    };
    for (const auto& [id, line] : cases) {
        SCOPED_TRACE(id);
        // The runner keeps its runs across the loop, so the count before the run is the base for
        // "exactly one more".
        const qsizetype asked = runner.runs().size();
        EXPECT_EQ(run(QString::fromLatin1(id)), (MaintenanceResult{true, QStringLiteral("done")}));
        ASSERT_EQ(runner.runs().size(), asked + 1) << "one prompt";
        // The whole line is a single argument to one shell. That is how purgeMemory runs two
        // commands joined by && behind a single prompt.
        EXPECT_EQ(runner.runs().last(), (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), line}));
        EXPECT_EQ(MaintenanceService::administratorCommandLine(QString::fromLatin1(id), systemRoot()), line);
    }
    // A fake tool that is executed leaves a line in the file at calls(), so its absence proves
    // that the service started none of them itself.
    EXPECT_FALSE(Fixture::exists(calls())) << "the runner alone runs administrator tools";
}

TEST_F(MaintenanceDesktopTest, TheApplicationsDatabaseOfTheUserIsRebuiltDirectlyAndTheSystemsBehindThePrompt)
{
    // The fake prints its first argument, so the result's text shows which folder the direct run
    // was given.
    fakeTool(QStringLiteral("/usr/bin/update-desktop-database"), "echo \"user: $1\"\n");
    const QString applications = desktop->data() + QStringLiteral("/applications");
    // The folder has to exist for the direct half to run at all; the administrator test above has
    // none and sees only the system's half.
    Fixture::makeDir(applications);
    struct Case {
        const char* name;
        AdministratorScriptRunner::Outcome answer;
        MaintenanceResult expected;
    };
    using Error = AdministratorScriptRunner::Error;
    const Case cases[] = {
        {"both rebuilt", {std::nullopt, QStringLiteral("system rebuilt")},
         {true, QStringLiteral("user: ") + applications + QStringLiteral("\nsystem rebuilt")}},
        {"prompt dismissed", {Error{AdministratorScriptRunner::userCancelledNumber, QString()}, QString()},
         {false, QStringLiteral("user: ") + applications + QStringLiteral("\nCancelled.")}},
    };
    // Both cases expect the direct run's text first and the administrator's answer on the next
    // line. A dismissed prompt makes the whole task fail, although the user's half was already
    // rebuilt, and that half's text is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the record of calls, so that recordedCalls() below holds this case's single line
        // and not the previous one as well.
        Fixture::resetDir(scratch());
        runner.answer = c.answer;
        EXPECT_EQ(run(QStringLiteral("rebuildLaunchServices")), c.expected);
        // The user's own folder as one argument, never through a shell, and
        // never as root.
        EXPECT_EQ(recordedCalls(), QStringLiteral("/usr/bin/update-desktop-database ") + applications
                                       + QStringLiteral("\n"));
        // The line behind the prompt names the system's folder alone; the user's folder must not
        // appear in it.
        EXPECT_EQ(lastAdministratorLine(),
                  AdministratorScriptRunner::quotedForShell(tool(QStringLiteral("/usr/bin/update-desktop-database")))
                      + QStringLiteral(" /usr/share/applications"));
    }
}

TEST_F(MaintenanceDesktopTest, UserTasksRunTheirToolsDirectly)
{
    struct Case {
        const char* name;
        // Puts the case's tools in place. It is called after the root has been emptied, so a case
        // starts with exactly these.
        std::function<void()> install;
        const char* id;
        const char* calls;  // empty: the task cannot run here
    };
    const Case cases[] = {
        {"font caches", [this] { fakeTool(QStringLiteral("/usr/bin/fc-cache")); }, "clearFontCaches",
         "/usr/bin/fc-cache -r\n"},
        {"LocalSearch", [this] { fakeTool(QStringLiteral("/usr/bin/localsearch")); }, "rebuildSpotlight",
         "/usr/bin/localsearch reset --filesystem\n"},
        {"Tracker with its indexer",
         [this] {
             // The command-line tool and the indexer are both needed; the last case has tracker3
             // alone and the task must refuse.
             fakeTool(QStringLiteral("/usr/bin/tracker3"));
             fakeTool(QStringLiteral("/usr/libexec/tracker-miner-fs-3"));
         },
         "rebuildSpotlight", "/usr/bin/tracker3 reset --filesystem\n"},
        {"LocalSearch before Tracker",
         [this] {
             // With both indexers complete, one call to localsearch is expected and none to
             // tracker3.
             fakeTool(QStringLiteral("/usr/bin/localsearch"));
             fakeTool(QStringLiteral("/usr/bin/tracker3"));
             fakeTool(QStringLiteral("/usr/libexec/tracker-miner-fs-3"));
         },
         "rebuildSpotlight", "/usr/bin/localsearch reset --filesystem\n"},
        // Tracker's command-line tools come without the indexer in a package
        // of their own.
        {"Tracker's tools alone", [this] { fakeTool(QStringLiteral("/usr/bin/tracker3")); }, "rebuildSpotlight", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the localsearch of the second case would still be there in the third and
        // win over Tracker.
        Fixture::resetDir(systemRoot());
        Fixture::resetDir(scratch());
        c.install();
        const MaintenanceResult result = run(QString::fromLatin1(c.id));
        // An empty list of calls stands for a task that cannot run, so it also means that failure
        // is expected.
        EXPECT_EQ(result.success, *c.calls != '\0');
        EXPECT_EQ(recordedCalls(), QString::fromUtf8(c.calls));
        EXPECT_TRUE(runner.runs().isEmpty()) << "no prompt";
    }
}

TEST_F(MaintenanceDesktopTest, ATaskThatCannotRunHereRunsNothingAndSaysWhy)
{
    // killall is here, Finder is not; Free RAM without sysctl asks for no
    // password.
    fakeTool(QStringLiteral("/usr/bin/killall"));
    // sync alone is not enough: the missing sysctl has to be noticed before the runner is asked,
    // or the user would type a password for nothing.
    fakeTool(QStringLiteral("/usr/bin/sync"));
    const std::pair<const char*, const char*> cases[] = {
        {"restartFinder", "There is no Finder on this system."},
        {"restartMenuBar", "There is no SystemUIServer on this system."},
        {"purgeMemory", "The sysctl tool is not on this system."},
    };
    for (const auto& [id, reason] : cases) {
        SCOPED_TRACE(id);
        // Created anew for each case, so its entries belong to this run alone.
        LogCapture log;
        EXPECT_EQ(run(QString::fromLatin1(id)), (MaintenanceResult{false, QString::fromUtf8(reason)}));
        // A task refused by the catalog logs one line, since no tool was tried and there is no
        // launch error to report. The check is fatal because entry 0 is read next.
        ASSERT_EQ(log.entries().size(), 1);
        EXPECT_EQ(log.entries()[0].message, QStringLiteral("Maintenance task %1 failed").arg(QLatin1String(id)));
    }
    EXPECT_FALSE(Fixture::exists(calls()));
    EXPECT_TRUE(runner.runs().isEmpty());
}

TEST_F(MaintenanceDesktopTest, ClearingTheThumbnailCacheMovesItToTheTrash)
{
    // A freedesktop Trash keeps the moved item under files and its record, with the suffix
    // .trashinfo, under info. Both are checked below.
    const QString trashed = desktop->trash() + QStringLiteral("/files/thumbnails");
    struct Case {
        const char* name;
        bool cached;
        // May be empty, which is the case for the plain rows; calling an empty std::function would
        // throw, so the loop tests it first.
        std::function<void(FaultInjectingFileOperations&)> prepare;
        // A failure with an empty output here means "some text, whichever it is", not "no text".
        MaintenanceResult expected;
        bool stays;  // the cache is still in place afterwards
        bool old = false;  // the old "~/.thumbnails" holds some too
    };
    const Case cases[] = {
        {"cached thumbnails", true, {}, {true, QString()}, false},
        {"the old folder as well", true, {}, {true, QString()}, false, true},
        {"only the old folder", false, {}, {true, QString()}, false, true},
        {"nothing cached", false, {}, {true, QString()}, false},
        {"excluded from cleanup", true,
         [this](FaultInjectingFileOperations&) {
             Preferences::standard().setStringList(QLatin1String(CleanupExclusions::preferenceKey), {thumbnails()});
         },
         {false, QStringLiteral("Excluded from cleanup: ") + thumbnails()}, true},
        {"the move fails", true,
         [this](FaultInjectingFileOperations& files) {
             // The fault is tied to the move of this one path, so the error comes from the step
             // that would put the cache in the Trash.
             files.failOn(FaultInjectingFileOperations::Op::move, thumbnails(), EBUSY);
         },
         {false, QString()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Trash lies in this home too, so this also removes what the last case moved there.
        // Otherwise "nothing cached" would find the earlier thumbnails in it.
        Fixture::resetDir(home());
        // Has to come before prepare, which sets the list for the exclusion case; the cases after
        // that one need it empty again.
        Preferences::standard().setStringList(QLatin1String(CleanupExclusions::preferenceKey), {});
        if (c.cached) {
            Fixture::writeFile(thumbnails() + QStringLiteral("/normal/0123abcd.png"), QByteArray("png"));
            Fixture::writeFile(thumbnails() + QStringLiteral("/large/0123abcd.png"), QByteArray("png"));
        }
        const QString old = home() + QStringLiteral("/.thumbnails");
        if (c.old)
            Fixture::writeFile(old + QStringLiteral("/normal/4567cdef.png"), QByteArray("png"));
        // Declared before the service, and so destroyed after it: the options carry only a pointer
        // to it.
        FaultInjectingFileOperations files;
        if (c.prepare)
            c.prepare(files);
        MaintenanceService::Options withFiles = options();
        withFiles.files = &files;
        MaintenanceService service(withFiles);
        const MaintenanceResult result = service.run(taskWithID(QStringLiteral("clearQuickLook"))).result();
        EXPECT_EQ(result.success, c.expected.success);
        // Success compares the text exactly, even when empty. So does a failure with a known text,
        // such as the exclusion. The failed move only has to say something.
        if (c.expected.success || !c.expected.output.isEmpty())
            EXPECT_EQ(result.output, c.expected.output);
        else
            EXPECT_FALSE(result.output.isEmpty()) << "a failure says why";
        EXPECT_EQ(Fixture::exists(thumbnails() + QStringLiteral("/normal/0123abcd.png")), c.stays && c.cached);
        // Moved whole into the desktop's Trash, with its record.
        const bool moved = c.cached && !c.stays;
        // The large size is looked for here and the normal one above, so a move that took only one
        // of the two subfolders would show.
        EXPECT_EQ(Fixture::exists(trashed + QStringLiteral("/large/0123abcd.png")), moved);
        EXPECT_EQ(Fixture::exists(desktop->trash() + QStringLiteral("/info/thumbnails.trashinfo")), moved);
        EXPECT_FALSE(Fixture::exists(old)) << "the old folder goes as System Privacy clears it";
        // The old folder has its own place in the Trash, so for "only the old folder" this is true
        // while moved is false.
        EXPECT_EQ(Fixture::exists(desktop->trash() + QStringLiteral("/files/.thumbnails/normal/4567cdef.png")), c.old);
    }
    EXPECT_TRUE(runner.runs().isEmpty());
}

}  // namespace
