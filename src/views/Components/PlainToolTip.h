#pragma once

#include <QString>

// A tooltip that shows `text` exactly as written, whatever markup or
// character references it holds (outside text: file names, tool replies),
// wrapped when long, its line breaks kept. Escaping alone is not enough: a
// tooltip without markup is shown as plain text, references and all.
inline QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}
