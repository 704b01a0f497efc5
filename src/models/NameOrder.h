#pragma once

#include <QCollatorSortKey>
#include <QString>

// The order in which the file manager lists names: numbers by value ("file 2"
// before "file 10"), letters without regard to case, in the user's language.
namespace NameOrder {

int compare(const QString& a, const QString& b);
inline bool lessThan(const QString& a, const QString& b) { return compare(a, b) < 0; }

// The plain localized comparison without regard to case: digits compare as
// text ("App 10" before "App 2") and names that differ only in case compare
// equal (0), so that a stable sort keeps their order.
int caseInsensitiveCompare(const QString& a, const QString& b);

// A name prepared once for many comparisons in the order of `compare`: where
// thousands of names are sorted, comparing keys is much cheaper than
// comparing the names again and again. Made on the thread that uses it.
class SortKey {
public:
    int compare(const SortKey& other) const;
    bool operator<(const SortKey& other) const { return compare(other) < 0; }

private:
    friend SortKey sortKey(const QString& name);
    SortKey(QCollatorSortKey key, QString text) : key_(std::move(key)), text_(std::move(text)) {}

    QCollatorSortKey key_;
    QString text_;
};

SortKey sortKey(const QString& name);

}  // namespace NameOrder
