/*
 * Finds developer data that can be removed from the home folder and from project folders, and
 * removes it on request. Each public operation hands a task to the serial executor; the task holds
 * its own shared pointer to the constant Work, so it never reaches back into the service. The
 * scans collect candidates, measure them and drop what the exclusions and CleanupGuard refuse.
 * Removal takes items back, checks them again, and goes one of two ways: an item with a simulator
 * UDID is deleted through simctl, the paths of any other item are moved to the Trash. The cancel
 * token travels down into folder walks, size measuring and tool runs.
 */
#include "services/DevCleanupService/DevCleanupService.h"

#include "logic/utilities/CleanupGuard.h"
#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/FileSizeCalculator.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/PreMoveCheck.h"
#include "logic/utilities/ProviderPaths.h"
#include "logic/utilities/ToolRun.h"
#include "models/Localizable.h"
#include "platform/ChildProcess.h"
#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/Preferences.h"
#include "platform/Trash.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

const QString xcrunPath = QStringLiteral("/usr/bin/xcrun");
// Stripped from the runtime keys of the simctl listing to get a readable runtime name.
const QString runtimePrefix = QStringLiteral("com.apple.CoreSimulator.SimRuntime.");
// 65,536 bytes. A delete that prints more keeps running and the surplus is dropped, because only
// its exit status is used.
constexpr qsizetype deleteOutputCap = 64 * 1024;

// One fixed location in the home folder (a place, see Places).
struct Location {
    // Untranslated key text. It is looked up when an item is built, so the table itself holds no
    // language.
    const char* name;
    // Written with "~/" and resolved against the home folder on each scan; a location for which
    // Places finds no place is left out.
    const char* place;
    // Copied to the item as it stands. False for Archives alone, whose contents no build or
    // download brings back.
    bool regenerates;
    const char* detail;
    DevCleanupGroup group;
};

// The order here is the order in which `scan` lists the items. QT_TRANSLATE_NOOP only marks a text
// for extraction and leaves it unchanged, so `locationItems` must pass name and detail through
// Localizable::tr.
const Location locations[] = {
    {QT_TRANSLATE_NOOP("Localizable", "Derived Data"), "~/Library/Developer/Xcode/DerivedData", true,
     QT_TRANSLATE_NOOP("Localizable", "Build intermediates and indexes — regenerated on next build."),
     DevCleanupGroup::xcode},
    {QT_TRANSLATE_NOOP("Localizable", "Archives"), "~/Library/Developer/Xcode/Archives", false,
     QT_TRANSLATE_NOOP("Localizable", "App archives from Organizer — NOT regenerated. Keep any you may still ship."),
     DevCleanupGroup::xcode},
    {QT_TRANSLATE_NOOP("Localizable", "iOS Device Support"), "~/Library/Developer/Xcode/iOS DeviceSupport", true,
     QT_TRANSLATE_NOOP("Localizable", "Symbol caches per connected iOS device — re-downloaded when needed."),
     DevCleanupGroup::xcode},
    {QT_TRANSLATE_NOOP("Localizable", "watchOS Device Support"), "~/Library/Developer/Xcode/watchOS DeviceSupport", true,
     QT_TRANSLATE_NOOP("Localizable", "Symbol caches per connected watchOS device — re-downloaded when needed."),
     DevCleanupGroup::xcode},
    {QT_TRANSLATE_NOOP("Localizable", "tvOS Device Support"), "~/Library/Developer/Xcode/tvOS DeviceSupport", true,
     QT_TRANSLATE_NOOP("Localizable", "Symbol caches per connected tvOS device — re-downloaded when needed."),
     DevCleanupGroup::xcode},
    {QT_TRANSLATE_NOOP("Localizable", "Simulator Caches"), "~/Library/Developer/CoreSimulator/Caches", true,
     QT_TRANSLATE_NOOP("Localizable", "Cached simulator runtime data — regenerated automatically."),
     DevCleanupGroup::xcode},
    {QT_TRANSLATE_NOOP("Localizable", "Xcode Cache"), "~/Library/Caches/com.apple.dt.Xcode", true,
     QT_TRANSLATE_NOOP("Localizable", "Xcode's own cache — regenerated automatically."), DevCleanupGroup::xcode},

    {QT_TRANSLATE_NOOP("Localizable", "npm Cache"), "~/.npm/_cacache", true,
     QT_TRANSLATE_NOOP("Localizable", "npm package cache — re-downloaded on install."), DevCleanupGroup::packageCaches},
    {QT_TRANSLATE_NOOP("Localizable", "Yarn Cache"), "~/Library/Caches/Yarn", true,
     QT_TRANSLATE_NOOP("Localizable", "Yarn package cache — re-downloaded on install."), DevCleanupGroup::packageCaches},
    {QT_TRANSLATE_NOOP("Localizable", "pnpm Store"), "~/Library/pnpm/store", true,
     QT_TRANSLATE_NOOP("Localizable", "pnpm content-addressable store — re-downloaded on install."),
     DevCleanupGroup::packageCaches},
    {QT_TRANSLATE_NOOP("Localizable", "CocoaPods Cache"), "~/Library/Caches/CocoaPods", true,
     QT_TRANSLATE_NOOP("Localizable", "CocoaPods spec and pod cache — re-downloaded on pod install."),
     DevCleanupGroup::packageCaches},
    {QT_TRANSLATE_NOOP("Localizable", "Carthage Cache"), "~/Library/Caches/org.carthage.CarthageKit", true,
     QT_TRANSLATE_NOOP("Localizable", "Carthage build/download cache — regenerated on bootstrap."),
     DevCleanupGroup::packageCaches},
    {QT_TRANSLATE_NOOP("Localizable", "Gradle Caches"), "~/.gradle/caches", true,
     QT_TRANSLATE_NOOP("Localizable", "Gradle dependency and build cache — re-downloaded on build."),
     DevCleanupGroup::packageCaches},
    {QT_TRANSLATE_NOOP("Localizable", "Maven Repository"), "~/.m2/repository", true,
     QT_TRANSLATE_NOOP("Localizable", "Local Maven artifact repository — can be large; re-downloaded on build."),
     DevCleanupGroup::packageCaches},
    {QT_TRANSLATE_NOOP("Localizable", "pip Cache"), "~/Library/Caches/pip", true,
     QT_TRANSLATE_NOOP("Localizable", "pip wheel/download cache — re-downloaded on install."),
     DevCleanupGroup::packageCaches},
    {QT_TRANSLATE_NOOP("Localizable", "Go Build Cache"), "~/Library/Caches/go-build", true,
     QT_TRANSLATE_NOOP("Localizable", "Go compiler build cache — regenerated on next build."),
     DevCleanupGroup::packageCaches},
    {QT_TRANSLATE_NOOP("Localizable", "Cargo Registry Cache"), "~/.cargo/registry/cache", true,
     QT_TRANSLATE_NOOP("Localizable", "Rust crate download cache — re-downloaded on build."),
     DevCleanupGroup::packageCaches},
    {QT_TRANSLATE_NOOP("Localizable", "SPM Cache"), "~/Library/Caches/org.swift.swiftpm", true,
     QT_TRANSLATE_NOOP("Localizable", "Swift Package Manager clone/download cache — regenerated on resolve."),
     DevCleanupGroup::packageCaches},
};

// The artifact folders a search records, and the version-control folders it
// never enters; names compared exactly.
bool isArtifactName(QByteArrayView name)
{
    // A name added here also needs its own text in `artifactDetail`, or its items get the general
    // one.
    return name == "node_modules" || name == ".build" || name == "target" || name == "DerivedData";
}

bool isPrunedName(QByteArrayView name)
{
    return name == ".git" || name == ".svn" || name == ".hg";
}

// The cases mirror `isArtifactName`; the last text serves a name accepted there that has no case
// here.
QString artifactDetail(const QString& name)
{
    if (name == QLatin1String("node_modules"))
        return Localizable::tr("Node dependencies — regenerated with npm/yarn/pnpm install.");
    if (name == QLatin1String(".build"))
        return Localizable::tr("Swift build output — regenerated with swift build.");
    if (name == QLatin1String("target"))
        return Localizable::tr("Rust/Java build output — regenerated with cargo/gradle build.");
    if (name == QLatin1String("DerivedData"))
        return Localizable::tr("Local Xcode build data — regenerated on next build.");
    return Localizable::tr("Build output — regenerated automatically.");
}

// The artifact folders below `folder` in walk order: hidden entries
// included, packages entered, links never followed, version-control folders
// and the finds themselves not entered.
QStringList findArtifacts(const QString& folder, const CancelToken& cancel)
{
    QStringList finds;
    DirectoryWalker::VisitOptions options;
    // ".build" is itself a hidden name, so a walk that skipped hidden entries would never find it.
    options.skipHidden = false;
    options.enterPackages = true;
    // The visitor uses only the name, the kind and the path of an entry; sizes are measured later,
    // and only for the finds that are kept.
    options.readAttributes = false;
    DirectoryWalker::visit(folder, options, [&finds, &cancel](const DirectoryWalker::Entry& entry) {
        // Asked at every entry, so that a large tree does not delay a stop. The finds made so far
        // are still returned.
        if (cancel.isCancelled())
            return DirectoryWalker::Visit::stop;
        const QByteArrayView name = entry.name();
        if (isPrunedName(name))
            return DirectoryWalker::Visit::skipDescendants;
        // A plain file called "target" is no find. The walk goes on, since artifact folders may
        // lie deeper.
        if (!isArtifactName(name) || !entry.isDirectory())
            return DirectoryWalker::Visit::proceed;
        // An entry whose path cannot be given as text is not recorded, yet it is still not
        // entered.
        if (const std::optional<QString> path = entry.path())
            finds.append(*path);
        // A "node_modules" inside another one belongs to the outer find. Entering it would list
        // the same bytes twice and offer a path that goes away with its parent.
        return DirectoryWalker::Visit::skipDescendants;
    });
    return finds;
}

QString homeFolder()
{
    return Paths::standardize(Home::path());
}

// Uses lstat, so a link whose target is missing still counts as present. Only ENOENT means gone; a
// failure such as a denied permission says nothing about the item and gives false. The encoded
// path lives until the end of the whole expression, so errno is read before its memory is
// released.
bool isGone(const QString& path)
{
    struct stat st;
    return ::lstat(Paths::encode(path).constData(), &st) != 0 && errno == ENOENT;
}

}  // namespace

DevCleanupService::DevCleanupService() : DevCleanupService(Options{}) {}

// The executor is set up first and `work_` is filled in the body, which is enough because no task
// can be queued before the constructor returns.
DevCleanupService::DevCleanupService(Options options)
    : executor_(QStringLiteral("DevCleanupService"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
    // A provider given by the caller wins, and `options.preferences` is then not looked at. The
    // default provider keeps the bare pointer and reads the stored list at each call, so a changed
    // setting takes effect with the next operation.
    if (!options.exclusions) {
        Preferences* preferences = options.preferences ? options.preferences : &Preferences::standard();
        options.exclusions = [preferences] { return storedExclusions(*preferences); };
    }
    // Constant and shared: tasks may use it but not alter it. It holds references to the file
    // operations and the logger, so those objects have to outlive the last task, not just the
    // service.
    work_ = std::make_shared<const Work>(Work{
        options.files ? *options.files : FileOperations::standard(),
        options.logger ? *options.logger : Logger::shared(),
        std::move(options.exclusions),
        options.listTimeout,
        options.deleteTimeout,
        options.grace,
    });
}

// Members go in reverse order of declaration: the executor first, then the service's own hold on
// `work_`. A task still running keeps Work alive through its captured pointer.
DevCleanupService::~DevCleanupService() = default;

QFuture<QList<DevCleanupItem>> DevCleanupService::scan()
{
    // Captures a copy of the shared pointer and not `this`; capturing `this` would leave a task
    // that outlives the service with a dangling pointer.
    return executor_.run([work = work_](const CancelToken& cancel) { return work->scanNow(cancel); });
}

QFuture<QList<DevCleanupItem>> DevCleanupService::scanProjectArtifacts(QStringList folders, ProgressHandler progress)
{
    // The folder list and the handler move into the task, so the caller need not keep them.
    // Whatever the handler itself refers to must last as long as the task.
    return executor_.run([work = work_, folders = std::move(folders),
                          progress = std::move(progress)](const CancelToken& cancel) {
        return work->scanProjectArtifactsNow(folders, progress, cancel);
    });
}

QFuture<DevCleanupService::RemovalOutcome> DevCleanupService::remove(QList<DevCleanupItem> items)
{
    return executor_.run(
        [work = work_, items = std::move(items)](const CancelToken& cancel) { return work->removeNow(items, cancel); });
}

QStringList DevCleanupService::defaultProjectFolders()
{
    const QString home = homeFolder();
    QStringList folders;
    for (const QString& folder : Places::locateAll(
             {QStringLiteral("~/Developer"), QStringLiteral("~/Projects"), QStringLiteral("~/Documents")}, home)) {
        if (Paths::exists(folder))
            folders.append(folder);
    }
    return folders;
}

std::optional<QString> DevCleanupService::simulatorDeviceURL(const QString& udid)
{
    // Only builds the path: the form of `udid` is not examined here, which is the part of
    // `isSimulatorUDID`.
    return Places::locate(QStringLiteral("~/Library/Developer/CoreSimulator/Devices/") + udid, homeFolder());
}

bool DevCleanupService::isSimulatorUDID(const QString& udid)
{
    // \A and \z tie the pattern to the whole text; "$" would also match before a trailing line
    // break. Both letter cases are accepted. The pattern is built once, at the first call.
    static const QRegularExpression pattern(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return pattern.match(udid).hasMatch();
}

QStringList DevCleanupService::storedExclusions(Preferences& preferences)
{
    return preferences.stringListValue(QLatin1String(excludedPathsKey)).value_or(QStringList{});
}

// ---- scan -----------------------------------------------------------------

QList<DevCleanupItem> DevCleanupService::Work::scanNow(const CancelToken& cancel) const
{
    // Read once and passed on, so that the locations and the guard check work with the same home
    // folder.
    const QString home = homeFolder();
    QList<DevCleanupItem> items = locationItems(home, cancel);
    items += unavailableSimulatorItems(cancel);

    // Fetched after the measuring, so an exclusion added while the sizes were being taken still
    // counts. One copy serves all items.
    const QStringList exclusions = exclusions_();
    QList<DevCleanupItem> kept;
    for (DevCleanupItem& item : items) {
        // The guard judges the paths of an item together, so an item is kept or dropped whole.
        if (CleanupGuard::allows(item.paths, exclusions, home))
            kept.append(std::move(item));
    }
    return kept;
}

QList<DevCleanupItem> DevCleanupService::Work::locationItems(const QString& home, const CancelToken& cancel) const
{
    // `present` and `paths` grow together: index i means the same location in both, and in `sizes`
    // below. The pointers stay valid because the table is static.
    QList<const Location*> present;
    QStringList paths;
    for (const Location& location : locations) {
        const std::optional<QString> located = Places::locate(QString::fromUtf8(location.place), home);
        if (!located || !Paths::exists(*located))
            continue;
        const QString& path = *located;
        present.append(&location);
        paths.append(path);
    }
    // All paths are measured in one call that knows the cancel token. Reading the answer with
    // `value(i)` gives no size, and so 0, should the list be shorter than `paths`.
    const QList<std::optional<qint64>> sizes = FileSizeCalculator::sizes(paths, cancel);

    QList<DevCleanupItem> items;
    for (qsizetype i = 0; i < present.size(); ++i) {
        const qint64 size = sizes.value(i).value_or(0);
        // An empty folder and one that could not be measured are both left out, since there would
        // be nothing to gain from removing them.
        if (size < 1)
            continue;
        DevCleanupItem item;
        item.name = Localizable::tr(present[i]->name);
        item.detail = Localizable::tr(present[i]->detail);
        item.paths = {paths[i]};
        item.size = size;
        item.group = present[i]->group;
        item.regenerates = present[i]->regenerates;
        items.append(std::move(item));
    }
    return items;
}

// Asks simctl for all devices and keeps those it calls unavailable. A failed run or an answer of
// another shape gives an empty list, so the scan still delivers its fixed locations.
QList<DevCleanupItem> DevCleanupService::Work::unavailableSimulatorItems(const CancelToken& cancel) const
{
    const std::optional<QByteArray> output =
        runXcrunOutput({QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("--json"),
                        QStringLiteral("devices")},
                       cancel);
    if (!output)
        return {};
    // Text that does not parse gives a null document, which is no object either, so one test
    // covers both cases.
    const QJsonDocument document = QJsonDocument::fromJson(*output);
    if (!document.isObject())
        return {};
    const QJsonValue devices = document.object().value(QLatin1String("devices"));
    if (!devices.isObject())
        return {};

    struct Device {
        QString udid;
        QString name;
        QString runtime;
    };
    QList<Device> taken;
    const QJsonObject runtimes = devices.toObject();
    for (auto runtime = runtimes.begin(); runtime != runtimes.end(); ++runtime) {
        if (!runtime.value().isArray())
            continue;
        const QJsonArray list = runtime.value().toArray();
        // One entry that is no object discards the whole list of that runtime, while the other
        // runtimes are still read. An empty list passes the test and adds nothing.
        if (!std::all_of(list.begin(), list.end(), [](const QJsonValue& value) { return value.isObject(); }))
            continue;
        QString runtimeText = runtime.key();
        // For example, "com.apple.CoreSimulator.SimRuntime.iOS-16-4" becomes "iOS-16-4" here and
        // "iOS 16 4" on the next line. A key without the prefix keeps its text apart from the
        // dashes.
        runtimeText.remove(runtimePrefix);
        runtimeText.replace(QLatin1Char('-'), QLatin1Char(' '));
        for (const QJsonValue& value : list) {
            const QJsonObject device = value.toObject();
            const QJsonValue isAvailable = device.value(QLatin1String("isAvailable"));
            const QJsonValue availability = device.value(QLatin1String("availability"));
            // A missing flag counts as available, which leaves the decision to the text in
            // "availability". A device is taken when either sign speaks against it: a flag of
            // false is enough whatever the text says, and so is the marker in the text when the
            // flag is true or absent.
            const bool available = isAvailable.isBool() ? isAvailable.toBool() : true;
            const QString availabilityText = availability.isString() ? availability.toString() : QString();
            if (available && !availabilityText.contains(QLatin1String(unavailableMarker)))
                continue;
            const QJsonValue udid = device.value(QLatin1String("udid"));
            // Anything but a UUID could widen the delete ("all") or leave the
            // Devices folder ("../..").
            if (!udid.isString() || !isSimulatorUDID(udid.toString()))
                continue;
            const QJsonValue name = device.value(QLatin1String("name"));
            // A device without a name is shown by its UDID.
            taken.append({udid.toString(), name.isString() ? name.toString() : udid.toString(), runtimeText});
        }
    }

    // Simulators live where this system has simulator devices.
    taken.removeIf([](const Device& device) { return !simulatorDeviceURL(device.udid); });
    // Hides the table of the same name within this method. Each device left in `taken` has a
    // place, so the dereference below is valid and the two lists keep the same indexes.
    QStringList locations;
    for (const Device& device : taken)
        locations.append(*simulatorDeviceURL(device.udid));
    const QList<std::optional<qint64>> sizes = FileSizeCalculator::sizes(locations, cancel);

    QList<DevCleanupItem> items;
    for (qsizetype i = 0; i < taken.size(); ++i) {
        DevCleanupItem item;
        item.name = taken[i].name + QStringLiteral(" (") + taken[i].runtime + QLatin1Char(')');
        item.detail = Localizable::tr("Unavailable simulator — deleted via simctl. Its runtime is no longer installed.");
        // A device whose folder is missing is still listed, with no path and normally size 0,
        // because simctl still knows it and removal goes by the UDID.
        if (Paths::exists(locations[i]))
            item.paths = {locations[i]};
        item.size = sizes.value(i).value_or(0);
        item.group = DevCleanupGroup::simulators;
        item.regenerates = false;
        // This field is what sends the item to simctl rather than to the Trash in `removeNow`.
        item.simulatorUDID = taken[i].udid;
        items.append(std::move(item));
    }
    return items;
}

// ---- project artifacts ------------------------------------------------------

QList<DevCleanupItem> DevCleanupService::Work::scanProjectArtifactsNow(const QStringList& folders,
                                                                       const ProgressHandler& progress,
                                                                       const CancelToken& cancel) const
{
    const QStringList exclusions = exclusions_();
    const QString home = homeFolder();
    // With no folders the loop body never runs, so there is no division by zero.
    const qsizetype count = folders.size();
    QList<DevCleanupItem> items;
    for (qsizetype i = 0; i < count; ++i) {
        // A stopped search answers nobody: it ends before the next folder.
        if (cancel.isCancelled())
            return items;
        // Sent before the cloud test, so a skipped folder moves the progress as well. Four folders
        // give 0, 0.25, 0.5 and 0.75 here, then 1.0 after the loop.
        if (progress)
            progress(double(i) / double(count));
        const QString& folder = folders[i];
        // Tests the chosen folder itself before anything below it is walked. The finds inside an
        // accepted folder are judged one by one further down.
        if (ProviderPaths::isProviderOwned(folder, home) || CleanupGuard::isUbiquitous(folder)) {
            logger_.log(QStringLiteral("Skipping cloud-synced project folder: ") + folder, LogLevel::info,
                        QStringLiteral("scanProjectArtifacts(folders:progress:)"));
            continue;
        }
        QStringList kept;
        // Each find is checked alone, so a refused one does not take its neighbours with it.
        // Filtering before measuring saves walking folders that would not be listed.
        for (const QString& find : findArtifacts(folder, cancel)) {
            if (CleanupGuard::allows({find}, exclusions, home))
                kept.append(find);
        }
        const QList<std::optional<qint64>> sizes = FileSizeCalculator::sizes(kept, cancel);
        for (qsizetype j = 0; j < kept.size(); ++j) {
            const QString artifact = Paths::lastComponent(kept[j]);
            DevCleanupItem item;
            // The parent folder tells equal artifact names apart: "/work/shop/node_modules" is
            // shown as "shop/node_modules".
            item.name = Paths::lastComponent(Paths::deletingLastComponent(kept[j])) + QLatin1Char('/') + artifact;
            item.detail = artifactDetail(artifact);
            item.paths = {kept[j]};
            // Unlike the fixed locations, a find of size 0 or of unknown size stays in the list;
            // the sort puts it at the end.
            item.size = sizes.value(j).value_or(0);
            item.group = DevCleanupGroup::projectArtifacts;
            item.regenerates = true;
            items.append(std::move(item));
        }
    }
    // Also reached when there were no folders or all were skipped, so a handler sees the end. A
    // search stopped at the top of the loop returns earlier, without this call and without
    // sorting.
    if (progress)
        progress(1.0);
    // Finds of equal size keep the order of the folders given and, within a folder, the order of
    // the walk.
    std::stable_sort(items.begin(), items.end(),
                     [](const DevCleanupItem& a, const DevCleanupItem& b) { return a.size > b.size; });
    return items;
}

// ---- removal --------------------------------------------------------------

DevCleanupService::RemovalOutcome DevCleanupService::Work::removeNow(const QList<DevCleanupItem>& items,
                                                                    const CancelToken& cancel) const
{
    const QString source = QStringLiteral("remove(items:)");
    // Read afresh for the removal: an exclusion added since the scan protects its path even though
    // the item was offered.
    const QStringList exclusions = exclusions_();
    const QString home = homeFolder();
    const Trash trash(home, files_);
    RemovalOutcome outcome;

    for (const DevCleanupItem& item : items) {
        // Stopped between items: what was moved is in the Trash, the rest
        // stays where it is.
        if (cancel.isCancelled())
            break;
        // This branch always ends in `continue`, so the paths of a simulator item are never moved
        // to the Trash; deleting the device is left to simctl.
        if (item.simulatorUDID) {
            const QString& udid = *item.simulatorUDID;
            // Worked out from the UDID and not taken from the item's paths, which are empty when
            // the device folder was missing during the scan.
            const std::optional<QString> located = simulatorDeviceURL(udid);
            if (!located)
                continue;  // never listed here
            const QString& folder = *located;
            if (const auto refusal = PreMoveCheck::refusal(folder, exclusions, home)) {
                logger_.log(QStringLiteral("Refusing to delete protected simulator (") + PreMoveCheck::name(*refusal) +
                                QStringLiteral("): ") + udid,
                            LogLevel::warning, source);
                outcome.skippedURLs.append(folder);
                continue;
            }
            // Only a UUID reaches the tool: "all" would delete every simulator.
            if (isSimulatorUDID(udid) && runXcrun({QStringLiteral("simctl"), QStringLiteral("delete"), udid}, cancel)) {
                // The freed bytes are the size found by the scan; the folder is not measured
                // again, unlike the paths below.
                outcome.deletedSimulatorUDIDs.append(udid);
                outcome.freedBytes += item.size;
                logger_.log(QStringLiteral("Deleted unavailable simulator ") + udid, LogLevel::info, source);
            } else {
                // Also reached when the UDID has the wrong form, in which case the tool was not
                // started at all.
                logger_.log(QStringLiteral("simctl delete failed for ") + udid, LogLevel::error, source);
                outcome.failedSimulatorUDIDs.append(udid);
            }
            continue;
        }

        // Every path handled here lands in exactly one of the removed, skipped and failed lists. A
        // stop is noticed between items, not between the paths of one item, and a failed path does
        // not keep the next from being tried.
        for (const QString& path : item.paths) {
            if (const auto refusal = PreMoveCheck::refusal(path, exclusions, home)) {
                logger_.log(QStringLiteral("Refusing to remove protected path (") + PreMoveCheck::name(*refusal) +
                                QStringLiteral("): ") + path,
                            LogLevel::warning, source);
                outcome.skippedURLs.append(path);
                continue;
            }
            // Has to come before the move, after which nothing is left at this path to measure. A
            // path that cannot be measured is still moved and adds 0.
            const qint64 size = FileSizeCalculator::size(path).value_or(0);
            const Trash::MoveResult moved = trash.moveToTrash(path);
            if (moved.ok()) {
                outcome.removedURLs.append(path);
                outcome.freedBytes += size;
                logger_.log(QStringLiteral("Moved developer junk to Trash: ") + path, LogLevel::info, source);
                continue;
            }
            // A rename can report a missing file for a missing Trash or
            // destination while the item is still in place: only the item's
            // own absence makes it gone.
            if (moved.error->isNoSuchFile() && isGone(path)) {
                // The path had already disappeared, so it counts as removed, but its size is not
                // added because this run freed nothing.
                outcome.removedURLs.append(path);
                continue;
            }
            logger_.log(QStringLiteral("Dev cleanup trash failed for ") + path + QStringLiteral(": ") +
                            moved.error->description,
                        LogLevel::error, source);
            outcome.failedURLs.append(path);
        }
    }
    return outcome;
}

// ---- xcrun ----------------------------------------------------------------

namespace {

// Ran to its end and exited with 0, nothing having stopped it.
bool succeeded(const ChildProcess::Result& result)
{
    // The status says something only about a process that exited by itself, so it is tested last,
    // after every other way a run can end has been ruled out.
    return !result.timedOut && !result.outputLimitExceeded && !result.abandoned && result.exited &&
           !result.signalled && result.status == 0;
}

}  // namespace

std::optional<QByteArray> DevCleanupService::Work::runXcrunOutput(const QStringList& arguments,
                                                                  const CancelToken& cancel) const
{
    // Output past the cap ends the run instead of being cut off, because a shortened JSON text
    // would be of no use to the caller.
    const std::optional<ChildProcess::Result> result =
        ToolRun::run(ChildProcess::Command::systemTool(xcrunPath)
                         .arguments(arguments)
                         .input({})
                         .timeout(listTimeout_)
                         .outputLimit(xcrunOutputCap, ChildProcess::Overflow::terminates)
                         .cancel(cancel)
                         .grace(grace_),
                     QStringLiteral("xcrun"), arguments, logger_, QStringLiteral("runXcrunOutput(arguments:)"));
    // Covers both a run that gave no result and one that did not end well; partial output is not
    // handed on.
    if (!result || !succeeded(*result))
        return std::nullopt;
    return result->standardOutput;
}

// Judges the run by its exit status alone and ignores what the tool printed. False therefore means
// that success was not seen, for instance after a timeout, and not that the device is certainly
// still there.
bool DevCleanupService::Work::runXcrun(const QStringList& arguments, const CancelToken& cancel) const
{
    const std::optional<ChildProcess::Result> result =
        ToolRun::run(ChildProcess::Command::systemTool(xcrunPath)
                         .arguments(arguments)
                         .input({})
                         .timeout(deleteTimeout_)
                         .outputLimit(deleteOutputCap, ChildProcess::Overflow::isDropped)
                         .cancel(cancel)
                         .grace(grace_),
                     QStringLiteral("xcrun"), arguments, logger_, QStringLiteral("runXcrun(arguments:)"));
    return result && succeeded(*result);
}
