/*
 * Finds what a trashed application leaves behind by comparing each listing of the Trash with the
 * previous one. A path that was not there before is turned into a name, an identifier and, on the
 * desktop, the program it started, and these go to the search. The search's answer returns to the
 * watcher, whose executor drops trashed paths and measures the rest, and a non-empty result
 * reaches onAlert. The set of known paths ties the polls together: start() fills it before the
 * timer runs, and each poll replaces it.
 */
#include "services/LeftoversWatcher/LeftoversWatcherService.h"

#include "logic/scanning/AppPathFinder.h"
#include "logic/scanning/DesktopApplications.h"
#include "logic/scanning/Locations.h"
#include "logic/utilities/FileSizeCalculator.h"
#include "logic/utilities/Logger.h"
#include "platform/AppBundle.h"
#include "platform/Continuations.h"
#include "platform/FileOperations.h"
#include "platform/DesktopEntryFile.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/Trash.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The applications the watcher looks for: bundles in the macOS layout; on
// the desktop an AppImage or a desktop entry (any case of the extension).
bool isApplicationName(const QString& name)
{
    if (!PlatformLayout::isDesktop())
        return Paths::extension(name) == QLatin1String("app");
    return name.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

// What the search is given about a desktop application. An empty program means that it is unknown.
struct TrashedApplication {
    QString name;
    QString identifier;
    QString program;
};

// "PhotoTool-2.1-x86_64.AppImage" is "PhotoTool": the processor and the
// version its maker appends are no part of the name.
QString appImageName(QString name)
{
    // Both patterns are anchored to the end, so the processor must go first.
    // "PhotoTool-2.1-x86_64" becomes "PhotoTool-2.1" and then "PhotoTool"; with the version first,
    // only "_64" would match and "PhotoTool-2.1-x86" would remain.
    static const QRegularExpression architecture(QStringLiteral("[-_. ](x86[-_]64|amd64|aarch64|arm64|armhf|i[3-6]86)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // A version needs a separator and then a digit, so "Tool2" keeps its number, while
    // "PhotoTool-2.1-beta" loses everything from the first hyphen.
    static const QRegularExpression version(QStringLiteral("[-_ ]v?[0-9][0-9A-Za-z.+~-]*$"));
    name.remove(architecture);
    // remove() changes the string in place, so it works on a copy: a name that is nothing but a
    // version, such as "-2.1", would end up empty and is kept instead.
    const QString withoutVersion = QString(name).remove(version);
    return withoutVersion.isEmpty() ? name : withoutVersion;
}

// What a trashed AppImage or desktop entry says about its application: the
// entry's name and desktop-file ID (the file name, the Trash's " 2" of a
// clash included), or the AppImage's name without version; and the program
// that started it: the program the entry starts, or the AppImage where it
// was before (the Trash's record).
TrashedApplication trashedApplication(const QString& path, const QString& home)
{
    const QString fileName = Paths::lastComponent(path);
    // Cuts at the last dot only, so the dots of a version stay in the base name.
    const QString base = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    if (!fileName.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        return {appImageName(base), base, Trash::originalPath(path, home).value_or(QString())};
    // The file name stands in for the shown name when the entry cannot be read or its Name is
    // missing or blank.
    TrashedApplication app{base, base, {}};
    if (const std::optional<DesktopEntryFile> entry = DesktopEntryFile::read(path)) {
        const std::optional<QString> shown = entry->localeString(DesktopEntryFile::desktopEntryGroup(),
                                                                 QStringLiteral("Name"), DesktopEntryFile::localeNames());
        if (shown && !shown->trimmed().isEmpty())
            app.name = *shown;
        app.program = DesktopApplications::entryProgram(*entry, path);
    }
    return app;
}

}  // namespace

// The home folder is copied, not moved, into home_, because the Trash folder is worked out from
// the same parameter afterwards. Empty options fall back to the shared objects and the real search
// and measurement.
LeftoversWatcherService::LeftoversWatcherService(QString homeDirectory, Options options, QObject* parent)
    : QObject(parent), home_(homeDirectory), trash_(Trash(homeDirectory).folder()),
      files_(options.files ? *options.files : FileOperations::standard()),
      logger_(options.logger ? *options.logger : Logger::shared()),
      search_(options.search ? std::move(options.search)
                             : Search([](const QString& name, const QString& identifier, const QString& path,
                                         const QString& program, std::function<void(const QSet<QString>&)> done) {
                                   const AppPathFinder finder(
                                       {name, identifier, path, std::nullopt, std::nullopt, program, {}, true},
                                       Locations(), AppPathFinder::Sensitivity::enhanced);
                                   finder.findPathsAsync(std::move(done));
                               })),
      sizeOf_(options.sizeOf ? std::move(options.sizeOf)
                             : std::function<std::optional<qint64>(const QString&, const CancelToken&)>(
                                   [](const QString& path, const CancelToken& cancel) {
                                       return FileSizeCalculator::size(path, cancel);
                                   }))
{
    // Only sets the timer up; nothing is polled by it until start().
    timer_.setInterval(options.pollInterval);
    connect(&timer_, &QTimer::timeout, this, &LeftoversWatcherService::poll);
}

LeftoversWatcherService::~LeftoversWatcherService()
{
    // This runs before the members are destroyed, so the token has turned by the time the executor
    // waits for its work.
    stop_.request_stop();
}

void LeftoversWatcherService::start()
{
    // A second start must not refill the known set: an application trashed since the last poll
    // would be taken as already seen and never reported.
    if (timer_.isActive())
        return;
    const QStringList present = currentTrashedApps();
    known_ = QSet<QString>(present.begin(), present.end());
    timer_.start();
    logger_.log(QStringLiteral("Leftovers watcher started"), LogLevel::info, QStringLiteral("start()"));
}

void LeftoversWatcherService::stop()
{
    timer_.stop();
    // The next start() lists the Trash afresh. A search already under way is not cancelled here
    // and can still deliver its alert.
    known_.clear();
    logger_.log(QStringLiteral("Leftovers watcher stopped"), LogLevel::info, QStringLiteral("stop()"));
}

QStringList LeftoversWatcherService::currentTrashedApps() const
{
    QStringList names;
    if (files_.contentsOfDirectory(trash_, names))
        return {};
    QStringList bundles;
    for (const QString& name : std::as_const(names)) {
        if (!name.startsWith(QLatin1Char('.')) && isApplicationName(name))
            bundles.append(Paths::appendingComponent(trash_, name));
    }
    return bundles;
}

void LeftoversWatcherService::poll()
{
    const QStringList present = currentTrashedApps();
    for (const QString& path : present) {
        if (!known_.contains(path))
            resolveLeftovers(path);
    }
    // Replaced as a whole, not added to, so that a path gone from the Trash is forgotten.
    known_ = QSet<QString>(present.begin(), present.end());
}

void LeftoversWatcherService::resolveLeftovers(const QString& bundlePath)
{
    if (PlatformLayout::isDesktop()) {
        const TrashedApplication app = trashedApplication(bundlePath, home_);
        resolveLeftovers(app.name, app.identifier, bundlePath, app.program);
        return;
    }
    // Names are outside text, read from the bundle; the file name stands in
    // for what it does not say.
    const QString fileName = Paths::withoutExtension(Paths::lastComponent(bundlePath));
    // The identifier and the name fall back separately: a bundle may supply one and lack the
    // other.
    QString identifier = fileName;
    QString name = fileName;
    if (const std::optional<AppBundle> bundle = AppBundle::open(bundlePath)) {
        if (!bundle->bundleIdentifier().isEmpty())
            identifier = bundle->bundleIdentifier();
        // The display name wins over the plain one. The type is checked because a property list
        // can hold a number or a list under either key.
        const QVariant display = bundle->infoValue(QStringLiteral("CFBundleDisplayName"));
        const QVariant plain = bundle->infoValue(QStringLiteral("CFBundleName"));
        if (display.typeId() == QMetaType::QString)
            name = display.toString();
        else if (plain.typeId() == QMetaType::QString)
            name = plain.toString();
    }
    resolveLeftovers(name, identifier, bundlePath, {});
}

void LeftoversWatcherService::resolveLeftovers(const QString& name, const QString& identifier,
                                               const QString& bundlePath, const QString& program)
{
    // The search may answer after the watcher is gone, so the callback holds a guarded pointer,
    // plus copies of what the later steps need.
    QPointer<LeftoversWatcherService> self(this);
    search_(name, identifier, bundlePath, program, [self, name, identifier, home = home_, sizeOf = sizeOf_](const QSet<QString>& found) {
        // The answer goes back to the watcher's own thread; none when it is gone.
        LeftoversWatcherService* context = self.data();
        if (!context)
            return;
        // Runs on the executor's thread and therefore works on captured copies alone, never on the
        // watcher's members.
        auto resolve = [found, name, identifier, home, sizeOf](const CancelToken& cancel) {
            const bool desktop = PlatformLayout::isDesktop();
            QStringList paths;
            for (const QString& path : found) {
                // The search may return the trashed bundle itself, which is no leftover. In the
                // macOS layout, any path with a ".Trash" folder in it is dropped.
                const bool trashed = desktop ? Trash::isInTrash(path, home) : path.contains(QLatin1String("/.Trash/"));
                if (!trashed)
                    paths.append(path);
            }
            // A QSet has no fixed order; sorting gives the same items the same order in every
            // alert.
            std::sort(paths.begin(), paths.end());
            LeftoverAlert alert{QUuid::createUuid(), name, identifier, QDateTime::currentDateTimeUtc(), {}};
            for (const QString& path : std::as_const(paths)) {
                // The token turns only when the watcher goes, so a list cut short here is not
                // delivered.
                if (cancel.isCancelled())
                    break;
                // An item whose size cannot be found is still listed, with size 0.
                alert.items.append({QUuid::createUuid(), path, sizeOf(path, cancel).value_or(0)});
            }
            return alert;
        };
        const auto resolving = context->executor_.run(std::move(resolve), context->stop_.get_token());
        Continuations::whenFinished(resolving, context, [self](std::optional<LeftoverAlert> alert) {
            // An application that left nothing behind gives neither an alert nor a log line.
            if (!self || !alert || alert->items.isEmpty())
                return;
            if (self->onAlert)
                self->onAlert(*alert);
            self->logger_.log(QStringLiteral("Leftovers watcher: %1 removed, %2 leftover item(s) found")
                                  .arg(alert->appName)
                                  .arg(alert->items.size()),
                              LogLevel::info, QStringLiteral("resolveLeftovers(for:)"));
        });
    });
}
