#pragma once

#include "platform/FileOperations.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One application with localizations the user will never see.
struct LanguageFileFinding {
    struct Lproj {
        QString path;  // the ".lproj" folder
        qint64 size = 0;  // logical bytes of the regular files below it

        friend bool operator==(const Lproj&, const Lproj&) = default;
    };

    // The bundle's file name without its extension.
    QString appName;
    // The bundle path as found (folder + "/" + name, not standardized).
    QString appPath;
    // Never empty in a finding.
    QList<Lproj> lprojs;
    // Something exists at <appPath>/Contents/_MASReceipt.
    bool appStore = false;
};

// One localization folder as a listed row.
struct LanguageFileRow {
    // "<appName> - <language name>".
    QString name;
    QString path;
    qint64 size = 0;
    bool appStore = false;
};

// Finds the ".lproj" folders directly inside the resources of installed
// applications whose language none of the kept codes names. It only reads.
//
// Kept codes are lower-case with "-" for "_" ("zh_CN" is "zh-cn"): "en",
// "english", "base", each preferred language of the user with its base
// ("de-DE" adds "de-de" and "de"), and per application its development
// region and the languages chosen for it (its own "AppleLanguages"
// preference), each with its base. A folder is kept when its own code is one
// of them; nothing else is matched.
//
// Only applications that are not the system's or this program's, hold at
// least two localizations and are unsigned or ad hoc signed
// (CodeSignatureInspector) are looked into; links among the localization
// folders are never reported.
class LanguageFilesScanner {
public:
    // `home` holds the applications' preference files
    // (<home>/Library/Preferences/<bundle identifier>.plist); `files` lists folders.
    explicit LanguageFilesScanner(QString home, FileOperations& files = FileOperations::standard());

    // The kept codes that do not depend on an application, from the user's
    // preferred languages (PreferredLanguages), read now.
    static QSet<QString> keepLanguages();
    static QSet<QString> keepLanguages(const QStringList& preferredLanguages);

    // Lower case, every "_" replaced by "-".
    static QString normalizedCode(const QString& code);

    // Findings for the bundles in `applicationDirs` (each folder's "*.app"
    // entries and those one sub-folder down), the largest total of
    // localization bytes first; equal totals keep their discovery order.
    QList<LanguageFileFinding> scan(const QStringList& applicationDirs) const;

    // One row per localization, in order.
    static QList<LanguageFileRow> flatten(const QList<LanguageFileFinding>& findings);

    // The name of the language of a localization folder's name without its
    // extension, with the script and region the name gives ("fr_CA":
    // "French (Canada)"), or that name unchanged when no language is known
    // for it.
    static QString languageDisplayName(const QString& folderName);

    // Inspects one bundle against `keep`; `ownPath` is this program's own
    // standardized bundle path.
    std::optional<LanguageFileFinding> inspect(const QString& appPath, const QSet<QString>& keep,
                                               const QString& ownPath) const;

private:
    static void insertWithBase(const QString& code, QSet<QString>& set);
    static qint64 directorySize(const QString& path);
    // The application's own "AppleLanguages" preference.
    QStringList appLanguages(const QString& bundleIdentifier) const;

    QString home_;
    FileOperations& files_;
};
