#include "logic/scanning/OrphanSearch.h"

#include "logic/scanning/Locations.h"
#include "logic/scanning/NameNormalization.h"
#include "logic/utilities/OrphanSafetyPolicy.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"

#include <QHash>
#include <QStringView>

#include <algorithm>

namespace OrphanSearch {

namespace {

constexpr const char* kSkipPrefixes[] = {
        "apple", "temporary", "btserver", "proapps", "scripteditor", "ilife", "livefsd", "siritoday",
        "addressbook", "animoji", "appstore", "askpermission", "callhistory", "clouddocs", "diskimages",
        "dock", "facetime", "fileprovider", "instruments", "knowledge", "mobilesync", "syncservices",
        "homeenergyd", "icloud", "icdd", "networkserviceproxy", "familycircle", "geoservices", "installation",
        "passkit", "sharedimagecache", "desktop", "mbuseragent", "swiftpm", "baseband", "coresimulator",
        "photoslegacyupgrade", "photosupgrade", "siritts", "ipod", "globalpreferences", "apmanalytics",
        "apmexperiment", "avatarcache", "byhost", "contextstoreagent", "mobilemeaccounts", "mobiledocuments",
        "mobile", "intentbuilderc", "loginwindow", "momc", "replayd", "sharedfilelistd", "clang",
        "audiocomponent", "csexattrcryptoservice", "livetranscriptionagent", "sandboxhelper",
        "statuskitagent", "betaenrollmentd", "contentlinkingd", "diagnosticextensionsd", "gamed", "heard",
        "homed", "itunescloudd", "lldb", "mds", "mediaanalysisd", "metrickitd", "mobiletimerd", "proactived",
        "ptpcamerad", "studentd", "talagent", "watchlistd", "apptranslocation", "xcrun", "ds_store", "caches",
        "crashreporter", "trash", "sorvane", "dravikcleaner", "devdravikcleaner", "amsdatamigratortool",
        "arfilecache", "assistant", "chromium", "cloudkit", "webkit", "databases", "diagnostic", "cache",
        "gamekit", "homebrew", "logi", "microsoft", "mozilla", "sync", "google", "sentinel", "hexnode",
        "sentry", "tvappservices", "reminders", "pbs", "notarytool", "differentialprivacy", "storeassetd",
        "webpush", "storedownloadd", "fsck", "crash", "python", "discrecording", "photossearch", "pylint",
        "jamf", "scopedbookmarkagent", "anonymous", "identifier", "isolated", "nobackup",
        "privacypreservingmeasurement", "symbols", "stickersd", "privatecloudcomputed", "tipsd",
        "controlcenter", "contactsd", "staticcheck", "index", "segment", "sparkle", "summaryevents",
        "launchdarkly", "identityservicesd", "embeddedbinaryvalidationutility", "aaprofilepicture",
        "minilauncher", "jna", "automator", "locationaccessstored", "spotlight", "cef",
};

// The installed keys, found in a name by their first three characters: a
// name is looked at once per position instead of once per key.
class KeyIndex {
public:
    explicit KeyIndex(const QSet<QString>& keys)
    {
        for (const QString& key : keys) {
            if (key.size() < 3)
                shortKeys_.append(key);
            else
                byHead_[key.left(3)].append(key);
        }
    }

    bool containedIn(const QString& name) const
    {
        for (const QString& key : shortKeys_) {
            if (name.contains(key))
                return true;
        }
        if (byHead_.isEmpty())
            return false;
        for (qsizetype i = 0; i + 3 <= name.size(); ++i) {
            const auto found = byHead_.constFind(QStringView(name).mid(i, 3).toString());
            if (found == byHead_.constEnd())
                continue;
            const QStringView rest = QStringView(name).mid(i);
            for (const QString& key : *found) {
                if (rest.startsWith(key))
                    return true;
            }
        }
        return false;
    }

private:
    QStringList shortKeys_;
    QHash<QString, QStringList> byHead_;
};

}  // namespace

const QStringList& skipPrefixes()
{
    static const QStringList prefixes = [] {
        QStringList list;
        for (const char* prefix : kSkipPrefixes)
            list.append(NameNormalization::normalized(QString::fromUtf8(prefix)));
        return list;
    }();
    return prefixes;
}

QStringList run(const QStringList& folders, const QList<InstalledApp>& installed, const QSet<QString>& ignored,
                const QString& homeDirectory, FileOperations& files)
{
    // An empty key would be contained in every name and hide everything.
    QSet<QString> keys;
    for (const InstalledApp& app : installed) {
        for (const QString& key :
             {NameNormalization::normalized(app.bundleIdentifier), NameNormalization::normalized(app.appName)}) {
            if (!key.isEmpty())
                keys.insert(key);
        }
    }
    const QStringList& prefixes = skipPrefixes();
    const KeyIndex index(keys);

    struct Found {
        QString path;
        QList<uint> name;
    };
    QList<Found> found;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        QStringList names;
        if (files.contentsOfDirectory(folder, names))
            continue;
        // The folder's links are resolved once; an entry that is a link
        // itself is resolved on its own.
        const QString standardFolder = Paths::standardize(folder);
        const QString resolvedFolder = Paths::resolvingSymlinks(standardFolder);
        for (const QString& name : std::as_const(names)) {
            const QString key = NameNormalization::normalized(name);
            if (std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& p) { return key.startsWith(p); }))
                continue;
            if (index.containedIn(key))
                continue;
            const QString path = Paths::appendingComponent(folder, name);
            if (ignored.contains(path))
                continue;
            const QString resolved = Paths::isSymlink(path) || resolvedFolder.isEmpty()
                                         ? QString()
                                         : Paths::appendingComponent(resolvedFolder, name);
            const bool safe = resolved.isEmpty()
                                  ? OrphanSafetyPolicy::isSafeCandidate(path, homeDirectory)
                                  : OrphanSafetyPolicy::isSafeResolvedCandidate(path, resolved, homeDirectory);
            if (safe)
                found.append({path, name.normalized(QString::NormalizationForm_C).toUcs4()});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
    QStringList paths;
    paths.reserve(found.size());
    for (const Found& entry : std::as_const(found))
        paths.append(entry.path);
    return paths;
}

QStringList run(const QList<InstalledApp>& installed, const QSet<QString>& ignored, const QString& homeDirectory,
                FileOperations& files)
{
    return run(Locations().reverseSearch.paths, installed, ignored, homeDirectory, files);
}

}  // namespace OrphanSearch
