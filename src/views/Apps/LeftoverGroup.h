#pragma once

#include "views/design/Tokens.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The kinds of related file the related files page groups by, in the order
// the groups are shown.
enum class LeftoverGroup { application, caches, appSupport, preferences, logs, containers, launchAgents, other };

namespace LeftoverGroups {

const QList<LeftoverGroup>& allCases();
// The group's title, which is also its key: "Application", ..., "Other Files".
QString rawValue(LeftoverGroup group);
// The group with exactly this title; absent for any other text.
std::optional<LeftoverGroup> fromRawValue(const QString& text);
Design::AdaptiveColor tint(LeftoverGroup group);
QString icon(LeftoverGroup group);

// The group of a path, by case-sensitive tests on the path without a
// trailing "/", the first that holds: ends with ".app", then the folder
// fragments "/Caches/", "/Application Support/", "/Preferences/", "/Logs/"
// or "/DiagnosticReports/", "/Containers/" or "/Group Containers/",
// "/LaunchAgents/" or "/LaunchDaemons/"; anything else is `other`.
LeftoverGroup categorize(const QString& path);

// The found paths by group, in the groups' order, each in the order given;
// empty groups left out.
QList<std::pair<LeftoverGroup, QStringList>> grouped(const QStringList& paths);

// What a group's checkbox shows: checked exactly when every path of the
// group is selected (never for an empty selection), else unchecked; it is
// never shown half-checked.
Qt::CheckState groupCheckState(const QStringList& group, const QSet<QString>& selection);
// The selection after the group's checkbox is set to `selected`: the group
// added or taken away, the rest untouched.
QSet<QString> settingGroup(const QSet<QString>& selection, const QStringList& group, bool selected);

}  // namespace LeftoverGroups
