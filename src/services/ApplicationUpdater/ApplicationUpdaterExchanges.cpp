/*
 * Builds Homebrew's command lines and turns its JSON into values, in static functions that use no
 * updater state and so can run on the worker. fetchUpdates runs the listing and hands its output
 * to parseOutdatedCasks; fetchCaskPresentations then asks about those tokens, parses the
 * descriptors and looks for each bundle on disk. The listing is strict, and one bad entry fails it
 * all, because upgrades are chosen from it. The description is more lenient: an unusable field
 * costs a cask only its name or its paths.
 */
#include "services/ApplicationUpdater/ApplicationUpdater.h"

#include "logic/scanning/AppInfoFetcher.h"
#include "models/NameOrder.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/SystemRoot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

// Homebrew's three command lines, its two documents and the rules every
// token and bundle path passes before the program keeps it.

namespace {

// The closing slash makes the prefix test mean "inside": "/ApplicationsOld/Foo.app" does not
// match. The leading slash lets the same text be appended to the home path.
const QString applicationsFolder = QStringLiteral("/Applications/");

ApplicationUpdater::Failure invalidResponse()
{
    return ApplicationUpdaterError::invalidResponse();
}

// The "casks" array of a JSON object document; none when the document is not
// one or holds no such array.
std::optional<QJsonArray> casksOf(const QByteArray& document)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    // A missing key gives an undefined value, which is no array either, so one test covers both
    // cases.
    const QJsonValue casks = json.object().value(QStringLiteral("casks"));
    if (!casks.isArray())
        return std::nullopt;
    return casks.toArray();
}

}  // namespace

std::optional<QString> ApplicationUpdater::locateBrew()
{
    // The order is the preference when both exist. The path returned is the resolved one, ready to
    // be run.
    for (const char* place : {"/opt/homebrew/bin/brew", "/usr/local/bin/brew"}) {
        const QString path = SystemRoot::resolve(QString::fromLatin1(place));
        if (Paths::isExecutableFile(path))
            return path;
    }
    return std::nullopt;
}

bool ApplicationUpdater::isValidCaskIdentifier(const QString& token)
{
    // Counted in code points, so a character outside the basic plane counts once rather than as
    // two UTF-16 units. 128 pass and 129 fail.
    const QList<uint> scalars = token.toUcs4();
    if (scalars.isEmpty() || scalars.size() > 128)
        return false;
    auto lowerOrDigit = [](uint c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    // The stricter rule for the first character keeps out tokens that look like options: "-f"
    // fails here, while "a-f" passes.
    if (!lowerOrDigit(scalars.first()))
        return false;
    // The list is known not to be empty, so begin() + 1 is valid. For a one-character token the
    // range is empty and all_of holds.
    return std::all_of(scalars.begin() + 1, scalars.end(), [&](uint c) {
        return lowerOrDigit(c) || c == '+' || c == '-' || c == '.' || c == '@' || c == '_';
    });
}

ApplicationUpdater::Outcome<QList<ManagedAppUpdate>> ApplicationUpdater::parseOutdatedCasks(const QByteArray& document)
{
    // Decoded whole first: a missing key or a value of another type anywhere
    // fails the document before any token is judged.
    const std::optional<QJsonArray> casks = casksOf(document);
    if (!casks)
        return invalidResponse();
    QList<ManagedAppUpdate> decoded;
    for (const QJsonValue& value : *casks) {
        if (!value.isObject())
            return invalidResponse();
        const QJsonObject cask = value.toObject();
        const QJsonValue name = cask.value(QStringLiteral("name"));
        const QJsonValue installed = cask.value(QStringLiteral("installed_versions"));
        const QJsonValue current = cask.value(QStringLiteral("current_version"));
        const QJsonValue pinned = cask.value(QStringLiteral("pinned"));
        // Missing keys arrive as undefined values and fail these type tests too.
        if (!name.isString() || !installed.isArray() || !current.isString() || !pinned.isBool())
            return invalidResponse();
        ManagedAppUpdate update{name.toString(), {}, current.toString(), pinned.toBool()};
        for (const QJsonValue& version : installed.toArray()) {
            if (!version.isString())
                return invalidResponse();
            update.installedVersions.append(version.toString());
        }
        decoded.append(std::move(update));
    }

    // Tokens are judged in document order and the first fault decides the error. Duplicates are
    // refused because the token is the key by which casks are selected, matched and given their
    // presentation.
    QSet<QString> seen;
    for (const ManagedAppUpdate& update : std::as_const(decoded)) {
        if (!isValidCaskIdentifier(update.token))
            return ApplicationUpdaterError::invalidCaskIdentifier(update.token);
        if (update.installedVersions.isEmpty() || update.currentVersion.isEmpty() || seen.contains(update.token))
            return invalidResponse();
        seen.insert(update.token);
    }
    // Tokens that NameOrder ranks equal keep the document's order.
    std::stable_sort(decoded.begin(), decoded.end(), [](const ManagedAppUpdate& a, const ManagedAppUpdate& b) {
        return NameOrder::compare(a.token, b.token) < 0;
    });
    return decoded;
}

ApplicationUpdater::Outcome<QMap<QString, ApplicationUpdater::CaskDescriptor>>
ApplicationUpdater::parseCaskPresentationDescriptors(const QByteArray& document, const QSet<QString>& requestedTokens)
{
    const std::optional<QJsonArray> casks = casksOf(document);
    if (!casks)
        return invalidResponse();
    const QJsonArray& list = *casks;
    // An entry that is not an object fails the whole document; from here on, a fault inside an
    // entry affects that cask alone.
    if (!std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return invalidResponse();

    QMap<QString, CaskDescriptor> descriptors;
    for (const QJsonValue& value : list) {
        const QJsonObject cask = value.toObject();
        const QJsonValue tokenValue = cask.value(QStringLiteral("token"));
        if (!tokenValue.isString())
            continue;
        const QString token = tokenValue.toString();
        // Casks that were not asked for are passed over, so the result can hold fewer casks than
        // requested but never others.
        if (!requestedTokens.contains(token) || !isValidCaskIdentifier(token))
            continue;

        // The token stands in unless every listed name is a string and one is not empty. ["",
        // "Foo"] gives "Foo", while ["Foo", 1] falls back to the token.
        QString displayName = token;
        const QJsonValue names = cask.value(QStringLiteral("name"));
        if (names.isArray()) {
            const QJsonArray array = names.toArray();
            if (std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isString(); })) {
                for (const QJsonValue& name : array) {
                    if (!name.toString().isEmpty()) {
                        displayName = name.toString();
                        break;
                    }
                }
            }
        }

        QStringList paths;
        const QJsonValue artifacts = cask.value(QStringLiteral("artifacts"));
        const QJsonArray artifactList = artifacts.toArray();
        // One entry that is not an object makes all artifacts unusable: the cask keeps its name
        // but gets no paths.
        const bool artifactsUsable =
            artifacts.isArray() &&
            std::all_of(artifactList.begin(), artifactList.end(), [](const QJsonValue& v) { return v.isObject(); });
        if (artifactsUsable) {
            for (const QJsonValue& artifactValue : artifactList) {
                const QJsonObject artifact = artifactValue.toObject();
                const QJsonValue apps = artifact.value(QStringLiteral("app"));
                if (!apps.isArray())
                    continue;
                const QJsonValue target = artifact.value(QStringLiteral("target"));
                for (const QJsonValue& app : apps.toArray()) {
                    if (!app.isString() || !app.toString().endsWith(QStringLiteral(".app")))
                        continue;
                    // A target string names the installed place and wins over the default. Without
                    // one, "Sub/Foo.app" becomes "/Applications/Foo.app". Either way the path must
                    // still pass trustedApplicationPath, and one that does not is dropped.
                    const QString candidate = target.isString()
                                                  ? target.toString()
                                                  : applicationsFolder + Paths::lastComponent(app.toString());
                    if (const std::optional<QString> trusted = trustedApplicationPath(candidate))
                        paths.append(*trusted);
                }
            }
        }
        // Several artifacts can lead to the same path. The sorted order is also the order in which
        // fetchCaskPresentations looks for the bundle.
        paths.removeDuplicates();
        std::sort(paths.begin(), paths.end());
        // insert replaces, so if a token occurs twice its last entry counts.
        descriptors.insert(token, CaskDescriptor{displayName, paths});
    }
    return descriptors;
}

std::optional<QString> ApplicationUpdater::trustedApplicationPath(const QString& path)
{
    // A NUL would end the path where the system reads it.
    if (Paths::holdsNul(path))
        return std::nullopt;
    const QString home = Home::path();
    QString expanded = path;
    // mid(1) drops the tilde and keeps the slash: with the home "/Users/me",
    // "~/Applications/Foo.app" becomes "/Users/me/Applications/Foo.app". A form such as "~other/"
    // is not expanded.
    if (expanded == QLatin1String("~") || expanded.startsWith(QStringLiteral("~/")))
        expanded = home + expanded.mid(1);
    // Standardized before the tests, so that the extension and folder are judged on the same text
    // that is returned.
    const QString standard = Paths::standardize(expanded);
    if (Paths::extension(standard).toLower() != QLatin1String("app"))
        return std::nullopt;
    if (!standard.startsWith(applicationsFolder) && !standard.startsWith(home + applicationsFolder))
        return std::nullopt;
    return standard;
}

ApplicationUpdater::Outcome<QStringList> ApplicationUpdater::upgradeArguments(const QStringList& caskTokens)
{
    if (caskTokens.isEmpty())
        return Failure(ApplicationUpdaterError::noSelection());
    // One invalid token refuses the whole request instead of being left out, so a partial upgrade
    // is never started unannounced. The "--" ends the options, and what follows is read as cask
    // names.
    for (const QString& token : caskTokens) {
        if (!isValidCaskIdentifier(token))
            return Failure(ApplicationUpdaterError::invalidCaskIdentifier(token));
    }
    return QStringList{QStringLiteral("upgrade"), QStringLiteral("--cask"), QStringLiteral("--")} + caskTokens;
}

QString ApplicationUpdater::failureMessage(const BrewProcessOutput& output)
{
    // The error stream comes first. A stream holding only white space counts as empty, so the
    // other one, and at last the exit status, gets its turn.
    for (const QByteArray* stream : {&output.stderr, &output.stdout}) {
        const QString text = QString::fromUtf8(*stream).trimmed();
        if (!text.isEmpty())
            return text;
    }
    // Not translated, as Homebrew's own words are not.
    return QStringLiteral("Homebrew exited with status %1.").arg(output.status);
}

QString ApplicationUpdater::describe(const Failure& failure)
{
    // Every alternative of Failure needs a description(); a new one without it does not compile
    // here.
    return std::visit([](const auto& error) { return error.description(); }, failure);
}

ApplicationUpdater::Outcome<QList<ManagedAppUpdate>> ApplicationUpdater::fetchUpdates(
    const QString& brew, const CancelToken& cancel, ChildProcess::TerminationGrace grace)
{
    const BrewProcessResult run =
        BrewProcessRunner::run(brew, {QStringLiteral("outdated"), QStringLiteral("--cask"), QStringLiteral("--json=v2")},
                               outdatedTimeout, std::nullopt, cancel, grace);
    // Errors of the run itself come before the exit status, since output() is read only for a run
    // without an error.
    if (const std::optional<Failure> error = run.error())
        return *error;
    if (run.output().status != 0)
        return Failure(ApplicationUpdaterError::commandFailed(failureMessage(run.output())));
    return parseOutdatedCasks(run.output().stdout);
}

QHash<QString, InstalledCaskPresentation> ApplicationUpdater::fetchCaskPresentations(
    const QList<ManagedAppUpdate>& updates, const QString& brew, const CancelToken& cancel,
    ChildProcess::TerminationGrace grace)
{
    // With no tokens there is nothing to ask, so no process is started.
    if (updates.isEmpty())
        return {};
    // The tokens are not checked again here; those of a check have passed parseOutdatedCasks.
    QStringList tokens;
    for (const ManagedAppUpdate& update : updates)
        tokens.append(update.token);
    const BrewProcessResult run = BrewProcessRunner::run(
        brew, QStringList{QStringLiteral("info"), QStringLiteral("--json=v2"), QStringLiteral("--cask"), QStringLiteral("--")} + tokens,
        describeTimeout, std::nullopt, cancel, grace);
    // Names and icons are extras to the list, so every failure gives an empty result and no error
    // text.
    if (!run.succeeded() || run.output().status != 0)
        return {};
    const auto parsed = parseCaskPresentationDescriptors(run.output().stdout, QSet<QString>(tokens.begin(), tokens.end()));
    const auto* descriptors = std::get_if<QMap<QString, CaskDescriptor>>(&parsed);
    if (!descriptors)
        return {};

    // Only the bundle and its icon file are looked for here; the picture is
    // made on the GUI thread where it is drawn.
    QHash<QString, InstalledCaskPresentation> presentations;
    // A cask that Homebrew did not describe gets no entry at all.
    for (auto it = descriptors->begin(); it != descriptors->end(); ++it) {
        InstalledCaskPresentation presentation{it->displayName, std::nullopt, std::nullopt, false};
        for (const QString& path : it->bundlePaths) {
            // "/Applications/…" is a system location; the home's is the user's own.
            const QString onDisk = path.startsWith(applicationsFolder) ? SystemRoot::resolve(path) : path;
            // Paths are tried in ascending order and the first that exists is taken.
            if (!Paths::exists(onDisk))
                continue;
            // The path is kept as Homebrew's description gives it, while the disk is read through
            // onDisk.
            presentation.bundlePath = path;
            const QString icon = AppInfoFetcher::iconFile(onDisk);
            if (!icon.isEmpty())
                presentation.iconFile = icon;
            // The first bundle found ends the search even when it has no icon file.
            break;
        }
        // When none of the paths exists, the first is still named and marked missing. A cask
        // without any path keeps bundlePath empty and is not marked.
        if (!presentation.bundlePath && !it->bundlePaths.isEmpty()) {
            presentation.bundlePath = it->bundlePaths.first();
            presentation.isBundleMissing = true;
        }
        presentations.insert(it.key(), presentation);
    }
    return presentations;
}
