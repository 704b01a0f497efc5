/*
 * Lists the entries of the given folders that match no installed application. In the macOS layout,
 * names are normalized and dropped when they begin with a skip prefix or contain an installed
 * identifier or name; in the desktop layout, the Flatpak installation decides instead. What
 * remains must not be on the ignored list and must pass the safety policy, judged with links
 * resolved. The results come back sorted by name. The matcher and the policy are built for each
 * run, the prefix index once per process.
 */
#include "logic/scanning/OrphanSearch.h"

#include "logic/scanning/DesktopApplications.h"
#include "logic/scanning/Locations.h"
#include "logic/scanning/NameNormalization.h"
#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/OrphanSafetyPolicy.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <array>
#include <vector>

namespace OrphanSearch {

namespace {

// Normalized before use, so "ds_store" becomes "dsstore" and covers ".DS_Store". A short prefix
// hides much: "logi" also covers each name that begins with "login" or "logic".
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

// The installed keys as one automaton (Aho-Corasick): a name is read once,
// character by character, however many keys there are and however many of
// them begin alike (most identifiers begin with "com").
class KeyMatcher {
public:
    // Keys must not be empty: one would mark the root as a key end, and names would then match
    // without holding any key.
    explicit KeyMatcher(const QSet<QString>& keys)
    {
        rootEdges_.fill(-1);
        nodes_.emplace_back();
        for (const QString& key : keys) {
            int node = 0;
            for (const QChar c : key) {
                int next = child(node, c.unicode());
                if (next < 0) {
                    next = int(nodes_.size());
                    nodes_.emplace_back();
                    // First characters below 128 go into the table as well as into the root's edge
                    // list; the breadth-first pass below starts from the list.
                    if (node == 0 && c.unicode() < rootEdges_.size())
                        rootEdges_[c.unicode()] = next;
                    // The node is looked up again by index because emplace_back may have moved the
                    // nodes.
                    nodes_[size_t(node)].edges.push_back({c.unicode(), next});
                }
                node = next;
            }
            nodes_[size_t(node)].ends = true;
        }
        // Breadth first: where to go on after a character that does not
        // continue the keys read so far; a node ends a key when the longest
        // key end it stands for does.
        std::vector<int> order;
        // Nodes one character deep keep the fallback 0, the root: no shorter beginning is left for
        // them.
        for (const Edge& edge : nodes_[0].edges)
            order.push_back(edge.to);
        // The list grows while it is read, hence the index. Fallbacks lead to shallower nodes,
        // which this order has already finished.
        for (size_t i = 0; i < order.size(); ++i) {
            const Node& node = nodes_[size_t(order[i])];
            for (const Edge& edge : node.edges) {
                int fallback = node.fallback;
                int next = child(fallback, edge.c);
                // With the keys "abcd" and "bc", the node for "abc" falls back to the one for
                // "bc". That one ends a key, so "abc" is marked as an end too, and "xabcx" is
                // found to contain "bc".
                while (next < 0 && fallback != 0) {
                    fallback = nodes_[size_t(fallback)].fallback;
                    next = child(fallback, edge.c);
                }
                Node& target = nodes_[size_t(edge.to)];
                target.fallback = next < 0 ? 0 : next;
                target.ends = target.ends || nodes_[size_t(target.fallback)].ends;
                order.push_back(edge.to);
            }
        }
    }

    bool containedIn(QStringView name) const
    {
        if (nodes_.size() == 1)
            return false;
        int node = 0;
        for (const QChar c : name) {
            int next = child(node, c.unicode());
            // A mismatch falls back instead of rereading the name. With the key "abc" and the name
            // "ababc", the third character drops "ab" to the root and begins again at "a"; the
            // last one completes the key.
            while (next < 0 && node != 0) {
                node = nodes_[size_t(node)].fallback;
                next = child(node, c.unicode());
            }
            node = next < 0 ? 0 : next;
            // Shorter keys that end here are already folded into this mark, so no fallback needs
            // to be followed for them.
            if (nodes_[size_t(node)].ends)
                return true;
        }
        return false;
    }

private:
    struct Edge {
        char16_t c;
        // An index into nodes_, which stays valid when the vector grows; a pointer would not.
        int to;
    };
    struct Node {
        std::vector<Edge> edges;
        // The node for the longest shorter ending of this node's text that also begins a key; 0
        // when there is none.
        int fallback = 0;
        bool ends = false;
    };

    int child(int node, char16_t c) const
    {
        // The root is asked for nearly every character that continues no key, so its common
        // characters are read from a table instead of a search.
        if (node == 0)
            return c < rootEdges_.size() ? rootEdges_[c] : find(nodes_[0], c);
        return find(nodes_[size_t(node)], c);
    }
    static int find(const Node& node, char16_t c)
    {
        for (const Edge& edge : node.edges) {
            if (edge.c == c)
                return edge.to;
        }
        return -1;
    }

    std::vector<Node> nodes_;
    std::array<int, 128> rootEdges_;
};

// The skip prefixes by their first character, so that a name is compared
// only with the prefixes that begin as it does.
class PrefixIndex {
public:
    explicit PrefixIndex(const QStringList& prefixes)
    {
        // An empty prefix is filed under the null character, where beginsOneOf looks first.
        for (const QString& prefix : prefixes)
            byFirst_[prefix.isEmpty() ? QChar() : prefix.front()].append(prefix);
    }

    bool beginsOneOf(const QString& name) const
    {
        // An empty prefix begins every name.
        if (byFirst_.contains(QChar()))
            return true;
        if (name.isEmpty())
            return false;
        const auto found = byFirst_.constFind(name.front());
        if (found == byFirst_.constEnd())
            return false;
        // The comparison respects letter case, so names must come in the same normalized form as
        // the prefixes.
        return std::any_of(found->begin(), found->end(), [&](const QString& p) { return name.startsWith(p); });
    }

private:
    QHash<QChar, QStringList> byFirst_;
};

// Whether each entry of `folder` is a symbolic link, from the folder's own
// listing (no attribute read per entry); names it does not hold are not in
// the map.
QHash<QString, bool> linksIn(const QString& folder)
{
    QHash<QString, bool> links;
    DirectoryWalker::VisitOptions listing;
    // The directory listing may hold names that begin with "."; without this they would be missing
    // from the map.
    listing.skipHidden = false;
    listing.readAttributes = false;
    DirectoryWalker::visit(folder, listing, [&](const DirectoryWalker::Entry& entry) {
        const QByteArrayView name = entry.name();
        // A name that cannot be decoded is left out, and run() then asks the file system about the
        // entry itself.
        if (const auto text = Paths::decodeFileName(name.data(), size_t(name.size())))
            links.insert(*text, entry.kind() == DirectoryWalker::EntryKind::symbolicLink);
        // Keeps the visit to the folder's direct entries.
        return DirectoryWalker::Visit::skipDescendants;
    });
    return links;
}

}  // namespace

const QStringList& skipPrefixes()
{
    static const QStringList prefixes = [] {
        QStringList list;
        // Names are compared in normalized form, and a prefix left with its "_" could never match
        // one.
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
        // Either key is enough to hide an entry, as some folders are named by identifier and
        // others by application name.
        for (const QString& key :
             {NameNormalization::normalized(app.bundleIdentifier), NameNormalization::normalized(app.appName)}) {
            if (!key.isEmpty())
                keys.insert(key);
        }
    }
    static const PrefixIndex prefixes(skipPrefixes());
    const KeyMatcher installedKeys(keys);
    const OrphanSafetyPolicy::Rules policy(homeDirectory);
    const bool desktop = !PlatformLayout::isMacOS();

    struct Found {
        QString path;
        QList<uint> name;
    };
    QList<Found> found;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        QStringList names;
        // A true result means that the folder could not be listed; the search goes on with the
        // others.
        if (files.contentsOfDirectory(folder, names))
            continue;
        // The folder's links are resolved once; an entry that is a link
        // itself is resolved on its own.
        const QString standardFolder = Paths::standardize(folder);
        const QString resolvedFolder = Paths::resolvingSymlinks(standardFolder);
        const QHash<QString, bool> links = linksIn(folder);
        // Entries that are not links lie where their folder lies.
        const bool folderAllowed = !resolvedFolder.isEmpty() && policy.holdsAllowedEntries(resolvedFolder);
        for (const QString& name : std::as_const(names)) {
            if (desktop) {
                // A Flatpak's data folder is named by its application ID:
                // left behind exactly when no installation has that ID.
                if (DesktopApplications::isFlatpakInstalled(name, homeDirectory))
                    continue;
            } else {
                const QString key = NameNormalization::normalized(name);
                // The key may stand anywhere: "com.example.App.plist" becomes
                // "comexampleappplist", which contains "comexampleapp". A very short application
                // name hides many entries this way.
                if (prefixes.beginsOneOf(key) || installedKeys.containedIn(key))
                    continue;
            }
            const QString path = Paths::appendingComponent(folder, name);
            // Compared as plain text, so an ignored path must be spelled as folder plus name, with
            // its links unresolved.
            if (ignored.contains(path))
                continue;
            const auto link = links.constFind(name);
            const bool isLink = link != links.constEnd() ? *link : Paths::isSymlink(path);
            // When the policy refuses the folder, its ordinary entries are dropped at once. Links
            // go on, since their targets may lie elsewhere.
            if (!isLink && !resolvedFolder.isEmpty() && !folderAllowed)
                continue;
            // Empty means that the path cannot be derived from the folder, and the policy is then
            // given the unresolved path alone.
            const QString resolved =
                isLink || resolvedFolder.isEmpty() ? QString() : Paths::appendingComponent(resolvedFolder, name);
            const bool safe = resolved.isEmpty() ? policy.isSafeCandidate(path)
                                                 : policy.isSafeResolvedCandidate(path, resolved);
            // The sort key is stored as composed code points, so both spellings of an accented
            // name sort together.
            if (safe)
                found.append({path, name.normalized(QString::NormalizationForm_C).toUcs4()});
        }
    }
    // Order is by code point, so "Zed" comes before "alpha"; equal names keep the order of their
    // folders.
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
    // A new Locations is built at each call, so the places are looked up afresh. It lives until
    // the inner run has returned.
    return run(Locations().reverseSearch.paths, installed, ignored, homeDirectory, files);
}

}  // namespace OrphanSearch
