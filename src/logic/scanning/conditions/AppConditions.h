#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The rule tables of the related-file finder: exception rows for known
// applications, the names and locations the finder never matches or enters,
// and the top-level Library folders it never enters. Built in code once per
// process, on first read (thread-safe), and never changed afterwards.

// One exception row: while the application whose normalised identifier is
// `bundleID` is searched, an entry whose normalised name contains an exclude
// term does not belong to it (tested first), one that contains an include
// term does, and the forced paths are added to its results.
struct AppCondition {
    QString bundleID;              // normalised; empty: the row never applies
    QStringList includeTerms;      // normalised
    QStringList excludeTerms;      // normalised
    // Absolute paths as written (a folder keeps its trailing "/"); only those
    // that existed when the row was made. Absent when the row names none.
    std::optional<QStringList> forceIncludePaths;
    std::optional<QStringList> forceExcludePaths;

    // Normalises the identifier and the terms and keeps the given paths that
    // exist now (links followed). A given list whose paths are all missing
    // becomes an empty list.
    AppCondition(const QString& bundleID, const QStringList& includeTerms, const QStringList& excludeTerms,
                 const std::optional<QStringList>& forceIncludePaths = std::nullopt,
                 const std::optional<QStringList>& forceExcludePaths = std::nullopt);

    // Whether the row is for the application with this normalised identifier.
    bool appliesTo(const QString& normalizedBundleID) const
    {
        return !bundleID.isEmpty() && bundleID == normalizedBundleID;
    }
};

// Names and locations that are never matched nor entered.
struct SkipCondition {
    QStringList skipPrefixes;   // normalised name prefixes
    QStringList allowPrefixes;  // normalised name prefixes that rescue a skipped name
    QStringList skipPaths;      // absolute path prefixes (plain text, no separator boundary)
};

// The 26 exception rows, in table order; the home folder's forced paths as
// they were at first read.
const QList<AppCondition>& appConditions();

// The one skip row: fixed prefixes, the Trash, the system extensions, the
// password manager's helpers, then `highRiskHomeDotPaths()`.
const QList<SkipCondition>& skipConditions();

// The 147 folder names (exact, case-sensitive) at the top of a Library folder
// that the finder never enters.
const QSet<QString>& skipDeepSearch();
