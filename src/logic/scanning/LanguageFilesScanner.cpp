/*
 * Goes through application bundles and gathers the localization folders whose code is not in a set
 * of kept codes. scan builds the user's set once and hands it to inspect for each bundle; inspect
 * widens a copy of it with that application's own languages, so they do not carry over to the next
 * bundle. Codes from preferences, bundles and folder names pass through normalizedCode first,
 * which lets a plain set lookup decide. flatten then turns the findings into rows, reusing the
 * sizes measured during inspect.
 */
#include "logic/scanning/LanguageFilesScanner.h"

#include "logic/scanning/ApplicationFolders.h"

#include "logic/utilities/AppIdentity.h"
#include "logic/utilities/CodeSignatureInspector.h"
#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/Logger.h"
#include "platform/AppBundle.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PreferredLanguages.h"
#include "platform/PropertyList.h"
#include "platform/SystemRoot.h"

#include <QLocale>

#include <algorithm>

namespace {

const QString kInspectSource = QStringLiteral("inspect(appPath:keep:ownPath:fileManager:)");
const QString kLprojSuffix = QStringLiteral(".lproj");

// Case is ignored, so "FR.LPROJ" counts as well; inspect can still cut the suffix off by its
// length alone.
bool isLprojName(const QString& name)
{
    return name.toLower().endsWith(kLprojSuffix);
}

// A bundle identifier that names one file in the preferences folder.
bool isPlainIdentifier(const QString& identifier)
{
    return !identifier.isEmpty() && !identifier.contains(QLatin1Char('/')) && !identifier.contains(QChar(0))
           && identifier != QLatin1String(".") && identifier != QLatin1String("..");
}

// The key scan sorts by, added up anew at each comparison; a finding holds sizes per folder and no
// total.
qint64 lprojTotal(const LanguageFileFinding& finding)
{
    qint64 total = 0;
    for (const LanguageFileFinding::Lproj& lproj : finding.lprojs)
        total += lproj.size;
    return total;
}

}  // namespace

// `files` is kept as a reference, so it must outlive the scanner.
LanguageFilesScanner::LanguageFilesScanner(QString home, FileOperations& files)
    : home_(std::move(home)), files_(files)
{
}

QString LanguageFilesScanner::normalizedCode(const QString& code)
{
    return code.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

// Expects a code that is already normalized. Only the full code and its first piece go in:
// "zh-hant-tw" adds itself and "zh", but not "zh-hant".
void LanguageFilesScanner::insertWithBase(const QString& code, QSet<QString>& set)
{
    set.insert(code);
    // An empty code, or one of dashes only, leaves no pieces, and first() must not be called on an
    // empty list.
    const QStringList pieces = code.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        set.insert(pieces.first());
}

QSet<QString> LanguageFilesScanner::keepLanguages(const QStringList& preferredLanguages)
{
    // These stay even when the user's list is empty. "Base.lproj" holds interface files shared by
    // the languages, and "English.lproj" is the older spelling of "en.lproj".
    QSet<QString> keep{QStringLiteral("en"), QStringLiteral("english"), QStringLiteral("base")};
    for (const QString& language : preferredLanguages)
        insertWithBase(normalizedCode(language), keep);
    return keep;
}

QSet<QString> LanguageFilesScanner::keepLanguages()
{
    return keepLanguages(PreferredLanguages::list());
}

// Hidden files and the insides of packages are counted, because a localization can hold interface
// files that are themselves package folders; the total would fall short without them.
qint64 LanguageFilesScanner::directorySize(const QString& path)
{
    DirectoryWalker::Options options;
    options.skipHidden = false;
    options.enterPackages = true;
    options.sizeRule = DirectoryWalker::SizeRule::logical;
    return DirectoryWalker::measure(path, options).bytes;
}

// Each failure on the way gives an empty list, which in inspect simply adds no codes. An
// application without a choice of its own is thus judged by the user's languages and its
// development region.
QStringList LanguageFilesScanner::appLanguages(const QString& bundleIdentifier) const
{
    // The identifier comes from the bundle: it may only name a file directly
    // inside the preferences folder.
    if (!isPlainIdentifier(bundleIdentifier))
        return {};
    const std::optional<QString> path =
        Places::locate(QStringLiteral("~/Library/Preferences/") + bundleIdentifier + QStringLiteral(".plist"), home_);
    if (!path)
        return {};
    const std::optional<QVariantMap> preferences = PropertyList::readDictionary(*path);
    if (!preferences)
        return {};
    const QVariant languages = preferences->value(QStringLiteral("AppleLanguages"));
    if (languages.typeId() != QMetaType::QVariantList)
        return {};
    QStringList texts;
    for (const QVariant& language : languages.toList()) {
        if (language.typeId() != QMetaType::QString)
            return {};  // only a list of texts counts
        texts.append(language.toString());
    }
    return texts;
}

// An absent result means either that the bundle is passed over or that it has nothing to report.
// The checks on path and name come first, so an excluded bundle is left before its signature or
// resources are looked at.
std::optional<LanguageFileFinding> LanguageFilesScanner::inspect(const QString& appPath, const QSet<QString>& keep,
                                                                 const QString& ownPath) const
{
    const QString standardized = Paths::standardize(appPath);
    // Compared both as written and as resolved under the system root, since the bundle path may
    // come in either form. The added slash keeps a folder such as "/System Tools" from matching.
    const QString systemFolder = QStringLiteral("/System");
    if (standardized.startsWith(systemFolder + QLatin1Char('/'))
        || standardized.startsWith(SystemRoot::resolve(systemFolder) + QLatin1Char('/'))
        || (!ownPath.isEmpty() && standardized == ownPath))
        return std::nullopt;
    // A bundle with one of these file names is passed over wherever it lies, while `ownPath`
    // covers only the one path given.
    const QString bundleName = Paths::lastComponent(standardized);
    if (bundleName == QLatin1String("Sorvane.app") || bundleName == AppIdentity::name() + QStringLiteral(".app"))
        return std::nullopt;
    // Only unsigned and ad hoc signed applications can lose a localization
    // without breaking their signature.
    if (CodeSignatureInspector::hasProtectedSignature(appPath))
        return std::nullopt;

    // Built on the path as found, not the standardized one, so the reported folders start with the
    // finding's own `appPath`.
    const QString resources = appPath + QStringLiteral("/Contents/Resources");
    if (!Paths::isDirectory(resources))
        return std::nullopt;
    QStringList names;
    if (const std::optional<FileError> error = files_.contentsOfDirectory(resources, names)) {
        Logger::shared().log(QStringLiteral("Cannot read ") + resources + QStringLiteral(": ") + error->description,
                             LogLevel::warning, kInspectSource);
        return std::nullopt;
    }
    // The count takes in kept folders and links too. An application with "ja.lproj" alone is left
    // as it is, even when the user does not read Japanese, since nothing would remain to fall back
    // on.
    if (std::count_if(names.cbegin(), names.cend(), isLprojName) < 2)
        return std::nullopt;

    QSet<QString> kept = keep;
    // A missing or unreadable Info.plist does not end the inspection; the codes passed in still
    // apply.
    if (const std::optional<QVariantMap> info =
            PropertyList::readDictionary(appPath + QStringLiteral("/Contents/Info.plist"))) {
        const QVariant region = info->value(QStringLiteral("CFBundleDevelopmentRegion"));
        if (region.typeId() == QMetaType::QString)
            insertWithBase(normalizedCode(region.toString()), kept);
        const QVariant identifier = info->value(QStringLiteral("CFBundleIdentifier"));
        if (identifier.typeId() == QMetaType::QString) {
            for (const QString& language : appLanguages(identifier.toString()))
                insertWithBase(normalizedCode(language), kept);
        }
    }

    LanguageFileFinding finding;
    for (const QString& name : std::as_const(names)) {
        if (!isLprojName(name))
            continue;
        // The folder's code is not shortened to its base. With "de-de" and "de" kept,
        // "de_DE.lproj" becomes "de-de" and stays, while "de_AT.lproj" becomes "de-at" and is
        // reported.
        if (kept.contains(normalizedCode(name.chopped(kLprojSuffix.size()))))
            continue;
        const QString path = resources + QLatin1Char('/') + name;
        // The bytes behind a link belong to its target, which may be a localization that is kept.
        if (Paths::isSymlink(path))
            continue;
        finding.lprojs.append({path, directorySize(path)});
    }
    if (finding.lprojs.isEmpty())
        return std::nullopt;
    finding.appName = Paths::withoutExtension(Paths::lastComponent(appPath));
    finding.appPath = appPath;
    finding.appStore = Paths::exists(appPath + QStringLiteral("/Contents/_MASReceipt"));
    return finding;
}

QList<LanguageFileFinding> LanguageFilesScanner::scan(const QStringList& applicationDirs) const
{
    const QSet<QString> keep = keepLanguages();
    const QString own = AppBundle::main().bundlePath();
    // An empty path stands for a program that has no bundle of its own, and inspect then skips
    // that comparison.
    const QString ownPath = own.isEmpty() ? QString() : Paths::standardize(own);
    QList<LanguageFileFinding> findings;
    for (const QString& folder : applicationDirs) {
        for (const QString& bundle : ApplicationFolders::bundlesIn(folder, files_)) {
            if (std::optional<LanguageFileFinding> finding = inspect(bundle, keep, ownPath))
                findings.append(std::move(*finding));
        }
    }
    std::stable_sort(findings.begin(), findings.end(), [](const LanguageFileFinding& a, const LanguageFileFinding& b) {
        return lprojTotal(a) > lprojTotal(b);
    });
    return findings;
}

// Traced for "sr_Latn_RS": the pieces are "sr", "Latn" and "RS"; the first gives the language, the
// second a script and the third a region, so the result is "Serbian (Latin, Serbia)".
QString LanguageFilesScanner::languageDisplayName(const QString& folderName)
{
    QString code = folderName;
    code.replace(QLatin1Char('_'), QLatin1Char('-'));
    // QLocale turns a name it cannot match into the C locale, so that result means the language is
    // unknown.
    const QLocale locale(code);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return folderName;
    // The script and the region the name itself gives, as the system names
    // them: "French (Canada)", "Serbian (Latin)"; a locale's default region
    // (France for "fr") is not named.
    QStringList qualifiers;
    const QStringList pieces = code.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // Starts at 1 because piece 0 is the language, already read through the locale.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        const bool letters = std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c.isLetter(); });
        if (piece.size() == 4 && letters) {
            const QLocale::Script script = QLocale::codeToScript(piece);
            if (script != QLocale::AnyScript)
                qualifiers.append(QLocale::scriptToString(script));
        } else if ((piece.size() == 2 && letters) || (piece.size() == 3 && piece.toInt() > 0)) {
            // A region is two letters ("CA") or three digits ("419"); toInt gives 0 for letters,
            // so a three-letter piece adds nothing. An unknown region is shown by its code,
            // whereas an unknown script is dropped.
            const QLocale::Territory territory = QLocale::codeToTerritory(piece.toUpper());
            qualifiers.append(territory == QLocale::AnyTerritory ? piece : QLocale::territoryToString(territory));
        }
    }
    const QString language = QLocale::languageToString(locale.language());
    return qualifiers.isEmpty() ? language
                                : language + QStringLiteral(" (") + qualifiers.join(QStringLiteral(", ")) + u')';
}

// Keeps the order of the findings and of the folders within each, so the rows of one application
// stay together.
QList<LanguageFileRow> LanguageFilesScanner::flatten(const QList<LanguageFileFinding>& findings)
{
    QList<LanguageFileRow> rows;
    for (const LanguageFileFinding& finding : findings) {
        for (const LanguageFileFinding::Lproj& lproj : finding.lprojs) {
            const QString language = languageDisplayName(Paths::withoutExtension(Paths::lastComponent(lproj.path)));
            rows.append({finding.appName + QStringLiteral(" - ") + language, lproj.path, lproj.size, finding.appStore});
        }
    }
    return rows;
}
