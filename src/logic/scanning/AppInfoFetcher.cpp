/*
 * Finds application bundles on disk and turns each into an InstalledApp record. The full listing
 * collects candidates root by root, filters them while walking, measures the survivors in one
 * batch and sorts them; on the desktop layout it takes the list from DesktopApplications and just
 * sorts it. The single-path route applies the same name, system and protection tests to one bundle
 * and measures it on its own. Both read a bundle through readBundle, which leaves the size at 0
 * for its caller to fill in.
 */
#include "logic/scanning/AppInfoFetcher.h"

#include "logic/scanning/DesktopApplications.h"
#include "logic/scanning/Locations.h"
#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/FileSizeCalculator.h"
#include "platform/AppBundle.h"
#include "platform/NameOrder.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemRoot.h"

#include <QSet>

#include <algorithm>

#include <sys/stat.h>

namespace {

struct SearchRoot {
    QString path;
    // The deepest level (1 = directly inside the root) at which a bundle is found.
    int deepestLevel;
};

QList<SearchRoot> searchRoots()
{
    const std::pair<const char*, int> places[] = {
        {"/Applications", 8},
        {"~/Applications", 8},
        {"/Users/Shared", 6},
    };
    QList<SearchRoot> roots;
    // A place that Places::locate does not resolve is left out, so the result may be empty. The
    // order of the table matters: the caller keeps the first bundle it meets for an identifier, so
    // a copy in "/Applications" wins over one in the home folder.
    for (const auto& [place, deepestLevel] : places) {
        if (const std::optional<QString> path = Places::locate(QString::fromUtf8(place), Locations::home()))
            roots.append({*path, deepestLevel});
    }
    return roots;
}

bool isApplicationName(const QString& path)
{
    return Paths::extension(path) == QLatin1String("app");
}

// Bundles of the operating system are never installed applications.
bool isSystemPath(const QString& path)
{
    return path.startsWith(SystemRoot::resolve(QStringLiteral("/System")));
}

std::optional<QString> textValue(const QVariant& value)
{
    // toString would turn a number into text, so the stored type is tested first. A value of
    // another type counts as absent, which lets readBundle fall back to its next source for the
    // name.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The icon file that the bundle names in "CFBundleIconFile" (".icns" added to
// a name without extension), when it is a plain file in its resources.
QString iconFile(const AppBundle& bundle)
{
    const QVariant value = bundle.infoValue(QStringLiteral("CFBundleIconFile"));
    if (value.typeId() != QMetaType::QString)
        return QString();
    QString name = value.toString();
    // A name, not a path: nothing outside the resources folder is offered.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String("..") || name.contains(QChar(0)))
        return QString();
    // "Foo" becomes "Foo.icns", while "Foo.png" is left as it is.
    if (Paths::extension(name).isEmpty())
        name += QStringLiteral(".icns");
    const QString path = bundle.bundlePath() + QStringLiteral("/Contents/Resources/") + name;
    struct stat st;
    // lstat does not follow links, so a symbolic link in the resources folder is rejected even
    // when it leads to a plain file.
    if (::lstat(Paths::encode(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    return path;
}

}  // namespace

AppInfoFetcher& AppInfoFetcher::shared()
{
    static AppInfoFetcher fetcher;
    return fetcher;
}

bool AppInfoFetcher::isProtected(const QString& bundleIdentifier)
{
    static const QSet<QString> protectedBundleIDs{
        QStringLiteral("com.apple.Safari"),     QStringLiteral("com.apple.finder"),
        QStringLiteral("com.apple.AppStore"),   QStringLiteral("com.apple.systempreferences"),
        QStringLiteral("com.apple.Terminal"),   QStringLiteral("com.apple.ActivityMonitor"),
        QStringLiteral("com.apple.dt.Xcode"),   QStringLiteral("com.apple.mail"),
        QStringLiteral("com.apple.iCal"),       QStringLiteral("com.apple.AddressBook"),
        QStringLiteral("com.apple.Preview"),    QStringLiteral("com.apple.TextEdit"),
        QStringLiteral("com.apple.calculator"), QStringLiteral("com.apple.MobileSMS"),
        QStringLiteral("com.apple.FaceTime"),   QStringLiteral("com.apple.Music"),
        QStringLiteral("com.apple.TV"),         QStringLiteral("com.apple.Podcasts"),
        QStringLiteral("com.apple.News"),       QStringLiteral("com.apple.Maps"),
        QStringLiteral("com.apple.Photos"),     QStringLiteral("com.apple.Notes"),
        QStringLiteral("com.apple.reminders"),  QStringLiteral("com.apple.Stocks"),
        QStringLiteral("com.apple.Home"),       QStringLiteral("com.apple.weather"),
        QStringLiteral("com.apple.clock"),      QStringLiteral("com.apple.Passwords"),
    };
    return protectedBundleIDs.contains(bundleIdentifier);
}

QString AppInfoFetcher::iconFile(const QString& path)
{
    const auto bundle = AppBundle::open(path);
    // The leading "::" selects the helper above; without it the name would find this member
    // function instead.
    return bundle ? ::iconFile(*bundle) : QString();
}

std::optional<InstalledApp> AppInfoFetcher::readBundle(const QString& path)
{
    const auto bundle = AppBundle::open(path);
    if (!bundle)
        return std::nullopt;
    const QString fileName = Paths::lastComponent(path);
    // Cuts the last extension: "Foo.1.app" gives "Foo.1". A dot at position 0 does not count, so
    // ".app" keeps its whole name instead of giving an empty one.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot > 0 ? fileName.left(dot) : fileName;

    QString identifier = bundle->bundleIdentifier();
    // A bundle without an identifier goes by its base name, which the duplicate and protection
    // tests then use.
    if (identifier.isEmpty())
        identifier = baseName;
    // The display name comes first, then the bundle name, then the file's base name. An empty
    // string still counts as a value, because textValue judges by type and not by content.
    const QString name = textValue(bundle->localizedInfoValue(QStringLiteral("CFBundleDisplayName")))
                             .value_or(textValue(bundle->localizedInfoValue(QStringLiteral("CFBundleName")))
                                           .value_or(baseName));
    return InstalledApp(QUuid::createUuid(), name, identifier, path, ::iconFile(*bundle), 0);
}

std::optional<InstalledApp> AppInfoFetcher::loadAppInfo(const QString& path)
{
    auto app = readBundle(path);
    // A bundle that cannot be measured is still returned, with size 0.
    if (app)
        app->size = FileSizeCalculator::size(path).value_or(0);
    return app;
}

std::optional<InstalledApp> AppInfoFetcher::fetchApp(const QString& path) const
{
    // These tests need the path alone, so they come before the bundle is opened and its whole tree
    // measured.
    if (!isApplicationName(path) || isSystemPath(path))
        return std::nullopt;
    auto app = loadAppInfo(path);
    if (!app || isProtected(app->bundleIdentifier))
        return std::nullopt;
    return app;
}

QList<InstalledApp> AppInfoFetcher::fetchInstalledApps() const
{
    QList<InstalledApp> apps;
    if (!PlatformLayout::isMacOS()) {
        // This list is taken as delivered: neither the protection test nor the size pass below is
        // applied to it.
        apps = DesktopApplications::installed(Locations::home());
        std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
            return NameOrder::caseInsensitiveCompare(a.appName, b.appName) < 0;
        });
        return apps;
    }
    // Shared by all the roots, so an identifier found in an earlier root suppresses the same one
    // in a later root.
    QSet<QString> seen;
    for (const SearchRoot& root : searchRoots()) {
        DirectoryWalker::VisitOptions options;
        options.skipHidden = true;
        options.enterPackages = false;
        // The walk decides by name and depth, so it asks for no attributes; sizes are measured
        // afterwards.
        options.readAttributes = false;
        DirectoryWalker::visit(root.path, options, [&](const DirectoryWalker::Entry& entry) {
            const auto name = Paths::decodeFileName(entry.name().data(), size_t(entry.name().size()));
            if (!name)
                return DirectoryWalker::Visit::skipDescendants;  // nothing below it can be named
            // Depth counts from 1. With a limit of 8, a plain folder at level 7 is entered and its
            // children are examined, but a folder at level 8 is not entered.
            if (!isApplicationName(*name))
                return entry.depth() >= root.deepestLevel ? DirectoryWalker::Visit::skipDescendants
                                                          : DirectoryWalker::Visit::proceed;
            const auto path = entry.path();
            if (!path || isSystemPath(*path))
                return DirectoryWalker::Visit::skipDescendants;
            // Read without measuring, so a bundle dropped as a duplicate or as protected costs no
            // walk over its contents.
            auto app = readBundle(*path);
            if (!app || seen.contains(app->bundleIdentifier) || isProtected(app->bundleIdentifier))
                return DirectoryWalker::Visit::skipDescendants;
            // The identifier is noted before std::move hands the record over, after which it could
            // no longer be read reliably.
            seen.insert(app->bundleIdentifier);
            apps.append(std::move(*app));
            return DirectoryWalker::Visit::skipDescendants;
        });
    }

    // One measurement per bundle, side by side; the order stays the one found.
    QStringList paths;
    // Built in the order of `apps`, because the sizes are matched back to the bundles by index.
    paths.reserve(apps.size());
    for (const InstalledApp& app : apps)
        paths.append(app.path);
    const QList<std::optional<qint64>> sizes = FileSizeCalculator::sizes(paths);
    // value(i) gives an absent size for an index past the end, so a missing measurement and a
    // failed one both become 0.
    for (qsizetype i = 0; i < apps.size(); ++i)
        apps[i].size = sizes.value(i).value_or(0);

    // Sorting has to wait until the sizes are assigned: reordering `apps` between building `paths`
    // and the loop above would give sizes to the wrong bundles.
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
        return NameOrder::caseInsensitiveCompare(a.appName, b.appName) < 0;
    });
    return apps;
}
