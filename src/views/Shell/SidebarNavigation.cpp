/*
 * Holds the sidebar's fixed tables and the rules that read them. A row carries a badge source
 * rather than a badge text: badge() turns the source into text from the current AppState, and
 * watchedField() names the field whose change makes that text stale, so the two must agree for
 * each source. Keyboard order comes from the same tables as the display, through
 * visibleSections(), whose result moveSelection() then steps through. Labels and titles stay in
 * English here and are translated where they are shown.
 */
#include "views/Shell/SidebarNavigation.h"

#include "platform/ByteCountFormatter.h"
#include "viewmodels/AppState.h"

#include <QCoreApplication>

namespace SidebarNavigation {

namespace {

using Kind = AppSection::Kind;
using namespace Design;

// Takes plain literals because QT_TRANSLATE_NOOP only marks a string for extraction and hands it
// back untranslated. The icon name is read as Latin-1, so it must keep to that character set.
// Callers may pass a bare Kind as the section, since it converts to an AppSection.
Row row(AppSection section, const char* label, const char* icon, AdaptiveColor tint, BadgeSource badge,
        const char* identifier, bool emphasized = false)
{
    return Row{section, QString::fromUtf8(label), QString::fromLatin1(icon), tint, badge,
               QString::fromUtf8(identifier), emphasized};
}

}  // namespace

// The order written here is both the order on screen and the order of the arrow keys, because
// visibleSections() walks this list. Moving a row therefore changes both.
const QList<Section>& sections()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A translation done here would be frozen in the language of that first call, which is
    // why only the English text is stored.
    static const QList<Section> list{
        {QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Care")),
         {
             row(AppSection::overview(), QT_TRANSLATE_NOOP("Localizable", "Overview"), "internaldrive", Tint::accent,
                 BadgeSource::totalJunkSize, "sidebar.cleaning.Smart Scan", true),
             row(Kind::protection, QT_TRANSLATE_NOOP("Localizable", "Protection"), "shield.checkered", Tint::green,
                 BadgeSource::none, "sidebar.protection"),
             row(Kind::performance, QT_TRANSLATE_NOOP("Localizable", "Performance"),
                 "gauge.with.dots.needle.67percent", Tint::cyan, BadgeSource::none, "sidebar.performance"),
             row(Kind::appleFeatures, QT_TRANSLATE_NOOP("Localizable", "Apple Features"), "switch.2", Tint::accent,
                 BadgeSource::none, "sidebar.appleFeatures"),
         },
         {}},
        {QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Applications")),
         {
             row(Kind::apps, QT_TRANSLATE_NOOP("Localizable", "Uninstaller"), "app.dashed", Tint::blue,
                 BadgeSource::installedApps, "sidebar.uninstaller"),
             row(Kind::appUpdates, QT_TRANSLATE_NOOP("Localizable", "App Updates"), "arrow.triangle.2.circlepath",
                 Tint::accent, BadgeSource::none, "sidebar.appUpdates"),
             row(Kind::orphans, QT_TRANSLATE_NOOP("Localizable", "Leftovers"), "doc.questionmark", Tint::orange,
                 BadgeSource::orphanedFiles, "sidebar.leftovers"),
         },
         {}},
        {QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Tools")),
         {
             row(Kind::spaceExplorer, QT_TRANSLATE_NOOP("Localizable", "Space Explorer"),
                 "square.3.layers.3d.down.right", Tint::accent, BadgeSource::none, "sidebar.spaceExplorer"),
             row(Kind::duplicates, QT_TRANSLATE_NOOP("Localizable", "Duplicate Finder"), "doc.on.doc", Tint::purple,
                 BadgeSource::none, "sidebar.duplicates"),
             row(Kind::similarPhotos, QT_TRANSLATE_NOOP("Localizable", "Similar Photos"), "photo.stack", Tint::pink,
                 BadgeSource::none, "sidebar.similarPhotos"),
         },
         {Group::cleanup, Group::developerCleanup}},
        {QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "More Tools")),
         {
             row(Kind::loginItems, QT_TRANSLATE_NOOP("Localizable", "Login Items"), "power", Tint::orange,
                 BadgeSource::loginItems, "sidebar.loginItems"),
             row(Kind::privacy, QT_TRANSLATE_NOOP("Localizable", "Browser Privacy"), "hand.raised", Tint::pink,
                 BadgeSource::privacyItems, "sidebar.browserPrivacy"),
             row(Kind::systemPrivacy, QT_TRANSLATE_NOOP("Localizable", "System Privacy"), "eye.slash", Tint::purple,
                 BadgeSource::systemPrivacyItems, "sidebar.systemPrivacy"),
             row(Kind::malwareScan, QT_TRANSLATE_NOOP("Localizable", "Malware Scan"), "shield.lefthalf.filled",
                 Tint::red, BadgeSource::malwareFindings, "sidebar.malwareScan"),
             row(Kind::devCleanup, QT_TRANSLATE_NOOP("Localizable", "Developer Junk"),
                 "chevron.left.forwardslash.chevron.right", Tint::cyan, BadgeSource::devCleanupItems,
                 "sidebar.developerJunk"),
             row(Kind::maintenance, QT_TRANSLATE_NOOP("Localizable", "Maintenance"), "wrench.and.screwdriver",
                 Tint::blue, BadgeSource::none, "sidebar.maintenance"),
             row(Kind::hardware, QT_TRANSLATE_NOOP("Localizable", "Battery & Hardware"), "cpu", Tint::orange,
                 BadgeSource::none, "sidebar.hardware"),
             row(Kind::leftoversWatcher, QT_TRANSLATE_NOOP("Localizable", "Leftovers Watcher"), "trash.slash",
                 Tint::pink, BadgeSource::leftoverAlerts, "sidebar.leftoversWatcher"),
         },
         {}},
    };
    return list;
}

// Settings is not part of sections(), so code that walks the sections has to add this row itself,
// as visibleSections() does at its end.
Row settingsRow()
{
    return row(Kind::settings, QT_TRANSLATE_NOOP("Localizable", "Settings"), "gearshape.fill", Tint::accent,
               BadgeSource::none, "sidebar.settings");
}

// Also decides membership: groupHolding() searches this list, so a category added here is both
// listed in the group and found as belonging to it.
const QList<CleaningCategory>& cleanupCategories()
{
    static const QList<CleaningCategory> list{CleaningCategory::systemJunk, CleaningCategory::userCache,
                                              CleaningCategory::mailAttachments, CleaningCategory::trashBins,
                                              CleaningCategory::largeFiles};
    return list;
}

const QList<CleaningCategory>& advancedCategories()
{
    // The result follows the order of the candidates below, not that of scannable(). If
    // scannable() lacked brewCache, for example, the group would hold aiApps, xcodeJunk, nodeCache
    // and dockerCache. The filter runs on the first call only, so a later change in what
    // scannable() returns would not reach this list.
    static const QList<CleaningCategory> list = [] {
        const QList<CleaningCategory> scannable = CleaningCategories::scannable();
        QList<CleaningCategory> kept;
        for (CleaningCategory candidate :
             {CleaningCategory::aiApps, CleaningCategory::xcodeJunk, CleaningCategory::brewCache,
              CleaningCategory::nodeCache, CleaningCategory::dockerCache})
            if (scannable.contains(candidate))
                kept << candidate;
        return kept;
    }();
    return list;
}

// Each value other than cleanup is treated as developerCleanup. A third group would need its own
// case here, in groupTitle(), in groupIcon() and in the open test of visibleSections().
const QList<CleaningCategory>& categories(Group group)
{
    return group == Group::cleanup ? cleanupCategories() : advancedCategories();
}

QString groupTitle(Group group)
{
    return group == Group::cleanup ? QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Cleanup"))
                                   : QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Developer Cleanup"));
}

QString groupIcon(Group group)
{
    return group == Group::cleanup ? QStringLiteral("trash.slash") : QStringLiteral("wrench.and.screwdriver");
}

// Unlike the rows in sections(), this one is built afresh on each call from the category's own
// properties. The categorySize source makes badge() look the size up through the category stored
// in the section, so the two have to be set together.
Row categoryRow(CleaningCategory category)
{
    const QString id = CleaningCategories::id(category);
    return Row{AppSection::cleaning(category),
               CleaningCategories::rawValue(category),
               CleaningCategories::icon(category),
               namedColor(CleaningCategories::color(category)),
               BadgeSource::categorySize,
               QStringLiteral("sidebar.cleaning.") + id,
               false};
}

// Group headers are not destinations, so the arrow keys pass over them. With both groups closed
// the list has 19 entries: 4, 3, 3 and 8 rows from the sections, then Settings. Opening Cleanup
// adds its 5 categories after the rows of Tools and before those of More Tools.
QList<AppSection> visibleSections(bool cleanupExpanded, bool advancedToolsExpanded)
{
    QList<AppSection> list;
    for (const Section& section : sections()) {
        for (const Row& r : section.rows)
            list << r.section;
        for (Group group : section.groups) {
            const bool open = group == Group::cleanup ? cleanupExpanded : advancedToolsExpanded;
            if (open)
                for (CleaningCategory category : categories(group))
                    list << AppSection::cleaning(category);
        }
    }
    list << settingsRow().section;
    return list;
}

std::optional<AppSection> moveSelection(Move move, const QList<AppSection>& visible,
                                        const std::optional<AppSection>& focused,
                                        const std::optional<AppSection>& selected)
{
    if (visible.isEmpty() || move == Move::left || move == Move::right)
        return std::nullopt;
    // Focus wins over selection, so repeated key presses continue from where the last one landed
    // even if the selection has not followed.
    const std::optional<AppSection> current = focused ? focused : selected;
    // The index is -1 without a current destination, and also when that destination is not
    // visible, such as a selected category whose group has been closed.
    const qsizetype index = current ? visible.indexOf(*current) : -1;
    // The list is not empty at this point, so last is at least 0 and both branches below give an
    // index that at() accepts.
    const qsizetype last = visible.size() - 1;
    qsizetype next;
    // With 19 entries, up from index 0 stays at 0, and down from 18 gives min(19, 18), which is
    // 18. The test for a negative index is what sends up to the last entry; clamping alone would
    // turn -2 into 0 and go to the first.
    if (move == Move::up)
        next = index < 0 ? last : std::max<qsizetype>(index - 1, 0);
    else
        next = index < 0 ? 0 : std::min(index + 1, last);
    return visible.at(next);
}

// Gives none for a section without a category and for a category in neither list. That includes a
// developer category which advancedCategories() filtered out, so no group is named that would not
// show it.
std::optional<Group> groupHolding(const AppSection& section)
{
    const std::optional<CleaningCategory> category = section.category();
    if (!category)
        return std::nullopt;
    if (cleanupCategories().contains(*category))
        return Group::cleanup;
    if (advancedCategories().contains(*category))
        return Group::developerCleanup;
    return std::nullopt;
}

// Zero and negative sizes give no badge at all, rather than a text for an empty size.
std::optional<QString> sizeBadge(qint64 bytes)
{
    if (bytes <= 0)
        return std::nullopt;
    return ByteCountFormatter::string(bytes);
}

std::optional<QString> countBadge(qsizetype count)
{
    if (count <= 0)
        return std::nullopt;
    return QString::number(count);
}

std::optional<QString> categorySizeBadge(const QHash<CleaningCategory, CategoryResult>& results,
                                         CleaningCategory category)
{
    // A category without a result and one whose result has size 0 look the same to the caller:
    // neither has a badge.
    const auto found = results.constFind(category);
    return found == results.cend() ? std::nullopt : sizeBadge(found->totalSize);
}

std::optional<AppState::Field> watchedField(BadgeSource source)
{
    using Field = AppState::Field;
    // There is no default case, so a compiler that checks enum switches can point out a source
    // added without a field. The return after the switch covers values outside the enum.
    switch (source) {
    case BadgeSource::none:
        return std::nullopt;
    case BadgeSource::totalJunkSize:
        return Field::totalJunkSize;
    case BadgeSource::categorySize:
        return Field::categoryResults;
    case BadgeSource::installedApps:
        return Field::installedApps;
    case BadgeSource::orphanedFiles:
        return Field::orphanedFiles;
    case BadgeSource::loginItems:
        return Field::loginItems;
    case BadgeSource::privacyItems:
        return Field::privacyItems;
    case BadgeSource::systemPrivacyItems:
        return Field::systemPrivacyItems;
    case BadgeSource::malwareFindings:
        return Field::malwareFindings;
    case BadgeSource::devCleanupItems:
        return Field::devCleanupItems;
    case BadgeSource::leftoverAlerts:
        return Field::leftoverAlerts;
    }
    return std::nullopt;
}

// The size sources give none here because they have no list to count; badge() formats them before
// it would reach this function.
std::optional<qsizetype> count(BadgeSource source, const AppState& state)
{
    switch (source) {
    case BadgeSource::none:
    case BadgeSource::totalJunkSize:
    case BadgeSource::categorySize:
        return std::nullopt;
    case BadgeSource::installedApps:
        return state.installedApps().size();
    case BadgeSource::orphanedFiles:
        return state.orphanedFiles().size();
    case BadgeSource::loginItems:
        return state.loginItems().size();
    case BadgeSource::privacyItems:
        return state.privacyItems().size();
    case BadgeSource::systemPrivacyItems:
        return state.systemPrivacyItems().size();
    case BadgeSource::malwareFindings:
        return state.malwareFindings().size();
    case BadgeSource::devCleanupItems:
        // This list is reached through the devCleanup() object, while watchedField() names a field
        // of AppState itself for the same source.
        return state.devCleanup().devCleanupItems().size();
    case BadgeSource::leftoverAlerts:
        return state.leftoverAlerts().size();
    }
    return std::nullopt;
}

std::optional<QString> badge(const Row& row, const AppState& state)
{
    switch (row.badge) {
    case BadgeSource::none:
        return std::nullopt;
    case BadgeSource::totalJunkSize:
        return sizeBadge(state.totalJunkSize());
    case BadgeSource::categorySize:
        // The category is tested before it is dereferenced, so a row marked categorySize whose
        // section has no category simply shows no badge.
        return row.section.category() ? categorySizeBadge(state.categoryResults(), *row.section.category())
                                      : std::nullopt;
    // The remaining sources are all counts. A missing count becomes 0, which countBadge() turns
    // into no badge, so a source that count() does not know shows nothing.
    default:
        return countBadge(count(row.badge, state).value_or(0));
    }
}

}  // namespace SidebarNavigation
