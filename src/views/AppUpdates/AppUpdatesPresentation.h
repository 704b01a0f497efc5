#pragma once

#include "models/InstalledApp.h"
#include "models/ManagedAppUpdate.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class ApplicationUpdater;

// What the App Updates page derives from the updater and the installed
// applications, free of widgets.
namespace AppUpdatesPresentation {

// The one card the page's content shows, by the first rule that holds.
enum class Content { homebrewMissing, checking, failed, upToDate, updates, notChecked };
Content contentFor(const ApplicationUpdater& updater);

// The installed application whose name alone matches the cask's bare name.
std::optional<InstalledApp> installedApp(const QString& token, const QList<InstalledApp>& installedApps);
// The matched application's name, else Homebrew's, else one made from the token.
QString displayName(const QString& token, const QList<InstalledApp>& installedApps,
                    const QHash<QString, InstalledCaskPresentation>& presentations);

// "Installed 1.0, 1.1", after the token and "  ·  " for a versioned or
// tap-qualified token.
QString updateDetail(const ManagedAppUpdate& update);
QString updateCountTitle(qsizetype count);
QString selectedCountTitle(qsizetype count);
QString upgradeConfirmationLabel(qsizetype count);
// The listed, unpinned entries of `updates` that are selected, in list order.
QList<ManagedAppUpdate> confirmationSelection(const QList<ManagedAppUpdate>& updates, const QSet<QString>& selected);
QString upgradeConfirmationMessage(const QList<ManagedAppUpdate>& selection, const QList<InstalledApp>& installedApps,
                                   const QHash<QString, InstalledCaskPresentation>& presentations);

}  // namespace AppUpdatesPresentation
