/*
 * Exercises the updater at two levels. The first group feeds literal documents to its static
 * functions and compares the value or failure that comes back. The second group runs whole checks
 * and upgrades against a shell script standing in for `brew`. That script and the tests talk
 * through one scratch directory: a test puts files there to choose the output, exit status or
 * hang, and the script appends each call it gets to a log the test reads back. Flows are
 * asynchronous, so a test that needs a flow's result has to pump the Qt event loop until the
 * future or a marker file says it is there.
 */
#include "services/ApplicationUpdater/ApplicationUpdater.h"

#include "platform/Home.h"
#include "platform/SystemRoot.h"
#include "support/FakeWorkspace.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

using U = ApplicationUpdater;

// Every cask made here goes from 1.0 to 2.0, so two lists built with it compare equal exactly when
// tokens, order and pinned flags agree.
ManagedAppUpdate update(const QString& token, bool pinned = false)
{
    return {token, {QStringLiteral("1.0")}, QStringLiteral("2.0"), pinned};
}

// Writes the list the fake `brew` prints for `outdated`, with all the fields the strict parser
// demands. Values go in unescaped, so a token or version must not hold a quote or backslash.
QByteArray outdated(const QList<ManagedAppUpdate>& updates)
{
    QStringList casks;
    // The quotes around %2 come from the template and the separator supplies the inner ones:
    // versions 1 and 1.1 become ["1","1.1"]. An empty version list would become [""], one empty
    // string, not an empty array.
    for (const ManagedAppUpdate& u : updates)
        casks.append(QStringLiteral(R"({"name":"%1","installed_versions":["%2"],"current_version":"%3","pinned":%4})")
                         .arg(u.token, u.installedVersions.join(QStringLiteral("\",\"")), u.currentVersion,
                              u.isPinned ? QStringLiteral("true") : QStringLiteral("false")));
    return (QStringLiteral(R"({"formulae":[],"casks":[)") + casks.join(QLatin1Char(',')) + QStringLiteral("]}")).toUtf8();
}

// Keeps the list's order, so comparing the result also checks sorting.
QStringList tokens(const QList<ManagedAppUpdate>& updates)
{
    QStringList result;
    for (const ManagedAppUpdate& u : updates)
        result.append(u.token);
    return result;
}

// ---- the token rule and the documents --------------------------------------

TEST(ApplicationUpdaterExchangeTest, TheCaskTokenRule)
{
    // Pins both ends of the length range, 128 accepted and 129 refused, and the first character: a
    // digit may lead, a hyphen may not. A slash is refused too, so a name qualified by its tap
    // does not pass.
    const std::pair<QString, bool> cases[] = {
        {"a", true},           {"0ad", true},     {"font-foo@2_x+y", true}, {"Firefox", false},
        {"homebrew/cask/foo", false}, {"-foo", false}, {"", false},        {QString(128, 'a'), true},
        {QString(129, 'a'), false},   {"foo bar", false}, {"caf\u00e9", false},
    };
    for (const auto& [token, valid] : cases)
        EXPECT_EQ(U::isValidCaskIdentifier(token), valid) << token.toStdString();
}

TEST(ApplicationUpdaterExchangeTest, TheOutdatedDocumentIsReadStrictlyAndOrderedByName)
{
    using Expected = std::variant<QStringList, ApplicationUpdaterError>;
    const auto invalid = ApplicationUpdaterError::invalidResponse();
    // Only "casks" is required at the top; "formulae" may be absent. One bad entry fails the whole
    // document, as does a repeated name. With Foo and Bar, the bad name is reported although Bar
    // also has an empty version list. The last case shows that digits sort as numbers, app2 before
    // app10, where plain text order would reverse them.
    const std::pair<const char*, Expected> cases[] = {
        {R"({"casks":[]})", QStringList{}},
        {R"({"formulae":[]})", invalid},
        {R"([])", invalid},
        {"not json", invalid},
        {R"({"casks":[{"name":"a","installed_versions":["1"],"current_version":"2"}]})", invalid},
        {R"({"casks":[{"name":"a","installed_versions":["1"],"current_version":"2","pinned":"no"}]})", invalid},
        {R"({"casks":[{"name":"a","installed_versions":[1],"current_version":"2","pinned":false}]})", invalid},
        {R"({"casks":[{"name":"a","installed_versions":[],"current_version":"2","pinned":false}]})", invalid},
        {R"({"casks":[{"name":"a","installed_versions":["1"],"current_version":"","pinned":false}]})", invalid},
        {R"({"casks":[{"name":"a","installed_versions":["1"],"current_version":"2","pinned":false},
                      {"name":"a","installed_versions":["1"],"current_version":"3","pinned":false}]})", invalid},
        {R"({"casks":[{"name":"Foo","installed_versions":["1"],"current_version":"2","pinned":false},
                      {"name":"Bar","installed_versions":[],"current_version":"","pinned":false}]})",
         ApplicationUpdaterError::invalidCaskIdentifier(QStringLiteral("Foo"))},
        {R"({"casks":[{"name":"app10","installed_versions":["1"],"current_version":"2","pinned":false},
                      {"name":"app2","installed_versions":["1","1.1"],"current_version":"2","pinned":true},
                      {"name":"zed","installed_versions":["1"],"current_version":"2","pinned":false},
                      {"name":"beta","installed_versions":["1"],"current_version":"2","pinned":false}]})",
         QStringList{"app2", "app10", "beta", "zed"}},
    };
    for (const auto& [document, expected] : cases) {
        SCOPED_TRACE(document);
        const auto parsed = U::parseOutdatedCasks(QByteArray(document));
        // The type held in the variant selects the check: a list means the document must parse, an
        // error means it must fail with exactly that error.
        if (const auto* names = std::get_if<QStringList>(&expected)) {
            ASSERT_TRUE(std::holds_alternative<QList<ManagedAppUpdate>>(parsed));
            EXPECT_EQ(tokens(std::get<QList<ManagedAppUpdate>>(parsed)), *names);
        } else {
            ASSERT_TRUE(std::holds_alternative<U::Failure>(parsed));
            EXPECT_EQ(std::get<U::Failure>(parsed), U::Failure(std::get<ApplicationUpdaterError>(expected)));
        }
    }
    // The table compares tokens only, so this parse checks that versions and the pinned flag are
    // carried over as well.
    const auto parsed = std::get<QList<ManagedAppUpdate>>(U::parseOutdatedCasks(
        R"({"casks":[{"name":"app2","installed_versions":["1","1.1"],"current_version":"2","pinned":true}]})"));
    EXPECT_EQ(parsed, (QList<ManagedAppUpdate>{{"app2", {"1", "1.1"}, "2", true}}));
}

TEST(ApplicationUpdaterExchangeTest, TheDescribeDocumentGivesNamesAndTrustedBundlePaths)
{
    // A leading ~ in a target has to expand to this directory, so the expected path is built from
    // it.
    const QString home = Home::path();
    struct Case {
        const char* name;
        const char* cask;  // one cask object for the token "foo"
        QString displayName;
        QStringList paths;
    };
    const Case cases[] = {
        {"string and object in app", R"({"token":"foo","name":["","Foo"],"artifacts":[{"app":["Foo.app",{"x":1}]}]})",
         "Foo", {"/Applications/Foo.app"}},
        {"home target", R"({"token":"foo","artifacts":[{"app":["Foo.app"],"target":"~/Applications/Bar.app"}]})", "foo",
         {home + "/Applications/Bar.app"}},
        {"volume target", R"({"token":"foo","artifacts":[{"app":["Foo.app"],"target":"/Volumes/Disk/Bar.app"}]})",
         "foo", {}},
        {"climbing target",
         R"({"token":"foo","artifacts":[{"app":["Foo.app"],"target":"/Applications/../private/Bar.app"}]})", "foo", {}},
        {"upper-case element", R"({"token":"foo","artifacts":[{"app":["Foo.APP"]}]})", "foo", {}},
        {"upper-case target", R"({"token":"foo","artifacts":[{"app":["Foo.app"],"target":"/Applications/Bar.APP"}]})",
         "foo", {"/Applications/Bar.APP"}},
        {"nested element and duplicates",
         R"({"token":"foo","artifacts":[{"app":["Sub/Zed.app","Zed.app"]},{"app":["Alpha.app"]},{"zap":[]}]})", "foo",
         {"/Applications/Alpha.app", "/Applications/Zed.app"}},
        {"artifacts not all objects", R"({"token":"foo","artifacts":[{"app":["Foo.app"]},"x"]})", "foo", {}},
        {"names not all strings", R"({"token":"foo","name":["Foo",1]})", "foo", {}},
        // A NUL would end the path where the system reads it.
        {"NUL in the element", R"({"token":"foo","artifacts":[{"app":["Foo\u0000.app"]}]})", "foo", {}},
        {"NUL in the target",
         R"({"token":"foo","artifacts":[{"app":["Foo.app"],"target":"/Applications/Bar.app\u0000/x.app"}]})", "foo",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray document = QByteArray(R"({"casks":[)") + c.cask + "]}";
        const auto parsed = U::parseCaskPresentationDescriptors(document, {QStringLiteral("foo")});
        ASSERT_TRUE((std::holds_alternative<QMap<QString, U::CaskDescriptor>>(parsed)));
        using Map = QMap<QString, U::CaskDescriptor>;
        // A cask missing from the map would yield a default descriptor with an empty display name.
        // Every case expects a name, so a skipped cask cannot pass unnoticed, even where no paths
        // are expected.
        EXPECT_EQ(std::get<Map>(parsed).value(QStringLiteral("foo")),
                  (U::CaskDescriptor{c.displayName, c.paths}));
    }
}

TEST(ApplicationUpdaterExchangeTest, TheDescribeDocumentSkipsCasksNotAskedForAndFailsOnlyOnItsShape)
{
    // Bad is among the requested tokens and is still left out, because it breaks the token rule; a
    // token that is a number is skipped in the same way. Neither makes the document fail.
    const auto parsed = U::parseCaskPresentationDescriptors(
        R"({"casks":[{"token":"foo","name":["Old"]},{"token":"other"},{"token":1},{"token":"Bad"},{"token":"foo","name":["New"]}]})",
        {QStringLiteral("foo"), QStringLiteral("Bad")});
    using Map = QMap<QString, U::CaskDescriptor>;
    const auto& map = std::get<Map>(parsed);
    EXPECT_EQ(map.keys(), QStringList{"foo"});
    EXPECT_EQ(map.value("foo").displayName, QStringLiteral("New")) << "a later cask replaces an earlier one";
    // These break the outer shape: an array at the top, casks as an object, an entry that is no
    // object, and cut-off JSON. Such a document gives a failure, not an empty map.
    for (const char* bad : {"[]", R"({"casks":{}})", R"({"casks":[1]})", "{"})
        EXPECT_TRUE(std::holds_alternative<U::Failure>(U::parseCaskPresentationDescriptors(bad, {"foo"}))) << bad;
}

TEST(ApplicationUpdaterExchangeTest, UpgradeArgumentsAndFailureWording)
{
    EXPECT_EQ(U::upgradeArguments({}), U::Outcome<QStringList>(U::Failure(ApplicationUpdaterError::noSelection())));
    // One bad token refuses the whole request; the good ones are not upgraded without it.
    EXPECT_EQ(U::upgradeArguments({"b", "A", "c"}),
              U::Outcome<QStringList>(U::Failure(ApplicationUpdaterError::invalidCaskIdentifier("A"))));
    // Tokens keep the order given. Sorting is left to the upgrade flow, which is tested further
    // down.
    EXPECT_EQ(U::upgradeArguments({"b", "a"}), U::Outcome<QStringList>(QStringList{"upgrade", "--cask", "--", "b", "a"}));

    // Trimmed standard error comes first, then trimmed standard output, and the exit status is
    // worded only when both are blank. In the second case "out" is therefore ignored. A byte that
    // is not valid UTF-8 becomes U+FFFD and does not lose the message.
    const std::tuple<QByteArray, QByteArray, int, QString> cases[] = {
        {" \n", "\t", 2, "Homebrew exited with status 2."},
        {"out", "\nError: one\nError: two\n", 1, "Error: one\nError: two"},
        {"  only output \n", "", 1, "only output"},
        {"", "bad \xff byte", 1, QStringLiteral("bad \uFFFD byte")},
    };
    for (const auto& [out, err, status, message] : cases)
        EXPECT_EQ(U::failureMessage({out, err, status}), message);
}

// ---- the flows, against a fake brew -----------------------------------------

class ApplicationUpdaterTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        state = scratch() + QStringLiteral("/brew");
        Fixture::makeDir(state);
    }
    // The fake is written to the resolved path, and brewPath() is expected to return that same
    // string.
    QString optBrew() const { return SystemRoot::resolve(QStringLiteral("/opt/homebrew/bin/brew")); }
    QString localBrew() const { return SystemRoot::resolve(QStringLiteral("/usr/local/bin/brew")); }

    // A brew that lists outdated.json, describes with info.json and, on an
    // upgrade, puts after-upgrade.json in place of the list. Files named
    // after a step make it fail or hang.
    void fakeBrew(const QString& path)
    {
        // The call is logged before anything can fail or hang, so a failed or stopped run still
        // counts. For a hang, the pid is written before the started marker, so a test that sees
        // the marker can read the pid; exec then keeps that pid for the sleep, so signals reach
        // the sleeper itself. On an upgrade the long output and the hang come before the list is
        // swapped, which makes a swapped list proof that the script got that far. The swap is a
        // move, so after-upgrade.json serves one upgrade only.
        Fixture::writeExecutable(path, QString::fromUtf8(R"SH(D='%1'
echo "$*" >> "$D/calls"
case "$1" in
outdated)
  if [ -e "$D/outdated-fails" ]; then echo 'Error: outdated broke' >&2; exit 1; fi
  cat "$D/outdated.json" ;;
info)
  if [ -e "$D/info-hangs" ]; then echo $$ > "$D/pid"; touch "$D/info-started"; exec sleep 600; fi
  [ -e "$D/info.json" ] && cat "$D/info.json"
  exit "$(cat "$D/info-status" 2>/dev/null || echo 0)" ;;
upgrade)
  if [ -e "$D/upgrade-chatty" ]; then head -c 6291456 /dev/zero | tr '\0' x; head -c 5242880 /dev/zero >&2; fi
  if [ -e "$D/upgrade-hangs" ]; then echo $$ > "$D/pid"; touch "$D/upgrade-started"; exec sleep 600; fi
  [ -e "$D/after-upgrade.json" ] && mv "$D/after-upgrade.json" "$D/outdated.json"
  [ -e "$D/then-outdated-fails" ] && touch "$D/outdated-fails"
  exit "$(cat "$D/upgrade-status" 2>/dev/null || echo 0)" ;;
esac
)SH")
                                           .arg(state)
                                           .toUtf8());
    }
    // For files the script only tests for existence, empty content is enough. Such a switch stays
    // on for later flows until the file is removed or the directory is reset.
    void put(const QString& name, const QByteArray& content) { Fixture::writeFile(state + "/" + name, content); }
    QStringList calls() const
    {
        // Dropping empty parts removes the one after the final newline, so the size of the list is
        // the number of calls.
        return QString::fromUtf8(Fixture::readFile(state + QStringLiteral("/calls"))).split('\n', Qt::SkipEmptyParts);
    }
    std::unique_ptr<U> makeUpdater()
    {
        // The fixed clock lets a test compare the time of the last check exactly. The updater gets
        // a pointer to the fixture's workspace, so it must not outlive the fixture.
        return std::make_unique<U>(U::Options{.workspace = &workspace,
                                              .clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC); },
                                              .grace = {.killAfter = 200ms, .giveUpAfter = 400ms}});
    }
    static void wait(const std::function<bool()>& done)
    {
        // There is no time limit here: a condition that never comes true hangs the test. Events
        // have to be processed inside the loop, since the flow cannot move on while this thread
        // just waits.
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    static void finish(QFuture<void> flow)
    {
        wait([&] { return flow.isFinished(); });
        // One more round delivers events still queued when the future finished, before the test
        // looks at the updater.
        QCoreApplication::processEvents();
    }
    // Listed: a, b (pinned), c; a and c selected.
    std::unique_ptr<U> checkedWithSelection()
    {
        fakeBrew(optBrew());
        put("outdated.json", outdated({update("a"), update("b", true), update("c")}));
        auto updater = makeUpdater();
        finish(updater->checkForUpdates());
        // Selecting has to follow the check, because a token that is not in the list is ignored.
        updater->setSelected(true, "a");
        updater->setSelected(true, "c");
        return updater;
    }

    // Directory shared with the fake `brew`. Its path is written into the script between single
    // quotes, so it must be set before fakeBrew() runs and must not contain a single quote.
    QString state;
    FakeWorkspace workspace;
};

TEST_F(ApplicationUpdaterTest, WithoutBrewACheckSaysSoAndStartsNothing)
{
    Fixture::writeFile(optBrew(), QByteArray("#!/bin/sh\n"));  // not executable
    auto updater = makeUpdater();
    EXPECT_FALSE(updater->isHomebrewAvailable());
    finish(updater->checkForUpdates());
    EXPECT_EQ(updater->errorMessage(), QStringLiteral("Homebrew was not found in a standard installation location."));
    EXPECT_FALSE(updater->hasChecked());
    EXPECT_FALSE(updater->isChecking());
}

TEST_F(ApplicationUpdaterTest, TheFirstStandardPlaceWins)
{
    fakeBrew(localBrew());
    auto updater = makeUpdater();
    EXPECT_EQ(updater->brewPath(), localBrew());
    // The fake in /usr/local stays in place, so the change after the refresh comes from the order
    // of the places and not from a missing file.
    fakeBrew(optBrew());
    updater->refreshAvailability();
    EXPECT_EQ(updater->brewPath(), optBrew());
}

TEST_F(ApplicationUpdaterTest, ACheckListsNamesBundlesAndIconFilesAndKeepsOnlyEligibleSelections)
{
    auto updater = checkedWithSelection();
    EXPECT_TRUE(updater->hasChecked());
    EXPECT_EQ(updater->lastCheckedAt(), QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
    updater->setSelected(true, "b");
    updater->setSelected(true, "zzz");
    EXPECT_EQ(updater->selectedTokens(), (QSet<QString>{"a", "c"})) << "pinned and unlisted casks are not selected";

    const QString bundle = SystemRoot::resolve("/Applications/Alpha.app");
    // The icon is named without its extension here; the expected result is alpha.icns in the
    // bundle's Resources directory.
    Fixture::writeFile(bundle + "/Contents/Info.plist",
                       QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIconFile</key>"
                                  "<string>alpha</string></dict></plist>"));
    Fixture::writeFile(bundle + "/Contents/Resources/alpha.icns", QByteArray("icns"));
    put("info.json", R"({"casks":[{"token":"a","name":["Alpha"],"artifacts":[{"app":["Alpha.app"]}]},
                                 {"token":"c","artifacts":[{"app":["Gone.app"]}]}]})");
    // Compared with the first list, b is gone, c is now pinned and d is new. Only a can stay
    // selected, and d does not become selected by appearing.
    put("outdated.json", outdated({update("a"), update("c", true), update("d")}));
    finish(updater->checkForUpdates());
    EXPECT_EQ(tokens(updater->updates()), QStringList({"a", "c", "d"}));
    EXPECT_EQ(updater->selectedTokens(), QSet<QString>{"a"}) << "c became pinned";
    // The bundle path is kept as the system path, while the icon path is the resolved one where
    // the file was written.
    EXPECT_EQ(updater->caskPresentations().value("a"),
              (InstalledCaskPresentation{"Alpha", QStringLiteral("/Applications/Alpha.app"),
                                         bundle + "/Contents/Resources/alpha.icns", false}));
    // No Gone.app was written, so there is no icon file and the last field is true. The cask has
    // no name either and falls back to its token.
    EXPECT_EQ(updater->caskPresentations().value("c"),
              (InstalledCaskPresentation{"c", QStringLiteral("/Applications/Gone.app"), std::nullopt, true}));
    // The describe call asked about d, but info.json has no entry for it, so it gets no
    // presentation.
    EXPECT_FALSE(updater->caskPresentations().contains("d"));
    EXPECT_TRUE(calls().contains("info --json=v2 --cask -- a c d"));

    // The script still prints the same info.json, so it is the exit status alone that discards the
    // descriptions. The check itself counts as done, without an error.
    put("info-status", "1");
    finish(updater->checkForUpdates());
    EXPECT_TRUE(updater->caskPresentations().isEmpty()) << "a failed describe gives no presentations";
    EXPECT_TRUE(updater->hasChecked());
    EXPECT_FALSE(updater->errorMessage());
}

TEST_F(ApplicationUpdaterTest, AFailedCheckKeepsTheListAndSaysWhy)
{
    auto updater = checkedWithSelection();
    put("outdated-fails", "");
    finish(updater->checkForUpdates());
    EXPECT_EQ(updater->errorMessage(), QStringLiteral("Error: outdated broke"));
    EXPECT_EQ(tokens(updater->updates()), QStringList({"a", "b", "c"}));
    EXPECT_EQ(updater->selectedTokens(), (QSet<QString>{"a", "c"}));
}

TEST_F(ApplicationUpdaterTest, ASecondFlowWhileOneRunsChangesNothing)
{
    fakeBrew(optBrew());
    put("outdated.json", outdated({update("a")}));
    // Hanging in the describe step means the outdated list has already been read when the check is
    // interrupted.
    put("info-hangs", "");
    auto updater = makeUpdater();
    QFuture<void> first = updater->checkForUpdates();
    // Once the marker exists, both calls of this check are in the log, so the snapshot that
    // follows cannot grow through the first flow.
    wait([&] { return Fixture::exists(state + "/info-started"); });
    const QStringList before = calls();
    // The refused flow returns a future that is already finished, with no event processed in
    // between.
    QFuture<void> second = updater->checkForUpdates();
    EXPECT_TRUE(second.isFinished());
    QFuture<void> upgrade = updater->upgrade({update("a")});
    EXPECT_TRUE(upgrade.isFinished());
    EXPECT_EQ(calls(), before);
    EXPECT_TRUE(updater->isChecking());

    // Cancelling while the describe run hangs stops it and still completes the check.
    first.cancel();
    wait([&] { return !updater->isChecking(); });
    EXPECT_TRUE(updater->hasChecked());
    EXPECT_EQ(tokens(updater->updates()), QStringList{"a"});
    EXPECT_TRUE(updater->caskPresentations().isEmpty());
    EXPECT_FALSE(updater->errorMessage());
}

TEST_F(ApplicationUpdaterTest, AnUpgradeTakesTheEligibleCasksInOrderAndReportsWhatIsLeft)
{
    struct Case {
        const char* name;
        QList<ManagedAppUpdate> listed;
        // What the caller passes to upgrade(). It may be in another order than the list, or name
        // casks that are pinned or not listed: b, a still runs as "a b", and p and x are dropped.
        QList<ManagedAppUpdate> confirmed;
        QList<ManagedAppUpdate> after;
        const char* call;
        QString status;
    };
    // Leftovers are counted among the casks that were upgraded, pinned or not. In the second case
    // a, b and c are upgraded, a and b are still listed, and the message says 2 although b has
    // become pinned.
    const Case cases[] = {
        {"one still outdated", {update("a"), update("b")}, {update("b"), update("a")}, {update("b")}, "upgrade --cask -- a b",
         "Homebrew finished, but 1 selected app still reports an update."},
        {"two still outdated", {update("a"), update("b"), update("c")}, {update("a"), update("b"), update("c")},
         {update("a"), update("b", true)}, "upgrade --cask -- a b c",
         "Homebrew finished, but 2 selected apps still report updates."},
        {"three gone", {update("a"), update("b"), update("c")}, {update("c"), update("b"), update("a")}, {},
         "upgrade --cask -- a b c", "Homebrew updated the 3 selected apps."},
        {"one gone", {update("a"), update("p", true)}, {update("a"), update("p", true), update("x")}, {update("p", true)},
         "upgrade --cask -- a", "Homebrew updated the selected app."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the call log as well; otherwise a call logged by an earlier case could satisfy
        // the check below.
        Fixture::resetDir(state);
        fakeBrew(optBrew());
        put("outdated.json", outdated(c.listed));
        auto updater = makeUpdater();
        finish(updater->checkForUpdates());
        for (const ManagedAppUpdate& u : c.listed)
            updater->setSelected(true, u.token);
        put("after-upgrade.json", outdated(c.after));
        finish(updater->upgrade(c.confirmed));
        EXPECT_TRUE(calls().contains(QString::fromUtf8(c.call))) << calls().join(" | ").toStdString();
        EXPECT_EQ(updater->statusMessage(), c.status);
        // The list equals the after document because the upgrade is followed by a new check; the
        // flags are compared too.
        EXPECT_EQ(updater->updates(), c.after);
        EXPECT_FALSE(updater->errorMessage());
        EXPECT_FALSE(updater->isUpgrading());
        // A selection may survive only for a cask that is still listed and not pinned. When the
        // selection is empty the loop has nothing to check, as when every cask is gone.
        for (const QString& token : updater->selectedTokens())
            EXPECT_TRUE(std::any_of(c.after.begin(), c.after.end(),
                                    [&](const ManagedAppUpdate& u) { return u.token == token && !u.isPinned; }));
    }
}

TEST_F(ApplicationUpdaterTest, AnUpgradeThatCannotOrDoesNotFinishSaysWhy)
{
    auto updater = checkedWithSelection();
    const QList<ManagedAppUpdate> listed = updater->updates();

    // One cask is pinned and the other is not listed, so nothing eligible remains and the request
    // ends like an empty one.
    finish(updater->upgrade({update("b", true), update("zzz")}));
    EXPECT_EQ(updater->errorMessage(), QStringLiteral("Select at least one app to update."));
    EXPECT_FALSE(updater->isUpgrading());

    put("upgrade-status", "1");
    // A failed upgrade must add exactly one line to the log, the upgrade itself.
    const qsizetype before = calls().size();
    finish(updater->upgrade({update("a")}));
    EXPECT_EQ(updater->errorMessage(), QStringLiteral("Homebrew exited with status 1."));
    EXPECT_EQ(calls().size(), before + 1) << "no follow-up check";
    EXPECT_FALSE(updater->statusMessage());

    put("upgrade-status", "0");
    // The upgrade succeeds and swaps in an empty list, then makes the next `outdated` fail. The
    // flow therefore ends with both a status for the upgrade and an error for the follow-up check,
    // and the empty list is never read.
    put("then-outdated-fails", "");
    put("after-upgrade.json", outdated({}));
    finish(updater->upgrade({update("a")}));
    EXPECT_EQ(updater->statusMessage(), QStringLiteral("Homebrew finished. Check again to verify installed versions."));
    EXPECT_EQ(updater->errorMessage(), QStringLiteral("Error: outdated broke"));
    EXPECT_EQ(updater->updates(), listed) << "the list from before the upgrade stays";

    // An upgrade uses the path found earlier, so starting it fails with the system's own error
    // text. The check after it looks for `brew` again, finds none and takes back hasChecked().
    QFile::remove(optBrew());
    finish(updater->upgrade({update("a")}));
    EXPECT_EQ(updater->errorMessage(), QStringLiteral("No such file or directory")) << "no new lookup";
    finish(updater->checkForUpdates());
    EXPECT_EQ(updater->errorMessage(), QStringLiteral("Homebrew was not found in a standard installation location."));
    EXPECT_FALSE(updater->hasChecked());
}

// An upgrade that printed more than 4 MiB used to be killed mid-way, which
// can leave an app half-replaced; it now runs to its end.
TEST_F(ApplicationUpdaterTest, AnUpgradeWithALongLogRunsToItsEnd)
{
    auto updater = checkedWithSelection();
    // The script writes 6 MiB to standard output and 5 MiB to standard error, so each stream alone
    // passes the 4 MiB mentioned above.
    put("upgrade-chatty", "");
    put("after-upgrade.json", outdated({}));
    // Both a and c are selected, but only a is confirmed, and the message counts the confirmed
    // one.
    finish(updater->upgrade({update("a")}));
    EXPECT_EQ(updater->errorMessage(), std::nullopt);
    EXPECT_EQ(updater->statusMessage(), QStringLiteral("Homebrew updated the selected app."));
    EXPECT_TRUE(updater->updates().isEmpty()) << "the upgrade's last step ran";
}

// Leaving the page used to wait for the running `brew` (up to the check's and
// the upgrade's time-outs). Going away now ends the flow at once, cancelled,
// and the running Homebrew command is stopped in the background; no further
// step follows.
TEST_F(ApplicationUpdaterTest, AnUpdaterGoesAwayAtOnceWhileHomebrewRuns)
{
    const struct {
        const char* name;
        const char* hangs;    // the step that sleeps
        const char* started;  // touched when it has started
        std::function<QFuture<void>(U&)> start;
    } flows[] = {
        {"check, in the describe run", "info-hangs", "info-started",
         [](U& updater) { return updater.checkForUpdates(); }},
        {"upgrade", "upgrade-hangs", "upgrade-started", [](U& updater) { return updater.upgrade({update("a")}); }},
    };
    for (const auto& flow : flows) {
        SCOPED_TRACE(flow.name);
        auto updater = checkedWithSelection();
        // Switched on only after the first check has finished, because that check runs the
        // describe step too and would hang with it.
        put(flow.hangs, "");
        const qsizetype before = calls().size();
        // This copy of the future shares its state with the flow and outlives the updater, so it
        // can be asked after the updater is gone.
        const QFuture<void> running = flow.start(*updater);
        const QString started = state + QStringLiteral("/") + QString::fromUtf8(flow.started);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Fixture::exists(started); }, 60000));
        // Counted while the fake sleeps. Any later line in the log would be a step taken after the
        // updater went away, such as the check that follows an upgrade.
        const qsizetype ran = calls().size();

        // The fake sleeps for ten minutes: an updater that waited for it
        // would still be here long after this bound.
        QElapsedTimer clock;
        clock.start();
        updater.reset();
        EXPECT_LT(clock.elapsed(), 60000);
        EXPECT_TRUE(running.isFinished()) << "a caller waiting for the flow is released";
        EXPECT_TRUE(running.isCanceled());

        // The sleeping `brew` is stopped (it leaves no process behind) and
        // nothing more is asked of Homebrew.
        const pid_t brew = Fixture::readFile(state + QStringLiteral("/pid")).trimmed().toInt();
        // An unreadable pid would give 0, and kill() with 0 addresses the test's own process
        // group, so the wait below would never see the process end.
        ASSERT_GT(brew, 0);
        // Signal 0 sends nothing and only asks whether the process exists. An exited child that
        // has not been reaped still exists, so this also waits for the reaping.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(brew, 0) != 0; }, 60000));
        // Gives any step still queued the chance to run and show up in the log.
        QCoreApplication::processEvents();
        EXPECT_EQ(calls().size(), ran);
        EXPECT_GT(ran, before);
        // Both files have to go before the next round: with info-hangs left behind, the first
        // check of the upgrade case would never finish.
        QFile::remove(state + QStringLiteral("/") + QString::fromUtf8(flow.hangs));
        QFile::remove(started);
    }
}

TEST_F(ApplicationUpdaterTest, OpenAppStoreUpdatesAsksTheWorkspace)
{
    auto updater = makeUpdater();
    // No fake `brew` is installed in this test, so opening the page does not depend on Homebrew
    // being found.
    updater->openAppStoreUpdates();
    EXPECT_EQ(workspace.opened, QList<QUrl>{QUrl(QStringLiteral("macappstore://showUpdatesPage"))});
}

}  // namespace
