#include "models/CleaningCategory.h"

#include <QCoreApplication>

#include <array>

namespace {

struct CategoryInfo {
    CleaningCategory category;
    const char* rawValue;
    const char* icon;
    const char* color;
    const char* description;
};

constexpr std::array<CategoryInfo, 14> kCategories{{
    {CleaningCategory::smartScan, "Smart Scan", "sparkles", "accent", "Scan everything at once"},
    {CleaningCategory::systemJunk, "System Junk", "gearshape.fill", "purple",
     "System caches, logs, and temporary files"},
    {CleaningCategory::userCache, "User Cache", "internaldrive.fill", "blue",
     "Application caches and browser data"},
    {CleaningCategory::aiApps, "AI Apps", "cpu.fill", "teal",
     "Local AI app logs, caches, and optional history"},
    {CleaningCategory::mailAttachments, "Mail Files", "envelope.fill", "orange",
     "Downloaded mail attachments"},
    {CleaningCategory::trashBins, "Trash Bins", "trash.fill", "red", "Files in your Trash"},
    {CleaningCategory::largeFiles, "Large & Old Files", "doc.fill", "yellow",
     "Files over 100 MB or older than 1 year"},
    {CleaningCategory::purgeableSpace, "Purgeable Space", "arrow.3.trianglepath", "green",
     "Reserved by macOS - freed automatically when space is needed"},
    {CleaningCategory::xcodeJunk, "Xcode Junk", "hammer.fill", "cyan",
     "Derived data, archives, and simulator runtimes"},
    {CleaningCategory::brewCache, "Brew Cache", "mug.fill", "mint", "Homebrew download cache"},
    {CleaningCategory::nodeCache, "Node Cache", "leaf.fill", "pink",
     "npm, yarn, and pnpm download caches"},
    {CleaningCategory::dockerCache, "Docker Cache", "shippingbox.fill", "indigo",
     "Docker images, containers, and build cache"},
    {CleaningCategory::universalBinaries, "Universal Binaries", "cpu", "brown",
     "Unused CPU architecture slices in app binaries"},
    {CleaningCategory::languageFiles, "Language Files", "globe", "gray", "Unused app localizations"},
}};

const CategoryInfo& info(CleaningCategory category)
{
    return kCategories[static_cast<size_t>(category)];
}

}  // namespace

namespace CleaningCategories {

const QList<CleaningCategory>& allCases()
{
    static const QList<CleaningCategory> cases = [] {
        QList<CleaningCategory> list;
        for (const auto& entry : kCategories)
            list.append(entry.category);
        return list;
    }();
    return cases;
}

QList<CleaningCategory> scannable()
{
    QList<CleaningCategory> list;
    for (CleaningCategory category : allCases()) {
        switch (category) {
        case CleaningCategory::smartScan:
        case CleaningCategory::purgeableSpace:
        case CleaningCategory::universalBinaries:
        case CleaningCategory::languageFiles:
            break;
        default:
            list.append(category);
        }
    }
    return list;
}

QString rawValue(CleaningCategory category)
{
    return QString::fromUtf8(info(category).rawValue);
}

std::optional<CleaningCategory> fromRawValue(const QString& rawValue)
{
    for (const auto& entry : kCategories) {
        if (rawValue == QLatin1String(entry.rawValue))
            return entry.category;
    }
    return std::nullopt;
}

QString icon(CleaningCategory category)
{
    return QString::fromLatin1(info(category).icon);
}

QString color(CleaningCategory category)
{
    return QString::fromLatin1(info(category).color);
}

QString description(CleaningCategory category)
{
    return QCoreApplication::translate("Localizable", info(category).description);
}

}  // namespace CleaningCategories
