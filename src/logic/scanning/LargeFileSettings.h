#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

class Preferences;

// What the large-file scan reads from the user's preferences, read afresh at
// every scan. A missing value, or one of another type, counts as its default.
struct LargeFileSettings {
    static inline const QString thresholdKey = QStringLiteral("settings.cleaning.largeFileThreshold");
    static inline const QString oldFileMonthsKey = QStringLiteral("settings.cleaning.oldFileMonths");
    static inline const QString excludedFoldersKey = QStringLiteral("settings.cleaning.largeFileExcludedFolders");
    static inline const QString skipHiddenFilesKey = QStringLiteral("settings.cleaning.skipHiddenFiles");

    static constexpr qint64 defaultThresholdMiB = 100;
    static constexpr qint64 defaultOldFileMonths = 12;
    static constexpr qint64 bytesPerMiB = 1024 * 1024;
    // The largest threshold whose byte count fits a signed 64-bit integer;
    // larger stored values count as this one.
    static constexpr qint64 maximumThresholdMiB = std::numeric_limits<qint64>::max() / bytesPerMiB;
    // An old file must also be larger than this to be listed.
    static constexpr qint64 oldFileMinimumSize = 10 * bytesPerMiB;

    // Files larger than this are listed whatever their age (at least 1 MiB).
    qint64 sizeLimit = defaultThresholdMiB * bytesPerMiB;
    // Files last modified before this (and larger than oldFileMinimumSize)
    // are listed too; absent when it cannot be worked out, so that no file
    // counts as old.
    std::optional<QDateTime> cutoff;
    // Standardized, non-empty folder paths whose whole contents are left out.
    QStringList excludedFolders;
    // Hidden files are left out and hidden folders not entered.
    bool skipHiddenFiles = true;

    // The settings in `preferences`, with the age cut-off counted back from
    // `now` in calendar months of local time.
    static LargeFileSettings read(const Preferences& preferences, const QDateTime& now);

    // The size limit in MiB and the age in months that a scan uses: the
    // stored values, a limit under 1 MiB counting as 1 MiB and an age under
    // one month as one month.
    static qint64 thresholdMiB(const Preferences& preferences);
    static qint64 oldFileMonths(const Preferences& preferences);

    // `now` minus `months` calendar months (at least 1) in local time, the
    // time of day kept; absent when the date cannot be formed.
    static std::optional<QDateTime> cutoffDate(const QDateTime& now, qint64 months);

    // True when the standardized `path` equals an excluded folder or lies
    // inside one.
    bool isExcluded(const QString& path) const;

    // True when a file of `size` bytes last modified at `modified` is listed.
    bool qualifies(qint64 size, const std::optional<QDateTime>& modified) const;
};
