/*
 * Keeps the fixed texts of the cleaning categories in one table and answers the lookups from it. A
 * lookup by category uses the enumeration's number as the row index, while the lookup by text
 * walks the rows. The list of all cases is read from the same table, and the scannable list is
 * that list less four categories. Only the description is translated; raw values, icon names and
 * colour names come back as stored.
 */
#include "models/CleaningCategory.h"

#include "models/Localizable.h"


#include <array>

namespace {

struct CategoryInfo {
    CleaningCategory category;
    const char* rawValue;
    const char* icon;
    const char* color;
    const char* description;  // marked for translation, shown through Localizable::tr
};

// Row n must hold the case numbered n, because info() indexes by that number: aiApps, the fourth
// case, has to stand at index 3. A category added to the enumeration needs its row at the same
// position and a larger array size. With fewer rows than the size, the code would still compile
// and the last row would hold null texts.
constexpr std::array<CategoryInfo, 14> kCategories{{
    {CleaningCategory::smartScan, "Smart Scan", "sparkles", "accent",
     QT_TRANSLATE_NOOP("Localizable", "Scan everything at once")},
    {CleaningCategory::systemJunk, "System Junk", "gearshape.fill", "purple",
     QT_TRANSLATE_NOOP("Localizable", "System caches, logs, and temporary files")},
    {CleaningCategory::userCache, "User Cache", "internaldrive.fill", "blue",
     QT_TRANSLATE_NOOP("Localizable", "Application caches and browser data")},
    {CleaningCategory::aiApps, "AI Apps", "cpu.fill", "teal",
     QT_TRANSLATE_NOOP("Localizable", "Local AI app logs, caches, and optional history")},
    {CleaningCategory::mailAttachments, "Mail Files", "envelope.fill", "orange",
     QT_TRANSLATE_NOOP("Localizable", "Downloaded mail attachments")},
    {CleaningCategory::trashBins, "Trash Bins", "trash.fill", "red",
     QT_TRANSLATE_NOOP("Localizable", "Files in your Trash")},
    {CleaningCategory::largeFiles, "Large & Old Files", "doc.fill", "yellow",
     QT_TRANSLATE_NOOP("Localizable", "Files over 100 MB or older than 1 year")},
    {CleaningCategory::purgeableSpace, "Purgeable Space", "arrow.3.trianglepath", "green",
     QT_TRANSLATE_NOOP("Localizable", "Reserved by macOS - freed automatically when space is needed")},
    {CleaningCategory::xcodeJunk, "Xcode Junk", "hammer.fill", "cyan",
     QT_TRANSLATE_NOOP("Localizable", "Derived data, archives, and simulator runtimes")},
    {CleaningCategory::brewCache, "Brew Cache", "mug.fill", "mint",
     QT_TRANSLATE_NOOP("Localizable", "Homebrew download cache")},
    {CleaningCategory::nodeCache, "Node Cache", "leaf.fill", "pink",
     QT_TRANSLATE_NOOP("Localizable", "npm, yarn, and pnpm download caches")},
    {CleaningCategory::dockerCache, "Docker Cache", "shippingbox.fill", "indigo",
     QT_TRANSLATE_NOOP("Localizable", "Docker images, containers, and build cache")},
    {CleaningCategory::universalBinaries, "Universal Binaries", "cpu", "brown",
     QT_TRANSLATE_NOOP("Localizable", "Unused CPU architecture slices in app binaries")},
    {CleaningCategory::languageFiles, "Language Files", "globe", "gray",
     QT_TRANSLATE_NOOP("Localizable", "Unused app localizations")},
}};

const CategoryInfo& info(CleaningCategory category)
{
    // The value must be a declared case, since operator[] does not check the range.
    return kCategories[static_cast<size_t>(category)];
}

}  // namespace

namespace CleaningCategories {

const QList<CleaningCategory>& allCases()
{
    // Filled on the first call and kept until the program ends, so the returned reference stays
    // valid; the language makes this initialisation run once even when threads race.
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
        // Anything not named above is scanned, so a new category joins the scans unless it is
        // added to the exclusions. Today 14 cases less 4 give 10.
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
        // The raw values are plain ASCII, so reading them as Latin-1 here matches the UTF-8
        // reading in rawValue(), and the two functions undo each other.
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

const char* descriptionKey(CleaningCategory category)
{
    return info(category).description;
}

QString description(CleaningCategory category)
{
    return Localizable::tr(descriptionKey(category));
}

}  // namespace CleaningCategories
