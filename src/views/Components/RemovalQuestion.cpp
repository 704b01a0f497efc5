/*
 * Words the question put before an application's files are removed.
 */
#include "views/Components/RemovalQuestion.h"

#include "models/Localizable.h"
#include <algorithm>
#include <climits>

namespace RemovalQuestion {

Confirmer::Question appFiles(qsizetype count, const QString& message)
{
    // The plural form is chosen with an int, so the count is capped for that; the figure shown is
    // the full one.
    const QString confirm =
        Localizable::tr("Remove %lld file", "Remove %lld files", int(std::min<qsizetype>(count, INT_MAX)))
            .replace(QStringLiteral("%lld"), QString::number(qint64(count)));
    return {Localizable::tr("Remove selected app files?"), message, confirm, Localizable::tr("Cancel"), true};
}

}  // namespace RemovalQuestion
