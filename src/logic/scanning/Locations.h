#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// The folders searched for an application's related files (`appSearch`) and
// listed by the orphan search (`reverseSearch`). A new catalog reads the
// Application Support folder afresh; nothing is cached.
class Locations {
public:
    struct SearchCategory {
        QString name;
        QStringList paths;
    };

    // The current user's home folder as found at first use in this process,
    // without a trailing "/"; paths below it are formed by appending "/...".
    static const QString& home();

    // The 18 standard sub-folder names of a Library folder.
    static const QSet<QString>& standardLibrarySubdirectories();

    // The user's caches folder (home + "/Library/Caches") and the temporary
    // folder from TMPDIR (empty when unset).
    static std::pair<QString, QString> darwinCT();

    // Names of the folders in home + "/Library/Application Support" (links
    // to folders included), in listing order; empty when it cannot be listed.
    static QStringList listAppSupportDirectories();

    Locations();

    // The fixed head of `appSearch.paths`: the 57 built-in folders, then
    // `cacheDir` and `tempDir` (59 entries; `tempDir` may be empty).
    QStringList fixedAppSearchPaths() const;

    QString cacheDir;
    QString tempDir;
    SearchCategory appSearch;
    SearchCategory reverseSearch;
};
