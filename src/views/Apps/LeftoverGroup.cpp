#include "views/Apps/LeftoverGroup.h"

#include <QHash>

namespace LeftoverGroups {

const QList<LeftoverGroup>& allCases()
{
    static const QList<LeftoverGroup> cases{LeftoverGroup::application, LeftoverGroup::caches,
                                            LeftoverGroup::appSupport,  LeftoverGroup::preferences,
                                            LeftoverGroup::logs,        LeftoverGroup::containers,
                                            LeftoverGroup::launchAgents, LeftoverGroup::other};
    return cases;
}

QString rawValue(LeftoverGroup group)
{
    switch (group) {
    case LeftoverGroup::application:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Application"));
    case LeftoverGroup::caches:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Caches"));
    case LeftoverGroup::appSupport:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Application Support"));
    case LeftoverGroup::preferences:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Preferences"));
    case LeftoverGroup::logs:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Logs"));
    case LeftoverGroup::containers:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Containers"));
    case LeftoverGroup::launchAgents:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Launch Agents"));
    case LeftoverGroup::other:
        return QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Other Files"));
    }
    return {};
}

std::optional<LeftoverGroup> fromRawValue(const QString& text)
{
    for (LeftoverGroup group : allCases()) {
        if (rawValue(group) == text)
            return group;
    }
    return std::nullopt;
}

Design::AdaptiveColor tint(LeftoverGroup group)
{
    switch (group) {
    case LeftoverGroup::application:
        return Design::Tint::blue;
    case LeftoverGroup::caches:
        return Design::Tint::orange;
    case LeftoverGroup::appSupport:
        return Design::Tint::purple;
    case LeftoverGroup::preferences:
        return Design::Tint::cyan;
    case LeftoverGroup::logs:
        return Design::Tint::yellow;
    case LeftoverGroup::containers:
        return Design::Tint::pink;
    case LeftoverGroup::launchAgents:
        return Design::Tint::red;
    case LeftoverGroup::other:
        return Design::Tint::green;
    }
    return Design::Tint::green;
}

QString icon(LeftoverGroup group)
{
    switch (group) {
    case LeftoverGroup::application:
        return QStringLiteral("app.fill");
    case LeftoverGroup::caches:
        return QStringLiteral("internaldrive.fill");
    case LeftoverGroup::appSupport:
        return QStringLiteral("shippingbox.fill");
    case LeftoverGroup::preferences:
        return QStringLiteral("gearshape.fill");
    case LeftoverGroup::logs:
        return QStringLiteral("doc.text.fill");
    case LeftoverGroup::containers:
        return QStringLiteral("cube.box.fill");
    case LeftoverGroup::launchAgents:
        return QStringLiteral("bolt.fill");
    case LeftoverGroup::other:
        return QStringLiteral("doc.fill");
    }
    return QStringLiteral("doc.fill");
}

LeftoverGroup categorize(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    auto has = [&p](const char* fragment) { return p.contains(QLatin1String(fragment)); };
    if (p.endsWith(QLatin1String(".app")))
        return LeftoverGroup::application;
    if (has("/Caches/"))
        return LeftoverGroup::caches;
    if (has("/Application Support/"))
        return LeftoverGroup::appSupport;
    if (has("/Preferences/"))
        return LeftoverGroup::preferences;
    if (has("/Logs/") || has("/DiagnosticReports/"))
        return LeftoverGroup::logs;
    if (has("/Containers/") || has("/Group Containers/"))
        return LeftoverGroup::containers;
    if (has("/LaunchAgents/") || has("/LaunchDaemons/"))
        return LeftoverGroup::launchAgents;
    return LeftoverGroup::other;
}

QList<std::pair<LeftoverGroup, QStringList>> grouped(const QStringList& paths)
{
    QHash<LeftoverGroup, QStringList> byGroup;
    for (const QString& path : paths)
        byGroup[categorize(path)].append(path);
    QList<std::pair<LeftoverGroup, QStringList>> groups;
    for (LeftoverGroup group : allCases()) {
        const auto found = byGroup.constFind(group);
        if (found != byGroup.constEnd() && !found->isEmpty())
            groups.append({group, *found});
    }
    return groups;
}

Qt::CheckState groupCheckState(const QStringList& group, const QSet<QString>& selection)
{
    // Never shown half-checked: a group is ticked only as a whole.
    const bool all = !selection.isEmpty() &&
                     std::all_of(group.begin(), group.end(), [&](const QString& path) { return selection.contains(path); });
    return all ? Qt::Checked : Qt::Unchecked;
}

QSet<QString> settingGroup(const QSet<QString>& selection, const QStringList& group, bool selected)
{
    QSet<QString> result = selection;
    for (const QString& path : group) {
        if (selected)
            result.insert(path);
        else
            result.remove(path);
    }
    return result;
}

}  // namespace LeftoverGroups
