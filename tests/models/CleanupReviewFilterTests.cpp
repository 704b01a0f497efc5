/*
 * Runs the cleanup review filter over a table of small item lists and checks which items stay and
 * in what order. Each row is turned into real items, filtered against a fixed "now", and compared
 * through labels that record the input position. That position makes the order visible even among
 * items with identical paths. Separate tests then cover the option labels and the age cutoffs the
 * filter relies on.
 */
#include "models/CleanupReviewFilter.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Local wall-clock time (the tests run with TZ=UTC, but the filter is
// written against local time either way).
QDateTime local(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    // With noon as the default hour, a cutoff worked out from a default "now" also falls at noon,
    // which is why the rows probe 11:59:59 and 12:00:01.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

struct Entry {
    const char* name;
    const char* path;
    qint64 size;
    // Left out, the item is undated: age filters drop it and the oldest-first order puts it last.
    std::optional<QDateTime> modified = std::nullopt;
};

struct FilterCase {
    const char* description;
    CleanupReviewFilter filter;
    QDateTime now;
    QList<Entry> items;
    // The paths of the result, in order (paths are unique per case only
    // where the case is not about equal paths; see `labels`).
    QStringList expected;
};

// Each item's label: its path, with the input position appended so that
// items with equal paths can be told apart.
QStringList labels(const QList<CleanableItem>& items, const QList<CleanableItem>& input)
{
    QStringList out;
    for (const CleanableItem& item : items) {
        // indexOf compares items by id alone, so each of several items with the same path still
        // finds its own position. The label "/dup#1" therefore means the second input item, not
        // just any "/dup".
        const qsizetype index = input.indexOf(item);
        out.append(item.path + QStringLiteral("#") + QString::number(index));
    }
    return out;
}

// Category and selection are the same for every item, because the rows vary only name, path, size
// and date. make() has to give each item its own id, or labels() would report the first position
// for all of them.
QList<CleanableItem> itemsOf(const QList<Entry>& entries)
{
    QList<CleanableItem> items;
    for (const Entry& entry : entries)
        items.append(CleanableItem::make(QString::fromUtf8(entry.name), QString::fromUtf8(entry.path), entry.size,
                                         CleaningCategory::userCache, true, entry.modified));
    return items;
}

// Must stay above filterCases: both are initialized at run time, in order of definition, and the
// table copies this value.
const QDateTime someNow = local(2024, 5, 15);

// Defaults match those of a default-constructed filter, so a row names only the settings it is
// about.
CleanupReviewFilter with(QString query, CleanupSizeFilter size = CleanupSizeFilter::any,
                         CleanupAgeFilter age = CleanupAgeFilter::any, CleanupSortOrder order = CleanupSortOrder::largest)
{
    return {std::move(query), size, age, order};
}

// Ties are settled by name, then path, then input order. In the first row 30 leads, then the three
// items of size 10 as a at /x/a, a at /y/a and b, then 0. Size limits count decimal bytes and
// include the limit, so 100'000'000 passes and 99'999'999 does not. In the last row each rejected
// item fails one test only: small.log the size, fresh.log the age, old.bin the query.
const FilterCase filterCases[] = {
    {"default keeps all, largest first; equal sizes by name then path", {}, someNow,
     {{"b", "/x/b", 10}, {"a", "/y/a", 10}, {"c", "/c", 30}, {"a", "/x/a", 10}, {"zero", "/z", 0}},
     {"/c#2", "/x/a#3", "/y/a#1", "/x/b#0", "/z#4"}},
    {"empty input gives an empty list", with(QStringLiteral("x"), CleanupSizeFilter::gigabyte1, CleanupAgeFilter::year),
     someNow, {}, {}},
    {"over 100 MB is decimal and inclusive", with({}, CleanupSizeFilter::megabytes100), someNow,
     {{"under", "/under", 99'999'999}, {"exact", "/exact", 100'000'000}},
     {"/exact#1"}},
    {"over 1 GB is inclusive", with({}, CleanupSizeFilter::gigabyte1), someNow,
     {{"under", "/under", 999'999'999}, {"exact", "/exact", 1'000'000'000}},
     {"/exact#1"}},
    {"over 10 GB is inclusive", with({}, CleanupSizeFilter::gigabytes10), someNow,
     {{"under", "/under", 9'999'999'999}, {"exact", "/exact", 10'000'000'000}},
     {"/exact#1"}},
    {"30 days: strictly before the cutoff, undated dropped", with({}, CleanupSizeFilter::any, CleanupAgeFilter::month),
     local(2024, 3, 31),
     {{"at", "/at", 1, local(2024, 3, 1)},
      {"before", "/before", 1, local(2024, 3, 1, 11, 59, 59)},
      {"after", "/after", 1, local(2024, 3, 1, 12, 0, 1)},
      {"undated", "/undated", 1}},
     {"/before#1"}},
    {"six months before 31 August is the end of February",
     with({}, CleanupSizeFilter::any, CleanupAgeFilter::sixMonths), local(2023, 8, 31),
     {{"feb28", "/feb28", 2, local(2023, 2, 28, 11)},
      {"feb28noon", "/feb28noon", 1, local(2023, 2, 28, 12)},
      {"undated", "/undated", 3}},
     {"/feb28#0"}},
    {"a year before 29 February is 28 February", with({}, CleanupSizeFilter::any, CleanupAgeFilter::year),
     local(2024, 2, 29),
     {{"justBefore", "/justBefore", 1, local(2023, 2, 28, 11, 59)}, {"at", "/at", 2, local(2023, 2, 28, 12)}},
     {"/justBefore#0"}},
    {"any age keeps undated items", {}, someNow, {{"undated", "/undated", 1}}, {"/undated#0"}},
    {"a query of blanks filters nothing", with(QStringLiteral(" \n\t ")), someNow,
     {{"one", "/one", 2}, {"two", "/two", 1}}, {"/one#0", "/two#1"}},
    {"the query is trimmed and matches name or path, ignoring case",
     with(QStringLiteral(" cache ")), someNow,
     {{"Caches", "/h/Caches", 3},
      {"com.example", "/h/Library/Caches/com.example", 2},
      {"Logs", "/h/Logs", 1},
      {"cafe", "/h/cach\u00e9", 4}},
     {"/h/Caches#0", "/h/Library/Caches/com.example#1"}},
    {"inner blanks stay part of the query", with(QStringLiteral("big file")), someNow,
     {{"big file", "/a", 1}, {"bigfile", "/b", 2}}, {"/a#0"}},
    {"name order counts digits by value and ignores case", with({}, CleanupSizeFilter::any, CleanupAgeFilter::any,
                                                                 CleanupSortOrder::name),
     someNow, {{"Report 10", "/r10", 5}, {"Beta", "/beta", 1}, {"Report 9", "/r9", 1}, {"alpha", "/alpha", 9}},
     {"/alpha#3", "/beta#1", "/r9#2", "/r10#0"}},
    {"equal names go by path in code-point order", with({}, CleanupSizeFilter::any, CleanupAgeFilter::any,
                                                         CleanupSortOrder::name),
     someNow, {{"same", "/p/a", 1}, {"same", "/p/B", 1}}, {"/p/B#1", "/p/a#0"}},
    {"canonically equivalent paths are equal and keep input order",
     with({}, CleanupSizeFilter::any, CleanupAgeFilter::any, CleanupSortOrder::name), someNow,
     {{"same", "/p/cafe\u0301", 1}, {"same", "/p/caf\u00e9", 1}, {"same", "/p/cafe\u0301", 1}},
     {"/p/cafe\u0301#0", "/p/caf\u00e9#1", "/p/cafe\u0301#2"}},
    {"items equal in size, name and path keep their order", {}, someNow,
     {{"dup", "/dup", 5}, {"dup", "/dup", 5}, {"dup", "/dup", 5}}, {"/dup#0", "/dup#1", "/dup#2"}},
    {"smallest first", with({}, CleanupSizeFilter::any, CleanupAgeFilter::any, CleanupSortOrder::smallest), someNow,
     {{"big", "/big", 9}, {"small", "/small", 1}, {"b", "/b", 5}, {"a", "/a", 5}},
     {"/small#1", "/a#3", "/b#2", "/big#0"}},
    {"oldest first: dated oldest to newest, then undated by name; equal dates by name",
     with({}, CleanupSizeFilter::any, CleanupAgeFilter::any, CleanupSortOrder::oldest), someNow,
     {{"zUndated", "/zu", 9},
      {"new", "/new", 1, local(2024, 5, 1)},
      {"aUndated", "/au", 1},
      {"old b", "/oldb", 1, local(2020, 1, 1)},
      {"old a", "/olda", 1, local(2020, 1, 1)}},
     {"/olda#4", "/oldb#3", "/new#1", "/au#2", "/zu#0"}},
    {"size, age and query combine", with(QStringLiteral("log"), CleanupSizeFilter::megabytes100,
                                         CleanupAgeFilter::month, CleanupSortOrder::largest),
     someNow,
     {{"small.log", "/small.log", 10, local(2020, 1, 1)},
      {"fresh.log", "/fresh.log", 200'000'000, local(2024, 5, 14)},
      {"old.log", "/old.log", 200'000'000, local(2020, 1, 1)},
      {"old.bin", "/old.bin", 300'000'000, local(2020, 1, 1)}},
     {"/old.log#2"}},
};

// Takes one table row per test, so a failing row doesn't hide the result of the others.
class CleanupReviewFilterTable : public testing::TestWithParam<FilterCase> {};

// Age limits are strict, unlike size limits: an item dated exactly at the cutoff is dropped. From
// noon on 31 March 2024 the 30-day cutoff is noon on 1 March, so 11:59:59 that day stays and
// 12:00:00 goes. Text rules differ by use: the query ignores case but not accents, so "cache"
// misses "caché", while path ties go by code point, putting "/p/B" before "/p/a". Canonically
// equivalent paths count as equal and keep input order.
TEST_P(CleanupReviewFilterTable, KeepsAndOrders)
{
    const FilterCase& c = GetParam();
    const QList<CleanableItem> input = itemsOf(c.items);
    // Taken before the call, this copy keeps the original order; a list changed by apply() would
    // detach from it.
    const QList<CleanableItem> before = input;
    const QList<CleanableItem> result = c.filter.apply(input, c.now);
    EXPECT_EQ(labels(result, input), c.expected) << c.description;
    // The input is left as it was.
    ASSERT_EQ(input.size(), before.size());
    // Ids are compared because they reveal a reordering even among items with equal name, path and
    // size.
    for (qsizetype i = 0; i < input.size(); ++i)
        EXPECT_EQ(input[i].id, before[i].id);
}

// TEST_P only defines the pattern; this line is what creates a runnable test for each row.
INSTANTIATE_TEST_SUITE_P(Cases, CleanupReviewFilterTable, testing::ValuesIn(filterCases));

}  // namespace

TEST(CleanupReviewFilterOptions, LabelsAreTheMenuTextsInMenuOrderAndRoundTrip)
{
    // Labels are gathered in allCases() order, so the comparisons below check menu order and
    // wording together.
    QStringList sizes, ages, orders;
    for (CleanupSizeFilter f : CleanupSizeFilters::allCases()) {
        sizes.append(CleanupSizeFilters::label(f));
        // The label has to lead back to its own option, which also means no two options may share
        // one.
        EXPECT_EQ(CleanupSizeFilters::fromLabel(sizes.last()), f);
    }
    for (CleanupAgeFilter f : CleanupAgeFilters::allCases()) {
        ages.append(CleanupAgeFilters::label(f));
        EXPECT_EQ(CleanupAgeFilters::fromLabel(ages.last()), f);
    }
    for (CleanupSortOrder o : CleanupSortOrders::allCases()) {
        orders.append(CleanupSortOrders::label(o));
        EXPECT_EQ(CleanupSortOrders::fromLabel(orders.last()), o);
    }
    EXPECT_EQ(sizes, (QStringList{"Any size", "Over 100 MB", "Over 1 GB", "Over 10 GB"}));
    EXPECT_EQ(ages, (QStringList{"Any age", "Older than 30 days", "Older than 6 months", "Older than a year"}));
    EXPECT_EQ(orders, (QStringList{"Largest first", "Smallest first", "Oldest first", "Name"}));
    // Lookup by label is case-sensitive: "over" is not "Over".
    EXPECT_EQ(CleanupSizeFilters::fromLabel(QStringLiteral("over 1 GB")), std::nullopt);
}

TEST(CleanupReviewFilterOptions, CutoffsKeepTheClockTimeAndClampToTheMonthEnd)
{
    EXPECT_EQ(CleanupAgeFilters::cutoff(CleanupAgeFilter::any, someNow), std::nullopt);
    // "Month" means 30 days, not a calendar month: 31 March less 30 days is 1 March, where a
    // calendar step would clamp to 29 February.
    EXPECT_EQ(CleanupAgeFilters::cutoff(CleanupAgeFilter::month, local(2024, 3, 31)), local(2024, 3, 1));
    // Six months before 31 August would be 31 February, so the day is clamped to the 28th, and
    // 09:15 is kept.
    EXPECT_EQ(CleanupAgeFilters::cutoff(CleanupAgeFilter::sixMonths, local(2023, 8, 31, 9, 15)),
              local(2023, 2, 28, 9, 15));
    // The clamp follows the target year: 2024 is a leap year, so the same step ends on the 29th.
    EXPECT_EQ(CleanupAgeFilters::cutoff(CleanupAgeFilter::sixMonths, local(2024, 8, 31)), local(2024, 2, 29));
    EXPECT_EQ(CleanupAgeFilters::cutoff(CleanupAgeFilter::year, local(2024, 2, 29)), local(2023, 2, 28));
    // An invalid "now" gives no cutoff instead of an invalid date to compare with.
    EXPECT_EQ(CleanupAgeFilters::cutoff(CleanupAgeFilter::year, QDateTime()), std::nullopt);
    // The default filter must let everything through and sort largest first, which the rows above
    // that use {} depend on.
    EXPECT_EQ(CleanupReviewFilter(), (CleanupReviewFilter{QString(), CleanupSizeFilter::any, CleanupAgeFilter::any,
                                                          CleanupSortOrder::largest}));
}
