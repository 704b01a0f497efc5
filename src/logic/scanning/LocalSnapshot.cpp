/*
 * Finds the date in a dotted snapshot name, testing the form of each piece before parsing it.
 */
#include "logic/scanning/LocalSnapshot.h"

#include <QRegularExpression>

std::optional<QDateTime> LocalSnapshot::dateFromName(const QString& name)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}")));
    for (const QString& piece : name.split(u'.')) {
        if (!form.match(piece).hasMatch())
            continue;
        const QDateTime date = QDateTime::fromString(piece, QStringLiteral("yyyy-MM-dd-HHmmss"));
        // "2024-13-40-000000" fits the pattern but is no real date, so the next piece is tried.
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}
