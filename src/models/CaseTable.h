#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <iterator>
#include <optional>
#include <type_traits>

// Reading a table of an enumeration's cases: an array with one row a case,
// in order, each holding the case as `value` and its stored text as `raw`
// (Latin-1), beside whatever else a case names (a label, a symbol). A case's
// texts then stand together in one row instead of in one switch each.
namespace CaseTable {

// The row of `value`; null for a value no row holds.
template <class Row, std::size_t count>
const Row* find(const Row (&rows)[count], decltype(Row::value) value)
{
    for (const Row& row : rows)
        if (row.value == value)
            return &row;
    return nullptr;
}

// The row of `value` where every case has one: the first row for a value
// no row holds (a value cast from outside the enumeration), so a table that
// misses a case reads as its first case and never as memory past its end.
template <class Row, std::size_t count>
const Row& row(const Row (&rows)[count], decltype(Row::value) value)
{
    const Row* found = find(rows, value);
    return found ? *found : rows[0];
}

// The case whose raw text is exactly `raw` (case-sensitive); none for any
// other text.
template <class Row, std::size_t count>
std::optional<decltype(Row::value)> fromRaw(const Row (&rows)[count], const QString& raw)
{
    for (const Row& row : rows)
        if (raw == QLatin1String(row.raw))
            return row.value;
    return std::nullopt;
}

// The case of `cases` whose raw value, as `rawValue` gives it, is exactly
// `raw`; none for any other text. For enumerations whose texts stand in
// switches rather than in a table.
template <class Cases, class RawValue>
auto withRawValue(const Cases& cases, RawValue rawValue, const QString& raw)
    -> std::optional<std::decay_t<decltype(*std::begin(cases))>>
{
    for (const auto& value : cases)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

// Every case, in the table's order.
template <class Row, std::size_t count>
QList<decltype(Row::value)> values(const Row (&rows)[count])
{
    QList<decltype(Row::value)> cases;
    for (const Row& row : rows)
        cases.append(row.value);
    return cases;
}

}  // namespace CaseTable
