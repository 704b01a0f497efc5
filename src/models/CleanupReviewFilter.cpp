/*
 * Filters and sorts the items of a cleanup review. The chosen age becomes a cutoff date and the
 * chosen size a byte minimum; items that pass both and the text search are copied, then sorted by
 * goesBefore(). The tables at the top give the three option sets their menu order, labels and
 * reverse lookup through shared templates. What an option means stands in a separate switch, so a
 * new option needs both a table row and a case there.
 */
#include "models/CleanupReviewFilter.h"

#include "models/NameOrder.h"

#include <QtGlobal>

#include <algorithm>

namespace {

template <typename E>
struct Option {
    E value;
    const char* label;
};

// QT_TRANSLATE_NOOP only marks the text for translation and leaves it in English. label()
// therefore returns the key, and fromLabel() needs the same key back, so rewording a label makes
// texts stored under the old wording unreadable.
const Option<CleanupSizeFilter> sizeOptions[] = {
    {CleanupSizeFilter::any, QT_TRANSLATE_NOOP("Localizable", "Any size")},
    {CleanupSizeFilter::megabytes100, QT_TRANSLATE_NOOP("Localizable", "Over 100 MB")},
    {CleanupSizeFilter::gigabyte1, QT_TRANSLATE_NOOP("Localizable", "Over 1 GB")},
    {CleanupSizeFilter::gigabytes10, QT_TRANSLATE_NOOP("Localizable", "Over 10 GB")},
};

const Option<CleanupAgeFilter> ageOptions[] = {
    {CleanupAgeFilter::any, QT_TRANSLATE_NOOP("Localizable", "Any age")},
    {CleanupAgeFilter::month, QT_TRANSLATE_NOOP("Localizable", "Older than 30 days")},
    {CleanupAgeFilter::sixMonths, QT_TRANSLATE_NOOP("Localizable", "Older than 6 months")},
    {CleanupAgeFilter::year, QT_TRANSLATE_NOOP("Localizable", "Older than a year")},
};

const Option<CleanupSortOrder> orderOptions[] = {
    {CleanupSortOrder::largest, QT_TRANSLATE_NOOP("Localizable", "Largest first")},
    {CleanupSortOrder::smallest, QT_TRANSLATE_NOOP("Localizable", "Smallest first")},
    {CleanupSortOrder::oldest, QT_TRANSLATE_NOOP("Localizable", "Oldest first")},
    {CleanupSortOrder::name, QT_TRANSLATE_NOOP("Localizable", "Name")},
};

// The order of the rows becomes the order of the menu.
template <typename E, size_t N>
QList<E> casesOf(const Option<E> (&options)[N])
{
    QList<E> cases;
    for (const Option<E>& option : options)
        cases.append(option.value);
    return cases;
}

// Searches by value and not by position, so rows can be reordered freely; a value without a row
// gives an empty label.
template <typename E, size_t N>
QString labelOf(const Option<E> (&options)[N], E value)
{
    for (const Option<E>& option : options)
        if (option.value == value)
            return QString::fromUtf8(option.label);
    return {};
}

template <typename E, size_t N>
std::optional<E> fromLabelOf(const Option<E> (&options)[N], const QString& label)
{
    for (const Option<E>& option : options)
        if (label == QLatin1String(option.label))
            return option.value;
    return std::nullopt;
}

// Plain text order: Unicode code points of the canonically composed texts,
// case-sensitive and blind to the locale. Negative when `a` goes first.
int compareCodePoints(const QString& a, const QString& b)
{
    // Composing first makes "é" equal to "e" plus a combining accent. Comparing UTF-32 matters
    // beyond U+FFFF: U+1F600 is stored in UTF-16 as D83D DE00 and would wrongly sort before U+FF21
    // by code unit.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    // One text has run out without a difference, so the shorter goes first: "/a" before "/a/b".
    if (l == left.end())
        return r == right.end() ? 0 : -1;
    if (r == right.end())
        return 1;
    return *l < *r ? -1 : 1;
}

}  // namespace

namespace CleanupSizeFilters {

const QList<CleanupSizeFilter>& allCases()
{
    static const QList<CleanupSizeFilter> cases = casesOf(sizeOptions);
    return cases;
}

QString label(CleanupSizeFilter filter) { return labelOf(sizeOptions, filter); }

std::optional<CleanupSizeFilter> fromLabel(const QString& label) { return fromLabelOf(sizeOptions, label); }

// The bound is inclusive: apply() drops only smaller items, so one of exactly 100,000,000 bytes
// passes the 100 MB option.
qint64 minimumBytes(CleanupSizeFilter filter)
{
    switch (filter) {
    case CleanupSizeFilter::any:
        return 0;
    case CleanupSizeFilter::megabytes100:
        return 100'000'000;
    case CleanupSizeFilter::gigabyte1:
        return 1'000'000'000;
    case CleanupSizeFilter::gigabytes10:
        return 10'000'000'000;
    }
    return 0;
}

}  // namespace CleanupSizeFilters

namespace CleanupAgeFilters {

const QList<CleanupAgeFilter>& allCases()
{
    static const QList<CleanupAgeFilter> cases = casesOf(ageOptions);
    return cases;
}

QString label(CleanupAgeFilter filter) { return labelOf(ageOptions, filter); }

std::optional<CleanupAgeFilter> fromLabel(const QString& label) { return fromLabelOf(ageOptions, label); }

std::optional<QDateTime> cutoff(CleanupAgeFilter filter, const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    QDateTime result;
    switch (filter) {
    case CleanupAgeFilter::any:
        return std::nullopt;
    case CleanupAgeFilter::month:
        // A fixed count of days, not a calendar month: 31 March goes back to 1 March.
        result = local.addDays(-30);
        break;
    case CleanupAgeFilter::sixMonths:
        result = local.addMonths(-6);  // clamps to the month's last day
        break;
    case CleanupAgeFilter::year:
        // 29 February 2024 goes back to 28 February 2023, as that year has no 29th.
        result = local.addYears(-1);
        break;
    }
    // Without a cutoff, apply() skips the age test and keeps items of every age.
    if (!result.isValid())
        return std::nullopt;
    return result;
}

}  // namespace CleanupAgeFilters

namespace CleanupSortOrders {

const QList<CleanupSortOrder>& allCases()
{
    static const QList<CleanupSortOrder> cases = casesOf(orderOptions);
    return cases;
}

QString label(CleanupSortOrder order) { return labelOf(orderOptions, order); }

std::optional<CleanupSortOrder> fromLabel(const QString& label) { return fromLabelOf(orderOptions, label); }

}  // namespace CleanupSortOrders

// Must stay a strict ordering for std::stable_sort, so equal items give false both ways. Each key
// decides only where the two differ; otherwise control falls through to the name and then the
// path.
bool CleanupReviewFilter::goesBefore(const CleanableItem& a, const CleanableItem& b, CleanupSortOrder order)
{
    switch (order) {
    case CleanupSortOrder::largest:
        if (a.size != b.size)
            return a.size > b.size;
        break;
    case CleanupSortOrder::smallest:
        if (a.size != b.size)
            return a.size < b.size;
        break;
    case CleanupSortOrder::oldest:
        if (a.lastModified.has_value() != b.lastModified.has_value())
            return a.lastModified.has_value();  // undated items count as the far future
        // Both items are dated or both undated here, so checking one is enough before reading
        // both.
        if (a.lastModified && *a.lastModified != *b.lastModified)
            return *a.lastModified < *b.lastModified;
        break;
    case CleanupSortOrder::name:
        break;
    }
    if (const int byName = NameOrder::compare(a.name, b.name); byName != 0)
        return byName < 0;
    // Spares the normalisation for identical paths, which could only compare as equal.
    if (a.path == b.path)
        return false;
    return compareCodePoints(a.path, b.path) < 0;
}

QList<CleanableItem> CleanupReviewFilter::apply(const QList<CleanableItem>& items, const QDateTime& now) const
{
    const QString trimmed = query.trimmed();
    const std::optional<QDateTime> limit = CleanupAgeFilters::cutoff(age, now);
    const qint64 minimum = CleanupSizeFilters::minimumBytes(size);

    QList<CleanableItem> kept;
    for (const CleanableItem& item : items) {
        if (item.size < minimum)
            continue;
        // With a cutoff set, undated items are dropped, and so is one modified exactly at the
        // cutoff.
        if (limit && !(item.lastModified && *item.lastModified < *limit))
            continue;
        // A match in either the name or the path is enough, and a blank query turns this test off.
        if (!trimmed.isEmpty() && !item.name.contains(trimmed, Qt::CaseInsensitive)
            && !item.path.contains(trimmed, Qt::CaseInsensitive))
            continue;
        kept.append(item);
    }
    const CleanupSortOrder sortOrder = order;
    // Stability keeps items that tie on every key in their input order.
    std::stable_sort(kept.begin(), kept.end(),
                     [sortOrder](const CleanableItem& a, const CleanableItem& b) { return goesBefore(a, b, sortOrder); });
    return kept;
}
