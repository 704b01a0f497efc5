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
#include "platform/PlatformLayout.h"
#include "platform/PropertyList.h"
#include "platform/SystemRoot.h"
#include "platform/Trash.h"

#include <sys/stat.h>

namespace {

// Below the engine's home, in the order they are tested.
const char* const kHomeRoots[] = {
    "/Library/Caches",
    "/Library/Logs",
    "/Library/Saved Application State",
    "/Library/HTTPStorages",
    "/Library/WebKit",
    "/Library/Containers",
    "/Library/Group Containers",
    "/Library/Application Support",
    "/Library/Preferences",
    "/Library/LaunchAgents",
    "/Library/Mail Downloads",
    "/Library/Developer/Xcode/DerivedData",
    "/Library/Developer/Xcode/Archives",
    "/Library/Developer/CoreSimulator/Caches",
    "/Library/Developer/Xcode/iOS DeviceSupport",
    "/Library/Developer/Xcode/watchOS DeviceSupport",
    "/Library/Developer/Xcode/tvOS DeviceSupport",
    "/Library/Developer/XCTestDevices",
    "/Library/Developer/Xcode/UserData/Previews",
    "/Library/org.swift.swiftpm",
    "/Library/pnpm/store",
    "/.Trash",
    "/.npm",
    "/.pnpm-store",
    "/.cache",
    "/.local/share/pnpm/store",
    "/Library/Containers/com.docker.docker",
    "/.docker/cli-plugins/.cache",
    "/.docker/buildx/cache",
    "/.orbstack/log",
};

// System locations, under the system root.
const char* const kSystemRoots[] = {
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
    "/.ollama/logs",
    "/.ollama/history",
    "/.lmstudio/server-logs",
    "/.lmstudio/conversations",
    "/Library/Caches/ollama",
    "/Library/Caches/com.electron.ollama",
    "/Library/WebKit/com.electron.ollama",
    "/Library/Saved Application State/com.electron.ollama.savedState",
};

// Single large files may go only below these folders of the home.
const char* const kSingleFileRoots[] = {"/Downloads/", "/Documents/", "/Desktop/"};

QString below(const QString& home, const char* suffix)
{
    return home == QLatin1String("/") ? QString::fromUtf8(suffix) : home + QString::fromUtf8(suffix);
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

QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

}  // namespace

QStringList CleaningEngine::allowedRoots() const
{
    QStringList roots;
    for (const char* suffix : kHomeRoots)
        roots.append(below(home_, suffix));
    for (const char* location : kSystemRoots)
        roots.append(SystemRoot::resolve(QString::fromUtf8(location)));
    return roots;
}

QStringList CleaningEngine::supportedAIAppPaths() const
{
    QStringList paths;
    for (const char* suffix : kAIAppPaths)
        paths.append(below(home_, suffix));
    return paths;
}

QStringList CleaningEngine::expectedSymlinks()
{
    return SystemRoot::systemLinks();
}

QStringList CleaningEngine::worldWritableRoots()
{
    return {SystemRoot::resolve(QStringLiteral("/tmp")), SystemRoot::resolve(QStringLiteral("/private/tmp")),
            SystemRoot::resolve(QStringLiteral("/var/tmp")), SystemRoot::resolve(QStringLiteral("/private/var/tmp"))};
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

bool CleaningEngine::isSafeToDelete(const QString& resolvedPath) const
{
    const QString standardized = Paths::standardize(resolvedPath);
    // What lies in one of the user's Trashes was discarded by the user,
    // whatever folder holds that Trash (the home Trash is below "~/.local").
    if (PlatformLayout::isDesktop() && Trash::isInTrash(standardized, home_))
        return true;
    // Deny first: a credential or configuration entry of the home is refused
    // even where an allowed root covers it. Any spelling of one counts.
    for (const QString& entry : highRiskHomeDotPaths()) {
        if (atOrBelow(standardized, entry) || atOrBelow(nfc(standardized), nfc(entry)))
            return false;
    }
    if (ProviderPaths::isProviderOwned(resolvedPath, home_)) {
        log(QStringLiteral("Refusing to delete cloud provider state: ") + resolvedPath, LogLevel::warning,
            "isSafeToDelete(resolvedPath:)");
        return false;
    }
    for (const QString& root : allowedRoots()) {
        if (atOrBelow(standardized, root))
            return true;
    }
    return false;
}

bool CleaningEngine::isSupportedAIAppPath(const QString& path) const
{
    if (path.contains(QChar(u'\0')) || Paths::standardize(path) != path)
        return false;
    return supportedAIAppPaths().contains(path);
}

bool CleaningEngine::isExplicitSingleFileDeletable(const QString& resolvedPath) const
{
    const QString standardized = Paths::standardize(resolvedPath);
    for (const char* suffix : kSingleFileRoots) {
        if (standardized.startsWith(below(home_, suffix)))
            return true;
    }
    return false;
}

QString CleaningEngine::userApplicationsFolder()
{
    return below(Locations::home(), "/Applications");
}

bool CleaningEngine::isSafeUninstallEscalationPath(const QString& path) const
{
    const QString standardized = Paths::standardize(path);
    return isAppBundlePath(standardized, SystemRoot::resolve(QStringLiteral("/Applications"))) ||
           isAppBundlePath(standardized, userApplicationsFolder()) ||
           isReceiptPath(standardized, SystemRoot::resolve(QStringLiteral("/private/var/db/receipts"))) ||
           isReceiptPath(standardized, SystemRoot::resolve(QStringLiteral("/var/db/receipts"))) ||
           isPlistUnder(standardized, SystemRoot::resolve(QStringLiteral("/Library/LaunchDaemons"))) ||
           isPlistUnder(standardized, SystemRoot::resolve(QStringLiteral("/Library/LaunchAgents")));
}

bool CleaningEngine::hasUnexpectedSymlink(const QString& path) const
{
    // A relative path would be judged against the current folder, which is
    // not where the caller means: it cannot be vouched for.
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(u'\0')))
        return true;
    QString current = Paths::standardize(path);
    if (current == QLatin1String("/"))
        return false;
    const QStringList expected = expectedSymlinks();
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
    if (!isInside(standardized, SystemRoot::resolve(QStringLiteral("/Applications"))) &&
        !isInside(standardized, userApplicationsFolder()))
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
