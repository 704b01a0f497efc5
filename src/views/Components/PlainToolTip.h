#pragma once

#include <QString>

// A tooltip that shows `text` exactly as written, whatever markup it holds
// (outside text: file names, tool replies), wrapped when long.
inline QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}
