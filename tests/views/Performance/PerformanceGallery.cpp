/*
 * Builds the gallery's performance pages from made-up data: processes in memory, kernel files and
 * a tmutil script under the test root, and launch jobs or autostart entries on disk. makePage()
 * writes the files, fills the view's options with fakes shared by the pages and shows the view off
 * screen. The callers then wait for the inspection to load and open sections, or leave it held to
 * show the inspecting state. The files and environment must be in place before the view is made,
 * and stay until its inspection has loaded.
 */
#include "views/Performance/PerformancePageSupport.h"

#include "platform/Home.h"
#include "platform/Places.h"
#include "support/BundleFixture.h"
#include "support/DesktopHome.h"
#include "support/LayoutOverride.h"
#include "views/Shell/WindowOpener.h"
#include "views/gallery/Gallery.h"

#include <QAbstractButton>
#include <QUuid>

#include <optional>

namespace {

// Static, because pages keep only a pointer to it and may live on after the function that built
// them.
FakeWorkspace& galleryWorkspace()
{
    static FakeWorkspace workspace;
    return workspace;
}

FakeConfirmer& galleryConfirmer()
{
    static FakeConfirmer confirmer;
    return confirmer;
}

// Apps, helpers and tools of a small machine; Safari's helper is new on
// every pass, so its row's share is partial; one process is protected.
MemoryProcessTable& galleryTable()
{
    // Made once on the heap and not deleted here, so a monitor that still reads the table has it
    // until the program ends.
    static MemoryProcessTable* table = [] {
        auto* t = new MemoryProcessTable;
        // The two flags come in the opposite order to the fields of Process, where `refused`
        // stands before `restartsEveryPass`. The insert below swaps them back.
        const auto add = [t](int pid, const char* comm, const QString& exe, quint64 ticks, quint64 pages,
                             bool restarts = false, bool refused = false) {
            t->processes.insert(pid, {QByteArray(comm), exe, ticks, pages, refused, restarts});
        };
        // Ticks are per pass, and a pass counts as one second at 100 ticks a second on one
        // processor, so 18 ticks give 18 % of the processor. Pages are 4096 bytes, so 180000 of
        // them are about 737 MB.
        add(501, "Safari", QStringLiteral("/Applications/Safari.app/Contents/MacOS/Safari"), 18, 180000);
        add(502, "WebContent", QStringLiteral("/Applications/Safari.app/Contents/Helpers/WebContent"), 7, 90000, true);
        add(610, "Xcode", QStringLiteral("/Applications/Xcode.app/Contents/MacOS/Xcode"), 31, 420000);
        add(611, "Simulator",
            QStringLiteral("/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator"),
            4, 120000);
        add(700, "zsh", QStringLiteral("/bin/zsh"), 0, 1500);
        add(701, "zsh", QStringLiteral("/bin/zsh"), 1, 1400);
        add(720, "node", QStringLiteral("/usr/local/bin/node"), 12, 64000);
        // No name and no executable: the table answers the link with ENOENT, so this row has
        // nothing but its pid to go by.
        add(731, "", QString(), 2, 900);
        // Refused: reading its stat file fails with EACCES, though the pid is still listed.
        add(1, "init", QString(), 0, 0, false, true);
        return t;
    }();
    return *table;
}

// The same on this desktop: a browser with a content process, an editor, a
// shell and a tool.
MemoryProcessTable& desktopTable()
{
    static MemoryProcessTable* table = [] {
        auto* t = new MemoryProcessTable;
        const auto add = [t](int pid, const char* comm, const QString& exe, quint64 ticks, quint64 pages,
                             bool restarts = false) {
            t->processes.insert(pid, {QByteArray(comm), exe, ticks, pages, false, restarts});
        };
        add(501, "firefox", QStringLiteral("/usr/lib/firefox/firefox"), 18, 180000);
        // Runs the same executable as the process above and differs in its name. The kernel keeps
        // 15 characters of a process name, which is why this one breaks off.
        add(502, "Isolated Web Co", QStringLiteral("/usr/lib/firefox/firefox"), 7, 90000, true);
        add(610, "code", QStringLiteral("/usr/share/code/code"), 31, 420000);
        add(700, "bash", QStringLiteral("/usr/bin/bash"), 0, 1500);
        add(720, "node", QStringLiteral("/usr/bin/node"), 12, 64000);
        return t;
    }();
    return *table;
}

// A sampler on the fixture's kernel files: 42 % of the processor busy and
// 60 % of the memory used. The gallery keeps it running, so that the pages
// that come and go restart nothing and the figures stay.
SystemMonitor& busySampler()
{
    static SystemMonitor* monitor = [] {
        const auto write = [](const char* path, const QByteArray& content) {
            Fixture::writeFile(SystemRoot::resolve(QString::fromLatin1(path)), content);
        };
        // The baseline: 200 ticks busy (100 user, 100 system) and 800 idle.
        write("/proc/stat", "cpu  100 0 100 800 0 0 0 0 0 0\n");
        // 6553600 of 16384000 kB available is 40 %, which leaves 60 % used.
        write("/proc/meminfo", "MemTotal:       16384000 kB\nMemAvailable:    6553600 kB\n");
        auto* sampler = new SystemMonitor(SystemMonitor::Options{});
        static const QUuid gallery = QUuid::createUuid();
        // Started between the two writes of the stat file, because the processor figure is the
        // difference between two readings.
        sampler->start(gallery, 3600);
        // Since the baseline, user time grew by 42 and idle time by 58, so 42 of 100 ticks were
        // busy. sample() then takes this second reading at once instead of waiting for the
        // sampler's own interval.
        write("/proc/stat", "cpu  142 0 100 858 0 0 0 0 0 0\n");
        sampler->sample();
        return sampler;
    }();
    return *monitor;
}

QString galleryHome()
{
    return TestEnvironment::processFolder() + QStringLiteral("/performance-gallery");
}

void writeJobs()
{
    const QString agents = galleryHome() + QStringLiteral("/Library/LaunchAgents");
    // Starts from an empty folder, so jobs left by an earlier page do not show up.
    Fixture::resetDir(agents);
    const auto job = [&](const char* file, QVariantMap values) {
        Fixture::writeFile(agents + u'/' + QLatin1String(file),
                           BundleFixture::propertyList(values, BundleFixture::PlistFormat::xml));
    };
    // Has several reasons to run at once: at load, kept alive, and every 3600 seconds, which is
    // one hour.
    job("com.example.sync.plist",
        {{QStringLiteral("Label"), QStringLiteral("com.example.sync")},
         {QStringLiteral("ProgramArguments"),
          QVariantList{QStringLiteral("/Applications/Sync.app/Contents/MacOS/sync-agent"), QStringLiteral("--background")}},
         {QStringLiteral("RunAtLoad"), true},
         {QStringLiteral("KeepAlive"), true},
         {QStringLiteral("StartInterval"), 3600}});
    // Set for 3 o'clock each day but disabled, and it names its program by `Program` instead of an
    // argument list.
    job("org.example.backup.plist",
        {{QStringLiteral("Label"), QStringLiteral("org.example.backup")},
         {QStringLiteral("Program"), QStringLiteral("/usr/local/bin/backup")},
         {QStringLiteral("StartCalendarInterval"), QVariantMap{{QStringLiteral("Hour"), 3}}},
         {QStringLiteral("Disabled"), true}});
    // A label alone, with neither a program nor a schedule.
    job("net.example.updater.plist", {{QStringLiteral("Label"), QStringLiteral("net.example.updater")}});
    // A file with the right suffix that cannot be parsed, so the page also has a broken job to
    // deal with.
    Fixture::writeFile(agents + QStringLiteral("/broken.plist"), QByteArray("not a property list"));
}

std::unique_ptr<PerformanceView> makePage(bool holdListing, const QString& home = galleryHome())
{
    writePageTmutil();
    // The fake tmutil looks for this file in a loop and lists nothing while it exists. It has to
    // be settled before the page starts its inspection. Removing it also frees a listing that
    // still waits for an earlier page.
    const QString hold = SystemRoot::path() + QStringLiteral("/hold-listing");
    if (holdListing)
        Fixture::writeFile(hold, QByteArray());
    else
        QFile::remove(hold);
    // Writes under galleryHome() even if `home` is another folder, so the desktop page's home gets
    // no launch jobs.
    writeJobs();
    PerformanceView::Options options;
    options.inspector = PerformanceInspector({.homeDirectory = home, .files = nullptr});
    options.monitor = &busySampler();
    options.workspace = &galleryWorkspace();
    options.confirmer = &galleryConfirmer();
    // Fixed to true, so the page does not depend on whether the gallery has the focus.
    options.isApplicationActive = [] { return true; };
    // The layout is asked when the page calls this function, not when the options are filled in. A
    // rest of 0 ms leaves no pause between passes, so shares appear quickly.
    options.makeProcessMonitor = [] {
        return (PlatformLayout::isDesktop() ? desktopTable() : galleryTable()).monitor(0ms);
    };
    auto page = std::make_unique<PerformanceView>(std::move(options));
    // Lets show() lay out and polish the page without putting a window on the screen.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(1200, 1500);
    WindowOpener::shared().setMainWindow(page.get());
    page->show();
    // A page kept off the screen cannot count on the window system to activate it, so the event is
    // sent by hand. sendEvent() delivers it before returning, which is why it may live on the
    // stack.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(page.get(), &activate);
    return page;
}

// The desktop layout: the autostart entries the session starts at login, the
// user's first. In the window's desktop layout on the window's home (whose
// picture is taken after the page inspects again), else on a desktop home of
// its own; the system's entries in a folder of XDG_CONFIG_DIRS, which the
// window's layout puts back afterwards.
std::unique_ptr<QWidget> desktopPage()
{
    // Asked before the override below, which would make the answer true in either case.
    const bool inWindow = PlatformLayout::isDesktop();
    const LayoutOverride layout(PlatformLayout::Kind::desktop);
    const QString home =
        inWindow ? Home::path() : TestEnvironment::processFolder() + QStringLiteral("/performance-gallery-desktop");
    // Filled only outside the window's layout. It lives to the end of this function, which covers
    // the inspection waited for below.
    std::optional<DesktopHome> own;
    if (!inWindow)
        own.emplace(home);
    const QString user = Places::configHome(home) + QStringLiteral("/autostart");
    const QString system = TestEnvironment::processFolder() + QStringLiteral("/performance-gallery-xdg-system");
    Fixture::resetDir(user);
    Fixture::resetDir(system + QStringLiteral("/autostart"));
    const auto entry = [](const QString& path, const QByteArray& lines) {
        Fixture::writeFile(path, "[Desktop Entry]\nType=Application\n" + lines);
    };
    entry(user + QStringLiteral("/org.example.Sync.desktop"),
          "Name=Example Sync\nExec=/usr/bin/example-sync --background\n");
    // `Hidden=true` marks an autostart entry as switched off, so the list holds one that does not
    // start.
    entry(user + QStringLiteral("/notes.desktop"), "Name=Notes\nExec=notes --tray\nHidden=true\n");
    entry(system + QStringLiteral("/autostart/org.gnome.SettingsDaemon.Power.desktop"),
          "Name=GNOME Settings Daemon's power plugin\nExec=/usr/libexec/gsd-power\n");
    entry(system + QStringLiteral("/autostart/xdg-user-dirs.desktop"),
          "Name=User folders update\nExec=xdg-user-dirs-update\n");
    // Must be set before makePage(), whose inspection looks up the system's entries through it.
    qputenv("XDG_CONFIG_DIRS", system.toUtf8());
    auto page = makePage(false, home);
    // The inspection has to be finished before the variable is unset and the local layout and home
    // end with this function.
    waitUntil([&] { return page->model().loadState() == PerformanceInspectionModel::LoadState::loaded; });
    if (!inWindow)
        qunsetenv("XDG_CONFIG_DIRS");
    page->setStartupExpanded(true);
    return page;
}

}  // namespace

// The desktop layout's in the desktop layout.
SORVANE_GALLERY_PAGE(
    QStringLiteral("performance"),
    []() -> std::unique_ptr<QWidget> {
        if (PlatformLayout::isDesktop())
            return desktopPage();
        auto page = makePage(false);
        waitUntil([&] { return page->model().loadState() == PerformanceInspectionModel::LoadState::loaded; });
        page->setStartupExpanded(true);
        page->setResourcesExpanded(true);
        // CPU time is counted as growth between two passes, so after the first there are no shares
        // to show. The resources section is opened before this wait, because the passes counted
        // are those of its process list.
        waitUntil([&] { return page->processList()->monitor().appliedPasses() >= 2; });
        // Both lookups may find nothing, and the page is then shown without its issues opened.
        if (auto* issues = page->findChild<QWidget*>(QStringLiteral("performance.issues")))
            if (auto* toggle = issues->findChild<QAbstractButton*>())
                toggle->setChecked(true);
        return page;
    },
    QSize(1200, 1500), AppSection::Kind::performance);

// Returned without waiting for the load, which cannot finish while the listing is held.
SORVANE_GALLERY_PAGE(QStringLiteral("performance-inspecting"), [] { return makePage(true); });

SORVANE_GALLERY_PAGE(QStringLiteral("performance-desktop"), desktopPage, QSize(1200, 1500));
