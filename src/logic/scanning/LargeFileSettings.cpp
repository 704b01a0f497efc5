/*
 * Turns stored preferences into checked values, then judges files by them. read builds the
 * settings; isExcluded and qualifies answer from those alone, so one scan keeps to the same limits
 * throughout.
 */
#include "logic/scanning/LargeFileSettings.h"

#include "platform/Paths.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <climits>

LargeFileSettings LargeFileSettings::read(const Preferences& preferences, const QDateTime& now)
{
    LargeFileSettings settings;
    settings.sizeLimit = thresholdMiB(preferences) * bytesPerMiB;
    settings.cutoff = cutoffDate(now, oldFileMonths(preferences));
    for (const QString& folder : preferences.stringListValue(excludedFoldersKey).value_or(QStringList())) {
        const QString standardized = Paths::standardize(folder);
        // An empty entry would make isExcluded match every absolute path, as each starts with it
        // and has "/" at position 0.
        if (!standardized.isEmpty())
            settings.excludedFolders.append(standardized);
    }
    settings.skipHiddenFiles = preferences.boolValue(skipHiddenFilesKey, true);
    return settings;
}

qint64 LargeFileSettings::thresholdMiB(const Preferences& preferences)
{
    // The upper bound keeps the multiplication by bytesPerMiB in read from overflowing.
    return std::clamp<qint64>(preferences.integerValue(thresholdKey, defaultThresholdMiB), 1, maximumThresholdMiB);
}

qint64 LargeFileSettings::oldFileMonths(const Preferences& preferences)
{
    return std::max<qint64>(preferences.integerValue(oldFileMonthsKey, defaultOldFileMonths), 1);
}

std::optional<QDateTime> LargeFileSettings::cutoffDate(const QDateTime& now, qint64 months)
{
    months = std::max<qint64>(months, 1);
    // addMonths takes an int, so the range is checked before the value is narrowed and negated.
    if (months > INT_MAX || !now.isValid())
        return std::nullopt;
    // Calendar months of the local date; a time of day that does not exist
    // on the resulting date (a daylight-saving gap) moves past the gap.
    const QDateTime cutoff = now.toLocalTime().addMonths(-int(months));
    if (!cutoff.isValid())
        return std::nullopt;
    return cutoff;
}

bool LargeFileSettings::isExcluded(const QString& path) const
{
    const QString standardized = Paths::standardize(path);
    return std::any_of(excludedFolders.cbegin(), excludedFolders.cend(), [&](const QString& folder) {
        // The character after the prefix must be a slash: "/a/b" covers "/a/b/c" but not "/a/bc".
        return standardized == folder ||
               (standardized.startsWith(folder) && standardized.size() > folder.size() &&
                standardized.at(folder.size()) == QLatin1Char('/'));
    });
}

bool LargeFileSettings::qualifies(qint64 size, const std::optional<QDateTime>& modified) const
{
    if (size > sizeLimit)
        return true;
    // Both comparisons are strict: an old file of exactly 10 MiB is not listed. Without a
    // modification date a file cannot count as old.
    return modified && cutoff && *modified < *cutoff && size > oldFileMinimumSize;
}
