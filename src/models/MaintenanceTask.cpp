#include "models/MaintenanceTask.h"

#include "models/Localizable.h"

#include <QtGlobal>

namespace {

struct CategoryEntry {
    MaintenanceTask::Category category;
    const char* raw;
    const char* displayName;
};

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
    for (const CategoryEntry& entry : categoryTable) {
        if (entry.category == category)
            return entry;
    }
    Q_UNREACHABLE();
}

}  // namespace

namespace MaintenanceTaskCategories {

QList<MaintenanceTask::Category> all()
{
    QList<MaintenanceTask::Category> categories;
    for (const CategoryEntry& entry : categoryTable)
        categories.append(entry.category);
    return categories;
}

QString rawValue(MaintenanceTask::Category category)
{
    return QString::fromLatin1(entryOf(category).raw);
}

std::optional<MaintenanceTask::Category> fromRawValue(const QString& raw)
{
    for (const CategoryEntry& entry : categoryTable) {
        if (raw == QLatin1String(entry.raw))
            return entry.category;
    }
    return std::nullopt;
}

QString displayName(MaintenanceTask::Category category)
{
    return Localizable::tr(entryOf(category).displayName);
}

}  // namespace MaintenanceTaskCategories
