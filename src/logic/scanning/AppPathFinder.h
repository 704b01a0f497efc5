#pragma once

#include "logic/scanning/Locations.h"
#include "logic/scanning/conditions/AppConditions.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Finds what belongs to one application on disk: its preferences, caches,
// support folders, containers, launch jobs, logs and the like, by the names
// of the entries in the folders of the search catalog (`Locations::appSearch`)
// under the rule tables of `conditions/AppConditions.h`. It only finds:
// nothing is measured, logged or removed.
//
// A search walks every catalog path with `DirectoryWalker::visit` on a
// bounded pool of its own, in parallel; the candidates sit in one set under a
// lock, so the result does not depend on the order in which the walks end.
// Then it adds the containers that belong to the application, the rule
// rows' forced paths, and drops every location that lies inside another.
class AppPathFinder {
public:
    struct AppInfo {
        QString appName;
        QString bundleIdentifier;  // as the bundle states it
        QString path;              // the bundle itself
        std::optional<QStringList> entitlements;  // identifiers the application claims
        std::optional<QString> teamIdentifier;    // the signing team; used at `deep` only
        // Desktop: the program the application's entry starts; an autostart
        // entry that starts it is a related file whatever its name.
        QString program;
        // Desktop: the application's own files (its entry, its icons),
        // related whatever their names.
        QStringList ownFiles;
        // False for what the system installed: `path` is then no result,
        // and only what lies in the home is.
        bool removable = true;
    };

    // Each level adds tests to the one before: `strict` compares the name
    // keys by equality; `enhanced` by containment, with the identifier's
    // last two components, the base identifier and the name without its
    // version; `deep` adds the company component and the signing team.
    enum class Sensitivity { strict, enhanced, deep };

    // The match keys, derived once from `AppInfo`. An absent key takes no
    // part; every key takes part only from 5 user-perceived characters on.
    struct Keys {
        QString normalizedBundleID;
        QString bundleLastTwo;       // lower-cased only
        QString normalizedAppName;
        QString appNameLettersOnly;
        QString pathComponentName;   // the bundle's name without ".app"
        std::optional<QString> companyName;
        std::optional<QString> baseBundleID;
        std::optional<QString> strippedAppName;  // absent when equal to the name
        QStringList normalizedEntitlements;
        std::optional<QString> normalizedTeamID;
    };

    struct Options {
        // The exception rows; `appConditions()` when null. Not owned: they
        // must outlive the finder and its searches.
        const QList<AppCondition>* conditions = nullptr;
    };

    using Completion = std::function<void(const QSet<QString>&)>;

    AppPathFinder(AppInfo appInfo, const Locations& locations, Sensitivity sensitivity);
    AppPathFinder(AppInfo appInfo, const Locations& locations, Sensitivity sensitivity, Options options);

    const Keys& keys() const { return keys_; }

    // Whether an entry whose key (its normalised name, a file's without its
    // last extension) is `normalizedName` belongs to the application: the
    // rule rows, the entitlements, the general keys, then the keys of the
    // sensitivity. The decision rests on the key alone.
    bool matchesApp(const QString& normalizedName) const;

    // Starts the search and returns at once. The future finishes on a pool
    // thread with the standardised paths of the bundle and of every related
    // location, none inside another. The search holds what it needs, so the
    // finder may be destroyed at once. Call once per finder.
    QFuture<QSet<QString>> search() const;

    // `search()`, with `completion` called exactly once on the application
    // object's thread (the GUI thread), queued: never inside this call.
    // Without an application object it runs on the pool thread.
    void findPathsAsync(Completion completion) const;

    // The final filter: every path standardised, then those with no ancestor
    // among the others; a single remaining path inside a ".Trash" gives the
    // empty set. "/a/b" and "/a/bc" both stay, "/a/b/c" goes beside "/a/b".
    static QSet<QString> filterSubpaths(const QSet<QString>& paths);

private:
    struct Search;

    // The keys that take part at the sensitivity and the rows that apply,
    // picked once: the decision per entry is substring tests only.
    struct Matcher {
        Matcher() = default;
        Matcher(const Keys& keys, Sensitivity sensitivity, const QList<AppCondition>& conditions);
        bool matches(const QString& key) const;

        bool strict = false;
        QList<const AppCondition*> rows;
        QStringList entitlements;   // equal at strict, contained above; no minimum length
        QStringList nameKeys;       // equal at strict, contained above
        QStringList containedKeys;  // contained at every sensitivity they take part in
    };

    QFuture<QSet<QString>> start(Completion completion) const;

    AppInfo appInfo_;
    QStringList catalog_;
    QStringList fixedCatalog_;
    QStringList closedFolders_;
    QStringList sharedFolders_;
    Sensitivity sensitivity_;
    const QList<AppCondition>& conditions_;
    Keys keys_;
    Matcher matcher_;
};
