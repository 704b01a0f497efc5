/*
 * Reads and writes dotted system versions; parts left out count as 0, so "15.1" is written back as
 * "15.1.0".
 */
#include "models/AppleFeature.h"

#include <QStringList>

std::optional<OperatingSystemVersion> OperatingSystemVersion::parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    int numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty())
            return std::nullopt;
        // Checked by hand because toInt alone would also take a sign or surrounding spaces, as in
        // "+15".
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        bool ok = false;
        numbers[i] = part.toInt(&ok);
        // Only digits get this far, so this fails just for a number too large for int.
        if (!ok)
            return std::nullopt;
    }
    return OperatingSystemVersion{numbers[0], numbers[1], numbers[2]};
}

QString OperatingSystemVersion::text() const
{
    return QStringLiteral("%1.%2.%3").arg(majorVersion).arg(minorVersion).arg(patchVersion);
}
