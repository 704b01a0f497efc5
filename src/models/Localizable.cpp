/*
 * Looks up user-visible texts through Qt's translator under one shared context and fills
 * placeholders in formats.
 */
#include "models/Localizable.h"

#include <QCoreApplication>

namespace Localizable {

QString tr(const char* text)
{
    return QCoreApplication::translate(context, text);
}

QString tr(const char* text, int n)
{
    return QCoreApplication::translate(context, text, nullptr, n);
}

QString tr(const char* one, const char* many, int n)
{
    // The count picks the source text and also replaces "%n": 1 takes `one`, while 0 and 5 take
    // `many`.
    return tr(n == 1 ? one : many, n);
}

QString filled(const QString& format, const QStringList& values)
{
    static const QLatin1String marks[] = {QLatin1String("%@"), QLatin1String("%lld"), QLatin1String("%d")};
    QString text;
    qsizetype next = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        qsizetype matched = 0;
        // Once the values run out, further placeholders are copied as plain text. "%d of %@" with
        // "3" alone gives "3 of %@".
        if (format.at(i) == u'%' && next < values.size())
            for (const QLatin1String mark : marks)
                if (QStringView(format).mid(i).startsWith(mark)) {
                    matched = mark.size();
                    break;
                }
        if (matched > 0) {
            text += values.at(next++);
            i += matched;
        } else {
            text += format.at(i++);
        }
    }
    return text;
}

}  // namespace Localizable
