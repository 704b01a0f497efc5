// The path policy of the cleaning engine: which resolved paths an item may
// remove. Every predicate here decides only; the general rule logs when it
// refuses a cloud or file-provider store.

#include "services/CleaningEngine/CleaningEngine.h"

#include "logic/scanning/LanguageFilesScanner.h"
#include "logic/scanning/Locations.h"
#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/ProviderPaths.h"
#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/PropertyList.h"
#include "platform/SystemRoot.h"
#include "platform/Trash.h"

#include <algorithm>

#include <sys/stat.h>

namespace {

// The allowed roots, in the order they are tested: the home's places, then
// the system's.
const char* const kAllowedRoots[] = {
    "~/Library/Caches",
    "~/Library/Logs",
    "~/Library/Saved Application State",
    "~/Library/HTTPStorages",
    "~/Library/WebKit",
    "~/Library/Containers",
    "~/Library/Group Containers",
    "~/Library/Application Support",
    "~/Library/Preferences",
    "~/Library/LaunchAgents",
    "~/Library/Mail Downloads",
    "~/Library/Developer/Xcode/DerivedData",
    "~/Library/Developer/Xcode/Archives",
    "~/Library/Developer/CoreSimulator/Caches",
    "~/Library/Developer/Xcode/iOS DeviceSupport",
    "~/Library/Developer/Xcode/watchOS DeviceSupport",
    "~/Library/Developer/Xcode/tvOS DeviceSupport",
    "~/Library/Developer/XCTestDevices",
    "~/Library/Developer/Xcode/UserData/Previews",
    "~/Library/org.swift.swiftpm",
    "~/Library/pnpm/store",
    "~/.Trash",
    "~/.npm",
    "~/.pnpm-store",
    "~/.cache",
    "~/.local/share/pnpm/store",
    "~/Library/Containers/com.docker.docker",
    "~/.docker/cli-plugins/.cache",
    "~/.docker/buildx/cache",
    "~/.orbstack/log",
    "/Library/Caches",
    "/Library/Logs",
    "/opt/homebrew/Library/Caches",
    "/usr/local/Homebrew/Library/Caches",
    "/private/var/log",
    "/private/var/tmp",
    "/private/tmp",
    "/var/log",
    "/var/tmp",
    "/tmp",
};

const char* const kAIAppPaths[] = {
    "~/.ollama/logs",
    "~/.ollama/history",
    "~/.lmstudio/server-logs",
    "~/.lmstudio/conversations",
    "~/Library/Caches/ollama",
    "~/Library/Caches/com.electron.ollama",
    "~/Library/WebKit/com.electron.ollama",
    "~/Library/Saved Application State/com.electron.ollama.savedState",
};

// The tools' caches that the node and container cache scans offer inside a
// guarded dot folder of the home ("~/.local", "~/.docker"). In the desktop
// layout they are accepted for what their categories say they are: caches the
// tool fills again. Elsewhere in those folders the deny list holds.
const char* const kToolCachesInGuardedFolders[] = {
    "~/.local/share/pnpm/store",
    "~/.docker/buildx/cache",
    "~/.docker/cli-plugins/.cache",
};

// Single large files may go only below these folders of the home.
const char* const kSingleFileRoots[] = {"~/Downloads", "~/Documents", "~/Desktop"};

QStringList located(const auto& places, const QString& home)
{
    QStringList paths;
    for (const char* place : places) {
        if (std::optional<QString> path = Places::locate(QString::fromUtf8(place), home))
            paths.append(std::move(*path));
    }
    return paths;
}

// `path` equals `root` or begins with it followed by "/". Exact text: on this
// file system two spellings of a name are two different entries, so a path
// spelled differently from a root is not inside it.
bool atOrBelow(const QString& path, const QString& root)
{
    if (path == root)
        return true;
    return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

}  // namespace

QStringList CleaningEngine::allowedRoots() const
{
    QStringList roots;
    for (const char* place : kAllowedRoots) {
        const std::optional<QString> root = Places::locate(QString::fromUtf8(place), home_);
        // A place of the home located at the home or above it would take the
        // whole home in, and more.
        if (root && !(place[0] == '~' && Paths::isAtOrInside(home_, Paths::standardize(*root))))
            roots.append(*root);
    }
    return withResolvedForms(std::move(roots));
}

QStringList CleaningEngine::withResolvedForms(QStringList roots)
{
    if (!PlatformLayout::isDesktop())
        return roots;
    const qsizetype count = roots.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString resolved = Paths::resolvingSymlinks(roots.at(i));
        if (!roots.contains(resolved))
            roots.append(resolved);
    }
    return roots;
}

bool CleaningEngine::isToolCacheInGuardedFolder(const QString& standardized) const
{
    if (!PlatformLayout::isDesktop())
        return false;
    const QStringList caches = withResolvedForms(located(kToolCachesInGuardedFolders, home_));
    return std::any_of(caches.cbegin(), caches.cend(),
                       [&](const QString& cache) { return atOrBelow(standardized, Paths::standardize(cache)); });
}

bool CleaningEngine::isAllowedRoot(const QString& path) const
{
    return allowedRoots().contains(Paths::standardize(path));
}

QStringList CleaningEngine::supportedAIAppPaths() const
{
    return located(kAIAppPaths, home_);
}

QStringList CleaningEngine::expectedSymlinks()
{
    return SystemRoot::systemLinks();
}

QStringList CleaningEngine::trustedLinks() const
{
    QStringList links = expectedSymlinks();
    if (!PlatformLayout::isDesktop())
        return links;
    QString walked;
    for (const QString& component : writtenHome_.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += QLatin1Char('/') + component;
        struct stat st;
        if (::lstat(Paths::encode(walked).constData(), &st) == 0 && S_ISLNK(st.st_mode) && !links.contains(walked))
            links.append(walked);
    }
    return links;
}

QStringList CleaningEngine::worldWritableRoots()
{
    static const char* const places[] = {"/tmp", "/private/tmp", "/var/tmp", "/private/var/tmp"};
    QStringList roots = located(places, Locations::home());
    roots.removeDuplicates();
    return roots;
}

bool CleaningEngine::isUnderWorldWritableRoot(const QString& path)
{
    const QString standardized = Paths::standardize(path);
    for (const QString& root : worldWritableRoots()) {
        if (atOrBelow(standardized, root))
            return true;
    }
    return false;
}

bool CleaningEngine::isSafeToDelete(const CleanableItem& item, const QString& resolvedPath,
                                    bool includeUninstallPaths) const
{
    if (item.category == CleaningCategory::aiApps)
        return resolvedPath == item.path && isSupportedAIAppPath(resolvedPath);

    const bool pathManaged = XcodeBuildMCPDerivedDataSupport::isManagedDerivedDataPath(item.path, home_);
    const bool resolvedManaged = XcodeBuildMCPDerivedDataSupport::isManagedDerivedDataPath(resolvedPath, home_);
    if (pathManaged || resolvedManaged)
        return pathManaged && resolvedManaged && Paths::standardize(item.path) == Paths::standardize(resolvedPath);

    if (item.category == CleaningCategory::largeFiles)
        return isExplicitSingleFileDeletable(resolvedPath);

    if (isSafeToDelete(resolvedPath))
        return true;
    return includeUninstallPaths && isSafeUninstallEscalationPath(resolvedPath);
}

bool CleaningEngine::isHomeAboveOrOwn(const QString& standardized) const
{
    // Whatever a place is set to, the home and what holds it are no item.
    if (Paths::isAtOrInside(home_, standardized))
        return true;
    // The program's own folders are never removed.
    const QStringList own = withResolvedForms(Places::ownCacheFolders(home_));
    return std::any_of(own.cbegin(), own.cend(), [&](const QString& folder) { return atOrBelow(standardized, folder); });
}

bool CleaningEngine::isCredentialOrProviderStore(const QString& standardized, const QString& resolvedPath) const
{
    // A credential or configuration entry of the home is refused even where
    // an allowed root covers it.
    if (isHighRiskHomeDotPath(standardized) && !isToolCacheInGuardedFolder(standardized))
        return true;
    if (ProviderPaths::isProviderOwned(resolvedPath, home_)) {
        log(QStringLiteral("Refusing to delete cloud provider state: ") + resolvedPath, LogLevel::warning,
            "isSafeToDelete(resolvedPath:)");
        return true;
    }
    return false;
}

bool CleaningEngine::isSafeToDelete(const QString& resolvedPath) const
{
    const QString standardized = Paths::standardize(resolvedPath);
    if (isHomeAboveOrOwn(standardized))
        return false;
    // What lies in one of the user's Trashes was discarded by the user,
    // whatever folder holds that Trash (the home Trash is below "~/.local").
    // Only a Trash where the system keeps one counts, never a folder that
    // merely bears a Trash's name.
    if (PlatformLayout::isDesktop() && Trash::isInTrash(standardized, home_, user_))
        return true;
    // Deny first, then the roots.
    if (isCredentialOrProviderStore(standardized, resolvedPath))
        return false;
    for (const QString& root : allowedRoots()) {
        if (atOrBelow(standardized, root))
            return true;
    }
    return false;
}

bool CleaningEngine::isSupportedAIAppPath(const QString& path) const
{
    if (Paths::holdsNul(path) || Paths::standardize(path) != path)
        return false;
    return supportedAIAppPaths().contains(path);
}

bool CleaningEngine::isExplicitSingleFileDeletable(const QString& resolvedPath) const
{
    const QString standardized = Paths::standardize(resolvedPath);
    QStringList roots;
    if (singleFileRoots_ == SingleFileRoots::fixedFolders) {
        for (const char* place : kSingleFileRoots)
            roots.append(Paths::standardize(home_ + QLatin1String(place).mid(1)));
    } else {
        roots = located(kSingleFileRoots, home_);
    }
    const bool inRoot = std::any_of(roots.cbegin(), roots.cend(), [&](const QString& root) {
        return !Paths::isAtOrInside(home_, root) && Paths::isInside(standardized, root);
    });
    // A user folder may be set anywhere, a credential folder among them: the
    // denials of the general rule hold for single files too.
    return inRoot && !isHomeAboveOrOwn(standardized) && !isCredentialOrProviderStore(standardized, resolvedPath);
}

QStringList CleaningEngine::applicationsFolders()
{
    static const char* const places[] = {"/Applications", "~/Applications"};
    return located(places, Locations::home());
}

bool CleaningEngine::isSafeUninstallEscalationPath(const QString& path) const
{
    const QString standardized = Paths::standardize(path);
    for (const QString& folder : applicationsFolders()) {
        if (isAppBundlePath(standardized, folder))
            return true;
    }
    static const char* const receipts[] = {"/private/var/db/receipts", "/var/db/receipts"};
    for (const QString& folder : located(receipts, home_)) {
        if (isReceiptPath(standardized, folder))
            return true;
    }
    static const char* const launchFolders[] = {"/Library/LaunchDaemons", "/Library/LaunchAgents"};
    for (const QString& folder : located(launchFolders, home_)) {
        if (isPlistUnder(standardized, folder))
            return true;
    }
    return false;
}

bool CleaningEngine::hasUnexpectedSymlink(const QString& path) const
{
    // A relative path would be judged against the current folder, which is
    // not where the caller means: it cannot be vouched for.
    if (!path.startsWith(QLatin1Char('/')) || Paths::holdsNul(path))
        return true;
    QString current = Paths::standardize(path);
    if (current == QLatin1String("/"))
        return false;
    const QStringList expected = trustedLinks();
    for (;;) {
        struct stat st;
        if (::lstat(Paths::encode(current).constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
            !expected.contains(current))
            return true;
        const QString parent = Paths::deletingLastComponent(current);
        if (parent == current || parent == QLatin1String("/") || parent.isEmpty())
            return false;
        current = parent;
    }
}

bool CleaningEngine::isRemovableLprojPath(const QString& path) const
{
    const QString standardized = Paths::standardize(path);
    if (Paths::extension(standardized).toLower() != QLatin1String("lproj"))
        return false;
    const QStringList folders = applicationsFolders();
    if (std::none_of(folders.cbegin(), folders.cend(),
                     [&](const QString& folder) { return isInside(standardized, folder); }))
        return false;
    const QString resources = Paths::deletingLastComponent(standardized);
    const QString contents = Paths::deletingLastComponent(resources);
    const QString bundle = Paths::deletingLastComponent(contents);
    if (Paths::lastComponent(resources) != QLatin1String("Resources") ||
        Paths::lastComponent(contents) != QLatin1String("Contents") ||
        !Paths::lastComponent(bundle).toLower().endsWith(QLatin1String(".app")))
        return false;

    const QString name = Paths::lastComponent(standardized);
    const QString language = LanguageFilesScanner::normalizedCode(name.left(name.size() - 6));
    if (LanguageFilesScanner::keepLanguages().contains(language))
        return false;

    // The application's own language stays, and so does its base.
    const std::optional<QVariantMap> info =
        PropertyList::readDictionary(bundle + QStringLiteral("/Contents/Info.plist"));
    const QVariant region = info ? info->value(QStringLiteral("CFBundleDevelopmentRegion")) : QVariant();
    if (region.metaType().id() != QMetaType::QString)
        return true;
    const QString development = LanguageFilesScanner::normalizedCode(region.toString());
    if (development == language)
        return false;
    const QStringList pieces = development.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return pieces.isEmpty() || pieces.first() != language;
}

bool CleaningEngine::isInside(const QString& path, const QString& root)
{
    return atOrBelow(path, Paths::standardize(root));
}

bool CleaningEngine::isAppBundlePath(const QString& path, const QString& root)
{
    if (!isInside(path, root))
        return false;
    const QString standardizedRoot = Paths::standardize(root);
    if (path == standardizedRoot)
        return false;
    const qsizetype prefix = standardizedRoot.endsWith(QLatin1Char('/')) ? standardizedRoot.size()
                                                                          : standardizedRoot.size() + 1;
    for (const QString& piece : path.mid(prefix).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece.toLower().endsWith(QLatin1String(".app")))
            return true;
    }
    return false;
}

bool CleaningEngine::isReceiptPath(const QString& path, const QString& root)
{
    if (Paths::standardize(Paths::deletingLastComponent(path)) != Paths::standardize(root))
        return false;
    const QString extension = Paths::extension(path).toLower();
    return extension == QLatin1String("plist") || extension == QLatin1String("bom");
}

bool CleaningEngine::isPlistUnder(const QString& path, const QString& root)
{
    return Paths::standardize(Paths::deletingLastComponent(path)) == Paths::standardize(root) &&
           Paths::extension(path).toLower() == QLatin1String("plist");
}
