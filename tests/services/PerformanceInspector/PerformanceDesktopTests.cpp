// A desktop-layout home: the startup items are the XDG autostart entries the
// session reads, the same ones the login items list; no snapshots are listed.

#include "services/PerformanceInspector/PerformanceInspector.h"

#include "models/Localizable.h"
#include "platform/SystemRoot.h"
#include "support/DesktopHome.h"
#include "support/Fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray entry(const QByteArray& name, const QByteArray& exec, const QByteArray& extra = {})
{
    // `extra` lands inside the [Desktop Entry] group, after Exec, and must bring its own line
    // ends, as "Hidden=true\n" does.
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

class PerformanceDesktopTest : public FixtureTest {
protected:
    void SetUp() override
    {
        // DesktopHome is built from home(), so the base fixture is set up first.
        FixtureTest::SetUp();
        desktop_ = std::make_unique<DesktopHome>(home());
    }
    void TearDown() override
    {
        // The variable belongs to the whole process. Clearing it here, and not at the end of the
        // test that sets it, also covers a test body left early by a failed ASSERT.
        qunsetenv("XDG_CONFIG_DIRS");
        desktop_.reset();
    }

    QString userFolder() const { return desktop_->config() + "/autostart"; }
    QString systemFolder() const { return SystemRoot::resolve("/etc/xdg/autostart"); }

    QList<PerformanceStartupItem> scan(QList<PerformanceInspectionIssue>& issues) const
    {
        // A new inspector for each scan carries nothing over from an earlier one.
        PerformanceInspector inspector({.homeDirectory = home()});
        return inspector.scanStartupItems(issues);
    }

private:
    std::unique_ptr<DesktopHome> desktop_;
};

}  // namespace

TEST_F(PerformanceDesktopTest, ListsTheAutostartEntriesTheSessionStartsAtLogin)
{
    // The quotes in Exec group words: the program is /usr/bin/example-sync and its arguments are
    // "--quiet" and "a b", two and not three.
    Fixture::writeFile(userFolder() + "/org.example.Sync.desktop",
                       entry("Example Sync", "/usr/bin/example-sync --quiet \"a b\""));
    // Hidden=true does not drop the entry: it is listed as disabled, and it still hides the
    // system's notes.desktop.
    Fixture::writeFile(userFolder() + "/notes.desktop", entry("Notes", "notes", "Hidden=true\n"));
    // The content is a valid entry, so only the file's suffix keeps it out.
    Fixture::writeFile(userFolder() + "/readme.txt", entry("Not an entry", "x"));
    // No launchd job is read here.
    Fixture::writeFile(userFolder() + "/com.example.job.plist", "<plist/>");
    // The link leads to a valid entry, yet the expected list has no item for linked.desktop: links
    // are passed over without an issue.
    Fixture::makeLink(userFolder() + "/org.example.Sync.desktop", userFolder() + "/linked.desktop");
    // The user's entry hides the system's entry of the same name.
    Fixture::writeFile(systemFolder() + "/notes.desktop", entry("Notes (system)", "notes"));
    Fixture::writeFile(systemFolder() + "/tracker-miner.desktop", entry("Tracker", "/usr/libexec/tracker-miner"));
    // Without a Name the label falls back to the file name less its suffix, "untitled".
    Fixture::writeFile(systemFolder() + "/untitled.desktop", "[Desktop Entry]\nExec=/usr/bin/untitled\n");

    QList<PerformanceInspectionIssue> issues;
    const QList<PerformanceStartupItem> items = scan(issues);
    EXPECT_TRUE(issues.isEmpty());
    const QStringList atLogin{Localizable::tr("At login")};
    // The user's entries come before the system's, and each group is in label order. The
    // comparison covers every listed field, so a change in order, arguments or trigger text fails
    // here too.
    const QList<PerformanceStartupItem> expected{
        {"Example Sync", QString("/usr/bin/example-sync"), {"--quiet", "a b"},
         userFolder() + "/org.example.Sync.desktop", PerformanceStartupDomain::userAgent, false, atLogin},
        {"Notes", QString("notes"), {}, userFolder() + "/notes.desktop", PerformanceStartupDomain::userAgent, true,
         atLogin},
        {"Tracker", QString("/usr/libexec/tracker-miner"), {}, systemFolder() + "/tracker-miner.desktop",
         PerformanceStartupDomain::systemAgent, false, atLogin},
        {"untitled", QString("/usr/bin/untitled"), {}, systemFolder() + "/untitled.desktop",
         PerformanceStartupDomain::systemAgent, false, atLogin},
    };
    EXPECT_EQ(items, expected);
}

TEST_F(PerformanceDesktopTest, ReadsEachSystemConfigFolderAndTellsAnUnreadableOne)
{
    const QString first = scratch() + "/xdg-first";
    const QString second = scratch() + "/xdg-second";
    const QString missing = scratch() + "/xdg-missing";
    // The variable replaces the default /etc/xdg, which is why default.desktop is not in the list
    // below. The missing folder comes first to show that it neither ends the search nor counts as
    // an issue.
    qputenv("XDG_CONFIG_DIRS", (missing + ":" + first + ":" + second).toUtf8());
    Fixture::writeFile(first + "/autostart/agent.desktop", entry("Agent (first)", "agent"));
    // Both folders hold an agent.desktop. The folder named earlier in the variable wins, so "Agent
    // (first)" is listed and this one is not.
    Fixture::writeFile(second + "/autostart/agent.desktop", entry("Agent (second)", "agent"));
    Fixture::writeFile(second + "/autostart/applet.desktop", entry("Applet", "applet"));
    Fixture::writeFile(systemFolder() + "/default.desktop", entry("Default", "default"));
    // A file where the user's folder should be cannot be listed.
    Fixture::writeFile(userFolder(), "not a folder");

    QList<PerformanceInspectionIssue> issues;
    const QList<PerformanceStartupItem> items = scan(issues);
    QStringList listed;
    for (const PerformanceStartupItem& item : items)
        listed.append(item.label + " " + item.sourcePath);
    // The source path is compared as well as the label, to show which folder each item was read
    // from.
    EXPECT_EQ(listed, (QStringList{"Agent (first) " + first + "/autostart/agent.desktop",
                                   "Applet " + second + "/autostart/applet.desktop"}));
    // One issue, for the user's folder alone: xdg-missing adds none. This is an ASSERT because
    // first() needs a non-empty list.
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues.first().title, Localizable::tr("Could not read %@").replace("%@", userFolder()));
}

// The desktop keeps no local snapshots of the startup disk: none are listed,
// no tool runs even where one of that name is installed, and no issue is
// reported (the page says they are not on this system).
TEST_F(PerformanceDesktopTest, ListsNoSnapshotsAndReportsNothingAboutThem)
{
    // The fake tool creates this file when it runs, so its absence proves that nothing was
    // started.
    const QString ran = scratch() + "/tmutil-ran";
    // The first round has no tool and the second has one that would print a valid snapshot name.
    // The outcome must be the same, so the empty list cannot be put down to a missing tool.
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        if (installed)
            Fixture::writeExecutable(PerformanceInspector::tmutilPath(),
                                     "touch '" + ran.toUtf8() + "'\necho com.apple.TimeMachine.2024-06-01-080000.local\n");
        PerformanceInspector inspector({.homeDirectory = home()});
        QList<PerformanceInspectionIssue> issues;
        // Starts as true so that the check below passes only if the scan itself writes false.
        bool cancelled = true;
        EXPECT_TRUE(inspector.scanSnapshots({}, issues, cancelled).isEmpty());
        EXPECT_FALSE(cancelled);
        EXPECT_TRUE(issues.isEmpty());
        EXPECT_FALSE(QFile::exists(ran));
    }
}
