#pragma once

#include "models/CleanableItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The filter record of the category review page: a search text and three
// menus (size, age, order). Each option is stored and named by its menu
// label (an English localization key), and each option set lists its cases
// in menu order.

enum class CleanupSizeFilter { any, megabytes100, gigabyte1, gigabytes10 };
enum class CleanupAgeFilter { any, month, sixMonths, year };
enum class CleanupSortOrder { largest, smallest, oldest, name };

namespace CleanupSizeFilters {
const QList<CleanupSizeFilter>& allCases();
// "Any size", "Over 100 MB", …
QString label(CleanupSizeFilter filter);
std::optional<CleanupSizeFilter> fromLabel(const QString& label);
// The smallest size kept, in bytes (decimal units).
qint64 minimumBytes(CleanupSizeFilter filter);
}  // namespace CleanupSizeFilters

namespace CleanupAgeFilters {
const QList<CleanupAgeFilter>& allCases();
QString label(CleanupAgeFilter filter);
std::optional<CleanupAgeFilter> fromLabel(const QString& label);
// The moment an item must have been modified strictly before: 30 days, 6
// months or a year before `now` in local time (same clock time, the last day
// of the month where the day does not exist there). None for `any`, and none
// when the calendar cannot produce the date.
std::optional<QDateTime> cutoff(CleanupAgeFilter filter, const QDateTime& now);
}  // namespace CleanupAgeFilters

namespace CleanupSortOrders {
const QList<CleanupSortOrder>& allCases();
QString label(CleanupSortOrder order);
std::optional<CleanupSortOrder> fromLabel(const QString& label);
}  // namespace CleanupSortOrders

struct CleanupReviewFilter {
    // As typed; trimmed only when matched.
    QString query;
    CleanupSizeFilter size = CleanupSizeFilter::any;
    CleanupAgeFilter age = CleanupAgeFilter::any;
    CleanupSortOrder order = CleanupSortOrder::largest;

    // The items that pass the size, age and search tests, in the record's
    // order (a stable sort: ties by file-manager name order, then by the
    // normalised path in code-point order, then input order). Ages are
    // measured against `now`; `items` is left as it was.
    QList<CleanableItem> apply(const QList<CleanableItem>& items, const QDateTime& now) const;

    // Whether `a` goes before `b` under `order` and the tie-breaks.
    static bool goesBefore(const CleanableItem& a, const CleanableItem& b, CleanupSortOrder order);

    friend bool operator==(const CleanupReviewFilter&, const CleanupReviewFilter&) = default;
};
