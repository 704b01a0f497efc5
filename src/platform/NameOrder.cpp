#include "platform/NameOrder.h"

#include <QCollator>
#include <QLocale>

namespace NameOrder {

int compare(const QString& a, const QString& b)
{
    // A collator is not shared between threads; each thread keeps its own.
    thread_local QCollator collator = [] {
        // The C locale has no collation rules (and no numeric ordering): use English ones.
        const QLocale locale = QLocale().language() == QLocale::C
                                   ? QLocale(QLocale::English, QLocale::UnitedStates)
                                   : QLocale();
        QCollator c{locale};
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setIgnorePunctuation(false);
        return c;
    }();
    const int result = collator.compare(a, b);
    if (result != 0)
        return result;
    // Names equal to the collator still need a fixed order.
    return QString::compare(a, b, Qt::CaseSensitive);
}

}  // namespace NameOrder
