/*
 * Sorts the paths found for an application into display groups and works out what a group's
 * checkbox shows and does. One table holds each group's title, tint and symbol, and its order is
 * the order of the groups everywhere: allCases() is read from it, and grouped() walks allCases()
 * after categorize() has placed every path. The functions keep no state between calls apart from
 * the list built once in allCases(), so the selection is passed in and a new one handed back.
 */
#include "views/Apps/LeftoverGroup.h"

#include <QHash>

#include <iterator>

namespace LeftoverGroups {

namespace {

// A group as shown: its title (also its key), tint and symbol.
struct GroupLook {
    LeftoverGroup group;
    const char* title;
    Design::AdaptiveColor tint;
    const char* icon;
};

// The groups in the order they are shown.
constexpr GroupLook looks[] = {
    {LeftoverGroup::application, QT_TRANSLATE_NOOP("Localizable", "Application"), Design::Tint::blue, "app.fill"},
    {LeftoverGroup::caches, QT_TRANSLATE_NOOP("Localizable", "Caches"), Design::Tint::orange, "internaldrive.fill"},
    {LeftoverGroup::appSupport, QT_TRANSLATE_NOOP("Localizable", "Application Support"), Design::Tint::purple,
     "shippingbox.fill"},
    {LeftoverGroup::preferences, QT_TRANSLATE_NOOP("Localizable", "Preferences"), Design::Tint::cyan,
     "gearshape.fill"},
    {LeftoverGroup::logs, QT_TRANSLATE_NOOP("Localizable", "Logs"), Design::Tint::yellow, "doc.text.fill"},
    {LeftoverGroup::containers, QT_TRANSLATE_NOOP("Localizable", "Containers"), Design::Tint::pink, "cube.box.fill"},
    {LeftoverGroup::launchAgents, QT_TRANSLATE_NOOP("Localizable", "Launch Agents"), Design::Tint::red, "bolt.fill"},
    {LeftoverGroup::other, QT_TRANSLATE_NOOP("Localizable", "Other Files"), Design::Tint::green, "doc.fill"},
};

const GroupLook& lookOf(LeftoverGroup group)
{
    for (const GroupLook& look : looks) {
        if (look.group == group)
            return look;
    }
    // Reached only for a value that has no row in the table; the last row stands in, so `other`
    // has to stay last.
    return looks[std::size(looks) - 1];
}

}  // namespace

const QList<LeftoverGroup>& allCases()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<LeftoverGroup> cases = [] {
        QList<LeftoverGroup> groups;
        for (const GroupLook& look : looks)
            groups.append(look.group);
        return groups;
    }();
    return cases;
}

QString rawValue(LeftoverGroup group)
{
    // The title is returned untranslated because it serves as a key; a caller that shows it
    // translates it.
    return QString::fromLatin1(lookOf(group).title);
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
    return lookOf(group).tint;
}

QString icon(LeftoverGroup group)
{
    return QString::fromLatin1(lookOf(group).icon);
}

LeftoverGroup categorize(const QString& path)
{
    QString p = path;
    // "/Applications/Foo.app/" must still end with ".app". The size test leaves the root "/" as it
    // is.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    auto has = [&p](const char* fragment) { return p.contains(QLatin1String(fragment)); };
    // The order decides where several tests hold: "/Library/Containers/x/Data/Library/Caches/y"
    // goes to caches, since that test comes before the one for containers.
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
    // Both spellings are needed: in "/Group Containers/" a space, not a slash, stands before
    // "Containers".
    if (has("/Containers/") || has("/Group Containers/"))
        return LeftoverGroup::containers;
    if (has("/LaunchAgents/") || has("/LaunchDaemons/"))
        return LeftoverGroup::launchAgents;
    return LeftoverGroup::other;
}

QList<std::pair<LeftoverGroup, QStringList>> grouped(const QStringList& paths)
{
    // The hash has no useful order of its own, so it only collects; the loop over allCases() below
    // puts the groups in order.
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
    // Works on a copy, so the caller's selection stays as it was. Adding a path already present or
    // removing an absent one changes nothing.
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
