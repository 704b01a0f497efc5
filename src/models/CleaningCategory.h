#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The fourteen cleaning categories. The raw value is the display name, the
// serialised form, the command-line name and the identifier.
enum class CleaningCategory {
    smartScan,
    systemJunk,
    userCache,
    aiApps,
    mailAttachments,
    trashBins,
    largeFiles,
    purgeableSpace,
    xcodeJunk,
    brewCache,
    nodeCache,
    dockerCache,
    universalBinaries,
    languageFiles,
};

namespace CleaningCategories {

// Every case in declaration order.
const QList<CleaningCategory>& allCases();

// The ten categories that Smart Scan, the scheduled scan and the command line
// cover, in the order they are scanned.
QList<CleaningCategory> scannable();

QString rawValue(CleaningCategory category);
inline QString id(CleaningCategory category) { return rawValue(category); }

// Exact, case-sensitive match of the whole display name.
std::optional<CleaningCategory> fromRawValue(const QString& rawValue);

// Name of the system symbol drawn for the category.
QString icon(CleaningCategory category);

// One of the standard named colours ("purple", "blue", ...); "accent" for Smart Scan.
QString color(CleaningCategory category);

// The fixed one-line description: its translation key, and the text in the
// interface language.
const char* descriptionKey(CleaningCategory category);
QString description(CleaningCategory category);

}  // namespace CleaningCategories

inline size_t qHash(CleaningCategory category, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(category), seed);
}
