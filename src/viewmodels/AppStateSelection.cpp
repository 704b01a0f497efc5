/*
 * Records which items the user wants cleaned and keeps the stored scan results free of excluded
 * paths. Single, bulk and check-box edits all end in setSelected(), which changes one of two id
 * sets; the bindings only wrap these methods for views. Exclusions act on results rather than on
 * selections: a result is filtered before it is stored, and the stored ones are filtered again
 * when the user excludes another path. The junk total is derived from the stored results, so it
 * has to be recomputed after they change.
 */
#include "viewmodels/AppState.h"

#include "logic/utilities/CleanupExclusions.h"
#include "platform/Preferences.h"

#include <QPointer>

#include <algorithm>

// The user's choices are kept relative to each item's preselection: ids of
// preselected items the user turned off in deselectedItems, ids of other
// items the user turned on in selectedCleanupItems. An id only ever enters
// the set that matches its item's preselection.

void AppState::setSelected(const CleanableItem& item, bool selected)
{
    // Example: turning off a preselected item puts its id in deselectedItems_, and turning it on
    // again takes the id out. Back at the scanner's choice, an item has no id in either set.
    if (item.isSelected) {
        QSet<QUuid> ids = deselectedItems_;
        if (selected)
            ids.remove(item.id);
        else
            ids.insert(item.id);
        assign(deselectedItems_, std::move(ids), Field::deselectedItems);
    } else {
        QSet<QUuid> ids = selectedCleanupItems_;
        if (selected)
            ids.insert(item.id);
        else
            ids.remove(item.id);
        assign(selectedCleanupItems_, std::move(ids), Field::selectedCleanupItems);
    }
}

void AppState::setSelection(bool selected, const QList<CleanableItem>& items)
{
    // A running scan clears choices category by category as it reaches them, so edits from outside
    // wait until it is over.
    if (isScanningOrCleaning())
        return;
    // Items already in the wanted state are passed over, which spares an assignment of the whole
    // set for each of them.
    for (const CleanableItem& item : items) {
        if (isItemSelected(item) != selected)
            setSelected(item, selected);
    }
}

void AppState::toggleItem(const CleanableItem& item)
{
    setSelected(item, !isItemSelected(item));
}

void AppState::selectAllInCategory(CleaningCategory category)
{
    const auto found = categoryResults_.constFind(category);
    if (found == categoryResults_.constEnd())
        return;
    // The copy shares its data with the stored result, so it costs little, and it keeps the loop
    // independent of the iterator should a listener change categoryResults_ during an assignment.
    const QList<CleanableItem> items = found->items;
    for (const CleanableItem& item : items)
        setSelected(item, true);
}

void AppState::deselectAllInCategory(CleaningCategory category)
{
    const auto found = categoryResults_.constFind(category);
    if (found == categoryResults_.constEnd())
        return;
    const QList<CleanableItem> items = found->items;
    for (const CleanableItem& item : items)
        setSelected(item, false);
}

int AppState::selectedCountInCategory(CleaningCategory category) const
{
    const auto found = categoryResults_.constFind(category);
    if (found == categoryResults_.constEnd())
        return 0;
    return int(std::count_if(found->items.cbegin(), found->items.cend(),
                             [this](const CleanableItem& item) { return isItemSelected(item); }));
}

SelectionBinding AppState::categoryBinding(CleaningCategory category)
{
    // A view may keep the binding longer than the state object lives. The QPointer turns null
    // then: reads give false and writes do nothing.
    QPointer<AppState> self(this);
    // Reads as on from the first selected item: with 1 of 10 selected the box is checked, and
    // writing false deselects all ten.
    return SelectionBinding(
        [self, category] { return self && self->selectedCountInCategory(category) > 0; },
        [self, category](bool selected) {
            if (!self)
                return;
            if (selected)
                self->selectAllInCategory(category);
            else
                self->deselectAllInCategory(category);
        });
}

SelectionBinding AppState::itemBinding(const CleanableItem& item)
{
    // The item is captured by value, so the binding goes on using the id and preselection it had
    // when the binding was made.
    QPointer<AppState> self(this);
    // A check box writes the opposite of what it shows, so any write flips.
    return SelectionBinding([self, item] { return self && self->isItemSelected(item); },
                            [self, item](bool) {
                                if (self)
                                    self->toggleItem(item);
                            });
}

// Call this before a category's new result is stored. The ids to forget are read from the old
// result, and once that is replaced they could no longer be found. Choices in other categories
// stay.
void AppState::clearSelectionState(CleaningCategory category)
{
    const auto found = categoryResults_.constFind(category);
    if (found == categoryResults_.constEnd())
        return;
    QSet<QUuid> ids;
    for (const CleanableItem& item : found->items)
        ids.insert(item.id);
    assign(selectedCleanupItems_, QSet<QUuid>(selectedCleanupItems_).subtract(ids), Field::selectedCleanupItems);
    assign(deselectedItems_, QSet<QUuid>(deselectedItems_).subtract(ids), Field::deselectedItems);
}

CategoryResult AppState::applyingCleanupExclusions(const CategoryResult& result) const
{
    const QStringList exclusions = CleanupExclusions::storedPaths(preferences_);
    if (exclusions.isEmpty())
        return result;
    // Only absolute paths can be excluded: operation items, simulator
    // runtimes and snapshots always stay.
    QList<CleanableItem> kept;
    for (const CleanableItem& item : result.items) {
        if (!CleanupExclusions::excludes(item.path, exclusions))
            kept.append(item);
    }
    // Built anew from the kept items, so that the sizes of excluded items do not linger in the
    // category's result.
    return CategoryResult::summing(result.category, std::move(kept));
}

void AppState::excludeFromCleanup(const CleanableItem& item)
{
    // Items without a path and simulator runtimes name no file that an exclusion could match.
    if (item.path.isEmpty() || item.path.startsWith(QLatin1String(CleanableItem::simctlRuntimePrefix)))
        return;
    if (isScanningOrCleaning())
        return;
    // The list refuses a path that is not absolute; the results are filtered
    // all the same.
    CleanupExclusions::add(item.path, preferences_);
    Q_EMIT changed(Field::cleanupExclusions);
    // Filters what is already stored, so the item disappears without a new scan. Categories that
    // hold no result are skipped.
    for (CleaningCategory category : CleaningCategories::allCases()) {
        const auto found = categoryResults_.constFind(category);
        if (found != categoryResults_.constEnd())
            storeResult(category, applyingCleanupExclusions(*found));
    }
    recomputeTotalJunkSize();
}

// Stored results are not touched: an item filtered out earlier comes back only when its category
// is scanned again. The path must match the stored string exactly, and every copy of it goes.
void AppState::removeCleanupExclusion(const QString& path)
{
    QStringList paths = CleanupExclusions::storedPaths(preferences_);
    paths.removeAll(path);
    preferences_.setStringList(QLatin1String(CleanupExclusions::preferenceKey), paths);
    Q_EMIT changed(Field::cleanupExclusions);
}
