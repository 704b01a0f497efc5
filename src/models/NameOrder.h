#pragma once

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

}  // namespace NameOrder
