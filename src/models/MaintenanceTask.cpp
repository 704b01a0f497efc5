/*
 * Describes the maintenance categories through one table that pairs an enum value with a raw name
 * and an English display name. The category list, the lookups in both directions and the
 * translated text all draw on that table, so a change to a row reaches them together.
 */
#include "models/MaintenanceTask.h"

#include "models/CaseTable.h"
#include "models/Localizable.h"

#include <QtGlobal>

namespace {

struct CategoryEntry {
    MaintenanceTask::Category value;
    const char* raw;
    const char* displayName;
};

// Keep the rows in the enum's order, because all() takes its list from here and promises
// declaration order.
constexpr CategoryEntry categoryTable[] = {
    {MaintenanceTask::Category::network, "network", QT_TRANSLATE_NOOP("Localizable", "Network")},
    {MaintenanceTask::Category::indexing, "indexing", QT_TRANSLATE_NOOP("Localizable", "Search & Indexing")},
    {MaintenanceTask::Category::system, "system", QT_TRANSLATE_NOOP("Localizable", "System")},
    {MaintenanceTask::Category::caches, "caches", QT_TRANSLATE_NOOP("Localizable", "Caches")},
    {MaintenanceTask::Category::interface, "interface", QT_TRANSLATE_NOOP("Localizable", "Interface")},
    {MaintenanceTask::Category::memory, "memory", QT_TRANSLATE_NOOP("Localizable", "Memory")},
};

const CategoryEntry& entryOf(MaintenanceTask::Category category)
{
    return CaseTable::row(categoryTable, category);
}

}  // namespace

namespace MaintenanceTaskCategories {

QList<MaintenanceTask::Category> all()
{
    return CaseTable::values(categoryTable);
}

QString rawValue(MaintenanceTask::Category category)
{
    return QString::fromLatin1(entryOf(category).raw);
}

std::optional<MaintenanceTask::Category> fromRawValue(const QString& raw)
{
    return CaseTable::fromRaw(categoryTable, raw);
}

QString displayName(MaintenanceTask::Category category)
{
    // Translation happens at each call, as the table holds only the marked English text.
    return Localizable::tr(entryOf(category).displayName);
}

}  // namespace MaintenanceTaskCategories
