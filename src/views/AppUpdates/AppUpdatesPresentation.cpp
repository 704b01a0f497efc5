/*
 * Turns the updater's state and the list of installed applications into the page's card choice,
 * names, selection and translated texts, without making a widget. The functions keep nothing
 * between calls, so the page can ask again on each refresh. A cask token is matched to an
 * installed application first, and rows and the confirmation message share that path to a name.
 * Texts are translated before values go in, so a translation may place its placeholder elsewhere.
 */
#include "views/AppUpdates/AppUpdatesPresentation.h"

#include "logic/utilities/AppUpdateIdentityMatcher.h"
#include "models/Localizable.h"
#include "services/ApplicationUpdater/ApplicationUpdater.h"

namespace AppUpdatesPresentation {

namespace {

// Exactly 1 takes `one`; 0 takes the plural, so an empty selection gives "Upgrade 0 Apps".
QString counted(const char* one, const char* many, qsizetype count)
{
    return count == 1 ? Localizable::tr(one)
                      : Localizable::tr(many).replace(QStringLiteral("%lld"), QString::number(qint64(count)));
}

// `format` with each "%@" replaced, in order, by the next of `parts`; what
// is put in is never searched again.
QString filled(const QString& format, const QStringList& parts)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // With {"a%@", "2"}, "%@ to %@" becomes "a%@ to 2". A placeholder left after the parts run
        // out is copied unchanged.
        if (format[i] == QLatin1Char('%') && i + 1 < format.size() && format[i + 1] == QLatin1Char('@') &&
            next < parts.size()) {
            out += parts[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

Content contentFor(const ApplicationUpdater& updater)
{
    // The order matters: without Homebrew, neither an old error nor an old list of updates is
    // shown.
    if (!updater.isHomebrewAvailable())
        return Content::homebrewMissing;
    if (updater.isChecking())
        return Content::checking;
    if (updater.errorMessage())
        return Content::failed;
    // An empty list means "up to date" only after a check; before one it falls through to
    // notChecked.
    if (updater.hasChecked() && updater.updates().isEmpty())
        return Content::upToDate;
    if (!updater.updates().isEmpty())
        return Content::updates;
    return Content::notChecked;
}

std::optional<InstalledApp> installedApp(const QString& token, const QList<InstalledApp>& installedApps)
{
    QStringList names;
    for (const InstalledApp& app : installedApps)
        names.append(app.appName);
    // `names` has one entry per application in the same order, so the index also fits
    // `installedApps`.
    const std::optional<qsizetype> index = AppUpdateIdentityMatcher::matchingIndex(token, names);
    if (!index)
        return std::nullopt;
    return installedApps.at(*index);
}

QString displayName(const QString& token, const QList<InstalledApp>& installedApps,
                    const QHash<QString, InstalledCaskPresentation>& presentations)
{
    if (const std::optional<InstalledApp> app = installedApp(token, installedApps))
        return app->appName;
    if (const auto presentation = presentations.constFind(token); presentation != presentations.constEnd())
        return presentation->displayName;
    return AppUpdateIdentityMatcher::fallbackDisplayName(token);
}

QString updateDetail(const ManagedAppUpdate& update)
{
    const QString installed =
        filled(Localizable::tr("Installed %@"), {update.installedVersions.join(QStringLiteral(", "))});
    // A plain token adds nothing to the name, but "tool@beta" tells the variant apart: "tool@beta
    // ·  Installed 1.0".
    if (!update.token.contains(QLatin1Char('@')) && !update.token.contains(QLatin1Char('/')))
        return installed;
    return filled(Localizable::tr("%@  ·  %@"), {update.token, installed});
}

QString updateCountTitle(qsizetype count)
{
    return counted("1 update available", "%lld updates available", count);
}

QString selectedCountTitle(qsizetype count)
{
    return counted("1 app selected", "%lld apps selected", count);
}

QString upgradeConfirmationLabel(qsizetype count)
{
    return counted("Upgrade 1 App", "Upgrade %lld Apps", count);
}

QList<ManagedAppUpdate> confirmationSelection(const QList<ManagedAppUpdate>& updates, const QSet<QString>& selected)
{
    QList<ManagedAppUpdate> kept;
    for (const ManagedAppUpdate& update : updates) {
        // The loop runs over `updates`, so a selected token that is no longer listed drops out
        // too.
        if (selected.contains(update.token) && !update.isPinned)
            kept.append(update);
    }
    return kept;
}

QString upgradeConfirmationMessage(const QList<ManagedAppUpdate>& selection, const QList<InstalledApp>& installedApps,
                                   const QHash<QString, InstalledCaskPresentation>& presentations)
{
    constexpr qsizetype listed = 5;
    QStringList items;
    for (const ManagedAppUpdate& update : selection) {
        items.append(filled(Localizable::tr("%@ %@ to %@"),
                            {displayName(update.token, installedApps, presentations),
                             update.installedVersions.join(QStringLiteral(", ")), update.currentVersion}));
    }
    QString list;
    // Five items are named in full; seven give the first five and ", and 2 more".
    if (items.size() > listed)
        list = items.mid(0, listed).join(QStringLiteral(", ")) +
               Localizable::tr(", and %lld more").replace(QStringLiteral("%lld"), QString::number(items.size() - listed));
    else
        list = items.join(QStringLiteral(", "));
    return filled(Localizable::tr("Homebrew will upgrade %@. It may quit running apps and remove superseded cask "
                                  "versions as part of its normal upgrade process."),
                  {list});
}

}  // namespace AppUpdatesPresentation
