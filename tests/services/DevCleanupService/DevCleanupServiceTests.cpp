/*
 * Drives the scans and the removal of DevCleanupService against a fixture home, with a shell
 * script in the place of xcrun. The fixture's helpers build a new service for each call from
 * shared state, a fault-injecting file layer and a list of exclusions, and wait for its result. A
 * test therefore prepares files, script, faults and exclusions first and calls the helper last.
 * Outcomes are checked against the returned items, the disk, the captured log and the arguments
 * that the script wrote down. Tests that need other time-outs or a preference store build their
 * own service.
 */
#include "services/DevCleanupService/DevCleanupService.h"

#include "platform/CloudDrive.h"
#include "platform/FileError.h"
#include "platform/Preferences.h"
#include "platform/SystemRoot.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One UDID is in upper case and the other in lower case, so tests that list both also show that
// either spelling is accepted.
const QString udidA = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A");
const QString udidB = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000b");
// The arguments joined by single spaces, which is how the script's "$*" records them.
const QString listArguments = QStringLiteral("simctl list --json devices");

// Keeps the order of the items, so a comparison with the result checks order as well as content.
QStringList namesOf(const QList<DevCleanupItem>& items)
{
    QStringList names;
    for (const DevCleanupItem& item : items)
        names.append(item.name);
    return names;
}

// Restores the process-wide cloud test when the test ends.
class UbiquityOverride {
public:
    // Installing a test hands back the one in force until then, which is kept for the destructor
    // to put back.
    explicit UbiquityOverride(CloudDrive::UbiquityTest test) : previous_(CloudDrive::setUbiquityTest(std::move(test))) {}
    ~UbiquityOverride() { CloudDrive::setUbiquityTest(previous_); }

private:
    CloudDrive::UbiquityTest previous_;
};

class DevCleanupServiceTest : public FixtureTest {
public:
    // The case tables' set-up functions reach these.
    using FixtureTest::home;
    using FixtureTest::scratch;

    // Takes a path without a leading slash, since the separator is added here.
    QString at(const QString& relative) const { return home() + QLatin1Char('/') + relative; }
    // Resolved through SystemRoot, so the script is written below the fixture's system root and
    // not over the real tool.
    QString xcrun() const { return SystemRoot::resolve(QStringLiteral("/usr/bin/xcrun")); }
    QString callsFile() const { return scratch() + QStringLiteral("/xcrun-calls"); }
    QString devices() const { return at(QStringLiteral("Library/Developer/CoreSimulator/Devices")); }

    // An xcrun that records its arguments, prints `json` for the device list
    // and exits with `deleteStatus` for a delete.
    void fakeXcrun(const QByteArray& json, int deleteStatus = 0)
    {
        // The JSON goes through a file, so its quotes need no escaping inside the shell script.
        Fixture::writeFile(scratch() + QStringLiteral("/devices.json"), json);
        // In "simctl list --json devices" the second argument is "list", which selects the JSON;
        // any other sub-command exits with the given status. The call is recorded before the
        // branch, so a failing delete is recorded too. The two-argument arg() fills %1 and %2 in
        // one step, which leaves %3 for the status.
        Fixture::writeExecutable(xcrun(), QStringLiteral("echo \"$*\" >> '%1'\n"
                                                         "if [ \"$2\" = list ]; then cat '%2'; exit 0; fi\n"
                                                         "exit %3\n")
                                              .arg(callsFile(), scratch() + QStringLiteral("/devices.json"))
                                              .arg(deleteStatus)
                                              .toUtf8());
    }

    QStringList xcrunCalls() const
    {
        // The script creates the file on its first call, so no file means that the tool was not
        // run.
        if (!Fixture::exists(callsFile()))
            return {};
        // The last line ends with a newline, which would otherwise add an empty entry to the list.
        return QString::fromUtf8(Fixture::readFile(callsFile())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Takes the inside of the "devices" object: pairs of a quoted runtime key and its list,
    // separated by commas. Nothing is checked, so the tests can pass broken lists as well.
    static QByteArray deviceList(const QString& runtimes)
    {
        return QStringLiteral("{\"devices\": {%1}}").arg(runtimes).toUtf8();
    }

    // The values are inserted as they are, so a quote or a backslash in them would break the JSON.
    static QString unavailableDevice(const QString& udid, const QString& name)
    {
        return QStringLiteral("{\"isAvailable\": false, \"udid\": \"%1\", \"name\": \"%2\"}").arg(udid, name);
    }

    // The service gets a pointer to the fixture's file layer and a function that reads the
    // exclusions field when it is called, so the fixture has to outlive it. The time-outs of 60
    // seconds are far above what the scripts need; tests about hanging tools lower one of them.
    DevCleanupService::Options options()
    {
        return {.files = &files,
                .exclusions = [this] { return exclusions; },
                .listTimeout = 60s,
                .deleteTimeout = 60s,
                .grace = {100ms, 300ms}};
    }

    // Waits for the result while the local service still exists. Each call uses a new service, so
    // no state carries over from an earlier scan.
    QList<DevCleanupItem> scan()
    {
        DevCleanupService service(options());
        return service.scan().result();
    }

    // A null progress is allowed: the handler is passed all the same and drops the values.
    QList<DevCleanupItem> artifacts(const QStringList& folders, QList<double>* progress = nullptr)
    {
        DevCleanupService service(options());
        return service
            .scanProjectArtifacts(folders,
                                  [progress](double value) {
                                      if (progress)
                                          progress->append(value);
                                  })
            .result();
    }

    // Exclusions and faults have to be set before this call, because it returns only when the
    // removal has its outcome.
    DevCleanupService::RemovalOutcome remove(const QList<DevCleanupItem>& items)
    {
        DevCleanupService service(options());
        return service.remove(items).result();
    }

    // The size is only what the item claims. For paths the freed bytes do not come from it: a path
    // that is already gone frees nothing even if its item claims 9000.
    static DevCleanupItem pathItem(const QStringList& paths, qint64 size = 0)
    {
        DevCleanupItem item;
        item.name = QStringLiteral("item");
        item.paths = paths;
        item.size = size;
        item.group = DevCleanupGroup::projectArtifacts;
        return item;
    }

    // The UDID is what sends an item to simctl instead of the Trash. Its paths do not decide which
    // folder the rules look at.
    static DevCleanupItem simulatorItem(const QString& udid, qint64 size, const QStringList& paths = {})
    {
        DevCleanupItem item;
        item.name = QStringLiteral("iPhone (iOS 17 2)");
        item.paths = paths;
        item.size = size;
        item.group = DevCleanupGroup::simulators;
        item.simulatorUDID = udid;
        return item;
    }

    // Shared by the services that options() configures. Table tests clear it in each round, so
    // that an injected fault does not reach the next case.
    FaultInjectingFileOperations files;
    // Absolute paths; an entry also covers what lies below it, and "/" covers every path.
    QStringList exclusions;
};

// ---- fixed locations --------------------------------------------------------

TEST_F(DevCleanupServiceTest, LocationsAreListedOnlyWhenTheyHoldData)
{
    // One state of a single location and whether the scan should list it.
    struct Case {
        const char* what;
        std::function<void(DevCleanupServiceTest&, const QString& location)> setUp;
        // "~LOCATION" and "~HOME" are replaced in the loop, since the fixture's paths are known
        // only at run time.
        QStringList exclusions;
        bool listed;
    };
    // An item needs visible data: an empty folder, hidden files alone or a link without a target
    // are left out, while a plain file or a link to an existing folder is listed. An exclusion
    // works on the location itself and from any folder above it.
    const Case cases[] = {
        {"present with data", [](auto&, const QString& l) { Fixture::writeFile(l + "/Build/a.o", 5000); }, {}, true},
        {"empty folder", [](auto&, const QString& l) { Fixture::makeDir(l); }, {}, false},
        {"hidden files only", [](auto&, const QString& l) { Fixture::writeFile(l + "/.index/a", 5000); }, {}, false},
        {"a file", [](auto&, const QString& l) { Fixture::writeFile(l, 5000); }, {}, true},
        {"a link to a folder",
         [](auto& t, const QString& l) {
             // The target holds 1 MiB, or 1048576 bytes. If the scan followed the link, the item
             // would reach the upper bound checked at the end of the loop.
             Fixture::writeFile(t.scratch() + "/elsewhere/big", 1 << 20);
             Fixture::makeLink(t.scratch() + "/elsewhere", l);
         },
         {},
         true},
        {"a dangling link", [](auto& t, const QString& l) { Fixture::makeLink(t.scratch() + "/missing", l); }, {}, false},
        {"excluded", [](auto&, const QString& l) { Fixture::writeFile(l + "/a", 5000); }, {"~LOCATION"}, false},
        {"excluded folder above", [](auto&, const QString& l) { Fixture::writeFile(l + "/a", 5000); },
         {"~HOME/Library/Developer"}, false},
        {"\"/\" excluded", [](auto&, const QString& l) { Fixture::writeFile(l + "/a", 5000); }, {"/"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset, the folder of the round before would still be there and "empty
        // folder" would find data.
        Fixture::resetDir(home());
        const QString location = at(QStringLiteral("Library/Developer/Xcode/DerivedData"));
        c.setUp(*this, location);
        exclusions.clear();
        // The entry is a copy because replace() changes the string in place. "/" contains neither
        // marker and passes unchanged.
        for (QString entry : c.exclusions)
            exclusions.append(entry.replace(QLatin1String("~LOCATION"), location).replace(QLatin1String("~HOME"), home()));

        // The home holds nothing but this location and there is no xcrun to report simulators, so
        // the list has one item or none.
        const QList<DevCleanupItem> items = scan();
        ASSERT_EQ(items.size(), c.listed ? 1 : 0);
        if (!c.listed)
            continue;
        EXPECT_EQ(items[0].name, QStringLiteral("Derived Data"));
        EXPECT_EQ(items[0].detail, QStringLiteral("Build intermediates and indexes — regenerated on next build."));
        EXPECT_EQ(items[0].paths, QStringList{location});
        EXPECT_EQ(items[0].group, DevCleanupGroup::xcode);
        EXPECT_TRUE(items[0].regenerates);
        EXPECT_FALSE(items[0].simulatorUDID.has_value());
        // Only bounds are checked, because the exact size of a folder or a link depends on the
        // file system.
        EXPECT_GT(items[0].size, 0);
        // A link counts as itself, never as the folder it points to.
        EXPECT_LT(items[0].size, 1 << 20);
    }
}

TEST_F(DevCleanupServiceTest, EveryLocationInTableOrderWithItsLabelsAndNewIds)
{
    // The positions matter below: the first seven entries belong to the Xcode group, the other
    // eleven to the package caches, and index 1 is the archives. The byte counts rise from 100 to
    // 1800 along the list, the opposite of largest first.
    const QStringList relative{
        "Library/Developer/Xcode/DerivedData",  "Library/Developer/Xcode/Archives",
        "Library/Developer/Xcode/iOS DeviceSupport", "Library/Developer/Xcode/watchOS DeviceSupport",
        "Library/Developer/Xcode/tvOS DeviceSupport", "Library/Developer/CoreSimulator/Caches",
        "Library/Caches/com.apple.dt.Xcode",    ".npm/_cacache",
        "Library/Caches/Yarn",                  "Library/pnpm/store",
        "Library/Caches/CocoaPods",             "Library/Caches/org.carthage.CarthageKit",
        ".gradle/caches",                       ".m2/repository",
        "Library/Caches/pip",                   "Library/Caches/go-build",
        ".cargo/registry/cache",                "Library/Caches/org.swift.swiftpm",
    };
    // Written in reverse, so that the order comes from the table.
    for (qsizetype i = relative.size() - 1; i >= 0; --i)
        Fixture::writeFile(at(relative[i]) + QStringLiteral("/data"), 100 * (i + 1));

    const QList<DevCleanupItem> first = scan();
    EXPECT_EQ(namesOf(first),
              (QStringList{"Derived Data", "Archives", "iOS Device Support", "watchOS Device Support",
                           "tvOS Device Support", "Simulator Caches", "Xcode Cache", "npm Cache", "Yarn Cache",
                           "pnpm Store", "CocoaPods Cache", "Carthage Cache", "Gradle Caches", "Maven Repository",
                           "pip Cache", "Go Build Cache", "Cargo Registry Cache", "SPM Cache"}));
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(first.size(), relative.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].paths, QStringList{at(relative[i])});
        EXPECT_EQ(first[i].group, i < 7 ? DevCleanupGroup::xcode : DevCleanupGroup::packageCaches);
        // Archives are the one location that nothing recreates.
        EXPECT_EQ(first[i].regenerates, i != 1) << first[i].name.toStdString();
    }
    EXPECT_EQ(first[1].detail,
              QStringLiteral("App archives from Organizer — NOT regenerated. Keep any you may still ship."));

    // Nothing on disk changes between the two scans, so the items can differ only by their id.
    // Equality therefore includes the id, and an item of an old scan does not equal its successor.
    const QList<DevCleanupItem> second = scan();
    ASSERT_EQ(second.size(), first.size());
    EXPECT_NE(second[0].id, first[0].id);
    EXPECT_FALSE(second[0] == first[0]);
}

TEST_F(DevCleanupServiceTest, TheDefaultExclusionsAreReadFromThePreferenceOnEveryScan)
{
    Preferences store(scratch() + QStringLiteral("/preferences.json"));
    Fixture::writeFile(at(QStringLiteral(".gradle/caches/a")), 5000);
    // Built without an exclusions function, so the service falls back to the preference store. The
    // same service serves all three scans, which would fail if it read the list only once.
    DevCleanupService service({.preferences = &store});

    EXPECT_EQ(service.scan().result().size(), 1);
    // Excludes the parent folder, which also covers the caches folder inside it.
    store.setStringList(QLatin1String(DevCleanupService::excludedPathsKey), {at(QStringLiteral(".gradle"))});
    EXPECT_TRUE(service.scan().result().isEmpty());
    // Stores a single string under the same key, replacing the list.
    store.setString(QLatin1String(DevCleanupService::excludedPathsKey), at(QStringLiteral(".gradle")));
    EXPECT_EQ(service.scan().result().size(), 1) << "a value that is no list counts as no exclusions";
}

// ---- simulators ---------------------------------------------------------------

TEST_F(DevCleanupServiceTest, TheDeviceListGivesTheUnavailableSimulators)
{
    // The key carries its own quotes because it is pasted into the JSON. The label drops the
    // prefix and turns hyphens into spaces, so "iOS-17-2" becomes "iOS 17 2" and not "iOS 17.2".
    const QString ios = QStringLiteral("\"com.apple.CoreSimulator.SimRuntime.iOS-17-2\"");
    struct Case {
        const char* what;
        QByteArray json;
        QStringList names;
    };
    // A device is unavailable if isAvailable is the boolean false, or if the availability text
    // contains "unavailable" in lower case; either one is enough. A string "false" is no boolean,
    // so without the marker that device counts as available. Only a full UUID is accepted as UDID,
    // because it later becomes a simctl argument and a folder name: "all" would address every
    // simulator, and "../.." below the Devices folder would name Library/Developer. A runtime that
    // is no list is passed over alone, but one bad entry drops its whole runtime, valid devices
    // included.
    const Case cases[] = {
        {"isAvailable false",
         deviceList(ios + ": [" + unavailableDevice(udidA, "iPhone 15") +
                    ", {\"isAvailable\": true, \"udid\": \"" + udidB + "\", \"name\": \"Fine\"}]"),
         {"iPhone 15 (iOS 17 2)"}},
        {"isAvailable false whatever else it says",
         deviceList(ios + ": [{\"isAvailable\": false, \"availability\": \"(available)\", \"udid\": \"" + udidA +
                    "\", \"name\": \"Old\"}]"),
         {"Old (iOS 17 2)"}},
        {"isAvailable as a string counts as available",
         deviceList(ios + ": [{\"isAvailable\": \"false\", \"udid\": \"" + udidA + "\", \"name\": \"S\"}]"),
         {}},
        {"the marker among other words",
         deviceList(ios + ": [{\"isAvailable\": true, \"availability\": \"(unavailable, runtime profile not found)\", "
                          "\"udid\": \"" + udidA + "\", \"name\": \"Marked\"}]"),
         {"Marked (iOS 17 2)"}},
        {"isAvailable absent, marker present",
         deviceList(ios + ": [{\"availability\": \"unavailable\", \"udid\": \"" + udidA + "\", \"name\": \"M\"}]"),
         {"M (iOS 17 2)"}},
        {"the marker is case-sensitive",
         deviceList(ios + ": [{\"availability\": \"Unavailable\", \"udid\": \"" + udidA + "\", \"name\": \"M\"}]"),
         {}},
        {"no availability at all",
         deviceList(ios + ": [{\"isAvailable\": true, \"udid\": \"" + udidA + "\", \"name\": \"M\"}]"), {}},
        {"no name: the UDID",
         deviceList(ios + ": [{\"isAvailable\": false, \"udid\": \"" + udidA + "\"}]"), {udidA + " (iOS 17 2)"}},
        {"no UDID", deviceList(ios + ": [{\"isAvailable\": false, \"name\": \"X\"}]"), {}},
        {"a UDID that is a number", deviceList(ios + ": [{\"isAvailable\": false, \"udid\": 7, \"name\": \"X\"}]"),
         {}},
        {"\"all\" is no UDID", deviceList(ios + ": [" + unavailableDevice("all", "X") + "]"), {}},
        {"a path is no UDID", deviceList(ios + ": [" + unavailableDevice("../..", "X") + "]"), {}},
        {"a UUID with a tail is no UDID", deviceList(ios + ": [" + unavailableDevice(udidA + "/x", "X") + "]"), {}},
        {"a runtime that is no list",
         deviceList("\"broken\": {\"udid\": \"x\"}, " + ios + ": [" + unavailableDevice(udidA, "A") + "]"),
         {"A (iOS 17 2)"}},
        {"a runtime with a non-object entry is skipped whole",
         deviceList(ios + ": [" + unavailableDevice(udidA, "A") + ", 3]"), {}},
        {"a runtime key without the prefix",
         deviceList("\"watchOS-10-0\": [" + unavailableDevice(udidA, "W") + "]"), {"W (watchOS 10 0)"}},
        {"not JSON", "simctl: error", {}},
        {"no devices object", "{\"devices\": []}", {}},
        {"a top level that is a list", "[]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakeXcrun(c.json);
        // Made anew in each round, so that it holds the messages of this scan alone.
        LogCapture log;
        const QList<DevCleanupItem> items = scan();
        EXPECT_EQ(namesOf(items), c.names);
        // A list that cannot be read is passed over in silence; it gives no simulators and no
        // message.
        EXPECT_TRUE(log.messages().isEmpty());
    }
}

TEST_F(DevCleanupServiceTest, ASimulatorCarriesItsFolderWhenThereIsOne)
{
    // Both devices are in one runtime, and only the first one gets a folder on disk.
    fakeXcrun(deviceList("\"com.apple.CoreSimulator.SimRuntime.iOS-17-2\": [" + unavailableDevice(udidA, "A") + ", " +
                         unavailableDevice(udidB, "B") + "]"));
    Fixture::writeFile(devices() + QLatin1Char('/') + udidA + QStringLiteral("/data/disk.img"), 8000);

    const QList<DevCleanupItem> items = scan();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].paths, QStringList{devices() + QLatin1Char('/') + udidA});
    // At least the file's length, since space on disk is taken in whole blocks.
    EXPECT_GE(items[0].size, 8000);
    EXPECT_EQ(items[0].simulatorUDID, udidA);
    EXPECT_EQ(items[0].group, DevCleanupGroup::simulators);
    // Unlike build data, a deleted simulator does not come back by itself.
    EXPECT_FALSE(items[0].regenerates);
    EXPECT_EQ(items[0].detail,
              QStringLiteral("Unavailable simulator — deleted via simctl. Its runtime is no longer installed."));
    // No folder: listed without paths and with size 0, and passes the rules.
    EXPECT_TRUE(items[1].paths.isEmpty());
    EXPECT_EQ(items[1].size, 0);

    // "/" covers the folder of the first simulator. The second one has no path that an exclusion
    // could match, so it stays listed.
    exclusions = {QStringLiteral("/")};
    EXPECT_EQ(namesOf(scan()), QStringList{"B (iOS 17 2)"});
    // Two scans make two list calls, and scanning alone deletes nothing.
    EXPECT_EQ(xcrunCalls(), QStringList(2, listArguments));
}

TEST_F(DevCleanupServiceTest, EveryXcrunRunEndsAndAFailedOneListsNoSimulators)
{
    // The key has no prefix here, which gives the same label "iOS 17 2".
    const QByteArray json = deviceList("\"iOS-17-2\": [" + unavailableDevice(udidA, "A") + "]");
    Fixture::writeFile(scratch() + QStringLiteral("/devices.json"), json);
    // One way in which the tool can behave, with the simulators and log messages expected from it.
    struct Case {
        const char* what;
        QString script;  // empty: no xcrun at all
        QStringList names;
        QStringList log;
        // Only the tools that never end meet their time-out; a flood ends at the cap.
        std::chrono::milliseconds timeout = 60s;
    };
    // Only a tool that cannot be started is logged; one that runs but fails or has to be stopped
    // gives no simulators and no message. The non-zero exit prints a valid list first, so it is
    // the status that rejects it. The 1048576 bytes on standard error are more than a pipe usually
    // holds, so the tool would block before its answer if nobody read them. The last script
    // ignores SIGTERM and can end only by a signal that cannot be ignored.
    const Case cases[] = {
        {"missing", {}, {}, {"xcrun simctl list --json devices failed: No such file or directory"}},
        {"non-zero exit", "cat '%1'\nexit 1\n", {}, {}},
        {"floods standard output", "exec yes\n", {}, {}},
        {"fills the error pipe, then answers", "head -c 1048576 /dev/zero >&2\ncat '%1'\n", {"A (iOS 17 2)"}, {}},
        {"hangs", "exec sleep 1000\n", {}, {}, 300ms},
        {"ignores SIGTERM", "trap '' TERM\nwhile :; do sleep 1; done\n", {}, {}, 300ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the script of the round before; the case without a script needs the path to be
        // empty.
        QFile::remove(xcrun());
        // Uses replace() and not arg(), because some scripts have no %1 and arg() would print a
        // warning for them. The copy is needed because the case is const.
        if (!c.script.isEmpty())
            Fixture::writeExecutable(
                xcrun(), QString(c.script).replace(QLatin1String("%1"), scratch() + QStringLiteral("/devices.json")).toUtf8());
        LogCapture log;
        // Only the list time-out changes; the short grace periods from options() still apply, so a
        // tool that ignores the first signal is soon ended.
        DevCleanupService::Options bounded = options();
        bounded.listTimeout = c.timeout;
        DevCleanupService service(bounded);
        EXPECT_EQ(namesOf(service.scan().result()), c.names);
        EXPECT_EQ(log.messages(), c.log);
        // value(0) gives a default entry if nothing was logged, so a missing message fails the
        // comparison instead of reading past the end.
        if (!c.log.isEmpty()) {
            EXPECT_EQ(log.entries().value(0).source, QStringLiteral("runXcrunOutput(arguments:)"));
        }
    }
}

// ---- project artifacts ----------------------------------------------------------

TEST_F(DevCleanupServiceTest, TheArtifactWalk)
{
    // A tree below one chosen folder and the finds expected from it.
    struct Case {
        const char* what;
        std::function<void(const QString& projects)> setUp;
        QStringList names;
    };
    // A find is named after its parent folder and itself, so Tool.app/Contents/target is listed as
    // "Contents/target". Only real folders count, with the exact spelling of the name. An empty
    // one is listed too, unlike an empty fixed location.
    const Case cases[] = {
        {"nested node_modules are one find",
         [](const QString& p) {
             // The walk does not go down into a find, so the inner node_modules does not become a
             // second item.
             Fixture::writeFile(p + "/app/node_modules/dep/index.js", 100);
             Fixture::writeFile(p + "/app/node_modules/dep/node_modules/inner/index.js", 100);
         },
         {"app/node_modules"}},
        {"inside .git, .svn and .hg nothing counts",
         [](const QString& p) {
             // These folders have the names of build output but lie inside version control data,
             // where a folder may well be called "target" after a branch.
             Fixture::writeFile(p + "/app/.git/target/x", 100);
             Fixture::writeFile(p + "/app/.svn/node_modules/x", 100);
             Fixture::writeFile(p + "/.hg/DerivedData/x", 100);
         },
         {}},
        {"a file named target", [](const QString& p) { Fixture::writeFile(p + "/app/target", 100); }, {}},
        {"a link named node_modules",
         [](const QString& p) {
             // The link has a matching name and leads to real data, yet it is neither listed nor
             // followed.
             Fixture::writeFile(p + "/real/dep/x", 100);
             Fixture::makeLink(p + "/real", p + "/app/node_modules");
         },
         {}},
        {"names differing in case",
         [](const QString& p) {
             Fixture::writeFile(p + "/app/Target/x", 100);
             Fixture::writeFile(p + "/app/Node_Modules/x", 100);
         },
         {}},
        {"an empty .build", [](const QString& p) { Fixture::makeDir(p + "/pkg/.build"); }, {"pkg/.build"}},
        {"inside a package", [](const QString& p) { Fixture::writeFile(p + "/Tool.app/Contents/target/x", 100); },
         {"Contents/target"}},
        {"the chosen folder itself is not a find", [](const QString& p) { Fixture::writeFile(p + "/x", 100); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString projects = scratch() + QStringLiteral("/projects");
        // The same path is used in each round, so it has to be emptied before the next tree is
        // built.
        Fixture::resetDir(projects);
        c.setUp(projects);
        EXPECT_EQ(namesOf(artifacts({projects})), c.names);
    }
}

TEST_F(DevCleanupServiceTest, AnArtifactCarriesItsDetailAndItsWholeSize)
{
    const QString projects = scratch() + QStringLiteral("/projects");
    Fixture::writeFile(projects + QStringLiteral("/app/node_modules/dep/a"), 10000);
    Fixture::writeFile(projects + QStringLiteral("/app/node_modules/dep/node_modules/b"), 10000);
    Fixture::makeDir(projects + QStringLiteral("/ios/DerivedData"));

    const QList<DevCleanupItem> items = artifacts({projects});
    // The larger find comes first, and the empty folder with size 0 comes last.
    ASSERT_EQ(namesOf(items), (QStringList{"app/node_modules", "ios/DerivedData"}));
    // Both files of 10000 bytes count, so the nested node_modules is part of the outer item's size
    // although it has no item of its own.
    EXPECT_GE(items[0].size, 20000);
    EXPECT_EQ(items[0].detail, QStringLiteral("Node dependencies — regenerated with npm/yarn/pnpm install."));
    EXPECT_EQ(items[0].paths, QStringList{projects + QStringLiteral("/app/node_modules")});
    EXPECT_EQ(items[0].group, DevCleanupGroup::projectArtifacts);
    EXPECT_TRUE(items[0].regenerates);
    EXPECT_EQ(items[1].size, 0);
    EXPECT_EQ(items[1].detail, QStringLiteral("Local Xcode build data — regenerated on next build."));
}

TEST_F(DevCleanupServiceTest, FoldersAreSearchedInTheirOrderAndNeverCompared)
{
    const QString projects = scratch() + QStringLiteral("/projects");
    // Two finds of equal size and one ten times as large, to tell sorting by size from the order
    // of the folders.
    Fixture::writeFile(projects + QStringLiteral("/b/target/x"), 4000);
    Fixture::writeFile(projects + QStringLiteral("/a/target/x"), 4000);
    Fixture::writeFile(projects + QStringLiteral("/big/node_modules/x"), 40000);

    // Equal sizes keep the order in which they were found: b before a.
    EXPECT_EQ(namesOf(artifacts({projects + "/b", projects + "/a", projects + "/big"})),
              (QStringList{"big/node_modules", "b/target", "a/target"}));
    // A folder chosen twice, or with a folder inside it, lists its finds again.
    EXPECT_EQ(namesOf(artifacts({projects + "/a", projects + "/a"})), (QStringList{"a/target", "a/target"}));
    // The first search finds the folder from above and the second from inside, and the two finds
    // are not merged.
    EXPECT_EQ(namesOf(artifacts({projects, projects + "/big"})).count("big/node_modules"), 2);
}

TEST_F(DevCleanupServiceTest, CloudFoldersAreSkippedWithTheirProgressStillReported)
{
    const QString first = scratch() + QStringLiteral("/one");
    const QString cloud = scratch() + QStringLiteral("/cloud");
    // Lies in the home's CloudStorage folder, so it is recognised by its location; the override
    // below does not cover it.
    const QString provider = at(QStringLiteral("Library/CloudStorage/Drive"));
    const QString last = scratch() + QStringLiteral("/three");
    for (const QString& folder : {first, cloud, provider, last})
        Fixture::writeFile(folder + QStringLiteral("/app/node_modules/x"), 100);
    // Declares exactly one folder as cloud-synced. The object has to live until the searches are
    // done, as its destructor puts the former test back.
    UbiquityOverride ubiquity([cloud](const QString& path) { return path == cloud; });

    LogCapture log;
    QList<double> progress;
    const QList<DevCleanupItem> items = artifacts({first, cloud, last}, &progress);
    // With three folders the values are 0/3, 1/3 and 2/3, then 1 at the end. The skipped folder is
    // the second one and its step of 1/3 is still there. The doubles are compared exactly, so the
    // expected values use the same division.
    EXPECT_EQ(progress, (QList<double>{0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}));
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0].paths[0].startsWith(first));
    EXPECT_TRUE(items[1].paths[0].startsWith(last));
    // Filtered by source, so only messages of the search itself are compared.
    EXPECT_EQ(log.messages(QStringLiteral("scanProjectArtifacts(folders:progress:)")),
              QStringList{"Skipping cloud-synced project folder: " + cloud});
    EXPECT_EQ(log.entries().value(0).level, LogLevel::info);

    // A provider store is skipped the same way; no folders reports only 1.
    EXPECT_TRUE(artifacts({provider}).isEmpty());
    // The handler appends, so the values of the first search have to go first.
    progress.clear();
    EXPECT_TRUE(artifacts({}, &progress).isEmpty());
    EXPECT_EQ(progress, QList<double>{1.0});
}

TEST_F(DevCleanupServiceTest, TheCleanupRulesLeaveFindsOut)
{
    const QString projects = scratch() + QStringLiteral("/projects");
    Fixture::writeFile(projects + QStringLiteral("/kept/target/x"), 100);
    Fixture::writeFile(projects + QStringLiteral("/private/target/x"), 100);
    // Excludes the parent of one find; the find of the sibling folder stays.
    exclusions = {projects + QStringLiteral("/private")};
    EXPECT_EQ(namesOf(artifacts({projects})), QStringList{"kept/target"});

    // Build data that the outside build tool manages is never offered.
    const QString managed = at(QStringLiteral("Library/Developer/XcodeBuildMCP"));
    Fixture::writeFile(managed + QStringLiteral("/workspaces/w1/DerivedData/x"), 100);
    // With no exclusions left, only the built-in rule can keep this folder out.
    exclusions.clear();
    EXPECT_TRUE(artifacts({managed}).isEmpty());
}

TEST_F(DevCleanupServiceTest, DefaultProjectFoldersAreThoseThatExist)
{
    // A new fixture home has none of the folders that the function looks for.
    EXPECT_TRUE(DevCleanupService::defaultProjectFolders().isEmpty());
    Fixture::makeDir(at(QStringLiteral("Documents")));
    Fixture::makeDir(scratch() + QStringLiteral("/dev"));
    // A link to an existing folder counts and is returned under its own path, not that of its
    // target. The next link leads nowhere and is left out.
    Fixture::makeLink(scratch() + QStringLiteral("/dev"), at(QStringLiteral("Developer")));
    Fixture::makeLink(scratch() + QStringLiteral("/gone"), at(QStringLiteral("Projects")));
    // Developer comes before Documents although it was created later, so the order does not follow
    // creation.
    EXPECT_EQ(DevCleanupService::defaultProjectFolders(),
              (QStringList{at(QStringLiteral("Developer")), at(QStringLiteral("Documents"))}));
}

TEST(DevCleanupServiceNames, SimulatorUDIDs)
{
    struct Case {
        const char* udid;
        bool valid;
    };
    // Accepted are groups of 8, 4, 4, 4 and 12 hexadecimal digits with hyphens, in either case.
    // Braces and a missing hyphen are refused. The trailing newline is a case of its own because
    // "$" in a regular expression can also match just before a final newline.
    const Case cases[] = {
        {"0A1B2C3D-0000-4000-8000-00000000000A", true}, {"0a1b2c3d-0000-4000-8000-00000000000a", true},
        {"all", false},  {"../..", false}, {"", false}, {"0A1B2C3D00004000800000000000000A", false},
        {"{0A1B2C3D-0000-4000-8000-00000000000A}", false}, {"0A1B2C3D-0000-4000-8000-00000000000G", false},
        {"0A1B2C3D-0000-4000-8000-00000000000A\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DevCleanupService::isSimulatorUDID(QString::fromUtf8(c.udid)), c.valid) << c.udid;
}

// ---- removal ----------------------------------------------------------------------

TEST_F(DevCleanupServiceTest, RemovalOfPaths)
{
    // The items to remove, with the result expected in the outcome, on disk and in the log.
    struct Case {
        const char* what;
        // Builds the items; may set faults and exclusions.
        std::function<QList<DevCleanupItem>(DevCleanupServiceTest&)> setUp;
        QStringList removed, failed, skipped;  // names under home()
        // Only whether anything was freed, since exact sizes depend on the file system.
        bool freed;
        QStringList log;  // "~" stands for home()
    };
    // Each path ends in one of three lists: removed, failed or skipped by a rule. A path that is
    // already gone counts as removed, but it frees nothing and is not logged, whatever size its
    // item claims.
    const Case cases[] = {
        {"moved",
         [](auto& t) {
             Fixture::writeFile(t.at("p/target/x"), 5000);
             return QList{pathItem({t.at("p/target")})};
         },
         {"p/target"}, {}, {}, true, {"Moved developer junk to Trash: ~/p/target"}},
        {"already gone", [](auto& t) { return QList{pathItem({t.at("p/target")}, 9000)}; }, {"p/target"}, {}, {},
         false, {}},
        {"a missing file reported while still there",
         [](auto& t) {
             Fixture::writeFile(t.at("p/target/x"), 5000);
             // The move reports ENOENT although the folder is still there. The error alone must
             // not pass as "already gone", so the path has to end up as failed.
             t.files.failOn(FaultInjectingFileOperations::Op::move, t.at("p/target"), ENOENT);
             return QList{pathItem({t.at("p/target")})};
         },
         {}, {"p/target"}, {}, false,
         {"Dev cleanup trash failed for ~/p/target: DESCRIPTION"}},
        {"refused with the first reason",
         [](auto& t) {
             // The path is both in a provider's store and excluded by the user. The log names only
             // cloudProvider, so that rule is the one that decides.
             Fixture::writeFile(t.at("Library/CloudStorage/Drive/target/x"), 100);
             t.exclusions = {t.at("Library/CloudStorage")};
             return QList{pathItem({t.at("Library/CloudStorage/Drive/target")})};
         },
         {}, {}, {"Library/CloudStorage/Drive/target"}, false,
         {"Refusing to remove protected path (cloudProvider): ~/Library/CloudStorage/Drive/target"}},
        {"two paths, the first excluded",
         [](auto& t) {
             // Each path is judged by itself: the refused p/a does not keep p/b of the same item
             // from being moved.
             Fixture::writeFile(t.at("p/a/x"), 100);
             Fixture::writeFile(t.at("p/b/x"), 100);
             t.exclusions = {t.at("p/a")};
             return QList{pathItem({t.at("p/a"), t.at("p/b")})};
         },
         {"p/b"}, {}, {"p/a"}, true,
         {"Refusing to remove protected path (userExcluded): ~/p/a", "Moved developer junk to Trash: ~/p/b"}},
        {"a link to managed build data",
         [](auto& t) {
             // The link's own path is harmless, but it leads into managed build data, so the rules
             // have to look at the target as well.
             Fixture::makeDir(t.at("Library/Developer/XcodeBuildMCP/DerivedData/App"));
             Fixture::makeLink(t.at("Library/Developer/XcodeBuildMCP/DerivedData/App"), t.at("p/DerivedData"));
             return QList{pathItem({t.at("p/DerivedData")})};
         },
         {}, {}, {"p/DerivedData"}, false,
         {"Refusing to remove protected path (managedDerivedData): ~/p/DerivedData"}},
        {"no paths", [](auto&) { return QList{pathItem({})}; }, {}, {}, {}, false, {}},
        {"nothing", [](auto&) { return QList<DevCleanupItem>{}; }, {}, {}, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Home, faults and exclusions are cleared before setUp runs, because setUp may set all
        // three.
        Fixture::resetDir(home());
        files.clear();
        exclusions.clear();
        const QList<DevCleanupItem> items = c.setUp(*this);
        // Made after setUp, so that only messages of the removal are captured.
        LogCapture log;
        const DevCleanupService::RemovalOutcome outcome = remove(items);

        auto full = [this](const QStringList& names) {
            QStringList paths;
            for (const QString& name : names)
                paths.append(at(name));
            return paths;
        };
        EXPECT_EQ(outcome.removedURLs, full(c.removed));
        EXPECT_EQ(outcome.failedURLs, full(c.failed));
        EXPECT_EQ(outcome.skippedURLs, full(c.skipped));
        EXPECT_TRUE(outcome.deletedSimulatorUDIDs.isEmpty());
        EXPECT_EQ(outcome.freedBytes > 0, c.freed);
        QStringList expectedLog;
        // The text depends on the fixture's path, so it is built here with the same error,
        // operation and path as the injected fault.
        const QString description =
            FileError::fromErrno(ENOENT, FileError::Operation::move, at(QStringLiteral("p/target"))).description;
        // "~" is replaced before DESCRIPTION, so the inserted text is not searched for it.
        for (QString line : c.log)
            expectedLog.append(line.replace(QLatin1String("~"), home()).replace(QLatin1String("DESCRIPTION"), description));
        EXPECT_EQ(log.messages(QStringLiteral("remove(items:)")), expectedLog);
        // The lists are also held against the disk: removed paths have left their place, failed
        // and skipped ones are still there.
        for (const QString& name : c.removed)
            EXPECT_FALSE(Fixture::exists(at(name)));
        for (const QString& name : c.failed + c.skipped)
            EXPECT_TRUE(Fixture::exists(at(name)));
    }
    // Items without a UDID must not start the tool in any of the cases.
    EXPECT_TRUE(xcrunCalls().isEmpty());
}

TEST_F(DevCleanupServiceTest, AMovedPathIsInTheTrashAndALinkGoesAsItself)
{
    Fixture::writeFile(at(QStringLiteral("p/target/x")), 5000);
    Fixture::writeFile(scratch() + QStringLiteral("/big/blob"), 1 << 20);
    // The folder behind the link holds 1 MiB, so moving or counting it instead of the link would
    // show in the checks below.
    Fixture::makeLink(scratch() + QStringLiteral("/big"), at(QStringLiteral("p/node_modules")));
    // Takes the name "target" in the Trash, so the moved folder has to become "target 2" and must
    // not replace what is there.
    Fixture::writeFile(home() + QStringLiteral("/.Trash/target"), 1);

    const auto outcome = remove({pathItem({at(QStringLiteral("p/target"))}),
                                 pathItem({at(QStringLiteral("p/node_modules"))})});
    EXPECT_EQ(outcome.removedURLs.size(), 2);
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/target 2/x")));
    // isSymLink looks at the entry itself, which proves that the link was moved and not a copy of
    // its target.
    EXPECT_TRUE(QFileInfo(home() + QStringLiteral("/.Trash/node_modules")).isSymLink());
    EXPECT_TRUE(Fixture::exists(scratch() + QStringLiteral("/big/blob")));
    // The folder's files and the link itself, not the folder behind it.
    EXPECT_GE(outcome.freedBytes, 5000);
    EXPECT_LT(outcome.freedBytes, 1 << 20);
}

// The project folder is swapped for a link to another folder right before
// the move: the move fails and the other folder's entry stays.
TEST_F(DevCleanupServiceTest, AFolderSwappedForALinkBeforeTheMoveMovesNothingElse)
{
    const QString project = at(QStringLiteral("p"));
    Fixture::writeFile(project + QStringLiteral("/target/x"), 5000);
    // After the swap, the path p/target leads to this folder, so a move that simply resolved the
    // path again would take the thesis.
    Fixture::writeFile(home() + QStringLiteral("/Documents/target/thesis"), 10);
    // Runs inside the removal, at the point where the parent folder is about to be opened. The
    // ASSERT_EQ in it leaves only this function, not the test.
    files.beforeOpeningParent = [&](const QString&) {
        ASSERT_EQ(::rename(project.toUtf8().constData(), (project + QStringLiteral("-aside")).toUtf8().constData()), 0);
        Fixture::makeLink(home() + QStringLiteral("/Documents"), project);
    };

    const auto outcome = remove({pathItem({project + QStringLiteral("/target")})});

    // The move has to fail as a whole: the real folder stays in p-aside, the other one in
    // Documents, and nothing reaches the Trash.
    EXPECT_EQ(outcome.failedURLs, QStringList{project + QStringLiteral("/target")});
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/Documents/target/thesis")));
    EXPECT_TRUE(Fixture::exists(project + QStringLiteral("-aside/target/x")));
    EXPECT_FALSE(Fixture::exists(home() + QStringLiteral("/.Trash/target")));
}

TEST_F(DevCleanupServiceTest, RemovalOfSimulators)
{
    // One deletion with the tool calls, outcome and log expected from it.
    struct Case {
        const char* what;
        QString udid;
        int deleteStatus;
        QStringList excluded;  // relative to home()
        QStringList calls, deleted, skipped;
        // On success this is the size that the item claims, 7777 here, since simctl does the
        // deleting; otherwise it is 0.
        qint64 freed;
        QStringList log;
    };
    const QString devicesRelative = QStringLiteral("Library/Developer/CoreSimulator/Devices");
    // A refused simulator is reported by its folder under Devices, and the tool is not called. A
    // failed delete and an invalid UDID appear only in the log: they are in neither the skipped
    // nor the failed list.
    const Case cases[] = {
        {"deleted", udidA, 0, {}, {"simctl delete " + udidA}, {udidA}, {}, 7777,
         {"Deleted unavailable simulator " + udidA}},
        {"failed", udidA, 1, {}, {"simctl delete " + udidA}, {}, {}, 0, {"simctl delete failed for " + udidA}},
        {"refused", udidA, 0, {devicesRelative}, {}, {}, {devicesRelative + "/" + udidA}, 0,
         {"Refusing to delete protected simulator (userExcluded): " + udidA}},
        {"refused under \"/\"", udidA, 0, {"/"}, {}, {}, {devicesRelative + "/" + udidA}, 0,
         {"Refusing to delete protected simulator (userExcluded): " + udidA}},
        {"no UUID never reaches the tool", QStringLiteral("all"), 0, {}, {}, {}, {}, 0,
         {"simctl delete failed for all"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script appends to this file, so the calls of the round before would otherwise be
        // counted again.
        QFile::remove(callsFile());
        fakeXcrun("{}", c.deleteStatus);
        exclusions.clear();
        // "/" is kept as it is; at() would turn it into a path inside the home, which covers far
        // less.
        for (const QString& entry : c.excluded)
            exclusions.append(entry == QLatin1String("/") ? entry : at(entry));
        LogCapture log;
        // The folder comes from the UDID, whatever the item's paths say.
        const auto outcome = remove({simulatorItem(c.udid, 7777, {at(QStringLiteral("elsewhere"))})});
        EXPECT_EQ(xcrunCalls(), c.calls);
        EXPECT_EQ(outcome.deletedSimulatorUDIDs, c.deleted);
        QStringList skipped;
        for (const QString& name : c.skipped)
            skipped.append(at(name));
        EXPECT_EQ(outcome.skippedURLs, skipped);
        EXPECT_TRUE(outcome.removedURLs.isEmpty());
        EXPECT_TRUE(outcome.failedURLs.isEmpty());
        EXPECT_EQ(outcome.freedBytes, c.freed);
        EXPECT_EQ(log.messages(QStringLiteral("remove(items:)")), c.log);
    }
}

TEST_F(DevCleanupServiceTest, ASimulatorDeleteIsBounded)
{
    // The tool ignores SIGTERM and does not end by itself, so remove() can return only if the
    // time-out leads to a stronger signal.
    Fixture::writeExecutable(xcrun(), "trap '' TERM\nwhile :; do sleep 1; done\n");
    DevCleanupService::Options bounded = options();
    bounded.deleteTimeout = 300ms;
    DevCleanupService service(bounded);
    LogCapture log;
    const auto outcome = service.remove({simulatorItem(udidA, 10)}).result();
    EXPECT_TRUE(outcome.deletedSimulatorUDIDs.isEmpty());
    // A delete that is stopped leaves the same message as one that fails with an exit status.
    EXPECT_EQ(log.messages(), QStringList{"simctl delete failed for " + udidA});
}

TEST_F(DevCleanupServiceTest, AMissingXcrunIsLoggedBeforeTheFailedDelete)
{
    // No script is written in this test, so starting xcrun fails with "No such file or directory".
    LogCapture log;
    remove({simulatorItem(udidA, 10)});
    // Exactly two entries: the failed start with its reason comes first, then the failed delete
    // that follows from it.
    ASSERT_EQ(log.entries().size(), 2);
    EXPECT_EQ(log.entries()[0].source, QStringLiteral("runXcrun(arguments:)"));
    EXPECT_EQ(log.entries()[0].message, "xcrun simctl delete " + udidA + " failed: No such file or directory");
    EXPECT_EQ(log.entries()[1].message, "simctl delete failed for " + udidA);
}

}  // namespace
