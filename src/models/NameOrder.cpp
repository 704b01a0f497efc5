#include "models/NameOrder.h"

#include <QCollator>
#include <QLocale>

namespace NameOrder {

namespace {

QCollator makeCollator(bool numeric)
{
    // The C locale has no collation rules (and no numeric ordering): use English ones.
    const QLocale locale =
        QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
    QCollator collator{locale};
    collator.setNumericMode(numeric);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    return collator;
}

}  // namespace

int compare(const QString& a, const QString& b)
{
    // A collator is not shared between threads; each thread keeps its own.
    thread_local QCollator collator = makeCollator(true);
    const int result = collator.compare(a, b);
    if (result != 0)
        return result;
    // Names equal to the collator still need a fixed order.
    return QString::compare(a, b, Qt::CaseSensitive);
}

int caseInsensitiveCompare(const QString& a, const QString& b)
{
    thread_local QCollator collator = makeCollator(false);
    return collator.compare(a, b);
}

SortKey sortKey(const QString& name)
{
    thread_local QCollator collator = makeCollator(true);
    return SortKey(collator.sortKey(name), name);
}

int SortKey::compare(const SortKey& other) const
{
    const int result = key_.compare(other.key_);
    if (result != 0)
        return result;
    return QString::compare(text_, other.text_, Qt::CaseSensitive);
}

}  // namespace NameOrder
