/*
 * Checks that the watcher notices applications newly put in the Trash, searches for what they left
 * behind and raises an alert. A poll compares the Trash with the snapshot from start() and calls
 * the search for new arrivals; the found paths outside the Trash are then measured on another
 * thread, and the alert is delivered through the event loop. Most tests therefore check searches
 * right after poll() but wait for alerts. The fixture replaces search and measurement with
 * recording functions, and the last test uses the watcher's own.
 */
#include "services/LeftoversWatcher/LeftoversWatcherService.h"

#include "platform/Paths.h"
#include "support/GlobalPool.h"
#include "support/Fixture.h"
#include "support/LayoutOverride.h"
#include "support/DesktopHome.h"
#include "platform/Trash.h"

#include <QDir>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The body goes in as raw XML, so it must already be well-formed key and value elements.
QByteArray infoList(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>%1</dict></plist>").arg(body).toUtf8();
}

// Owns a watcher on an otherwise empty Trash, with the search and the size function under the
// test's control. Tests that need other options or another layout build a new watcher in place of
// this one.
class LeftoversWatcherTest : public FixtureTest {
protected:
    // The arguments of one call to the search, kept in the order of the calls.
    struct Search {
        QString name;
        QString identifier;
        QString path;
        QString program;
    };

    void SetUp() override
    {
        // The base goes first because home() is used right below.
        FixtureTest::SetUp();
        trash = home() + QStringLiteral("/.Trash");
        Fixture::makeDir(trash);
        LeftoversWatcherService::Options options;
        // Answers before it returns, so once poll() is back the searches can be checked without
        // waiting, and the answer may be changed for the next bundle.
        options.search = [this](const QString& name, const QString& identifier, const QString& path,
                                const QString& program, std::function<void(const QSet<QString>&)> done) {
            searches.append({name, identifier, path, program});
            done(answer);
        };
        // The size is the length of the path, which makes it predictable without real files; a
        // path ending in "unmeasurable" gives no size at all.
        options.sizeOf = [](const QString& path, const CancelToken&) -> std::optional<qint64> {
            return path.endsWith(QLatin1String("unmeasurable")) ? std::nullopt : std::optional<qint64>(path.size());
        };
        watcher = std::make_unique<LeftoversWatcherService>(home(), std::move(options));
        watcher->onAlert = [this](const LeftoverAlert& alert) { alerts.append(alert); };
    }

    // Makes a bundle folder in the current Trash and returns its path. With an empty info no
    // information list is written, which is how a test gets the fallback to the file name.
    QString bundle(const QString& name, const QString& info = {})
    {
        const QString path = trash + QLatin1Char('/') + name;
        Fixture::makeDir(path + QStringLiteral("/Contents"));
        if (!info.isEmpty())
            Fixture::writeFile(path + QStringLiteral("/Contents/Info.plist"), infoList(info));
        return path;
    }

    QStringList searchedPaths() const
    {
        QStringList out;
        for (const Search& s : searches)
            out.append(s.path);
        return out;
    }

    QString trash;
    // What the search reports. It is read when the search runs, so it has to be set before poll().
    QSet<QString> answer;
    QList<Search> searches;
    QList<LeftoverAlert> alerts;
    // Declared last, so it is destroyed first: its callbacks use the lists above.
    std::unique_ptr<LeftoversWatcherService> watcher;
};

TEST_F(LeftoversWatcherTest, OnlyBundlesThatArriveAfterTheStartAreLookedAt)
{
    const QString before = bundle(QStringLiteral("Before.app"));
    // The snapshot is taken here; Before.app is in it and must never be searched for.
    watcher->start();
    EXPECT_TRUE(watcher->isRunning());
    const QString arrived = bundle(QStringLiteral("Arrived.app"));
    // These three must be ignored: the suffix is matched by case, hidden entries are skipped, and
    // only direct children of the Trash count.
    bundle(QStringLiteral("Capital.APP"));
    bundle(QStringLiteral(".Hidden.app"));
    Fixture::makeDir(trash + QStringLiteral("/Folder/Nested.app"));
    watcher->poll();
    // The second poll shows that an arrival is reported once, not as long as it lies there.
    watcher->poll();
    EXPECT_EQ(searchedPaths(), QStringList{arrived});

    // Put back, then trashed again: looked at again.
    ASSERT_TRUE(QDir(arrived).removeRecursively());
    // Lets the watcher see that the bundle is gone. Without a poll between removal and return, the
    // path would look as if it had been there throughout.
    watcher->poll();
    bundle(QStringLiteral("Arrived.app"));
    watcher->poll();
    EXPECT_EQ(searchedPaths(), (QStringList{arrived, arrived}));

    // A new start takes a new snapshot.
    watcher->stop();
    EXPECT_FALSE(watcher->isRunning());
    const QString whileOff = bundle(QStringLiteral("WhileOff.app"));
    watcher->start();
    watcher->poll();
    // Still the two searches from before: WhileOff.app came while the watcher was stopped and
    // belongs to the new snapshot.
    EXPECT_EQ(searchedPaths().size(), 2);
    EXPECT_TRUE(watcher->knownTrashedApps().contains(before));
    EXPECT_TRUE(watcher->knownTrashedApps().contains(whileOff));
}

TEST_F(LeftoversWatcherTest, NamesComeFromTheInformationListOrTheFileName)
{
    struct Case {
        const char* file;
        const char* info;
        const char* name;
        const char* identifier;
    };
    // The display name wins over the bundle name, and the file name without its suffix comes last.
    // A display name that is not a string is passed over. A missing identifier is replaced by the
    // file's base name, hence "Plain" and not "Plain Name".
    const Case cases[] = {
        {"Display.app",
         "<key>CFBundleIdentifier</key><string>com.example.display</string>"
         "<key>CFBundleDisplayName</key><string>Shown Name</string><key>CFBundleName</key><string>Plain</string>",
         "Shown Name", "com.example.display"},
        {"Plain.app", "<key>CFBundleName</key><string>Plain Name</string><key>CFBundleDisplayName</key><integer>3</integer>",
         "Plain Name", "Plain"},
        {"Bare.app", "", "Bare", "Bare"},
    };
    watcher->start();
    for (const Case& c : cases)
        bundle(QString::fromUtf8(c.file), QString::fromUtf8(c.info));
    watcher->poll();
    ASSERT_EQ(searches.size(), 3);
    for (const Case& c : cases) {
        // Looks the search up by file, since the order in which one poll handles several arrivals
        // is not part of the check.
        const auto found = std::find_if(searches.begin(), searches.end(),
                                         [&](const Search& s) { return s.path.endsWith(QString::fromUtf8(c.file)); });
        ASSERT_NE(found, searches.end()) << c.file;
        EXPECT_EQ(found->name, QString::fromUtf8(c.name)) << c.file;
        EXPECT_EQ(found->identifier, QString::fromUtf8(c.identifier)) << c.file;
    }
}

TEST_F(LeftoversWatcherTest, TheAlertLeavesOutTheTrashAndSortsByPath)
{
    watcher->start();
    const QString app = bundle(QStringLiteral("Gone.app"));
    const QString prefs = home() + QStringLiteral("/Library/Preferences/com.example.gone.plist");
    const QString caches = home() + QStringLiteral("/Library/Caches/com.example.gone.unmeasurable");
    // Four paths, two of them in the Trash: the bundle itself and a loose file beside it. Two
    // items must remain, with Caches sorted before Preferences.
    answer = {app, prefs, caches, trash + QStringLiteral("/com.example.gone.plist")};
    watcher->poll();
    // The sizes are measured off this thread, so the event loop has to run until the alert is
    // delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 10000));
    ASSERT_EQ(alerts.size(), 1);
    const LeftoverAlert& alert = alerts.front();
    EXPECT_EQ(alert.appName, QStringLiteral("Gone"));
    ASSERT_EQ(alert.items.size(), 2);
    EXPECT_EQ(alert.items[0].path, caches);
    EXPECT_EQ(alert.items[0].size, 0) << "an item that cannot be measured counts 0";
    EXPECT_EQ(alert.items[1].path, prefs);
    EXPECT_EQ(alert.items[1].size, prefs.size());

    // Nothing outside the Trash: no alert; the next bundle's alert is the
    // second one.
    answer = {trash + QStringLiteral("/Other.app")};
    bundle(QStringLiteral("Other.app"));
    watcher->poll();
    // The search for Other.app has already been answered within poll(), so this affects only the
    // next bundle.
    answer = {home() + QStringLiteral("/Library/Logs/Third")};
    bundle(QStringLiteral("Third.app"));
    watcher->poll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() == 2; }, 10000));
    // A few more turns of the event loop give a surplus alert the chance to arrive before the
    // count is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts.back().appName, QStringLiteral("Third"));
}

// The sizes are measured on the watcher's own thread: an alert arrives
// although every thread of Qt's global pool is taken.
TEST_F(LeftoversWatcherTest, AnAlertArrivesWhileQtsGlobalPoolIsTaken)
{
    watcher->start();
    answer = {home() + QStringLiteral("/Library/Caches/com.example.gone")};
    bundle(QStringLiteral("Gone.app"));
    const BusyGlobalPool busy;
    // Without this the test would also pass with free pool threads and prove nothing.
    ASSERT_TRUE(busy.taken());
    watcher->poll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 10000));
}

// A watcher that goes (at the program's end) stops its measurement: the
// one under way ends at once, and nothing after it is measured.
TEST_F(LeftoversWatcherTest, AWatcherThatGoesStopsItsMeasurement)
{
    // State shared by the test, the measuring thread and the watchdog. It is held by shared
    // pointer, so whichever of them finishes last still finds it alive.
    struct Held {
        QSemaphore entered;
        std::atomic<int> measured{0};
        // The way out when cancellation never comes: the loop ends and the test fails instead of
        // hanging.
        std::atomic<bool> givenUp{false};
    };
    auto held = std::make_shared<Held>();
    LeftoversWatcherService::Options options;
    options.search = [this](const QString&, const QString&, const QString&, const QString&,
                            std::function<void(const QSet<QString>&)> done) { done(answer); };
    // A measurement that lasts until it is told to stop.
    options.sizeOf = [held](const QString&, const CancelToken& cancel) -> std::optional<qint64> {
        // Counted before the semaphore is released, so the count is at least 1 once the test gets
        // past its wait.
        ++held->measured;
        held->entered.release();
        while (!cancel.isCancelled() && !held->givenUp)
            QThread::msleep(2);
        return 1;
    };
    watcher = std::make_unique<LeftoversWatcherService>(home(), std::move(options));
    watcher->start();
    // Two paths, so that a second measurement would be due after the first one ends.
    answer = {home() + QStringLiteral("/Library/Caches/one"), home() + QStringLiteral("/Library/Caches/two")};
    bundle(QStringLiteral("Gone.app"));
    watcher->poll();
    // The watcher may go only once a measurement is under way; otherwise its destruction could
    // come before there is anything to stop.
    ASSERT_TRUE(held->entered.tryAcquire(1, 10000));

    Watchdog watchdog(std::chrono::seconds(10), [held] { held->givenUp = true; });
    // Destroying the watcher has to cancel the token the measurement is polling. If that fails,
    // the watchdog ends the loop after 10 seconds and disarm() reports it.
    watcher.reset();
    EXPECT_FALSE(watchdog.disarm()) << "the measurement was not stopped";
    // The second path was never started.
    EXPECT_EQ(held->measured.load(), 1);
}

// In the desktop layout the watcher looks at the home Trash's "files", and
// whatever lies in any Trash of the user is left out of the alert.
TEST_F(LeftoversWatcherTest, TheDesktopLayoutWatchesTheHomeTrashsItems)
{
    const LayoutOverride layout(PlatformLayout::Kind::desktop);
    // bundle() writes into this member, so changing it moves later bundles to the desktop Trash
    // too.
    trash = home() + QStringLiteral("/.local/share/Trash/files");
    Fixture::makeDir(trash);
    // A volume's Trash at the top of a mount of the mount table.
    const QString volumeTrash = systemRoot() + QStringLiteral("/media/usb/.Trash-%1").arg(::geteuid());
    Fixture::writeFile(volumeTrash + QStringLiteral("/files/gone.log"), 1);
    // The fifth field, /media/usb, is the mount point; this is how the volume's Trash is found.
    // The folder itself lies under the fixture's system root.
    Fixture::writeFile(systemRoot() + QStringLiteral("/proc/self/mountinfo"),
                       QByteArray("36 25 8:17 / /media/usb rw - ext4 /dev/sdb1 rw\n"));
    // Trashes are the user's alone.
    for (const QString& folder : {Paths::deletingLastComponent(trash), trash, volumeTrash,
                                  volumeTrash + QStringLiteral("/files")})
        ::chmod(Paths::encode(folder).constData(), 0700);
    LeftoversWatcherService::Options options;
    options.search = [this](const QString& name, const QString& identifier, const QString& path,
                            const QString& program, std::function<void(const QSet<QString>&)> done) {
        searches.append({name, identifier, path, program});
        done(answer);
    };
    // Already there when the watcher starts: never reported.
    Fixture::writeFile(trash + "/Old.AppImage", QByteArray("old"));
    // Replaces the watcher from SetUp, which was made before the layout was switched. No size
    // function is given, so the watcher uses its own.
    watcher = std::make_unique<LeftoversWatcherService>(home(), std::move(options));
    watcher->onAlert = [this](const LeftoverAlert& alert) { alerts.append(alert); };
    watcher->start();

    // An AppImage arrives; a bundle is no application here.
    bundle(QStringLiteral("Gone.app"));
    const QString app = trash + "/Gone-1.4.2-x86_64.AppImage";
    Fixture::writeFile(app, QByteArray("elf"));
    const QString prefs = home() + QStringLiteral("/.config/gone/settings.ini");
    // One path from the home Trash, one from the volume's Trash and one outside both. Only the
    // last may remain, and it is listed although the file was never created.
    answer = {app, prefs, volumeTrash + QStringLiteral("/files/gone.log")};
    watcher->poll();
    EXPECT_EQ(searchedPaths(), QStringList{app});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 10000));
    ASSERT_EQ(alerts.front().items.size(), 1);
    EXPECT_EQ(alerts.front().items.front().path, prefs);
    // The name drops the version and the architecture: "Gone-1.4.2-x86_64" becomes "Gone". The
    // identifier keeps the whole file name without its suffix.
    EXPECT_EQ(searches.front().name, "Gone");
    EXPECT_EQ(searches.front().identifier, "Gone-1.4.2-x86_64");

    // A desktop entry arrives: its name as the menu showed it, its desktop-file ID.
    const QString entry = trash + "/org.example.Notes.desktop";
    Fixture::writeFile(entry, QByteArray("[Desktop Entry]\nType=Application\nName=Notes\nExec=/x/notes\n"));
    watcher->poll();
    // One more search and not two: the AppImage is still in the Trash but already known.
    ASSERT_EQ(searches.size(), 2);
    EXPECT_EQ(searches[1].name, "Notes");
    EXPECT_EQ(searches[1].identifier, "org.example.Notes");
    EXPECT_EQ(searches[1].path, entry);
    EXPECT_EQ(searches[1].program, "/x/notes");
}

// On the desktop the watcher's own search (the related-file finder) knows a
// trashed application by its program too: an autostart entry that starts
// the AppImage where it was, or the program of a trashed entry, is among its
// leftovers whatever its name. A Flatpak's entry starts Flatpak itself, so
// it claims no other Flatpak's autostart entry.
TEST_F(LeftoversWatcherTest, TheDesktopsSearchFindsTheAutostartEntriesThatStartTheTrashedApplication)
{
    // Several applications share this home, and their autostart entries have names that give no
    // hint of the owner. A match must therefore come from the program in Exec, and the entries of
    // other programs show what must not be matched.
    const DesktopHome desktop(home());
    const QString autostart = desktop.config() + "/autostart/";
    const QString appImage = home() + "/My Apps/PhotoTool-2.1-x86_64.AppImage";  // recorded percent-encoded
    Fixture::writeFile(appImage, QByteArray("elf"));
    const QString notes = desktop.data() + "/applications/notes-script.desktop";
    Fixture::writeFile(notes, "[Desktop Entry]\nType=Application\nName=Notes Script\nExec=" + home().toUtf8() +
                                  "/bin/notes %U\n");
    const QString sky = desktop.data() + "/applications/org.example.SkyMap.desktop";
    Fixture::writeFile(sky, QByteArray("[Desktop Entry]\nType=Application\nName=Sky Map\nExec=/usr/bin/flatpak run "
                                       "org.example.SkyMap\nX-Flatpak=org.example.SkyMap\n"));
    const QString skyData = home() + "/.var/app/org.example.SkyMap";
    Fixture::writeFile(skyData + "/config/sky.conf", QByteArray("a"));
    // Builds an entry around a command line. The name is always "Start", which the clock and
    // script entries below replace with their own.
    const auto entry = [](const QString& exec) {
        return "[Desktop Entry]\nType=Application\nName=Start\nExec=" + exec.toUtf8() + "\n";
    };
    // The path contains a space, so it is quoted in Exec and must be unquoted before it is
    // compared with the AppImage's original place.
    Fixture::writeFile(autostart + "launcher-42.desktop", entry("\"" + appImage + "\" --minimized"));
    // Same program as the notes entry but other arguments: "--tray" here, "%U" there. Only the
    // program decides.
    Fixture::writeFile(autostart + "tray-7.desktop", entry(home() + "/bin/notes --tray"));
    Fixture::writeFile(autostart + "other.desktop", entry("/usr/bin/other"));
    Fixture::writeFile(autostart + "weather-9.desktop", entry("/usr/bin/flatpak run org.example.Weather"));
    // Started through env or a shell: env's program is the one that counts,
    // and a shell ties no entry to any application.
    const QString clock = desktop.data() + "/applications/clock.desktop";
    Fixture::writeFile(clock, entry("env GDK_BACKEND=x11 /opt/clock/clock %U").replace("Start", "Clock"));
    const QString script = desktop.data() + "/applications/script.desktop";
    Fixture::writeFile(script, entry("sh -c \"echo hi\"").replace("Start", "Script"));
    // Found by the application's name. It gives the script case an alert to wait for, in which the
    // shell entry below must be missing.
    Fixture::writeFile(desktop.config() + "/script/settings", QByteArray("a"));
    // The option -u takes DISPLAY as its value and LANG=C is an assignment; both have to be
    // skipped to reach /opt/clock/clock.
    Fixture::writeFile(autostart + "clock-tray.desktop", entry("/usr/bin/env -u DISPLAY LANG=C /opt/clock/clock --tray"));
    // Shares only env with the clock entry, so it must not be claimed when the clock is trashed.
    Fixture::writeFile(autostart + "other-env.desktop", entry("env GDK_BACKEND=x11 /usr/bin/other"));
    Fixture::writeFile(autostart + "other-sh.desktop", entry("sh -c \"other --start\""));
    Fixture::makeDir(desktop.trash() + "/files");
    Fixture::makeDir(desktop.trash() + "/info");
    for (const QString& folder : {desktop.trash(), desktop.trash() + "/files", desktop.trash() + "/info"})
        ::chmod(Paths::encode(folder).constData(), 0700);

    // Empty options: the watcher's own search and size measurement are at work here.
    watcher = std::make_unique<LeftoversWatcherService>(home(), LeftoversWatcherService::Options{});
    watcher->onAlert = [this](const LeftoverAlert& alert) { alerts.append(alert); };
    watcher->start();
    // The lists are complete, so an additional leftover fails the case as much as a missing one.
    // The cases run in order on one home, and nothing reported earlier is removed.
    const struct {
        QString trashed;
        QStringList leftovers;
    } cases[] = {
        {appImage, {autostart + "launcher-42.desktop"}},
        {notes, {autostart + "tray-7.desktop"}},
        {sky, {skyData}},
        {clock, {autostart + "clock-tray.desktop"}},
        {script, {desktop.config() + "/script"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trashed.toStdString());
        ASSERT_TRUE(Trash(home()).moveToTrash(c.trashed).ok());
        // The alerts add up over the cases; the wait below is for one more than there were before
        // this poll.
        const qsizetype before = alerts.size();
        watcher->poll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() > before; }, 10000));
        QStringList items;
        for (const LeftoverItem& item : alerts.back().items)
            items.append(item.path);
        EXPECT_EQ(items, c.leftovers);
    }
}

}  // namespace
