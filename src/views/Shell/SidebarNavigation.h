#pragma once

#include "models/AppSection.h"
#include "models/CategoryResult.h"
#include "viewmodels/AppState.h"
#include "views/design/Tokens.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the main window's sidebar lists, in what order, with which badges, and
// how the arrow keys move through it. Pure rules; the widgets are Sidebar and
// SidebarNavRow.
namespace SidebarNavigation {

// Where a row's badge comes from.
enum class BadgeSource {
    none,
    totalJunkSize,       // the Overview: the junk found
    categorySize,        // a category row: its result's size
    installedApps,       // the counts of the tools' lists
    orphanedFiles,
    loginItems,
    privacyItems,
    systemPrivacyItems,
    malwareFindings,
    devCleanupItems,
    leftoverAlerts,
};

struct Row {
    AppSection section;
    QString label;  // English; shown translated
    QString icon;   // design symbol
    Design::AdaptiveColor tint;
    BadgeSource badge = BadgeSource::none;
    QString identifier;  // the accessibility identifier
    bool emphasized = false;
};

// A collapsible group of category rows.
enum class Group { cleanup, developerCleanup };

struct Section {
    QString title;  // English; shown translated, as written (not in capitals)
    QList<Row> rows;
    QList<Group> groups;  // after the rows
};

// The four titled sections in display order.
const QList<Section>& sections();
// The Settings row pinned below the list.
Row settingsRow();

// The categories of the "Cleanup" group, in order.
const QList<CleaningCategory>& cleanupCategories();
// The categories of the "Developer Cleanup" group: the candidates that Smart
// Scan covers, worked out once.
const QList<CleaningCategory>& advancedCategories();
const QList<CleaningCategory>& categories(Group group);
QString groupTitle(Group group);  // English
QString groupIcon(Group group);
// The row of one category: its display name, symbol and colour.
Row categoryRow(CleaningCategory category);

// The destinations in keyboard order, which is their order on screen, leaving
// out the rows of closed groups.
QList<AppSection> visibleSections(bool cleanupExpanded, bool advancedToolsExpanded);

enum class Move { up, down, left, right };
// The destination an arrow key moves to from the focused destination (else
// the selected one): one step, stopping at both ends. From a destination that
// is not in the list (or none), up goes to the last and down to the first.
// Left and right, or an empty list, move nowhere.
std::optional<AppSection> moveSelection(Move move, const QList<AppSection>& visible,
                                        const std::optional<AppSection>& focused,
                                        const std::optional<AppSection>& selected);

// The group that holds a selected category, if any.
std::optional<Group> groupHolding(const AppSection& section);

// Badges: a byte size in the file style, or a count, shown only when positive.
std::optional<QString> sizeBadge(qint64 bytes);
std::optional<QString> countBadge(qsizetype count);
std::optional<QString> categorySizeBadge(const QHash<CleaningCategory, CategoryResult>& results,
                                         CleaningCategory category);

// The published field of the state object that a badge shows: a change of
// it is what redraws the badge. None for a row without a badge.
std::optional<AppState::Field> watchedField(BadgeSource source);
// The number a count badge shows: the length of the list it counts, read
// from the state object now. None for the size badges and rows without one.
std::optional<qsizetype> count(BadgeSource source, const AppState& state);

// A row's badge now: computed afresh from the state object on every call.
std::optional<QString> badge(const Row& row, const AppState& state);

}  // namespace SidebarNavigation
