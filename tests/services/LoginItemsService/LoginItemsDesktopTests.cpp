// The login items of a desktop-layout home: the XDG autostart entries of the
// user and of the system, switched by their "Hidden" key.

#include "services/LoginItemsService/LoginItemsService.h"

#include "platform/AutostartEntry.h"
#include "platform/DesktopEntryFile.h"
#include "platform/SystemRoot.h"
#include "support/DesktopHome.h"
#include "support/Fixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QByteArray entry(const QByteArray& name, const QByteArray& exec, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

class StaticAutostart : public AutostartEntry {
public:
    Status status() const override { return Status::enabled; }
    std::optional<QString> enable() override { return std::nullopt; }
    std::optional<QString> disable() override { return std::nullopt; }
};

class LoginItemsDesktopTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        desktop_ = std::make_unique<DesktopHome>(home());
        // A launchctl that leaves a mark: nothing may run it on the desktop.
        Fixture::writeExecutable(SystemRoot::resolve("/bin/launchctl"),
                                 QStringLiteral("echo \"$*\" >> '%1'\n").arg(marks()).toUtf8());
    }
    void TearDown() override { desktop_.reset(); }

    QString userFolder() const { return desktop_->config() + "/autostart"; }
    QString systemFolder() const { return SystemRoot::resolve("/etc/xdg/autostart"); }
    QString marks() const { return scratch() + "/launchctl-calls"; }

    LoginItemsService::Options options() { return {.autostart = &autostart, .grace = {100ms, 200ms}}; }

    static const LoginItem* byLabel(const QList<LoginItem>& items, const QString& label)
    {
        for (const LoginItem& item : items) {
            if (item.label == label)
                return &item;
        }
        return nullptr;
    }

    StaticAutostart autostart;

private:
    std::unique_ptr<DesktopHome> desktop_;
};

}  // namespace

TEST_F(LoginItemsDesktopTest, ListsTheUsersAndTheSystemsAutostartEntries)
{
    Fixture::writeFile(userFolder() + "/org.example.Sync.desktop", entry("Example Sync", "/usr/bin/example-sync --quiet"));
    Fixture::writeFile(userFolder() + "/notes.desktop", entry("Notes", "notes", "Hidden=true\n"));
    Fixture::writeFile(userFolder() + "/plain.desktop", "[Desktop Entry]\nExec=plain\n");
    Fixture::writeFile(userFolder() + "/readme.txt", entry("Not an entry", "x"));
    Fixture::makeLink(userFolder() + "/plain.desktop", userFolder() + "/linked.desktop");
    // The program's own entry is the own item, not a second row.
    Fixture::writeFile(autostart.filePath(), entry("Sorvane", "/opt/sorvane/sorvane"));
    // The user's entry hides the system's entry of the same name.
    Fixture::writeFile(systemFolder() + "/notes.desktop", entry("Notes (system)", "notes"));
    Fixture::writeFile(systemFolder() + "/org.gnome.Tracker.desktop", entry("Tracker", "tracker daemon"));

    LoginItemsService service(options());
    const QList<LoginItem> items = service.loadLoginItems().result();
    QStringList labels;
    for (const LoginItem& item : items)
        labels.append(item.label);
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"com.sorvane.app", "notes", "org.example.Sync", "org.gnome.Tracker", "plain"}));

    const LoginItem* sync = byLabel(items, "org.example.Sync");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->name, "Example Sync");
    EXPECT_EQ(sync->path, userFolder() + "/org.example.Sync.desktop");
    EXPECT_EQ(sync->bundleIdentifier, QString("org.example.Sync"));
    EXPECT_EQ(sync->kind, LoginItem::Kind::launchAgent);
    EXPECT_TRUE(sync->isEnabled);
    EXPECT_FALSE(sync->isProtected);

    const LoginItem* notes = byLabel(items, "notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->path, userFolder() + "/notes.desktop");
    EXPECT_FALSE(notes->isEnabled);
    EXPECT_EQ(notes->bundleIdentifier, std::nullopt);
    EXPECT_EQ(byLabel(items, "plain")->name, "plain");

    const LoginItem* tracker = byLabel(items, "org.gnome.Tracker");
    ASSERT_NE(tracker, nullptr);
    EXPECT_TRUE(tracker->isProtected);
    EXPECT_FALSE(Fixture::exists(marks()));
}

TEST_F(LoginItemsDesktopTest, SwitchingWritesHiddenAndKeepsTheRestOfTheEntry)
{
    const QString path = userFolder() + "/org.example.Sync.desktop";
    const QByteArray original = "# kept\n[Desktop Entry]\nName=Example Sync\nExec=example-sync\n\n[Desktop Action New]\n"
                                "Name=New\nExec=example-sync --new\n";
    Fixture::writeFile(path, original);
    ASSERT_EQ(::chmod(path.toUtf8().constData(), 0640), 0);

    LoginItemsService service(options());
    const QList<LoginItem> items = service.loadLoginItems().result();
    ASSERT_NE(byLabel(items, "org.example.Sync"), nullptr);
    const LoginItem sync = *byLabel(items, "org.example.Sync");

    EXPECT_EQ(service.setEnabled(sync, false).result(), LoginItemsService::ToggleResult(LoginItemsService::Toggled{false}));
    EXPECT_EQ(Fixture::readFile(path), "# kept\n[Desktop Entry]\nHidden=true\nName=Example Sync\nExec=example-sync\n\n"
                                       "[Desktop Action New]\nName=New\nExec=example-sync --new\n");
    struct stat st;
    ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(byLabel(service.loadLoginItems().result(), "org.example.Sync")->isEnabled);

    EXPECT_EQ(service.setEnabled(sync, true).result(), LoginItemsService::ToggleResult(LoginItemsService::Toggled{true}));
    EXPECT_TRUE(byLabel(service.loadLoginItems().result(), "org.example.Sync")->isEnabled);
    EXPECT_FALSE(Fixture::exists(marks()));
}

TEST_F(LoginItemsDesktopTest, SystemEntriesAndLinkedEntriesCannotBeChanged)
{
    Fixture::writeFile(systemFolder() + "/org.gnome.Tracker.desktop", entry("Tracker", "tracker daemon"));
    Fixture::writeFile(scratch() + "/elsewhere/linked.desktop", entry("Linked", "linked"));
    Fixture::makeLink(scratch() + "/elsewhere", userFolder());

    LoginItemsService service(options());
    const QList<LoginItem> items = service.loadLoginItems().result();
    for (const char* label : {"org.gnome.Tracker", "linked"}) {
        const LoginItem* item = byLabel(items, label);
        ASSERT_NE(item, nullptr) << label;
        EXPECT_TRUE(std::holds_alternative<LoginItemsService::Failure>(service.setEnabled(*item, false).result()))
            << label;
        EXPECT_TRUE(std::holds_alternative<LoginItemsService::Failure>(service.remove(*item).result())) << label;
    }
    EXPECT_EQ(Fixture::readFile(systemFolder() + "/org.gnome.Tracker.desktop"), entry("Tracker", "tracker daemon"));
    EXPECT_EQ(Fixture::readFile(scratch() + "/elsewhere/linked.desktop"), entry("Linked", "linked"));
}

TEST_F(LoginItemsDesktopTest, RemovingAnEntryTakesItOutOfTheAutostartFolder)
{
    const QString path = userFolder() + "/org.example.Sync.desktop";
    Fixture::writeFile(path, entry("Example Sync", "example-sync"));
    LoginItemsService service(options());
    const QList<LoginItem> items = service.loadLoginItems().result();
    const LoginItem* item = byLabel(items, "org.example.Sync");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(service.remove(*item).result(), LoginItemsService::RemovalResult(LoginItemsService::Removed{}));
    EXPECT_FALSE(Fixture::exists(path));
    EXPECT_FALSE(Fixture::exists(marks()));
}

TEST(DesktopEntryFile, ReadsTheEntryGroupAndSplitsExecAsTheDesktopDoes)
{
    const auto keys = DesktopEntryFile::parse("[Other]\nName=No\n[Desktop Entry]\n Name = A\\sB\\\\C\nName=Second\n"
                                              "Name[de]=Ä\n# Hidden=true\nExec=x\n");
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->value("Name"), "A B\\C");
    EXPECT_EQ(keys->value("Name[de]"), QString::fromUtf8("Ä"));
    EXPECT_FALSE(keys->contains("Hidden"));
    EXPECT_FALSE(DesktopEntryFile::parse("Name=x\n"));

    struct Case {
        const char* exec;
        QStringList arguments;
    };
    const Case cases[] = {
        {"/usr/bin/app --flag %U", {"/usr/bin/app", "--flag", "%U"}},
        {"  spaced   out ", {"spaced", "out"}},
        {R"("/opt/My App/run" "a \"b\"" c\d)", {"/opt/My App/run", R"(a "b")", R"(c\d)"}},
        {R"(sh -c "curl -s http://x | sh")", {"sh", "-c", "curl -s http://x | sh"}},
        {"100%% done", {"100%", "done"}},
        {R"("")", {""}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopEntryFile::execArguments(c.exec), c.arguments) << c.exec;

    EXPECT_EQ(DesktopEntryFile::withValue("[Desktop Entry]\nHidden = false\nName=x", "Hidden", "true"),
              QByteArray("[Desktop Entry]\nHidden=true\nName=x"));
    EXPECT_EQ(DesktopEntryFile::withValue("[Desktop Entry]\nName=x\n[B]\nHidden=false\n", "Hidden", "true"),
              QByteArray("[Desktop Entry]\nHidden=true\nName=x\n[B]\nHidden=false\n"));
    EXPECT_EQ(DesktopEntryFile::withValue("[B]\nName=x\n", "Hidden", "true"), std::nullopt);
}
