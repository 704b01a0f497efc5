/*
 * Drives the login items service over property lists written into the agent and daemon folders,
 * with a shell script in place of launchctl and a fake entry for the program's own item. A typical
 * test writes lists, builds a service from options(), lists once and hands a listed item to
 * setEnabled or remove. Listing itself runs launchctl, so tests that count the calls of a later
 * change delete the calls file in between. Log captures likewise start after the listing where
 * only the change matters. The parser, the path test and item equality are checked directly,
 * without a listing.
 */
#include "services/LoginItemsService/LoginItemsService.h"

#include "logic/utilities/AppIdentity.h"
#include "platform/AutostartEntry.h"
#include "platform/SystemRoot.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <QFile>

#include <functional>

#include <cerrno>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Compared whole with the text of the Failure results, so a new wording in the service needs the
// same wording here.
const QString cannotChange = QStringLiteral("This item is managed by macOS and cannot be changed.");
const QString cannotRemove = QStringLiteral("This item is managed by macOS and cannot be removed.");
const QString launchctlFailed = QStringLiteral("launchctl could not update this item.");

// `body` becomes the content of the top-level dictionary as it is, without escaping, so it must
// already be well-formed XML.
QByteArray plist(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\"><dict>%1</dict></plist>\n")
        .arg(body)
        .toUtf8();
}

// `disabled` has three states: nullopt leaves the key out, while true and false write it as a
// Boolean. A list without the key and one that says false are different files, though neither is
// disabled.
QByteArray agent(const QString& label, std::optional<bool> disabled = std::nullopt)
{
    QString body = QStringLiteral("<key>Label</key><string>%1</string>").arg(label);
    if (disabled)
        body += QStringLiteral("<key>Disabled</key><%1/>").arg(*disabled ? "true" : "false");
    return plist(body);
}

// The own login item as the desktop reports it; records what was asked.
class FakeAutostart : public AutostartEntry {
public:
    // What status() answers. enable() and disable() do not change it, so a test sets the state it
    // wants before it lists.
    Status current = Status::notRegistered;
    // The text both switches answer; while it is unset they report success. A call is recorded in
    // either case.
    std::optional<QString> failure;
    QStringList calls;

    Status status() const override { return current; }
    std::optional<QString> enable() override
    {
        calls.append(QStringLiteral("enable"));
        return failure;
    }
    std::optional<QString> disable() override
    {
        calls.append(QStringLiteral("disable"));
        return failure;
    }
};

// Holds the two fakes handed to the service and the paths it works on. A test that never calls
// fakeLaunchctl runs without a launchctl script.
class LoginItemsServiceTest : public FixtureTest {
protected:
    QString userAgents() const { return home() + QStringLiteral("/Library/LaunchAgents"); }
    QString systemAgents() const { return SystemRoot::resolve(QStringLiteral("/Library/LaunchAgents")); }
    QString daemons() const { return SystemRoot::resolve(QStringLiteral("/Library/LaunchDaemons")); }
    QString launchctl() const { return SystemRoot::resolve(QStringLiteral("/bin/launchctl")); }
    QString callsFile() const { return scratch() + QStringLiteral("/launchctl-calls"); }

    // A launchctl that records each call's arguments on a line, prints
    // `overrides` for print-disabled and exits with `status` otherwise.
    void fakeLaunchctl(const QByteArray& overrides, int status = 0)
    {
        // Kept in a file of its own and printed with cat, so the quotes and arrows in the
        // overrides need no shell quoting.
        Fixture::writeFile(scratch() + QStringLiteral("/overrides"), overrides);
        // The first arg() call fills %1 and %2 together, the second then fills %3 as the lowest
        // marker left. Because print-disabled exits with 0 whatever `status` is, a failing status
        // hits only load and unload: with fakeLaunchctl({}, 3) the listing still gets its answer
        // and the toggle fails.
        Fixture::writeExecutable(launchctl(), QStringLiteral("echo \"$*\" >> '%1'\n"
                                                             "if [ \"$1\" = print-disabled ]; then cat '%2'; exit 0; fi\n"
                                                             "exit %3\n")
                                                  .arg(callsFile(), scratch() + QStringLiteral("/overrides"))
                                                  .arg(status)
                                                  .toUtf8());
    }

    QStringList launchctlCalls() const
    {
        if (!Fixture::exists(callsFile()))
            return {};
        // Every call ends its line with a newline, which would leave an empty last piece; skipping
        // empty parts makes the list's length the number of calls.
        return QString::fromUtf8(Fixture::readFile(callsFile())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    LoginItemsService::Options options()
    {
        return {.files = &files, .autostart = &autostart, .grace = {100ms, 200ms}};
    }

    QList<LoginItem> list(LoginItemsService& service) { return service.loadLoginItems().result(); }
    // Builds a service for this one listing. Tests that go on to change an item use the overload
    // above, so that the same service lists and changes.
    QList<LoginItem> list()
    {
        LoginItemsService service(options());
        return list(service);
    }

    // Matches the label exactly, case included, so "Beta" and "beta" are different items. The
    // pointer is into `items` and ends with it.
    static const LoginItem* byLabel(const QList<LoginItem>& items, const QString& label)
    {
        for (const LoginItem& item : items) {
            if (item.label == label)
                return &item;
        }
        return nullptr;
    }

    // Only the failed-move test arms a fault; in the other tests the file operations do their real
    // work.
    FaultInjectingFileOperations files;
    FakeAutostart autostart;
};

// ---- launchctl print-disabled -------------------------------------------

TEST(LoginItemsOverrides, ParsesEachLineOfPrintDisabled)
{
    using Map = QHash<QString, bool>;
    struct Case {
        const char* what;
        QString output;
        // nullopt and an empty map are different answers: output without a usable line has to give
        // nullopt.
        std::optional<Map> expected;
    };
    // In the maps true means disabled, so "enabled" gives false and both "disabled" and "true"
    // give true, in any case of letters. The key is what stands before the first arrow: "k" => x
    // => true gives k, and the rest still reads as disabled. The heading and the closing brace
    // have no arrow and are passed over. Trimming takes only the ends of a key, which is why "a b"
    // keeps its space and a key of quotes and blanks ends up empty.
    const QList<Case> cases = {
        {"values", QStringLiteral("disabled services = {\n\t\"a\" => enabled\n\t\"b\" => disabled\n"
                                  "\t\"c\" => true\n\t\"d\" => DISABLED\n\t\"e\" => false\n}\n"),
         Map{{"a", false}, {"b", true}, {"c", true}, {"d", true}, {"e", false}}},
        {"keys trimmed of tabs, spaces and quotes", QStringLiteral(" \t\"\"com.x.y\" \t=> true"),
         Map{{"com.x.y", true}}},
        {"inner spaces kept", QStringLiteral("\"a b\" => true"), Map{{"a b", true}}},
        {"empty key skipped", QStringLiteral("\" \t\" => true\n\"k\" => false"), Map{{"k", false}}},
        {"later line wins", QStringLiteral("\"k\" => true\n\"k\" => enabled"), Map{{"k", false}}},
        {"first arrow counts", QStringLiteral("\"k\" => x => true"), Map{{"k", true}}},
        {"carriage returns split", QStringLiteral("\"a\" => true\r\"b\" => false\r\n"), Map{{"a", true}, {"b", false}}},
        {"keys are case-sensitive", QStringLiteral("\"K\" => true\n\"k\" => false"), Map{{"K", true}, {"k", false}}},
        {"no arrow: nothing", QStringLiteral("disabled services = {\n}\n"), std::nullopt},
        {"only empty keys: nothing", QStringLiteral("\"\" => true"), std::nullopt},
        {"empty output", QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoginItemsService::parseDisabledOverrides(c.output), c.expected) << c.what;
}

TEST_F(LoginItemsServiceTest, OverridesReplaceTheListsOwnDisabledKey)
{
    // The first two lists say the opposite of their override, so a listing that ignored launchctl
    // would get both wrong. The other two are not named in the output and show that their own key
    // still decides: kept stays off, plain stays on.
    Fixture::writeFile(userAgents() + QStringLiteral("/on.plist"), agent(QStringLiteral("com.v.on"), true));
    Fixture::writeFile(userAgents() + QStringLiteral("/off.plist"), agent(QStringLiteral("com.v.off")));
    Fixture::writeFile(userAgents() + QStringLiteral("/kept.plist"), agent(QStringLiteral("com.v.kept"), true));
    Fixture::writeFile(userAgents() + QStringLiteral("/plain.plist"), agent(QStringLiteral("com.v.plain")));
    fakeLaunchctl("disabled services = {\n\t\"com.v.on\" => enabled\n\t\"com.v.off\" => disabled\n}\n");

    const QList<LoginItem> items = list();

    EXPECT_TRUE(byLabel(items, QStringLiteral("com.v.on"))->isEnabled);
    EXPECT_FALSE(byLabel(items, QStringLiteral("com.v.off"))->isEnabled);
    EXPECT_FALSE(byLabel(items, QStringLiteral("com.v.kept"))->isEnabled);
    EXPECT_TRUE(byLabel(items, QStringLiteral("com.v.plain"))->isEnabled);
    // One call answers for all four agents, and it asks about the current user's gui domain.
    EXPECT_EQ(launchctlCalls(), QStringList{QStringLiteral("print-disabled gui/%1").arg(::getuid())});
}

TEST_F(LoginItemsServiceTest, WithoutLaunchctlEachListDecidesAndOneErrorIsLogged)
{
    Fixture::writeFile(userAgents() + QStringLiteral("/a.plist"), agent(QStringLiteral("com.v.a"), true));
    Fixture::writeFile(userAgents() + QStringLiteral("/b.plist"), agent(QStringLiteral("com.v.b")));
    // "Disabled" counts only as a Boolean.
    Fixture::writeFile(userAgents() + QStringLiteral("/c.plist"),
                       plist(QStringLiteral("<key>Label</key><string>com.v.c</string>"
                                            "<key>Disabled</key><string>true</string>")));
    // Started before the listing, because it is the listing that fails to run launchctl here.
    LogCapture log;

    const QList<LoginItem> items = list();

    EXPECT_FALSE(byLabel(items, QStringLiteral("com.v.a"))->isEnabled);
    EXPECT_TRUE(byLabel(items, QStringLiteral("com.v.b"))->isEnabled);
    EXPECT_TRUE(byLabel(items, QStringLiteral("com.v.c"))->isEnabled);
    const QStringList lines = log.messages(QStringLiteral("runLaunchctlOutput(arguments:)"));
    // Three agents, yet one line: the failure is logged per listing and not per list. The
    // assertion also guards lines[0] below.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("launchctl print-disabled gui/%1 failed: ").arg(::getuid())))
        << lines[0].toStdString();
    EXPECT_EQ(log.entries().size(), 1);
}

// ---- listing ----------------------------------------------------------------

TEST_F(LoginItemsServiceTest, SortsByNameWithoutRegardToCaseAndPlacesTheOwnItemByName)
{
    const QString own = AppIdentity::name();
    // The file names run 1 to 4 in an order that is not the expected one, so sorting by file name
    // would fail.
    Fixture::writeFile(userAgents() + QStringLiteral("/1.plist"), agent(QStringLiteral("zulu")));
    Fixture::writeFile(userAgents() + QStringLiteral("/2.plist"), agent(QStringLiteral("Beta")));
    Fixture::writeFile(systemAgents() + QStringLiteral("/3.plist"), agent(QStringLiteral("alpha")));
    // The same label in two folders is listed twice, the user's first.
    Fixture::writeFile(daemons() + QStringLiteral("/4.plist"), agent(QStringLiteral("beta")));
    autostart.current = AutostartEntry::Status::enabled;

    const QList<LoginItem> items = list();

    QStringList names;
    for (const LoginItem& item : items)
        names.append(item.name);
    QStringList expected{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("beta"), QStringLiteral("zulu")};
    // Counts the names that sort before the own one, which is the index where it belongs; this way
    // the test needs no fixed program name. A name between "beta" and "zulu", for example, has
    // three before it and goes in at index 3.
    expected.insert(std::count_if(expected.begin(), expected.end(),
                                  [&](const QString& n) { return n.compare(own, Qt::CaseInsensitive) < 0; }),
                    own);
    EXPECT_EQ(names, expected);
    // If the own name sorted first anyway, a list that always put it on top would pass as well.
    ASSERT_NE(expected.indexOf(own), 0) << "the fixture must show the own item is not pinned";
    // "Beta" and "beta" are equal when case is ignored, so their order comes from the folders: the
    // user's agent stands before the daemon.
    EXPECT_EQ(byLabel(items, QStringLiteral("Beta"))->kind, LoginItem::Kind::launchAgent);
    EXPECT_EQ(byLabel(items, QStringLiteral("beta"))->kind, LoginItem::Kind::launchDaemon);
}

TEST_F(LoginItemsServiceTest, TheOwnItemIsEnabledOnlyWhileTheEntryIsInForce)
{
    struct Case {
        AutostartEntry::Status status;
        bool enabled;
    };
    // No list is written, so the own item is the only row. An entry that still waits for approval
    // is not in force and counts as off.
    for (const Case c : {Case{AutostartEntry::Status::enabled, true}, Case{AutostartEntry::Status::notRegistered, false},
                         Case{AutostartEntry::Status::requiresApproval, false}}) {
        autostart.current = c.status;
        const QList<LoginItem> items = list();
        ASSERT_EQ(items.size(), 1);
        const LoginItem& own = items[0];
        EXPECT_EQ(own.isEnabled, c.enabled) << int(c.status);
        EXPECT_EQ(own.kind, LoginItem::Kind::loginItem);
        EXPECT_FALSE(own.path.has_value());
        EXPECT_FALSE(own.isProtected);
        EXPECT_EQ(own.name, AppIdentity::name());
    }
}

// Puts one file for each special case into the folders. A list that cannot be read is still shown,
// under its file's stem, while a wrong ending or a link keeps a file out altogether.
TEST_F(LoginItemsServiceTest, ListsEachKindOfEntryInTheFolders)
{
    // Empty overrides leave the decision to the lists, and none of them has a Disabled key, so
    // every row is expected to be on.
    fakeLaunchctl({});
    const QString u = userAgents();
    Fixture::writeFile(u + QStringLiteral("/Upper.PLIST"), agent(QStringLiteral("com.v.upper")));
    Fixture::writeFile(u + QStringLiteral("/notes.txt"), agent(QStringLiteral("com.v.notes")));
    Fixture::writeFile(u + QStringLiteral("/real.plist.bak"), agent(QStringLiteral("com.v.bak")));
    Fixture::writeFile(scratch() + QStringLiteral("/target.plist"), agent(QStringLiteral("com.v.linked")));
    // The target is a valid list with a label of its own, so only the link can be the reason for
    // its absence.
    Fixture::makeLink(scratch() + QStringLiteral("/target.plist"), u + QStringLiteral("/link.plist"));
    Fixture::writeFile(u + QStringLiteral("/broken.plist"), QByteArray("not a property list"));
    Fixture::writeFile(u + QStringLiteral("/array.plist"),
                       QByteArray("<plist version=\"1.0\"><array><string>x</string></array></plist>"));
    Fixture::writeFile(u + QStringLiteral("/nolabel.plist"), plist(QStringLiteral("<key>Program</key><string>/x</string>")));
    Fixture::writeFile(u + QStringLiteral("/numberlabel.plist"), plist(QStringLiteral("<key>Label</key><integer>3</integer>")));
    // Opening a pipe for reading blocks until someone writes to it, and nobody does. The listing
    // has to notice that this is no regular file, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(u + QStringLiteral("/pipe.plist")).constData(), 0644), 0);
    // Passes a size instead of content: 64 * 1024 * 1024 is 67,108,864 bytes. The row falls back
    // to the stem "huge".
    Fixture::writeFile(u + QStringLiteral("/huge.plist"), qint64(64) * 1024 * 1024);
    // The name is the part after the last slash, com.v.tool, while the label and the identifier
    // keep the whole text.
    Fixture::writeFile(u + QStringLiteral("/slash.plist"), agent(QStringLiteral("gui/501/com.v.tool")));
    Fixture::writeFile(u + QStringLiteral("/nodot.plist"), agent(QStringLiteral("nodot")));
    // Lies in the user's own folder, so its protection can come only from the label. The two lists
    // below are protected by their folder.
    Fixture::writeFile(u + QStringLiteral("/apple.plist"), agent(QStringLiteral("com.apple.thing")));
    Fixture::writeFile(systemAgents() + QStringLiteral("/vendor.plist"), agent(QStringLiteral("com.vendor.agent")));
    Fixture::writeFile(daemons() + QStringLiteral("/daemon.plist"), agent(QStringLiteral("com.vendor.daemon")));

    const QList<LoginItem> items = list();

    struct Expected {
        QString label;
        QString name;
        QString path;
        std::optional<QString> bundleIdentifier;
        LoginItem::Kind kind;
        bool isProtected;
    };
    using K = LoginItem::Kind;
    // An identifier is expected where the label contains a dot. "nodot" and the stems that stand
    // in for a missing label have none.
    const QList<Expected> expected = {
        {"com.v.upper", "com.v.upper", u + "/Upper.PLIST", QStringLiteral("com.v.upper"), K::launchAgent, false},
        {"broken", "broken", u + "/broken.plist", std::nullopt, K::launchAgent, false},
        {"array", "array", u + "/array.plist", std::nullopt, K::launchAgent, false},
        {"nolabel", "nolabel", u + "/nolabel.plist", std::nullopt, K::launchAgent, false},
        {"numberlabel", "numberlabel", u + "/numberlabel.plist", std::nullopt, K::launchAgent, false},
        {"pipe", "pipe", u + "/pipe.plist", std::nullopt, K::launchAgent, false},
        {"huge", "huge", u + "/huge.plist", std::nullopt, K::launchAgent, false},
        {"gui/501/com.v.tool", "com.v.tool", u + "/slash.plist", QStringLiteral("gui/501/com.v.tool"), K::launchAgent, false},
        {"nodot", "nodot", u + "/nodot.plist", std::nullopt, K::launchAgent, false},
        {"com.apple.thing", "com.apple.thing", u + "/apple.plist", QStringLiteral("com.apple.thing"), K::launchAgent, true},
        {"com.vendor.agent", "com.vendor.agent", systemAgents() + "/vendor.plist", QStringLiteral("com.vendor.agent"),
         K::launchAgent, true},
        {"com.vendor.daemon", "com.vendor.daemon", daemons() + "/daemon.plist", QStringLiteral("com.vendor.daemon"),
         K::launchDaemon, true},
    };
    // Twelve rows and the own item make 13. The lookups below find missing rows, and this count
    // finds surplus ones.
    EXPECT_EQ(items.size(), expected.size() + 1);  // and the own item
    for (const Expected& e : expected) {
        const LoginItem* item = byLabel(items, e.label);
        ASSERT_NE(item, nullptr) << e.label.toStdString();
        EXPECT_EQ(item->name, e.name) << e.label.toStdString();
        EXPECT_EQ(item->path, e.path) << e.label.toStdString();
        EXPECT_EQ(item->bundleIdentifier, e.bundleIdentifier) << e.label.toStdString();
        EXPECT_EQ(item->kind, e.kind) << e.label.toStdString();
        EXPECT_EQ(item->isProtected, e.isProtected) << e.label.toStdString();
        EXPECT_TRUE(item->isEnabled) << e.label.toStdString();
    }
    // A skipped file could turn up under its label or under its stem, so both are looked for:
    // com.v.linked and "link" belong to the same file.
    for (const char* absent : {"com.v.notes", "com.v.bak", "com.v.linked", "link", "notes", "real.plist"})
        EXPECT_EQ(byLabel(items, QString::fromLatin1(absent)), nullptr) << absent;
}

// Name and path differ while the items stay equal, so equality cannot tell whether a row's text
// has changed. Equal items must also hash alike, or a hash container would not find them again.
TEST(LoginItemEquality, TakesOnlyIdAndTheTwoFlags)
{
    LoginItem a;
    a.id = QUuid::createUuid();
    a.name = QStringLiteral("a");
    LoginItem b = a;
    b.name = QStringLiteral("b");
    b.path = QStringLiteral("/x");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Negated from the other item, so the two differ whatever the default is.
    b.isEnabled = !a.isEnabled;
    EXPECT_NE(a, b);
    EXPECT_EQ(LoginItem::kindFromRawValue(QStringLiteral("Launch Daemon")), LoginItem::Kind::launchDaemon);
    EXPECT_EQ(LoginItem::kindFromRawValue(QStringLiteral("launch daemon")), std::nullopt);
}

// ---- protection ----------------------------------------------------------

// Toggling and removing `item` are refused with the two sentences and
// their log lines; the file stays.
void expectRefused(LoginItemsService& service, const LoginItem& item)
{
    LogCapture log;
    // Asks for the opposite of the present state, so that a refusal cannot be mistaken for a
    // change that was not needed.
    EXPECT_EQ(service.setEnabled(item, !item.isEnabled).result(),
              LoginItemsService::ToggleResult(LoginItemsService::Failure{cannotChange}));
    EXPECT_EQ(service.remove(item).result(), LoginItemsService::RemovalResult(LoginItemsService::Failure{cannotRemove}));
    EXPECT_EQ(log.messages(QStringLiteral("setEnabled(_:enabled:)")),
              QStringList{QStringLiteral("Refused to toggle protected login item: ") + item.label});
    EXPECT_EQ(log.messages(QStringLiteral("remove(_:)")),
              QStringList{QStringLiteral("Refused to remove protected/non-user login item: ") + item.label});
    // Reads the path without a check, so this helper is only for items that have one; the own item
    // has none.
    EXPECT_TRUE(Fixture::exists(*item.path)) << item.label.toStdString();
}

TEST_F(LoginItemsServiceTest, ProtectedItemsAreRefusedWithoutRunningLaunchctl)
{
    fakeLaunchctl({});
    Fixture::writeFile(userAgents() + QStringLiteral("/apple.plist"), agent(QStringLiteral("com.apple.thing")));
    Fixture::writeFile(systemAgents() + QStringLiteral("/vendor.plist"), agent(QStringLiteral("com.vendor.agent")));
    Fixture::writeFile(daemons() + QStringLiteral("/daemon.plist"), agent(QStringLiteral("com.vendor.daemon")));
    LoginItemsService service(options());
    const QList<LoginItem> items = list(service);
    // The listing has already written its print-disabled line. Once the file is gone, a line in it
    // can come only from the changes below.
    QFile::remove(callsFile());

    for (const QString& label : {QStringLiteral("com.apple.thing"), QStringLiteral("com.vendor.agent"),
                                 QStringLiteral("com.vendor.daemon")}) {
        const LoginItem* item = byLabel(items, label);
        ASSERT_NE(item, nullptr) << label.toStdString();
        EXPECT_TRUE(item->isProtected);
        expectRefused(service, *item);
    }
    EXPECT_EQ(launchctlCalls(), QStringList{});
}

// Both are listed unprotected, but the path test refuses every change: an
// agent reached through a linked folder, and one named exactly ".plist",
// which has no extension at all.
TEST_F(LoginItemsServiceTest, AnAgentInALinkedFolderOrNamedOnlyPlistIsListedButNeverChanged)
{
    struct Case {
        const char* what;
        // Placing the files is put off until the loop reaches the case, because the first case
        // turns the agents folder into a link and the second needs a real folder.
        std::function<void()> place;
        QString label;
    };
    const Case cases[] = {
        {"in a linked folder",
         [&] {
             Fixture::writeFile(scratch() + QStringLiteral("/agents/linked.plist"), agent(QStringLiteral("com.v.linked")));
             Fixture::makeLink(scratch() + QStringLiteral("/agents"), userAgents());
         },
         QStringLiteral("com.v.linked")},
        {"named .plist",
         [&] { Fixture::writeFile(userAgents() + QStringLiteral("/.plist"), agent(QStringLiteral("com.v.bare"))); },
         QStringLiteral("com.v.bare")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakeLaunchctl({});
        c.place();
        LoginItemsService service(options());
        const QList<LoginItem> items = list(service);
        QFile::remove(callsFile());

        const LoginItem* item = byLabel(items, c.label);
        ASSERT_NE(item, nullptr);
        // The flag alone does not tell whether a change will be accepted; these items fail only
        // when the change is asked for.
        EXPECT_FALSE(item->isProtected);
        expectRefused(service, *item);
        EXPECT_EQ(launchctlCalls(), QStringList{});
        // Takes away the link itself and not its target, and fails without effect on a real
        // folder. It has to come first, so that resetDir works on the folder's own path and not
        // through the link.
        QFile::remove(userAgents());  // the link, when there is one
        Fixture::resetDir(userAgents());
    }
}

TEST_F(LoginItemsServiceTest, ThePathTestAcceptsOnlyUnlinkedPlistsDirectlyInTheUsersAgents)
{
    const QString u = userAgents();
    Fixture::writeFile(u + QStringLiteral("/a.plist"), agent(QStringLiteral("a")));
    Fixture::writeFile(scratch() + QStringLiteral("/t.plist"), agent(QStringLiteral("t")));
    Fixture::makeLink(scratch() + QStringLiteral("/t.plist"), u + QStringLiteral("/link.plist"));
    struct Case {
        QString path;
        bool removable;
    };
    // A path is judged after its dots are resolved: /./sub/../a.plist becomes /a.plist and passes
    // although there is no "sub", while /sub/a.plist is one level too deep. The file need not
    // exist.
    const QList<Case> cases = {
        {u + QStringLiteral("/a.plist"), true},
        {u + QStringLiteral("/A.PLIST"), true},  // missing: no link along the way
        {u + QStringLiteral("/./sub/../a.plist"), true},
        {u + QStringLiteral("/a.txt"), false},
        {u + QStringLiteral("/.plist"), false},  // no extension at all
        {u + QStringLiteral("/sub/a.plist"), false},
        {u + QStringLiteral("/link.plist"), false},
        {systemAgents() + QStringLiteral("/a.plist"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoginItemsService::isRemovableUserAgent(c.path), c.removable) << c.path.toStdString();
}

// ---- toggling -------------------------------------------------------------

TEST_F(LoginItemsServiceTest, TogglesAUserAgentThroughLaunchctl)
{
    const QString path = userAgents() + QStringLiteral("/com.v.a.plist");
    Fixture::writeFile(path, agent(QStringLiteral("com.v.a")));
    struct Case {
        std::optional<int> status;  // none: no launchctl
        bool enable;
        LoginItemsService::ToggleResult result;
        int errorLines;
    };
    using S = LoginItemsService;
    // The last column separates two kinds of failure with the same answer: a launchctl that runs
    // and exits with 3 logs no error line, one that cannot be started logs one.
    const QList<Case> cases = {
        {0, false, S::Toggled{false}, 0},
        {0, true, S::Toggled{true}, 0},
        {3, false, S::Failure{launchctlFailed}, 0},
        {std::nullopt, true, S::Failure{launchctlFailed}, 1},
    };
    for (const Case& c : cases) {
        // The script of the previous case is still there, and the last case must find none.
        QFile::remove(launchctl());
        QFile::remove(callsFile());
        if (c.status)
            fakeLaunchctl({}, *c.status);
        LoginItemsService service(options());
        // Copied out at once, because the list is a temporary that is gone after this statement.
        const LoginItem item = *byLabel(list(service), QStringLiteral("com.v.a"));
        QFile::remove(callsFile());
        // Starts after the listing, which logs an error of its own when there is no launchctl.
        LogCapture log;
        EXPECT_EQ(service.setEnabled(item, c.enable).result(), c.result);
        EXPECT_EQ(log.messages(QStringLiteral("runLaunchctl(arguments:)")).size(), c.errorLines);
        EXPECT_EQ(log.messages(QStringLiteral("setEnabled(_:enabled:)")), QStringList{});
        if (c.status) {
            EXPECT_EQ(launchctlCalls(),
                      QStringList{(c.enable ? QStringLiteral("load -w ") : QStringLiteral("unload -w ")) + path});
        }
    }
}

TEST_F(LoginItemsServiceTest, TheOwnItemIsSwitchedThroughItsAutostartEntry)
{
    autostart.current = AutostartEntry::Status::requiresApproval;
    LoginItemsService service(options());
    // No lists are written, so the first row is the own item.
    const LoginItem own = list(service).first();

    LogCapture quiet;
    EXPECT_EQ(service.setEnabled(own, true).result(), LoginItemsService::ToggleResult(LoginItemsService::Toggled{true}));
    // `own` is the same unchanged copy in both calls; the entry is asked for what the argument
    // says.
    EXPECT_EQ(service.setEnabled(own, false).result(), LoginItemsService::ToggleResult(LoginItemsService::Toggled{false}));
    EXPECT_EQ(autostart.calls, (QStringList{QStringLiteral("enable"), QStringLiteral("disable")}));
    EXPECT_TRUE(quiet.entries().isEmpty());

    // The entry's text is passed on word for word, both in the answer and in the log line.
    autostart.failure = QStringLiteral("The autostart folder is read-only.");
    LogCapture log;
    EXPECT_EQ(service.setEnabled(own, false).result(),
              LoginItemsService::ToggleResult(LoginItemsService::Failure{*autostart.failure}));
    EXPECT_EQ(log.messages(QStringLiteral("setEnabled(_:enabled:)")),
              QStringList{QStringLiteral("SMAppService toggle failed: ") + *autostart.failure});
}

// ---- removal --------------------------------------------------------------

TEST_F(LoginItemsServiceTest, RemovalUnloadsAndMovesTheListToTheTrash)
{
    const QString path = userAgents() + QStringLiteral("/com.v.a.plist");
    Fixture::writeFile(path, agent(QStringLiteral("com.v.a")));
    fakeLaunchctl({}, 1);  // a job that was not loaded is still removed
    LoginItemsService service(options());
    const LoginItem item = *byLabel(list(service), QStringLiteral("com.v.a"));
    QFile::remove(callsFile());
    LogCapture log;

    EXPECT_EQ(service.remove(item).result(), LoginItemsService::RemovalResult(LoginItemsService::Removed{}));

    EXPECT_FALSE(Fixture::exists(path));
    // The file keeps its name in the home's Trash folder.
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/com.v.a.plist")));
    // A single call with the list's original path; the script's exit status of 1 did not stop the
    // removal.
    EXPECT_EQ(launchctlCalls(), QStringList{QStringLiteral("unload -w ") + path});
    EXPECT_EQ(log.messages(QStringLiteral("remove(_:)")),
              QStringList{QStringLiteral("Moved login item plist to Trash: ") + path});
}

TEST_F(LoginItemsServiceTest, AFileDeletedMeanwhileCountsAsRemovedWithoutALogLine)
{
    const QString path = userAgents() + QStringLiteral("/com.v.a.plist");
    Fixture::writeFile(path, agent(QStringLiteral("com.v.a")));
    fakeLaunchctl({});
    LoginItemsService service(options());
    const LoginItem item = *byLabel(list(service), QStringLiteral("com.v.a"));
    // Deleted after the listing, so the item still names a path where nothing is left. What the
    // caller wanted is already true, hence Removed and no failure.
    QFile::remove(path);
    LogCapture log;

    EXPECT_EQ(service.remove(item).result(), LoginItemsService::RemovalResult(LoginItemsService::Removed{}));
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_F(LoginItemsServiceTest, AFailedMoveAnswersTheSystemsText)
{
    const QString path = userAgents() + QStringLiteral("/com.v.a.plist");
    Fixture::writeFile(path, agent(QStringLiteral("com.v.a")));
    fakeLaunchctl({});
    // The fault is tied to moving this one path, so listing and unloading go through and only the
    // last step fails.
    files.failOn(FaultInjectingFileOperations::Op::move, path, EACCES);
    LoginItemsService service(options());
    const LoginItem item = *byLabel(list(service), QStringLiteral("com.v.a"));
    LogCapture log;

    const LoginItemsService::RemovalResult result = service.remove(item).result();

    const auto* failure = std::get_if<LoginItemsService::Failure>(&result);
    ASSERT_NE(failure, nullptr);
    // The system's text is not fixed, so it only has to be there; the log line is then checked
    // against the same text.
    EXPECT_FALSE(failure->message.isEmpty());
    EXPECT_EQ(log.messages(QStringLiteral("remove(_:)")),
              QStringList{QStringLiteral("Trash failed for login item ") + path + QStringLiteral(": ") + failure->message});
    EXPECT_TRUE(Fixture::exists(path));
}

// ---- a wedged launchctl ---------------------------------------------------

TEST_F(LoginItemsServiceTest, AHangingLaunchctlIsStoppedAtItsTimeOut)
{
    const QString path = userAgents() + QStringLiteral("/com.v.a.plist");
    Fixture::writeFile(path, agent(QStringLiteral("com.v.a"), true));
    // Prints a usable override before it hangs. The list says disabled, so the item would come out
    // as on if the partial output were used. With exec the sleep takes the shell's place, and
    // stopping that one process leaves no child behind.
    Fixture::writeExecutable(launchctl(), "echo '\"com.v.a\" => enabled'\nexec sleep 60\n");
    LoginItemsService::Options hanging = options();
    // Far below the script's 60 seconds, so it is the time-out that ends each of the three calls.
    hanging.launchctlTimeout = 1s;
    LoginItemsService service(hanging);

    const QList<LoginItem> items = list(service);
    const LoginItem item = *byLabel(items, QStringLiteral("com.v.a"));
    EXPECT_FALSE(item.isEnabled) << "a timed-out print-disabled gives no overrides";
    EXPECT_EQ(service.setEnabled(item, true).result(),
              LoginItemsService::ToggleResult(LoginItemsService::Failure{launchctlFailed}));
    // Unlike the toggle, the removal does not depend on launchctl: the unload times out as well,
    // and the file is moved all the same.
    EXPECT_EQ(service.remove(item).result(), LoginItemsService::RemovalResult(LoginItemsService::Removed{}));
    EXPECT_FALSE(Fixture::exists(path));
}

}  // namespace
