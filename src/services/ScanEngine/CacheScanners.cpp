// Scanners of what package managers and container tools keep on disk:
// Homebrew's download cache, the npm, Yarn and pnpm caches, and the cache and
// log folders of Docker Desktop and OrbStack with Docker's reclaimable space.
//
// The tools are asked where their caches are (or how much they could
// reclaim); an answer is trusted only inside fixed bounds. Tools are started
// directly from fixed locations, never through a shell or a PATH search.

#include "services/ScanEngine/ScanEngine.h"

#include "logic/scanning/ByteCountText.h"
#include "logic/scanning/ExecutableSearch.h"
#include "logic/scanning/KnownBundleIdentifiers.h"
#include "logic/scanning/NodeCachePaths.h"
#include "logic/utilities/Logger.h"
#include "models/Localizable.h"
#include "platform/MountBoundary.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemRoot.h"
#include "platform/SupervisedProcessRunner.h"
#include "services/ApplicationUpdater/BrewProcessRunner.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>

namespace {

// The first of `candidates` (absolute system locations) that exists, links
// followed, as a path under the system root.
std::optional<QString> firstExisting(std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates) {
        const QString path = SystemRoot::resolve(QString::fromLatin1(candidate));
        if (Paths::exists(path))
            return path;
    }
    return std::nullopt;
}

// The program's environment without the variables whose names begin with
// "HOMEBREW_", so that the user's own Homebrew settings (a custom cache, say)
// do not shape Homebrew's answer. Where a name repeats, its first value wins,
// as for getenv.
QMap<QString, QString> environmentWithoutHomebrewVariables()
{
    QMap<QString, QString> environment;
    for (const QByteArray& text : ChildProcess::programEnvironment()) {
        const qsizetype equals = text.indexOf('=');
        if (equals <= 0 || text.startsWith("HOMEBREW_"))
            continue;
        const QString name = QString::fromUtf8(text.left(equals));
        if (!environment.contains(name))
            environment.insert(name, QString::fromUtf8(text.mid(equals + 1)));
    }
    return environment;
}

// A tool that a cache scan asks (npm, yarn, pnpm, docker), under the scan's
// tool limits and stopped with the scan.
SupervisedProcessResult runCacheTool(const QString& executable, const QStringList& arguments,
                                     const ScanEngine::ToolLimits& limits, const CancelToken& cancel)
{
    return SupervisedProcessRunner::run(ChildProcess::Command::program(executable)
                                            .arguments(arguments)
                                            .timeout(limits.cacheToolTimeout)
                                            .cancel(cancel)
                                            .grace(limits.grace));
}

// A duration in the Homebrew runner's seconds.
double seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

// ---- shared helpers ------------------------------------------------------------

QList<CleanableItem> ScanEngine::measuredItems(const QStringList& paths, CleaningCategory category,
                                               const QString& name)
{
    QStringList present;
    for (const QString& path : paths) {
        // A mount point is never an item, nor measured as one.
        if (Paths::exists(path) && !MountBoundary::isMountPoint(path).value_or(true))
            present.append(path);
    }
    // The folders are independent trees: measured side by side.
    const QList<qint64> sizes = directorySizes(present);
    QList<CleanableItem> items;
    for (qsizetype i = 0; i < present.size(); ++i) {
        if (sizes.value(i) <= 0)
            continue;
        const QString itemName = name.isEmpty() ? Paths::lastComponent(present[i]) : name;
        items.append(CleanableItem::make(itemName, present[i], sizes[i], category, true));
    }
    return items;
}

std::optional<QString> ScanEngine::runCommandReadingStdout(const QString& executable, const QStringList& args)
{
    const SupervisedProcessResult result = runCacheTool(executable, args, toolLimits(), scanCancel());
    if (result.isCancelled())
        return std::nullopt;
    if (!result.succeeded()) {
        Logger::shared().log(executable + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
                                 result.errorDescription(),
                             LogLevel::warning, QStringLiteral("runCommandReadingStdout(executable:args:)"));
        return std::nullopt;
    }
    if (result.output().status != 0)
        return std::nullopt;
    return ChildProcess::utf8Text(result.output().stdout, ChildProcess::ByteOrderMark::kept);
}

// ---- Homebrew --------------------------------------------------------------------

CategoryResult ScanEngine::scanBrewCache()
{
    const QString source = QStringLiteral("scanBrewCache()");
    const std::optional<QString> defaultFolder = Places::locate(QStringLiteral("~/Library/Caches/Homebrew"), home());
    const QStringList defaultFolders = defaultFolder ? QStringList{*defaultFolder} : QStringList{};

    const auto fallBack = [&] {
        Logger::shared().log(
            QStringLiteral("Homebrew not found at standard paths; scanning default cache location only"),
            LogLevel::info, source);
        return CategoryResult::summing(CleaningCategory::brewCache,
                                       measuredItems(defaultFolders, CleaningCategory::brewCache));
    };

    const std::optional<QString> brew = firstExisting({"/opt/homebrew/bin/brew", "/usr/local/bin/brew"});
    if (!brew)
        return fallBack();

    const BrewProcessResult result =
        BrewProcessRunner::run(*brew, {QStringLiteral("--cache")}, seconds(toolLimits().cacheToolTimeout),
                               environmentWithoutHomebrewVariables(), scanCancel(), toolLimits().grace);
    if (result.isCancelled())
        return CategoryResult::make(CleaningCategory::brewCache, {}, 0);
    if (!result.succeeded()) {
        Logger::shared().log(QStringLiteral("Failed to run ") + *brew + QStringLiteral(" --cache: ") +
                                 result.errorDescription(),
                             LogLevel::warning, source);
        return fallBack();
    }
    if (result.output().status != 0)
        return fallBack();
    const std::optional<QString> text = ChildProcess::utf8Text(result.output().stdout, ChildProcess::ByteOrderMark::kept);
    if (!text)
        return fallBack();
    const QString answer = text->trimmed();
    if (answer.isEmpty())
        return fallBack();

    const QString standardized = Paths::standardize(answer);
    const QStringList acceptedRoots = Places::locateAll(
        {QStringLiteral("~/Library/Caches/Homebrew"), QStringLiteral("/opt/homebrew/Library/Caches"),
         QStringLiteral("/usr/local/Homebrew/Library/Caches"), QStringLiteral("/Library/Caches/Homebrew")},
        home());
    // A NUL would end the path where the system reads it: the path checked
    // would not be the path measured.
    const bool accepted = !Paths::holdsNul(answer) &&
                          std::any_of(acceptedRoots.cbegin(), acceptedRoots.cend(), [&](const QString& root) {
                              return Paths::isAtOrInside(standardized, root);
                          });
    if (!accepted) {
        Logger::shared().log(QStringLiteral("Refusing suspicious brew cache path: ") + answer, LogLevel::warning,
                             source);
        return fallBack();
    }

    // The answer is measured in the standardized form that was checked: the
    // system would resolve a ".." after a linked folder differently.
    QStringList folders = defaultFolders;
    if (!defaultFolder || standardized != Paths::standardize(*defaultFolder))
        folders.append(standardized);
    return CategoryResult::summing(CleaningCategory::brewCache, measuredItems(folders, CleaningCategory::brewCache));
}

// ---- Node package managers -----------------------------------------------------------

CategoryResult ScanEngine::scanNodeCache()
{
    struct ManagerCache {
        QString name;
        NodeCacheManager manager;
        QString cli;
        QStringList args;
    };
    const QList<ManagerCache> managers = {
        {Localizable::tr("npm cache"), NodeCacheManager::npm, QStringLiteral("npm"),
         {QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("cache")}},
        {Localizable::tr("yarn classic cache"), NodeCacheManager::yarn, QStringLiteral("yarn"),
         {QStringLiteral("cache"), QStringLiteral("dir")}},
        {Localizable::tr("pnpm content-addressable store"), NodeCacheManager::pnpm, QStringLiteral("pnpm"),
         {QStringLiteral("store"), QStringLiteral("path")}},
    };
    const QStringList searchPaths = {
        SystemRoot::resolve(QStringLiteral("/opt/homebrew/bin")),
        SystemRoot::resolve(QStringLiteral("/usr/local/bin")),
        home() + QStringLiteral("/.local/bin"),
        home() + QStringLiteral("/.volta/bin"),
        home() + QStringLiteral("/.nvm/versions/node"),
    };

    QList<CleanableItem> items;
    for (const ManagerCache& row : managers) {
        if (scanCancel().isCancelled())
            break;
        QStringList candidates;
        for (const QString& root : NodeCachePaths::approvedRoots(row.manager, home())) {
            if (const auto accepted = NodeCachePaths::validated(root, row.manager, home()))
                candidates.append(*accepted);
        }
        std::optional<QString> cli =
            PlatformLayout::isDesktop() ? shellTools_.locate(row.cli) : std::optional<QString>();
        if (!cli)
            cli = ExecutableSearch::locate(row.cli, searchPaths, files());
        if (cli) {
            if (const std::optional<QString> answer = runCommandReadingStdout(*cli, row.args)) {
                const std::optional<QString> accepted = NodeCachePaths::validated(*answer, row.manager, home());
                if (!accepted) {
                    Logger::shared().log(QStringLiteral("Refusing untrusted ") + NodeCacheManagers::rawValue(row.manager) +
                                             QStringLiteral(" cache path"),
                                         LogLevel::warning, QStringLiteral("scanNodeCache()"));
                } else if (!candidates.contains(*accepted)) {
                    candidates.append(*accepted);
                }
            }
        }
        if (scanCancel().isCancelled())
            break;
        items.append(measuredItems(NodeCachePaths::pruned(candidates), CleaningCategory::nodeCache, row.name));
    }
    return CategoryResult::summing(CleaningCategory::nodeCache, items);
}

// ---- Docker and OrbStack -----------------------------------------------------------

std::optional<QString> ScanEngine::locateTool(const QString& name, std::initializer_list<const char*> places)
{
    if (PlatformLayout::isDesktop()) {
        if (std::optional<QString> found = shellTools_.locate(name))
            return found;
    }
    return firstExisting(places);
}

std::optional<qint64> ScanEngine::reclaimableDockerSpace(const QString& dockerBin)
{
    const QStringList arguments = {QStringLiteral("system"), QStringLiteral("df"), QStringLiteral("--format"),
                                   QStringLiteral("{{.Reclaimable}}")};
    const SupervisedProcessResult result = runCacheTool(dockerBin, arguments, toolLimits(), scanCancel());
    if (result.isCancelled())
        return std::nullopt;
    if (!result.succeeded()) {
        Logger::shared().log(QStringLiteral("docker system df failed: ") + result.errorDescription(), LogLevel::warning,
                             QStringLiteral("reclaimableDockerSpace(dockerBin:)"));
        return std::nullopt;
    }
    if (result.output().status != 0)
        return std::nullopt;
    const std::optional<QString> text = ChildProcess::utf8Text(result.output().stdout, ChildProcess::ByteOrderMark::kept);
    if (!text)
        return std::nullopt;

    qint64 total = 0;
    for (const QString& line : text->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const std::optional<qint64> bytes = ByteCountText::parse(pieces.isEmpty() ? QString() : pieces.first());
        // A byte count below zero is no amount of space; it adds nothing.
        if (!bytes || *bytes < 0)
            continue;
        // A sum beyond 64 bits is no answer to trust.
        if (__builtin_add_overflow(total, *bytes, &total))
            return std::nullopt;
    }
    return total;
}

CategoryResult ScanEngine::scanDockerCache()
{
    const QStringList folders = Places::locateAll(
        {
            QStringLiteral("~/Library/Containers/com.docker.docker/Data/cache"),
            QStringLiteral("~/Library/Containers/com.docker.docker/Data/log"),
            QStringLiteral("~/Library/Containers/com.docker.docker/Data/tmp"),
            QStringLiteral("~/Library/Group Containers/group.com.docker/Caches"),
            QStringLiteral("~/.docker/cli-plugins/.cache"),
            QStringLiteral("~/.docker/buildx/cache"),
            QStringLiteral("~/.orbstack/log"),
            QStringLiteral("~/Library/Caches/") + KnownBundleIdentifiers::orbStack(),
            QStringLiteral("~/Library/Logs/OrbStack"),
        },
        home());
    QList<CleanableItem> items = measuredItems(folders, CleaningCategory::dockerCache);

    const std::optional<QString> docker =
        locateTool(QStringLiteral("docker"), {"/usr/local/bin/docker", "/opt/homebrew/bin/docker"});
    if (docker && !scanCancel().isCancelled()) {
        const std::optional<qint64> reclaimable = reclaimableDockerSpace(*docker);
        if (reclaimable && *reclaimable > 0) {
            // Stands for the prune the cleaning engine runs; it knows the item
            // by its category and its empty path.
            const QString name = Localizable::tr("Docker prune (stopped containers, dangling images, build cache)");
            items.append(CleanableItem::make(name, QString(), *reclaimable, CleaningCategory::dockerCache, false));
        }
    }
    return CategoryResult::summing(CleaningCategory::dockerCache, items);
}
