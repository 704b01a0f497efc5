// The login items of a desktop-layout home: the XDG autostart entries of the
// user and of the system, read as the session reads them and switched by
// their "Hidden" and "X-GNOME-Autostart-enabled" keys.

#include "services/LoginItemsService/LoginItemsService.h"

#include "platform/AutostartEntry.h"
#include "platform/SystemRoot.h"
#include "support/DesktopHome.h"
#include "support/Fixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Puts the group header and three keys first and `extra` last, unchanged. So `extra` follows Exec
// in the same group, may open further groups of its own and has to end its lines itself: with
// "Hidden=true\n" the text closes with "Exec=notes\nHidden=true\n".
QByteArray entry(const QByteArray& name, const QByteArray& exec, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

// The own item's state is a constant here: it reports enabled, and both switches answer nullopt,
// meaning no failure text, without changing anything.
class StaticAutostart : public AutostartEntry {
public:
    Status status() const override { return Status::enabled; }
    std::optional<QString> enable() override { return std::nullopt; }
    std::optional<QString> disable() override { return std::nullopt; }
};

// Sets up a desktop home and a launchctl that betrays itself if it is run. The folder helpers ask
// the home for paths, so they hold only between SetUp and TearDown.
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
    // /etc/xdg is the XDG default while $XDG_CONFIG_DIRS is unset, so a file written here counts
    // as a system entry until a test sets that variable.
    QString systemFolder() const { return SystemRoot::resolve("/etc/xdg/autostart"); }
    // The script appends here, so the file appears with the first call and its absence proves that
    // there was none.
    QString marks() const { return scratch() + "/launchctl-calls"; }

    LoginItemsService::Options options() { return {.autostart = &autostart, .grace = {100ms, 200ms}}; }

    // Returns the first exact, case-sensitive match, or null. The pointer points into `items`, so
    // the list must stay in a variable, or the pointer be used within the same statement.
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

// Eight names are put on disk and five rows are expected: the .txt file, the link and the system's
// notes drop out, and the own entry's file is represented by the own item.
TEST_F(LoginItemsDesktopTest, ListsTheUsersAndTheSystemsAutostartEntries)
{
    Fixture::writeFile(userFolder() + "/org.example.Sync.desktop", entry("Example Sync", "/usr/bin/example-sync --quiet"));
    // Hidden turns the entry off but does not take it off the list, and the file still shadows the
    // system's one below.
    Fixture::writeFile(userFolder() + "/notes.desktop", entry("Notes", "notes", "Hidden=true\n"));
    // Without a Name key, the file's stem serves as the name as well as the label.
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
    // "notes" has no dot and yields no identifier, while org.example.Sync yields itself.
    EXPECT_EQ(notes->bundleIdentifier, std::nullopt);
    EXPECT_EQ(byLabel(items, "plain")->name, "plain");

    const LoginItem* tracker = byLabel(items, "org.gnome.Tracker");
    ASSERT_NE(tracker, nullptr);
    EXPECT_TRUE(tracker->isProtected);
    EXPECT_FALSE(Fixture::exists(marks()));
}

TEST_F(LoginItemsDesktopTest, EntriesAreOnOrOffAsTheSessionReadsThem)
{
    struct Case {
        const char* label;
        QByteArray keys;
        bool on;
    };
    // A value that is no Boolean counts as false for either key, with opposite effects:
    // Hidden=True means not hidden, so on, while X-GNOME-Autostart-enabled=yes means not enabled,
    // so off. 1 and 0 count like true and false. When a key is repeated, the last value stands. A
    // second "[Desktop Entry]" group continues the first, and the Hidden=false in the action group
    // between them has no say.
    const Case cases[] = {
        {"plain", "", true},
        {"hidden", "Hidden=true\n", false},
        {"hidden-one", "Hidden=1\n", false},
        {"hidden-then-shown", "Hidden=true\nHidden=false\n", true},
        {"hidden-no-boolean", "Hidden=True\n", true},
        {"gnome-false", "X-GNOME-Autostart-enabled=false\n", false},
        {"gnome-zero", "X-GNOME-Autostart-enabled=0\n", false},
        {"gnome-one", "X-GNOME-Autostart-enabled=1\n", true},
        {"gnome-no-boolean", "X-GNOME-Autostart-enabled=yes\n", false},
        {"hidden-in-a-repeated-group", "[Desktop Action Quiet]\nHidden=false\n[Desktop Entry]\nHidden=true\n", false},
    };
    for (const Case& c : cases)
        Fixture::writeFile(userFolder() + "/" + c.label + ".desktop", entry(c.label, "/usr/bin/true", c.keys));

    LoginItemsService service(options());
    const QList<LoginItem> items = service.loadLoginItems().result();
    for (const Case& c : cases) {
        const LoginItem* item = byLabel(items, c.label);
        ASSERT_NE(item, nullptr) << c.label;
        EXPECT_EQ(item->isEnabled, c.on) << c.label;
    }
}

TEST_F(LoginItemsDesktopTest, SwitchingWritesBothKeysAndKeepsTheRestOfTheEntry)
{
    const QString path = userFolder() + "/org.example.Sync.desktop";
    // Off twice over, as the desktop's own startup tool and another writer left it.
    const QByteArray original = "# kept\n[Desktop Entry]\nName=Example Sync\nHidden=1\nExec=example-sync\n"
                                "X-GNOME-Autostart-enabled=false\n\n[Desktop Action New]\nName=New\nExec=example-sync --new\n";
    Fixture::writeFile(path, original);
    // An unusual mode, so that the check further down can tell a kept mode from a default one.
    ASSERT_EQ(::chmod(path.toUtf8().constData(), 0640), 0);

    LoginItemsService service(options());
    const QList<LoginItem> items = service.loadLoginItems().result();
    ASSERT_NE(byLabel(items, "org.example.Sync"), nullptr);
    // A copy, used for both switches below. It still says disabled when the entry is switched off
    // again, so setEnabled has to act on the value asked for and not on the item's flag.
    const LoginItem sync = *byLabel(items, "org.example.Sync");
    EXPECT_FALSE(sync.isEnabled);

    EXPECT_EQ(service.setEnabled(sync, true).result(), LoginItemsService::ToggleResult(LoginItemsService::Toggled{true}));
    // Both keys have to change, since Hidden=1 or X-GNOME-Autostart-enabled=false alone would keep
    // the entry off. They are rewritten where they stand, and the comment, the blank line and the
    // action group stay as they were.
    EXPECT_EQ(Fixture::readFile(path), "# kept\n[Desktop Entry]\nName=Example Sync\nHidden=false\nExec=example-sync\n"
                                       "X-GNOME-Autostart-enabled=true\n\n[Desktop Action New]\nName=New\n"
                                       "Exec=example-sync --new\n");
    struct stat st;
    ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A fresh listing, because `sync` does not follow the file. The temporary list lives to the
    // end of the statement, long enough for the pointer.
    EXPECT_TRUE(byLabel(service.loadLoginItems().result(), "org.example.Sync")->isEnabled);

    EXPECT_EQ(service.setEnabled(sync, false).result(), LoginItemsService::ToggleResult(LoginItemsService::Toggled{false}));
    EXPECT_FALSE(byLabel(service.loadLoginItems().result(), "org.example.Sync")->isEnabled);

    // An entry without either key gets both after its header.
    const QString plain = userFolder() + "/plain.desktop";
    Fixture::writeFile(plain, "[Desktop Entry]\nName=Plain\nExec=plain\n");
    const QList<LoginItem> listed = service.loadLoginItems().result();
    const LoginItem* plainItem = byLabel(listed, "plain");
    ASSERT_NE(plainItem, nullptr);
    EXPECT_EQ(service.setEnabled(*plainItem, false).result(),
              LoginItemsService::ToggleResult(LoginItemsService::Toggled{false}));
    // Off is written as opposite values, true for Hidden and false for the other key. Directly
    // below the header they are sure to belong to the right group.
    EXPECT_EQ(Fixture::readFile(plain),
              "[Desktop Entry]\nHidden=true\nX-GNOME-Autostart-enabled=false\nName=Plain\nExec=plain\n");
    EXPECT_FALSE(Fixture::exists(marks()));
}

TEST_F(LoginItemsDesktopTest, SystemEntriesAndLinkedEntriesCannotBeChanged)
{
    Fixture::writeFile(systemFolder() + "/org.gnome.Tracker.desktop", entry("Tracker", "tracker daemon"));
    Fixture::writeFile(scratch() + "/elsewhere/linked.desktop", entry("Linked", "linked"));
    // Here the autostart folder itself is the link and the entry in it a regular file. It is
    // therefore listed, unlike a linked file, yet every change is refused.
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
    // Both files must still hold their first text, so a refusal may not come after a partial
    // write.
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

// Each name is decided by one rule: the user's shared beats the first folder's, the first folder's
// agent beats the second's, applet exists in the second alone, and default lies where the variable
// does not point.
TEST_F(LoginItemsDesktopTest, ReadsTheAutostartFolderOfEachSystemConfigFolderInTurn)
{
    // The session reads "autostart" in each folder of $XDG_CONFIG_DIRS, the
    // first hiding the later ones; /etc/xdg then is not one of them.
    const QString first = scratch() + "/xdg-first";
    const QString second = scratch() + "/xdg-second";
    // The relative path in the middle is passed over without ending the search: applet, in the
    // folder after it, is still found.
    qputenv("XDG_CONFIG_DIRS", (first + ":relative/xdg:" + second).toUtf8());
    Fixture::writeFile(userFolder() + "/shared.desktop", entry("Shared (user)", "shared"));
    Fixture::writeFile(first + "/autostart/shared.desktop", entry("Shared (first)", "shared"));
    Fixture::writeFile(first + "/autostart/agent.desktop", entry("Agent (first)", "agent --first"));
    Fixture::writeFile(second + "/autostart/agent.desktop", entry("Agent (second)", "agent --second"));
    Fixture::writeFile(second + "/autostart/applet.desktop", entry("Applet", "applet"));
    Fixture::writeFile(systemFolder() + "/default.desktop", entry("Default", "default"));

    LoginItemsService service(options());
    const QList<LoginItem> items = service.loadLoginItems().result();
    // Unset before the first check, because a failing ASSERT leaves the test at once and would let
    // the variable reach later tests in the same process.
    qunsetenv("XDG_CONFIG_DIRS");
    QStringList listed;
    for (const LoginItem& item : items) {
        // Leaves out the own item, whose kind is loginItem, so that only desktop entries are
        // compared.
        if (item.kind != LoginItem::Kind::loginItem)
            listed.append(item.name + " " + item.path.value_or(QString()));
    }
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Agent (first) " + first + "/autostart/agent.desktop",
                                   "Applet " + second + "/autostart/applet.desktop",
                                   "Shared (user) " + userFolder() + "/shared.desktop"}));
    const LoginItem* applet = byLabel(items, "applet");
    ASSERT_NE(applet, nullptr);
    EXPECT_TRUE(applet->isProtected);
}
